#include "document/tovik_error.h"

namespace tovik {

namespace {
std::string sentenceFor(const std::string& path, const std::string& reason) {
    if (path.empty()) return "O documento está danificado: " + reason + ".";
    return "O documento está danificado em " + path + ": " + reason + ".";
}
}  // namespace

DecodeError::DecodeError(std::string path, std::string reason, std::string detail)
    : TovikError(sentenceFor(path, reason), detail.empty() ? path : path + ": " + detail),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace tovik
