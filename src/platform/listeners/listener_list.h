#pragma once
// Listeners with the tokens that remove them. Safe from any thread; each
// listener is called on the thread that notifies, outside the list's lock, so
// a listener may add or remove listeners (a removed one may still hear the
// notification already under way).
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tovik {

template <class... Args>
class ListenerList {
public:
    using Listener = std::function<void(Args...)>;

    // The token that removes it.
    int add(Listener listener) {
        std::lock_guard lock(mutex_);
        listeners_.emplace(next_, std::move(listener));
        return next_++;
    }
    void remove(int token) {
        std::lock_guard lock(mutex_);
        listeners_.erase(token);
    }
    // Every listener in the order added.
    void notify(Args... args) const {
        std::vector<Listener> now;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [token, listener] : listeners_) now.push_back(listener);
        }
        for (const auto& listener : now) listener(args...);
    }

private:
    mutable std::mutex mutex_;
    std::map<int, Listener> listeners_;
    int next_ = 1;
};

}  // namespace tovik
