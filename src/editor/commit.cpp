// The commit point and the undo history.
//
//   assign ─► captions now ─► drop if equal to the last value let through
//          ─► wait 150 ms of stillness ─► step (unless batching or unchanged)
//          ─► write the file ─► refresh the previews (a task of its own)
//
// Immediate steps (`change`, undo, redo) first commit a change still waiting
// out its pause, so the last saved state is always a step of its own; a
// step made while paused is committed on the next turn of the event loop. A
// gesture holds one step open from press to release: the commit point goes
// on saving and refreshing through its pauses but records nothing.
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/project_files.h"

#include <algorithm>

namespace tovik {

namespace {

bool same(const Editor::ProjectRef& a, const Editor::ProjectRef& b) { return a == b || *a == *b; }

}  // namespace

void Editor::setProject(Project project) { setProject(std::make_shared<const Project>(std::move(project))); }

void Editor::setProject(ProjectRef project) {
    project_ = project ? std::move(project) : std::make_shared<const Project>();
    projectAssigned();
}

void Editor::editProject(const std::function<void(Project&)>& body) {
    Project p = *project_;
    body(p);
    setProject(std::move(p));
}

void Editor::projectAssigned() {
    setCaptions(project_->captions(std::nullopt, 0.6));
    if (notice_ && noticeFor_ && !same(noticeFor_, project_)) setNotice(std::nullopt);
    emit projectChanged();
    // A video made shorter (a cut, an undo, a redo, another project) never
    // leaves the playhead past its end; the player tells the new time.
    const double end = std::max(0.0, project_->duration());
    if (time_ > end) player().seek(end);
    if (lastPassed_ && same(lastPassed_, project_)) return;
    lastPassed_ = project_;
    debounce_->start(commitDelayMs, [this] { commitNow(); });
}

void Editor::setCaptions(std::vector<Caption> captions) {
    captions_ = std::move(captions);
    emit captionsChanged();
    // The transcript selection indexes the pieces: it goes when their word
    // ranges change, not when only their timing does.
    std::vector<std::pair<int, int>> ranges;
    for (const auto& caption : captions_)
        for (const auto& part : caption.parts) ranges.push_back(part.words);
    if (!pieceRanges_) {
        pieceRanges_ = std::move(ranges);
        return;
    }
    if (ranges == *pieceRanges_) return;
    pieceRanges_ = std::move(ranges);
    setWordSel(std::nullopt);
}

void Editor::commitNow() {
    ProjectRef p = lastPassed_;
    if (!batching_ && !gesture_ && !same(p, committed_)) {
        history_.push(*committed_, &future_);
        committed_ = p;
        future_.clear();
        emit historyChanged();
    }
    files_->write(*p);
    previews_->refresh(p);
}

bool Editor::commitPending() const { return debounce_->isActive(); }

void Editor::flushPendingCommit() {
    closeGesture();
    if (!debounce_->isActive()) return;
    debounce_->stop();
    commitNow();
}

void Editor::change(const std::function<void(Project&)>& body) {
    flushPendingCommit();
    history_.push(*project_, &future_);
    future_.clear();
    Project p = *project_;
    body(p);
    setProject(std::move(p));
    committed_ = project_;
    emit historyChanged();
    commitSoonWhilePaused();
}

void Editor::commitSoonWhilePaused() {
    // A step of its own needs no stillness to wait for. While paused its
    // file and picture follow as soon as the command has returned (an item
    // just added shows at once); while playing the pause stays, since a new
    // build stops the play.
    if (player().rate() == 0 && debounce_->isActive()) debounce_->start(0, [this] { commitNow(); });
}

void Editor::oneStep(const Project& before) { oneStep(std::make_shared<const Project>(before)); }

void Editor::oneStep(ProjectRef before) {
    batching_ = false;
    if (same(project_, before)) return;
    history_.push(*before, &future_);
    future_.clear();
    committed_ = project_;
    emit historyChanged();
}

// A step back or forth is never part of the command that wrote the notice:
// one still waiting for its command's turn to end speaks of the project as it
// is now, so the undone or redone project that follows takes it away.
void Editor::noticeSpeaksOfNow() {
    if (notice_ && !noticeFor_) noticeFor_ = project_;
}

void Editor::undo() {
    flushPendingCommit();
    if (history_.empty()) return;
    noticeSpeaksOfNow();
    ProjectRef s = history_.pop();
    future_.push(*project_, &history_);
    setProject(s);
    committed_ = s;
    emit historyChanged();
    commitSoonWhilePaused();
}

void Editor::redo() {
    flushPendingCommit();
    if (future_.empty()) return;
    noticeSpeaksOfNow();
    ProjectRef s = future_.pop();
    history_.push(*project_, &future_);
    setProject(s);
    committed_ = s;
    emit historyChanged();
    commitSoonWhilePaused();
}

int Editor::beginGesture() {
    flushPendingCommit();
    gesture_ = Gesture{++gestures_, project_};
    return gesture_->id;
}

void Editor::endGesture(int gesture) {
    if (inGesture(gesture)) flushPendingCommit();
}

void Editor::closeGesture() {
    if (!gesture_) return;
    const ProjectRef before = std::move(gesture_->before);
    gesture_.reset();
    if (same(project_, before)) return;
    history_.push(*before, &future_);
    future_.clear();
    committed_ = project_;
    emit historyChanged();
}

bool Editor::cancelGesture() {
    if (!gesture_) return false;
    const ProjectRef before = std::move(gesture_->before);
    gesture_.reset();
    // The commit point sees the state it last recorded and adds nothing.
    setProject(before);
    return true;
}

bool Editor::dropLastStep() {
    if (gesture_ || history_.empty() || !same(project_, committed_)) return false;
    ProjectRef s = history_.pop();
    setProject(s);
    committed_ = s;
    emit historyChanged();
    return true;
}

void Editor::resetHistory(ProjectRef committed) {
    gesture_.reset();
    history_.clear();
    future_.clear();
    committed_ = std::move(committed);
    emit historyChanged();
}

}  // namespace tovik
