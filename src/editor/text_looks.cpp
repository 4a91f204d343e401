// The text tab's one-click additions: the offered emojis and a built-in look
// laid on the selected text, or on a new one.
#include "document/text_presets.h"
#include "editor/editor.h"
#include "editor/overlays.h"

#include <string_view>

namespace tovik {

namespace {

// Each offered emoji beside its name, written with escapes: the selectors
// are invisible in an editor.
struct OfferedEmoji {
    std::string_view text, name;
};
constexpr OfferedEmoji kOffered[] = {
    {"\U0001F525", "Fogo"}, {"\U0001F602", "Rindo de chorar"}, {"\U0001F631", "Susto"},
    {"\U0001F92F", "Cabeça explodindo"}, {"\u2764\uFE0F", "Coração"}, {"\U0001F44F", "Palmas"},
    {"\U0001F440", "Olhos"}, {"\U0001F4A1", "Ideia"}, {"\u2705", "Certo"},
    {"\u274C", "Errado"}, {"\u26A0\uFE0F", "Atenção"}, {"\U0001F4B0", "Dinheiro"},
    {"\U0001F680", "Foguete"}, {"\U0001F4C8", "Gráfico subindo"}, {"\U0001F3AF", "Alvo"},
    {"\U0001F449", "Apontando"}, {"\U0001F64C", "Mãos para o alto"}, {"\U0001F60D", "Apaixonado"},
    {"\U0001F914", "Pensando"}, {"\u2B50\uFE0F", "Estrela"},
};

std::vector<std::string> offered(std::string_view OfferedEmoji::*field) {
    std::vector<std::string> out;
    for (const OfferedEmoji& e : kOffered) out.emplace_back(e.*field);
    return out;
}

}  // namespace

const std::vector<std::string>& Overlays::emojis() {
    static const std::vector<std::string> list = offered(&OfferedEmoji::text);
    return list;
}

const std::vector<std::string>& Overlays::emojiNames() {
    static const std::vector<std::string> names = offered(&OfferedEmoji::name);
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
