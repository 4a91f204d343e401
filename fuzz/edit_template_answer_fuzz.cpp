// A ready-made edit as an AI answered it, read leniently: whatever comes
// back has a name and only names the editor knows.
#include "harnesses.h"

#include "ai/edit_templates.h"

namespace tovik::fuzz {

int fuzzEditTemplateAnswer(const uint8_t* data, size_t size) {
    auto made = AI::modeloDaIA(text(data, size));
    if (!made) return 0;
    require(!made->nome.empty(), "a template has a name");
    require(!made->legenda.empty() && !made->ritmo.empty() && !made->filtro.empty(), "every choice has a value");
    return 0;
}

}  // namespace tovik::fuzz
