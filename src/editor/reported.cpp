/*
 * Turns an exception into the sentence to show, noting each in the log: a `TovikError` speaks for
 * itself, anything else gets the general sentence.
 */
#include "editor/reported.h"

#include "document/tovik_error.h"
#include "platform/log/log.h"

namespace tovik {

std::string reported(const std::exception& error) {
    diagnosis::note(error);
    if (dynamic_cast<const TovikError*>(&error)) return error.what();
    return unexpectedSentence;
}

std::string reportedUnknown() {
    diagnosis::note(unexpectedSentence, "uma exceção que não é std::exception");
    return unexpectedSentence;
}

std::string reported(std::exception_ptr error) {
    try {
        // Rethrowing is how an `exception_ptr` reveals its type; a null one must not be passed.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return reported(e);
    } catch (...) {
        return reportedUnknown();
    }
}

}  // namespace tovik
