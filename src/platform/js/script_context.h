#pragma once
// A JavaScript context that evaluates one source once and then answers calls
// of its global functions. Outside text reaches it only as the one string
// argument of a call, never as code. Use it on the thread that made it.
#include <memory>
#include <string>

namespace tovik::js {

class ScriptContext {
public:
    // Throws TovikError(`failure` + the exception text) when the source fails.
    ScriptContext(const std::string& source, std::string failure);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // Calls the global `function` with `argument` as its one string argument
    // and returns the result's text form; an undefined result gives "".
    // A thrown exception becomes TovikError(failure + "Name: message").
    std::string call(const std::string& function, const std::string& argument);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovik::js
