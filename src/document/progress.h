#pragma once
// How long work says where it is and how it is asked to stop: one shape for
// every engine and for the Editor's job model.
#include "document/tovik_error.h"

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

// What a job throws where it sees its token set: the job's end, never an
// error to show.
class JobCancelled : public TovikError {
public:
    JobCancelled() : TovikError("Cancelado.", "cancelado por quem pediu") {}
};

// A shared request to stop. Copies share the flag: the Editor keeps one, the
// worker polls another (engines take it as `const std::atomic<bool>*`).
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    // A token over a flag made elsewhere (a null flag gets a new one).
    explicit CancelToken(std::shared_ptr<std::atomic<bool>> flag)
        : flag_(flag ? std::move(flag) : std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }
    // Throws `JobCancelled` once the token is set.
    void check() const {
        if (cancelled()) throw JobCancelled();
    }
    const std::atomic<bool>* flag() const { return flag_.get(); }
    const std::shared_ptr<std::atomic<bool>>& shared() const { return flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace tovik
