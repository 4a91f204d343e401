#include "editor/local_media.h"

#include <algorithm>

namespace tovik::detail {

void requireLocalUrl(const Url& url) {
    std::string path = url.path();
    // A decoded NUL would cut the path short and name another file.
    if (!url.isFile() || path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        throw TovikError("Este projeto aponta para um arquivo que não está neste computador.", url.text());
}

}  // namespace tovik::detail

namespace tovik {

namespace detail {

std::map<std::string, std::filesystem::path> movedFiles(const std::vector<std::string>& paths,
                                                        const std::filesystem::path& projectFile,
                                                        const MediaSearch& search) {
    namespace fs = std::filesystem;
    std::map<std::string, std::filesystem::path> moved;
    const fs::path folder = projectFile.parent_path();
    if (!folder.is_absolute()) return moved;
    std::error_code error;
    auto takes = [&](const std::string& path, const fs::path& candidate) {
        std::error_code ignored;
        return fs::is_regular_file(candidate, ignored) && (!search.same || search.same(path, candidate));
    };
    // Missing files by name; beside the project is the first place to look,
    // then the folders the caller names.
    std::vector<fs::path> places{folder};
    for (const fs::path& extra : search.folders)
        if (extra.is_absolute() && std::find(places.begin(), places.end(), extra) == places.end()) places.push_back(extra);
    std::map<fs::path, std::vector<std::string>> wanted;
    for (const std::string& path : paths) {
        if (path.empty() || path.find('\0') != std::string::npos || fs::exists(path, error)) continue;
        const fs::path name = fs::path(path).filename();
        if (name.empty()) continue;
        auto near = std::find_if(places.begin(), places.end(), [&](const fs::path& place) { return takes(path, place / name); });
        if (near != places.end())
            moved[path] = *near / name;
        else
            wanted[name].push_back(path);
    }
    // Then below the folder, level by level, so the nearest copy wins; the
    // walk stops after a bounded count of entries (a project kept in a
    // large folder opens without reading all of it).
    constexpr int kMaxEntries = 20000, kMaxDepth = 8;
    int seen = 0;
    std::vector<fs::path> level{folder};
    for (int depth = 0; depth < kMaxDepth && !wanted.empty() && !level.empty() && seen < kMaxEntries; ++depth) {
        std::vector<fs::path> next;
        for (const fs::path& dir : level) {
            fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
            std::vector<fs::directory_entry> entries;
            for (; !error && it != end && seen < kMaxEntries; it.increment(error), ++seen) entries.push_back(*it);
            std::sort(entries.begin(), entries.end());  // the same choice on every run
            for (const fs::directory_entry& entry : entries) {
                std::error_code ignored;
                if (entry.is_symlink(ignored)) continue;
                if (entry.is_directory(ignored)) {
                    if (depth > 0 || entry.path().filename() != ".versoes") next.push_back(entry.path());
                } else if (entry.is_regular_file(ignored)) {
                    auto found = wanted.find(entry.path().filename());
                    if (found == wanted.end()) continue;
                    // A file of the name that is another recording leaves the
                    // path wanted: a deeper one may be the right one.
                    std::erase_if(found->second, [&](const std::string& path) {
                        if (!takes(path, entry.path())) return false;
                        moved[path] = entry.path();
                        return true;
                    });
                    if (found->second.empty()) wanted.erase(found);
                }
            }
            error.clear();
        }
        level = std::move(next);
    }
    return moved;
}

}  // namespace detail

std::string movedMediaNotice(const std::vector<std::string>& places) {
    std::string text = places.size() == 1 ? "Arquivo encontrado em outro lugar: " : "Arquivos encontrados em outro lugar: ";
    for (std::size_t i = 0; i < places.size(); ++i) text += (i ? ", " : "") + places[i];
    return text + ".";
}

std::filesystem::path localPath(const Url& url, const std::string& sentence) {
    std::string path = url.path();
    if (!url.isFile() || path.empty() || path.find('\0') != std::string::npos) throw TovikError(sentence, url.text());
    return path;
}

}  // namespace tovik
