#pragma once
// Secrets (API keys) kept by the desktop's keychain: QtKeychain over the
// Secret Service. A secret is never written anywhere in the clear: with no
// secret service it is simply not stored and the caller says so. Tests use
// MemorySecrets in its place.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tovik::secrets {

struct Outcome {
    enum class Kind { ok, noService, failed };
    Kind kind = Kind::ok;
    int code = 0;        // the keychain's own error number when failed
    std::string detail;  // for developers; never holds the secret
    bool ok() const noexcept { return kind == Kind::ok; }
};

class Store {
public:
    virtual ~Store() = default;
    // The secret of (service, account), or nothing (also when the keychain
    // cannot be reached).
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) const = 0;
    // Adds the item or replaces its value in place; a failure leaves the old
    // value as it was.
    virtual Outcome write(const std::string& service, const std::string& account, const std::string& value) = 0;
    // Deleting an item that is not there is no failure.
    virtual Outcome remove(const std::string& service, const std::string& account) = 0;
};

// The desktop keychain. Its jobs run on one thread of their own, so any
// thread may call it; it needs a QCoreApplication to exist (without one it
// reads nothing and stores nothing, reporting `noService`).
std::shared_ptr<Store> keychain();

// An in-memory store for tests, which can be told to fail its writes.
class MemorySecrets : public Store {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) const override;
    Outcome write(const std::string& service, const std::string& account, const std::string& value) override;
    Outcome remove(const std::string& service, const std::string& account) override;

    // Every later write returns this outcome instead of storing.
    void failWrites(Outcome outcome);
    int writes() const;
    int removals() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<Outcome> failure_;
    int writes_ = 0;
    int removals_ = 0;
};

}  // namespace tovik::secrets
