/*
 * Builds the errors' two texts: a Portuguese sentence, shortened by unicode::readable, and a
 * detail kept whole.
 */
#include "document/tovik_error.h"

#include "document/unicode_text.h"

namespace tovik {

namespace {
std::string sentenceFor(const std::string& path, const std::string& reason) {
    if (path.empty()) return "O documento está danificado: " + reason + ".";
    return "O documento está danificado em " + path + ": " + reason + ".";
}
}  // namespace

TovikError::TovikError(const std::string& sentence, std::string detail)
    : std::runtime_error(unicode::readable(sentence)), detail_(std::move(detail)) {}

// The base class is initialised before the members, so path and reason are still intact when the
// sentence and detail are built from them.
DecodeError::DecodeError(std::string path, std::string reason, std::string detail)
    : TovikError(sentenceFor(path, reason), detail.empty() ? path : path + ": " + detail),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace tovik
