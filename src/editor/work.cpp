// The long-operation runner. Operations are coroutines on the main thread;
// the newest one owns `busy`, an older one that ends later leaves it alone.
#include "editor/editor.h"

#include "editor/reported.h"
#include "editor/worker.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

QCoro::Task<> runWork(std::shared_ptr<Editor> editor, Uuid id, Editor::Operation op) {
    co_await nextTurn();  // `work` returns before the operation starts
    try {
        co_await op();
    } catch (const std::exception& e) {
        editor->setError(reported(e));
    } catch (...) {
        editor->setError(reportedUnknown());
    }
    if (editor->trabalho() == id) editor->setBusy(std::nullopt);
}

}  // namespace

void Editor::work(std::string label, Operation op) {
    setBusy(std::move(label));
    Uuid id = Uuid::random();
    trabalho_ = id;
    runWork(shared_from_this(), id, std::move(op));
}

std::function<void(std::string)> Editor::showStep() {
    // The callback may outlive the editor: the queued call then goes nowhere.
    QPointer<Editor> self(this);
    return [self](std::string text) {
        Editor* target = self.data();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [self, text = std::move(text)]() mutable {
                if (self && self->busy()) self->setBusy(std::move(text));
            },
            Qt::QueuedConnection);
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
