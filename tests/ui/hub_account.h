#pragma once
// An account session whose backend is a fake hub on 127.0.0.1, its secrets
// kept in memory, so a window test can sign in without a keyring.
#include "online/conta.h"
#include "online/fake_hub.h"
#include "platform/secrets/secrets.h"

#include <memory>

namespace tovik::fake {

inline std::shared_ptr<online::Conta> contaNoHub(const Hub& hub) {
    online::Conta::Opcoes o;
    o.settings.hub = hub.url();
    o.settings.site = "https://hub.tovik.example";
    o.settings.chave = "k";
    o.chaveiro = std::make_shared<secrets::MemorySecrets>();
    return std::make_shared<online::Conta>(o);
}

}  // namespace tovik::fake
