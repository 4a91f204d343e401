// Commands behind single controls of the studio: typing into a text overlay,
// the user's saved text styles, playing an overlay, the logo and the LUT.
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/project_files.h"

#include "document/overlay_span.h"
#include "document/unicode_text.h"
#include "editor/lut_files.h"
#include "editor/reported.h"

#include <algorithm>

namespace tovik {

namespace {

const Overlay* findOverlay(const Project& p, const Uuid& id) {
    auto it = std::find_if(p.overlays.begin(), p.overlays.end(), [&](const Overlay& o) { return o.id == id; });
    return it == p.overlays.end() ? nullptr : &*it;
}

// The first three words of the text without its marks, at most 24 characters.
std::string styleName(const Overlay& overlay) {
    std::u32string plain = unicode::decode(overlay.plain().text);
    std::u32string joined;
    int words = 0;
    size_t i = 0;
    while (i < plain.size() && words < 3) {
        while (i < plain.size() && unicode::isWhiteSpace(plain[i])) ++i;
        size_t start = i;
        while (i < plain.size() && !unicode::isWhiteSpace(plain[i])) ++i;
        if (i == start) break;
        if (!joined.empty()) joined += U' ';
        joined += plain.substr(start, i - start);
        ++words;
    }
    std::u32string cut;
    int count = 0;
    for (auto g : unicode::graphemes(joined)) {
        if (count++ == 24) break;
        cut += g;
    }
    return unicode::encode(cut);
}

}  // namespace

void Editor::editText(const Uuid& id) {
    const Project& p = project();
    const Overlay* overlay = findOverlay(p, id);
    if (!overlay || overlay->kind != Overlay::Kind::text) return;
    const double duration = p.duration();
    auto span = overlaySpan(p, *overlay, duration);
    if (!span) return;
    setSelection(id);
    setSelectedCaption(std::nullopt);
    setAlso({});
    player().pause();
    // A playhead already inside stays; else a moment in, so the text shows.
    if (time() < span->start || time() > span->end) {
        double into = std::min((span->end - span->start) * 0.5, 0.1);
        player().seek(std::max(std::min(duration, span->start + into), 0.0));
    }
    setPendingEdit(id);
}

void Editor::saveTextStyle() {
    auto index = selectedOverlay();
    if (!index) return;
    const Overlay& selected = project().overlays[size_t(*index)];
    if (selected.kind != Overlay::Kind::text) return;

    Overlay look;
    look.kind = Overlay::Kind::text;
    look.sourceStart = 0;
    look.duration = 1;
    look.text = "Seu texto";
    look.y = 0.75;
    look.scale = 1.25;
    look.mediaStart = 0;
    look.takeStyle(selected);
    std::string name = styleName(selected);

    storeTextStyles([&](std::vector<SavedTextStyle>& styles) {
        SavedTextStyle style;
        style.name = name.empty() ? "Meu estilo " + std::to_string(styles.size() + 1) : name;
        style.look = look;
        styles.insert(styles.begin(), std::move(style));
    });
    setNotice("Estilo guardado em Meus estilos: vale para todos os projetos");
}

void Editor::deleteTextStyle(const Uuid& id) {
    storeTextStyles([&](std::vector<SavedTextStyle>& styles) {
        std::erase_if(styles, [&](const SavedTextStyle& s) { return s.id == id; });
    });
}

void Editor::playOverlay() {
    auto index = selectedOverlay();
    if (!index) return;
    const Project& p = project();
    const double duration = p.duration();
    auto span = overlaySpan(p, p.overlays[size_t(*index)], duration);
    if (!span) return;
    player().seek(std::max(std::min(duration, std::max(span->start - 0.5, 0.0)), 0.0));
    player().play();
}

void Editor::chooseLogo() {
    Shell::FileTypes types;
    types.pictures = true;
    auto chosen = [](Editor& e, ChosenPath file) {
        if (!file || file->empty()) return;
        Url logo = Url::file(std::filesystem::absolute(*file).lexically_normal().string());
        e.editProject([&](Project& p) { p.logo = logo; });
    };
    shell().chooseFile("Escolha o logo", types, onAnswer<ChosenPath>(chosen));
}

std::filesystem::path Editor::lutFolder() { return ProjectFiles::folder() / "LUTs"; }

void Editor::chooseLUT() {
    Shell::FileTypes types;
    types.extensions = {"cube"};
    auto chosen = [](Editor& e, ChosenPath file) {
        if (!file || file->empty()) return;
        e.useLUT(*file);
    };
    shell().chooseFile("Escolha a LUT", types, onAnswer<ChosenPath>(chosen));
}

void Editor::useLUT(const std::filesystem::path& file) {
    std::filesystem::path kept;
    try {
        std::string bytes = lut::readCube(file);
        kept = lut::keep(bytes, file.filename().string(), lutFolder());
    } catch (const TovikError& e) {
        setError(reported(e));
        return;
    }
    Project next = project();
    ColorAdjust color = next.color.value_or(ColorAdjust());
    color.lut = kept.string();
    color.look.reset();
    next.color = color;
    if (next == project()) return;
    change([&](Project& p) { p = std::move(next); });
}

}  // namespace tovik
