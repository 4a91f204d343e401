/*
 * Keeps secrets in a map keyed by the service and account pair, counting write and removal
 * attempts. Each method holds the same mutex throughout, so concurrent calls see consistent items
 * and counts.
 */
#include "platform/secrets/secrets.h"

namespace tovik::secrets {

std::optional<std::string> MemorySecrets::read(const std::string& service, const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

Outcome MemorySecrets::write(const std::string& service, const std::string& account, const std::string& value) {
    std::lock_guard lock(mutex_);
    ++writes_;
    // Checked after counting and before storing: a refused write raises the count but leaves the
    // old value in place.
    if (failure_) return *failure_;
    items_[{service, account}] = value;
    return {};
}

Outcome MemorySecrets::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    ++removals_;
    // Erasing an absent key does nothing, yet the attempt is counted.
    items_.erase({service, account});
    return {};
}

void MemorySecrets::failWrites(Outcome outcome) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(outcome);
}

int MemorySecrets::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int MemorySecrets::removals() const {
    std::lock_guard lock(mutex_);
    return removals_;
}

}  // namespace tovik::secrets
