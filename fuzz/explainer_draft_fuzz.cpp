// An explainer draft as an AI wrote it, read by the explainer; a draft that
// reads saves and reads back the same and makes a script. The plan length
// reader takes the same bytes as a plan.
#include "harnesses.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"

#include <cmath>

namespace tovik::fuzz {

int fuzzExplainerDraft(const uint8_t* data, size_t size) {
    const std::string_view body = text(data, size);
    require(std::isfinite(Explicativo::duracao(std::string(body))), "a plan's length is finite");
    auto json = answerJson(body);
    if (!json) return 0;
    Explicativo::Rascunho draft;
    try {
        draft = Explicativo::Rascunho::decode(*json);
    } catch (const TovikError&) {
        return 0;
    }
    const tovik::Json saved = draft.encode();  // another harness of the batch names nlohmann::json Json
    require(Explicativo::Rascunho::decode(saved).encode() == saved, "a saved draft reads back the same");
    require(Explicativo::roteiro(draft, "quero", 0, 0).is_object(), "a draft makes a script");
    return 0;
}

}  // namespace tovik::fuzz
