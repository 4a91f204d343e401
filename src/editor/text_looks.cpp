// The text tab's one-click additions: the offered emojis and a built-in look
// laid on the selected text, or on a new one.
#include "document/text_presets.h"
#include "editor/editor.h"
#include "editor/overlays.h"

namespace tovik {

const std::vector<std::string>& Overlays::emojis() {
    // Written with escapes: the selectors are invisible in an editor.
    static const std::vector<std::string> list = {
        "\U0001F525", "\U0001F602", "\U0001F631", "\U0001F92F", "\u2764\uFE0F", "\U0001F44F", "\U0001F440",
        "\U0001F4A1", "\u2705",     "\u274C",     "\u26A0\uFE0F", "\U0001F4B0", "\U0001F680", "\U0001F4C8",
        "\U0001F3AF", "\U0001F449", "\U0001F64C", "\U0001F60D", "\U0001F914", "\u2B50\uFE0F",
    };
    return list;
}

const std::vector<std::string>& Overlays::emojiNames() {
    static const std::vector<std::string> names = {
        "Fogo",    "Rindo de chorar", "Susto",    "Cabeça explodindo", "Coração", "Palmas", "Olhos",
        "Ideia",   "Certo",           "Errado",   "Atenção",           "Dinheiro", "Foguete", "Gráfico subindo",
        "Alvo",    "Apontando",       "Mãos para o alto", "Apaixonado", "Pensando", "Estrela",
    };
    return names;
}

void Overlays::applyTextLook(int position) {
    const TextPreset* look = TextPreset::at(position);
    if (!look) return;
    auto selectedText = [this]() -> std::optional<Uuid> {
        const std::optional<int> i = editor_.selectedOverlay();
        if (!i) return std::nullopt;
        const Overlay& o = editor_.project().overlays[size_t(*i)];
        if (o.kind != Overlay::Kind::text) return std::nullopt;
        return o.id;
    };
    if (!selectedText()) add(Overlay::Kind::text);
    // Still none: the playhead stands where no clip plays.
    const std::optional<Uuid> id = selectedText();
    if (!id) return;
    editor_.change([&](Project& p) {
        for (Overlay& o : p.overlays)
            if (o.id == *id) look->apply(o);
    });
}

}  // namespace tovik
