#include "editor/local_media.h"

namespace tovik::detail {

void requireLocalUrl(const Url& url) {
    std::string path = url.path();
    // A decoded NUL would cut the path short and name another file.
    if (!url.isFile() || path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        throw TovikError("Este projeto aponta para um arquivo que não está neste computador.", url.text());
}

}  // namespace tovik::detail

namespace tovik {

std::filesystem::path localPath(const Url& url, const std::string& sentence) {
    std::string path = url.path();
    if (!url.isFile() || path.empty() || path.find('\0') != std::string::npos) throw TovikError(sentence, url.text());
    return path;
}

}  // namespace tovik
