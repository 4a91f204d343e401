// Commands behind single controls of the studio: typing into a text overlay,
// the user's saved text styles, playing an overlay, the logo and the LUT.
#include "compose/style_galleries.h"
#include "document/tovik_error.h"
#include "editor/overlays.h"
#include "editor/editor.h"
#include "editor/project_files.h"

#include "document/overlay_span.h"
#include "document/unicode_text.h"
#include "editor/lut_files.h"
#include "editor/reported.h"

#include <algorithm>

namespace tovik {

namespace {

// The pointer leads into the project's own overlay list, so use it before anything adds, removes
// or reorders overlays. An id that is not in the list gives null.
const Overlay* findOverlay(const Project& p, const Uuid& id) {
    auto it = std::find_if(p.overlays.begin(), p.overlays.end(), [&](const Overlay& o) { return o.id == id; });
    return it == p.overlays.end() ? nullptr : &*it;
}

// The first three words of the text without its marks, at most 24 characters.
std::string styleName(const Overlay& overlay) {
    // Decoded to code points first, so that the white space test and the cuts below work on
    // characters and not on UTF-8 bytes.
    std::u32string plain = unicode::decode(overlay.plain().text);
    std::u32string joined;
    int words = 0;
    size_t i = 0;
    while (i < plain.size() && words < 3) {
        while (i < plain.size() && unicode::isWhiteSpace(plain[i])) ++i;
        size_t start = i;
        while (i < plain.size() && !unicode::isWhiteSpace(plain[i])) ++i;
        // Trailing white space lets the skip above run to the end without finding a word; stopping
        // here keeps an empty word and a stray space out of the name.
        if (i == start) break;
        if (!joined.empty()) joined += U' ';
        joined += plain.substr(start, i - start);
        ++words;
    }
    std::u32string cut;
    int count = 0;
    // Counted in graphemes, so an emoji or accented letter built from several code points is never
    // split. The cut may fall inside a word: three words of ten letters join to 32, and the 24
    // kept are two words, two spaces and two letters.
    for (auto g : unicode::graphemes(joined)) {
        if (count++ == 24) break;
        cut += g;
    }
    return unicode::encode(cut);
}

}  // namespace

void Overlays::editText(const Uuid& id) {
    const Project& p = editor_.project();
    const Overlay* overlay = findOverlay(p, id);
    if (!overlay || overlay->kind != Overlay::Kind::text) return;
    const double duration = p.duration();
    // Looked up before any state changes, so an overlay that shows nowhere leaves selection,
    // playback and playhead as they were.
    auto span = overlaySpan(p, *overlay, duration);
    if (!span) return;
    editor_.setSelection(id);
    editor_.setSelectedCaption(std::nullopt);
    editor_.setAlso({});
    editor_.player().pause();
    // A playhead already inside stays; else a moment in, so the text shows.
    if (editor_.time() < span->start || editor_.time() > span->end) {
        // Half the length caps the step for very short overlays: 3 s long goes 0.1 s in, 0.12 s
        // long only 0.06 s.
        double into = std::min((span->end - span->start) * 0.5, 0.1);
        editor_.player().seek(std::max(std::min(duration, span->start + into), 0.0));
    }
    // Requested last, so whoever reacts to it finds the text selected, playback paused and the
    // playhead in place.
    setPendingEdit(id);
}

void Overlays::saveTextStyle() {
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Overlay& selected = editor_.project().overlays[size_t(*index)];
    if (selected.kind != Overlay::Kind::text) return;

    // Saved on the galleries' sample text, so its sample matches theirs.
    Overlay look = TextGallery::sampleOverlay();
    look.mediaStart = 0;
    look.takeStyle(selected);
    std::string name = styleName(selected);

    editor_.storeTextStyles([&](std::vector<SavedTextStyle>& styles) {
        SavedTextStyle style;
        // A text with no words takes a number from the count before insertion: with two styles
        // saved it becomes "Meu estilo 3". Names can repeat, which is why deletion goes by id.
        style.name = name.empty() ? "Meu estilo " + std::to_string(styles.size() + 1) : name;
        style.look = look;
        styles.insert(styles.begin(), std::move(style));
    });
    editor_.setNotice("Estilo guardado em Meus estilos: vale para todos os projetos");
}

void Overlays::deleteTextStyle(const Uuid& id) {
    editor_.storeTextStyles([&](std::vector<SavedTextStyle>& styles) {
        std::erase_if(styles, [&](const SavedTextStyle& s) { return s.id == id; });
    });
}

void Overlays::playOverlay() {
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Project& p = editor_.project();
    const double duration = p.duration();
    auto span = overlaySpan(p, p.overlays[size_t(*index)], duration);
    if (!span) return;
    // The inner maximum stops the lead-in at the beginning: a start of 4 s plays from 3.5 s, a
    // start of 0.2 s from 0.
    editor_.player().seek(std::max(std::min(duration, std::max(span->start - 0.5, 0.0)), 0.0));
    editor_.player().play();
}

void Overlays::chooseLogo() {
    Shell::FileTypes types;
    types.pictures = true;
    // Captures nothing and works on the editor it is handed, so it needs no local of this method
    // when the answer comes. No path, or an empty one, leaves the logo alone.
    auto chosen = [](Editor& e, Editor::ChosenPath file) {
        if (!file || file->empty()) return;
        // Made absolute so the stored address does not depend on the working directory.
        Url logo = Url::file(std::filesystem::absolute(*file).lexically_normal().string());
        e.editProject([&](Project& p) { p.logo = logo; });
    };
    editor_.shell().chooseFile("Escolha o logo", types, editor_.onAnswer<Editor::ChosenPath>(chosen));
}

std::filesystem::path Overlays::lutFolder() { return ProjectFiles::folder() / "LUTs"; }

void Overlays::chooseLUT() {
    Shell::FileTypes types;
    types.extensions = {"cube"};
    auto chosen = [](Editor& e, Editor::ChosenPath file) {
        if (!file || file->empty()) return;
        e.overlays().useLUT(*file);
    };
    editor_.shell().chooseFile("Escolha a LUT", types, editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Overlays::useLUT(const std::filesystem::path& file) {
    std::filesystem::path kept;
    try {
        std::string bytes = lut::readCube(file);
        // Reached only once the file has been read as a cube; a `TovikError` from either call
        // leaves the project untouched.
        kept = lut::keep(bytes, file.filename().string(), lutFolder());
    } catch (const TovikError& e) {
        editor_.setError(reported(e));
        return;
    }
    // Built on a copy that keeps the other colour adjustments, so it can be compared with the
    // project: choosing the LUT already in use adds no undo step.
    Project next = editor_.project();
    ColorAdjust color = next.color.value_or(ColorAdjust());
    color.lut = kept.string();
    color.look.reset();
    next.color = color;
    if (next == editor_.project()) return;
    editor_.change([&](Project& p) { p = std::move(next); });
}

}  // namespace tovik
