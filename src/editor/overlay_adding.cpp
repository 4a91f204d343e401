// Putting new overlays into the project: plain ones of a kind, information
// cards, sound effects, emojis, and the overlay clipboard. Every new overlay
// is anchored at the source moment that plays under the playhead, so it
// stays on its words when clips before it are cut or moved.
#include "compose/sound_effects.h"
#include "editor/overlays.h"
#include "document/edits.h"
#include "document/overlay_span.h"
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tovik {
namespace {

// Paste never lands closer than this to the end of the timeline, so every
// pasted overlay still has a moment that plays.
constexpr double kPasteEndMargin = 0.05;
// A duplicate moves after its original only when this much timeline is left.
constexpr double kDuplicateRoom = 0.1;

void anchor(Overlay& o, const Project::SourcePoint& at) {
    o.sourceStart = at.time;
    o.file = at.file;
}

// A new overlay at the playhead's source moment: fresh id, nothing else set
// but `y` 0.75 and `scale` 1.25, which every add starts from. A playhead
// standing at the very end (where playback stops, showing the last frame)
// adds where a paste would, just before the end.
std::optional<Overlay> fresh(const Project& p, double time) {
    auto at = p.sourceTime(time);
    if (!at && std::abs(time - p.duration()) < 0.001) at = p.sourceTime(std::max(p.duration() - kPasteEndMargin, 0.0));
    if (!at) return std::nullopt;
    return edits::freshOverlay(Overlay::Kind::text, *at);
}

void placeCardTexts(Overlay& o, CardKind kind, const Project& p) {
    using Items = std::vector<std::string>;
    switch (kind) {
        case CardKind::title:
            o.text = "Seu título aqui", o.kicker = "Assunto";
            break;
        case CardKind::highlight:
            o.text = "Ideia central", o.sub = "complemento";
            break;
        case CardKind::list:
            o.text = "Os 3 passos", o.items = Items{"Primeiro", "Segundo", "Terceiro"};
            break;
        case CardKind::number:
            // The number card reads its kicker as "prefix|suffix".
            o.text = "100", o.kicker = "|%", o.sub = "o que o número mede";
            break;
        case CardKind::compare:
            o.text = "", o.items = Items{"Antes", "Depois", "o que era", "o que ficou"};
            break;
        case CardKind::lowerThird:
            o.text = p.name.value_or("Seu nome"), o.sub = p.role.value_or("Seu cargo");
            break;
    }
}

}  // namespace

void Overlays::add(Overlay::Kind kind) {
    auto o = fresh(editor_.project(), editor_.time());
    if (!o) return;
    o->kind = kind;
    o->text = "Seu texto";
    o->duration = 2;
    if (kind == Overlay::Kind::text) o->duration = 3;
    if (kind == Overlay::Kind::shape) o->y = 0.55, o->shape = ShapeKind::circle;
    editor_.change([&](Project& p) { p.overlays.push_back(*o); });
    editor_.setSelection(o->id);
    editor_.setSelectedCaption(std::nullopt);
    editor_.setAlso({});
    if (kind == Overlay::Kind::text) {
        // The canvas opens the new text for typing; the picture must hold still.
        newText_ = NewText{o->id, editor_.history().size()};
        setPendingEdit(o->id);
        editor_.player().pause();
    }
}

void Overlays::endNewText(const Uuid& id, bool cancelled) {
    if (!newText_ || newText_->id != id) return;
    const NewText fresh = *std::exchange(newText_, std::nullopt);
    if (!cancelled || editor_.history().size() != fresh.steps) return;
    const auto& overlays = editor_.project().overlays;
    if (overlays.empty() || overlays.back().id != id) return;
    if (!editor_.dropLastStep()) return;
    if (editor_.selection() == id) editor_.select(std::nullopt, std::nullopt);
}

void Overlays::addCard(CardKind kind) {
    auto o = fresh(editor_.project(), editor_.time());
    if (!o) return;
    o->kind = Overlay::Kind::card;
    o->card = kind;
    o->duration = 3;
    placeCardTexts(*o, kind, editor_.project());
    editor_.change([&](Project& p) { p.overlays.push_back(*o); });
    editor_.setSelection(o->id);
}

void Overlays::addSound(const std::string& id) {
    auto effect = Composer::sound(id);
    if (!effect) return;
    auto o = fresh(editor_.project(), editor_.time());
    if (!o) return;
    o->kind = Overlay::Kind::sound;
    o->sound = id;
    o->duration = effect->length;
    editor_.change([&](Project& p) { p.overlays.push_back(*o); });
    editor_.setSelection(o->id);
}

void Overlays::addEmoji(const std::string& emoji) {
    auto o = fresh(editor_.project(), editor_.time());
    if (!o) return;
    o->kind = Overlay::Kind::text;
    o->text = emoji;
    o->duration = 2;
    o->y = 0.62;
    o->size = 200;
    o->outline = 0;
    editor_.change([&](Project& p) { p.overlays.push_back(*o); });
    editor_.setSelection(o->id);
}

bool Overlays::copyOverlay() {
    const auto ids = editor_.selectedIDs();
    std::vector<CopiedOverlay> picked;
    double first = std::numeric_limits<double>::infinity();
    for (const Overlay& o : editor_.project().overlays) {
        if (!ids.count(o.id)) continue;
        auto start = editor_.project().timelineTime(o.sourceStart, o.file);
        if (!start) continue;  // cut away: nothing to place it by
        picked.push_back({o, *start});
        first = std::min(first, *start);
    }
    if (picked.empty()) return false;
    for (auto& c : picked) c.offset -= first;
    copied = std::move(picked);
    editor_.setNotice(copied.size() == 1 ? std::string("Copiado: cole no cursor com Ctrl+V")
                                 : std::to_string(copied.size()) + " itens copiados: cole no cursor com Ctrl+V");
    return true;
}

bool Overlays::pasteOverlay() {
    if (copied.empty()) return false;
    const Project& p = editor_.project();
    const double last = std::max(p.duration() - kPasteEndMargin, 0.0);
    std::vector<Overlay> pasted;
    for (const CopiedOverlay& c : copied) {
        auto at = p.sourceTime(std::min(last, editor_.time() + c.offset));
        if (!at) continue;
        Overlay o = c.overlay;
        o.id = Uuid::random();
        anchor(o, *at);
        pasted.push_back(std::move(o));
    }
    if (pasted.empty()) return false;
    editor_.change([&](Project& q) { q.overlays.insert(q.overlays.end(), pasted.begin(), pasted.end()); });
    std::set<Uuid> others;
    for (size_t i = 1; i < pasted.size(); ++i) others.insert(pasted[i].id);
    editor_.setSelection(pasted.front().id);
    editor_.setSelectedCaption(std::nullopt);
    editor_.setAlso(std::move(others));
    return true;
}

bool Overlays::duplicateOverlay() {
    if (!editor_.also().empty()) return false;
    auto index = editor_.selectedOverlay();
    if (!index) return false;
    const Project& p = editor_.project();
    const Overlay& original = p.overlays[size_t(*index)];
    Overlay copy = original;
    copy.id = Uuid::random();
    const double total = p.duration();
    // Right after the original when there is room; else exactly on top of it.
    if (auto span = overlaySpan(p, original, total); span && span->end + kDuplicateRoom < total)
        if (auto at = p.sourceTime(span->end)) anchor(copy, *at);
    editor_.change([&](Project& q) { q.overlays.push_back(copy); });
    editor_.setSelection(copy.id);
    editor_.setSelectedCaption(std::nullopt);
    editor_.setAlso({});
    return true;
}

}  // namespace tovik
