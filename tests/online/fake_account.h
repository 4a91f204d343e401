#pragma once
// An account on a fake backend: its settings point at the hub and its
// secrets stay in memory, never in the user's keychain.
#include "online/conta.h"
#include "online/fake_hub.h"
#include "platform/secrets/secrets.h"

#include <memory>

namespace tovik::fake {

inline online::Conta::Opcoes accountOptions(const Hub& hub) {
    online::Conta::Opcoes o;
    o.settings.hub = hub.url();
    o.settings.chave = "k";
    o.chaveiro = std::make_shared<secrets::MemorySecrets>();
    return o;
}

inline std::shared_ptr<online::Conta> accountOn(const Hub& hub) {
    return std::make_shared<online::Conta>(accountOptions(hub));
}

}  // namespace tovik::fake
