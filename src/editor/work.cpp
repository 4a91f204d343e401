// The long-operation runner. Operations are coroutines on the main thread;
// the newest one owns `busy`, an older one that ends later leaves it alone.
#include "editor/editor.h"

#include "editor/reported.h"
#include "editor/worker.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovik {

namespace {

QCoro::Task<> runWork(std::shared_ptr<Editor> editor, Uuid id, Editor::Operation op,
                      std::shared_ptr<std::atomic<bool>> cancel) {
    co_await nextTurn();  // `work` returns before the operation starts
    // A cancelled operation's error is its cancel: nothing to tell.
    try {
        co_await op();
    } catch (const std::exception& e) {
        if (!cancel || !*cancel) editor->setError(reported(e));
    } catch (...) {
        if (!cancel || !*cancel) editor->setError(reportedUnknown());
    }
    editor->workEnded(id);
}

}  // namespace

void Editor::work(std::string label, Operation op) { work(std::move(label), std::move(op), nullptr); }

void Editor::work(std::string label, Operation op, std::shared_ptr<std::atomic<bool>> cancel) {
    Uuid id = Uuid::random();
    trabalho_ = id;
    cancel_ = cancel;
    setBusy(std::move(label));  // after the flag: the card asks `cancellable`
    ++working_;
    emit workingChanged();
    runWork(shared_from_this(), id, std::move(op), std::move(cancel));
}

void Editor::work(std::string label, CancellableOperation op) {
    CancelToken token;
    Operation run = [op = std::move(op), token]() { return op(token); };
    work(std::move(label), std::move(run), token.shared());
}

void Editor::workEnded(const Uuid& id) {
    --working_;
    emit workingChanged();
    if (trabalho_ != id) return;
    cancel_.reset();
    setBusy(std::nullopt);
}

bool Editor::cancellable() const { return busy_ && cancel_; }

void Editor::cancelWork() {
    if (!cancellable()) return;
    cancel_->store(true);
    cancel_.reset();
    // The operation's own end no longer owns `busy`.
    trabalho_ = Uuid::random();
    setBusy(std::nullopt);
}

std::function<void(std::string)> Editor::showStep() {
    // The callback may outlive the editor: the queued call then goes nowhere.
    // Made inside a job, it speaks for that job only: a cancelled job's late
    // steps never cover the next job's card. Made outside, for any job.
    QPointer<Editor> self(this);
    std::optional<Uuid> job;
    if (busy()) job = trabalho_;
    return [self, job](std::string text) {
        Editor* target = self.data();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [self, job, text = std::move(text)]() mutable {
                if (self && self->busy() && (!job || self->trabalho_ == *job)) self->setBusy(std::move(text));
            },
            Qt::QueuedConnection);
    };
}

std::function<void(double)> Editor::showProgress(std::string prefix, const CancelToken& cancel) {
    return [show = showProgress(std::move(prefix)), cancel](double fraction) {
        cancel.check();
        show(fraction);
    };
}

std::function<void(double)> Editor::showProgress(std::string prefix) {
    return [show = showStep(), prefix = std::move(prefix)](double fraction) {
        if (!std::isfinite(fraction)) return;  // a broken reading shows nothing
        double percent = std::clamp(std::trunc(fraction * 100), 0.0, 100.0);
        show(prefix + " " + std::to_string(static_cast<int>(percent)) + "%");
    };
}

}  // namespace tovik
