// Caption editing: the look of all captions or of one (a look written on
// each of its words), presets, transcript edits, clearing, and copying the
// style of text overlays.
//
// Appearance edits are plain changes (a slider gives one step per pause);
// transcript edits and clearing are one step each, recorded only when the
// project actually changes.
#include "compose/fonts.h"
#include "editor/caption_editing.h"
#include "document/edits.h"
#include "document/unicode_text.h"
#include "editor/caption_presets.h"
#include "editor/editor.h"
#include "editor/step_if_changed.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

bool blank(const std::string& text) {
    std::u32string decoded = unicode::decode(text);
    return std::all_of(decoded.begin(), decoded.end(), unicode::isWhiteSpace);
}

// The valid word indices of a caption's range.
template <class Body>
void eachWord(Project& p, const Caption& c, Body body) {
    const int last = std::min(c.words.second, int(p.words.size()));
    for (int i = std::max(c.words.first, 0); i < last; ++i) body(p.words[size_t(i)]);
}

}  // namespace

CaptionLook CaptionEditing::editedLook() const {
    if (captionScope_ == CaptionScope::current)
        if (auto c = editor_.targetCaption()) return editor_.project().look(*c);
    return {editor_.project().style(), editor_.project().font};
}

void CaptionEditing::editCaption(const std::function<void(CaptionLook&)>& step) {
    CaptionLook look = editedLook();
    step(look);
    std::optional<Caption> target;
    if (captionScope_ == CaptionScope::current) target = editor_.targetCaption();
    editor_.editProject([&](Project& p) {
        if (target) {
            eachWord(p, *target, [&](Word& w) { w.look = look; });
            return;
        }
        // Writing back the default style unchanged would turn an absent style
        // into a stored one: a change of nothing that still records a step.
        if (look.style == p.style() && look.font == p.font) return;
        p.captionStyle = look.style;
        p.font = look.font;
    });
}

void CaptionEditing::resizeCaption(double start, double factor) {
    const double size = start * factor;
    if (!std::isfinite(size)) return;
    editCaption([&](CaptionLook& look) { look.style.size = std::clamp(size, 30.0, 220.0); });
}

void CaptionEditing::pickCaptionFont(const std::string& family) {
    editCaption([&](CaptionLook& look) {
        look.font = family == Composer::kSystemFamily ? std::nullopt : std::optional<std::string>(family);
    });
}

void CaptionEditing::applyCaptionPreset(int index) {
    const auto& presets = CaptionStyle::presets();
    if (index < 0 || index >= int(presets.size())) return;
    // An edit still waiting out its pause stays a step of its own.
    editor_.flushPendingCommit();
    Editor::ProjectRef before = editor_.projectRef();
    std::optional<Caption> target;
    if (captionScope_ == CaptionScope::current) target = editor_.targetCaption();
    editor_.editProject([&](Project& p) { edits::applyCaptionPreset(p, presets[size_t(index)], Composer::fonts(), target); });
    editor_.oneStep(before);
}

std::optional<std::string> CaptionEditing::presetFont(int index) {
    const auto& presets = CaptionStyle::presets();
    if (index < 0 || index >= int(presets.size())) return std::nullopt;
    return tovik::presetFont(presets[size_t(index)], Composer::fonts());
}

std::optional<int> CaptionEditing::currentPreset(const CaptionLook& look) {
    return matchingPreset(look, CaptionStyle::presets(), Composer::fonts());
}

void CaptionEditing::clearCaptionLooks() {
    stepIfChanged(editor_, [](Project& p) {
        for (auto& w : p.words) w.look = std::nullopt;
    });
}

void CaptionEditing::clearTargetLook() {
    auto target = editor_.targetCaption();
    if (!target) return;
    stepIfChanged(editor_, [&](Project& p) { eachWord(p, *target, [](Word& w) { w.look = std::nullopt; }); });
}

void CaptionEditing::editCaption(const std::string& text) {
    auto c = editor_.caption();
    if (!c) return;
    stepIfChanged(editor_, [&](Project& p) { p.replaceWords(c->words, text); });
    if (blank(text)) editor_.setSelectedCaption(std::nullopt);
}

void CaptionEditing::fixWord(int index, const std::string& text) {
    auto pieces = editor_.spoken();
    if (index < 0 || index >= int(pieces.size())) return;
    auto range = pieces[size_t(index)].words;
    stepIfChanged(editor_, [&](Project& p) { p.retext(range, text); });
}

void CaptionEditing::cutSelectedWords() {
    if (!editor_.wordSel()) return;
    auto [low, high] = *editor_.wordSel();
    auto pieces = editor_.spoken();
    if (low < 0 || low > high || high >= int(pieces.size())) return;
    // Cutting the first words takes the lead-in before them too: a sliver of
    // silence left at the start would delay the speech it was cut to reach.
    const double from = low == 0 ? 0.0 : pieces[size_t(low)].start, to = pieces[size_t(high)].end;
    stepIfChanged(editor_, [&](Project& p) { p.removeRange(from, to); });
    editor_.setWordSel(std::nullopt);
}

void CaptionEditing::clearMarks() {
    stepIfChanged(editor_, [](Project& p) {
        for (auto& w : p.words) w.emphasis = std::nullopt, w.emoji = std::nullopt;
    });
}

void CaptionEditing::clearCaptions() {
    const std::size_t n = editor_.captions().size();
    if (!stepIfChanged(editor_, [](Project& p) { p.words.clear(); })) return;
    editor_.setNotice(n == 1 ? std::string("1 legenda tirada (Ctrl+Z desfaz)")
                             : std::to_string(n) + " legendas tiradas (Ctrl+Z desfaz)");
}

void CaptionEditing::copyStyle() {
    auto at = editor_.selectedOverlay();
    if (!at) return;
    const Overlay& overlay = editor_.project().overlays[size_t(*at)];
    if (overlay.kind != Overlay::Kind::text) return;
    copiedStyle = overlay;
    editor_.setNotice("Estilo copiado: selecione outro texto e cole");
}

void CaptionEditing::pasteStyle(bool all) {
    std::optional<Overlay> source = copiedStyle;
    if (!source)
        if (auto at = editor_.selectedOverlay()) source = editor_.project().overlays[size_t(*at)];
    if (!source) return;
    const std::set<Uuid> ids = editor_.selectedIDs();
    stepIfChanged(editor_, [&](Project& p) {
        for (auto& o : p.overlays)
            if (o.kind == Overlay::Kind::text && (all || ids.count(o.id))) o.takeStyle(*source);
    });
}

}  // namespace tovik
