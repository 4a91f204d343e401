// The selection: items (one primary plus others), a caption by its first
// word, and a range of transcript pieces; and the clip and caption under the
// playhead that commands fall back on. Derived values are linear walks on
// every read; the lists hold tens to hundreds of entries.
#include "editor/editor.h"

#include <algorithm>

namespace tovik {

// The selection is a bare id that may belong to an overlay or a clip, so this and selectedClip
// each search their own list. An id found in neither gives nothing, and an index holds only until
// the list changes.
std::optional<int> Editor::selectedOverlay() const {
    if (!selection_) return std::nullopt;
    const auto& overlays = project().overlays;
    for (size_t i = 0; i < overlays.size(); ++i)
        if (overlays[i].id == *selection_) return int(i);
    return std::nullopt;
}

std::optional<int> Editor::selectedClip() const {
    if (!selection_) return std::nullopt;
    const auto& clips = project().clips;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == *selection_) return int(i);
    return std::nullopt;
}

std::optional<Caption> Editor::caption() const {
    if (!selectedCaption_) return std::nullopt;
    for (const auto& c : captions_)
        if (c.words.first == *selectedCaption_) return c;
    return std::nullopt;
}

std::optional<Caption> Editor::targetCaption() const {
    if (auto selected = caption()) return selected;
    // The end is exclusive: with captions at 1–2 s and 2–3 s, a playhead at 2 s picks the second.
    for (const auto& c : captions_)
        if (c.start <= time_ && c.end > time_) return c;
    return std::nullopt;
}

std::set<Uuid> Editor::selectedIDs() const {
    std::set<Uuid> ids = also_;
    if (selection_) ids.insert(*selection_);
    return ids;
}

// Flattens the captions' parts in order. tapWord's index and both ends of wordSel_ count positions
// in this list.
std::vector<Caption> Editor::spoken() const {
    std::vector<Caption> pieces;
    for (const auto& c : captions_) pieces.insert(pieces.end(), c.parts.begin(), c.parts.end());
    return pieces;
}

std::optional<int> Editor::trechoNaAgulha() const { return clipAt(time_); }

void Editor::select(std::optional<Uuid> id, std::optional<int> caption) {
    setSelection(std::move(id));
    setSelectedCaption(caption);
    setAlso({});
    // Moves to the captions tab only when some tab is already set; with none, it stays that way.
    if (caption && aba_) setAba(Aba::legendas);
}

void Editor::toggleSelect(const Uuid& id) {
    setSelectedCaption(std::nullopt);
    if (!selection_) {
        setSelection(id);
        return;
    }
    if (*selection_ == id) {
        if (also_.empty()) {
            setSelection(std::nullopt);
            return;
        }
        std::set<Uuid> rest = also_;
        // Removing the primary promotes the smallest id of the others, so a primary remains as
        // long as anything is selected.
        Uuid next = *rest.begin();
        rest.erase(rest.begin());
        setAlso(std::move(rest));
        setSelection(next);
        return;
    }
    std::set<Uuid> others = also_;
    // erase returns 0 when the id was absent, which makes this the toggle. The primary was handled
    // above, so it is not added here.
    if (!others.erase(id)) others.insert(id);
    setAlso(std::move(others));
}

void Editor::tapWord(int index, bool extend) {
    auto pieces = spoken();
    if (index < 0 || index >= int(pieces.size())) return;
    int low = index, high = index;
    if (extend && wordSel_) {
        // Extending only widens the range, both ends included: from 4–6, a tap on 9 gives 4–9 and
        // a tap on 5 leaves 4–6.
        low = std::min(index, wordSel_->first);
        high = std::max(wordSel_->second, index);
    }
    setWordSel(std::pair{low, high});
    // Aims 0.01 s past the start to land inside the piece rather than on its edge. The inner max
    // keeps clamp's upper bound from falling below 0.
    double target = std::clamp(pieces[size_t(index)].start + 0.01, 0.0, std::max(0.0, project().duration()));
    player().seek(target);
}

void Editor::releaseFocus() {
    // The call is queued, so it runs after the current event; the weak pointer covers an editor
    // that is gone by then.
    std::weak_ptr<Editor> weak = weak_from_this();
    QMetaObject::invokeMethod(
        this,
        [weak] {
            auto editor = weak.lock();
            if (editor && editor->shell().hasWindow()) editor->shell().endTextEditing();
        },
        Qt::QueuedConnection);
}

}  // namespace tovik
