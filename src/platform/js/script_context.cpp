/*
 * Runs one script in a Qt JavaScript engine and calls its global functions with a single string.
 * The constructor evaluates the source, and the globals it leaves behind are what call looks up
 * later in the same engine. Errors from either step become a TovikError that starts with the
 * stored failure text.
 */
#include "platform/js/script_context.h"

#include "document/tovik_error.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QString>

namespace tovik::js {

struct ScriptContext::Impl {
    QJSEngine engine;
    std::string failure;
};

namespace {

// The engine wants an application object; command-line modes and tests may
// run without one, so the first context makes it for the process.
void ensureApplication() {
    // An application the program already made is used as it is.
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so they are static and live as long as
    // it does.
    static int argc = 1;
    static char name[] = "mervex";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

std::string exceptionText(const QJSValue& error) {
    // An Error object prints as "Name: message", which is what callers show.
    return error.toString().toStdString();
}

}  // namespace

ScriptContext::ScriptContext(const std::string& source, std::string failure) {
    // Has to come before Impl, whose engine member is constructed along with it.
    ensureApplication();
    impl_ = std::make_unique<Impl>();
    impl_->failure = std::move(failure);
    QJSValue result = impl_->engine.evaluate(QString::fromStdString(source), QStringLiteral("engine.js"));
    // A source whose final value is an Error object counts as failed too, even if nothing was
    // thrown.
    if (impl_->engine.hasError() || result.isError()) {
        const std::string text = exceptionText(impl_->engine.hasError() ? impl_->engine.catchError() : result);
        throw TovikError(impl_->failure + text, "avaliando o código: " + text);
    }
}

ScriptContext::~ScriptContext() = default;

std::string ScriptContext::call(const std::string& function, const std::string& argument) {
    QJSValue fn = impl_->engine.globalObject().property(QString::fromStdString(function));
    if (!fn.isCallable())
        throw TovikError(impl_->failure + "ReferenceError: " + function + " is not defined",
                         "nenhuma função global " + function);
    // The argument goes in as a string value, so quotes or code inside it are not evaluated by
    // this call.
    QJSValue result = fn.call({QJSValue(QString::fromStdString(argument))});
    if (impl_->engine.hasError() || result.isError()) {
        const std::string text = exceptionText(impl_->engine.hasError() ? impl_->engine.catchError() : result);
        throw TovikError(impl_->failure + text, "chamando " + function + ": " + text);
    }
    // Without this the caller would get the word "undefined"; a null result still comes back as
    // "null".
    if (result.isUndefined()) return {};
    return result.toString().toStdString();
}

}  // namespace tovik::js
