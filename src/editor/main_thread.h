#pragma once
// The one bridge from other threads to the main thread: a listener that an
// engine may call on any thread becomes a queued call on `context`'s thread,
// dropped once `context` is gone. Widgets and feature objects use it for
// every callback that does not come on the main thread already.
//
//   engine.listen(onMainThread(this, [this](Status s) { show(s); }));
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tovik {

template <class... Args, class F>
std::function<void(Args...)> onMainThread(QObject* context, F f) {
    QPointer<QObject> target(context);
    return [target, f = std::move(f)](Args... args) {
        QObject* receiver = target.data();
        if (!receiver) return;
        QMetaObject::invokeMethod(
            receiver,
            [target, f, copied = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
                if (target) std::apply(f, std::move(copied));
            },
            Qt::QueuedConnection);
    };
}

}  // namespace tovik
