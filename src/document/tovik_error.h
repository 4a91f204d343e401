#pragma once
// The one error type of the program. `what()` is the Portuguese sentence a
// user reads; `detail()` is for developers (a path, a library message) and
// never shown as it stands. A sentence that quotes a long value from outside
// is cut to a readable length; the detail keeps it whole.
#include <stdexcept>
#include <string>

namespace tovik {

class TovikError : public std::runtime_error {
public:
    explicit TovikError(const std::string& sentence, std::string detail = {});

    const char* errorDescription() const noexcept { return what(); }
    const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

// A stored document that does not read: `path` names the field that failed,
// such as "clips[3].transition".
class DecodeError : public TovikError {
public:
    DecodeError(std::string path, std::string reason, std::string detail = {});
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

}  // namespace tovik
