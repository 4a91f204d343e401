#pragma once
// How long work says where it is and how it is asked to stop: one shape for
// every engine and for the Editor's job model.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tovik {

// Where a long job is: the step's text (empty keeps the step shown) and the
// fraction 0–1 of the whole (nothing while it cannot be measured).
struct Progress {
    std::string step;
    std::optional<double> fraction;
};

// Called from any thread, as often as the job likes.
using ProgressFn = std::function<void(const Progress&)>;

// A shared request to stop. Copies share the flag: the Editor keeps one, the
// worker polls another (engines take it as `const std::atomic<bool>*`).
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }
    const std::atomic<bool>* flag() const { return flag_.get(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace tovik
