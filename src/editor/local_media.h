#pragma once
// Project and template files come from anywhere (a download, a shared
// folder): every media reference in one must be an absolute "file:" URL, so
// opening one can never make the program fetch or play something from the
// network, or a path other than the one written.
#include "document/tovik_error.h"
#include "document/url.h"
#include "document/url_fields.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

namespace detail {

void requireLocalUrl(const Url& url);

}  // namespace detail

// The path of a "file:" URL; anything else (or a path with a NUL, which
// would name another file) throws TovikError with `sentence`.
std::filesystem::path localPath(const Url& url, const std::string& sentence);

// Throws TovikError naming (in its detail) the first reference that is not a
// local file.
template <class Record>
void requireLocalMedia(const Record& record) {
    auto visit = [](const Url& url) { detail::requireLocalUrl(url); };
    eachUrl(record, visit);
}

// Where else a missing file is looked for, and which file of its name is
// taken. `folders` are looked in (not below) right after the project's own
// folder; `same` tells whether a candidate is the file the project named
// at `path` (none: any regular file of the name).
struct MediaSearch {
    std::vector<std::filesystem::path> folders;
    std::function<bool(const std::string& path, const std::filesystem::path& candidate)> same;
};

// Media that `record` names but that is not at its place, looked for by
// file name beside the project file `projectFile`, in `search.folders`, and
// then in the folders below the project's (the shallowest first, a bounded
// walk). Every URL of a file found is turned to its new place; returns those
// places, relative to the project's folder, in the order the record first
// names them.
template <class Record>
std::vector<std::string> findMovedMedia(Record& record, const std::filesystem::path& projectFile,
                                        const MediaSearch& search = {});

// The notice of the files `findMovedMedia` found elsewhere.
std::string movedMediaNotice(const std::vector<std::string>& places);

namespace detail {

// The new place of each missing file of `paths` found near `projectFile`.
std::map<std::string, std::filesystem::path> movedFiles(const std::vector<std::string>& paths,
                                                        const std::filesystem::path& projectFile,
                                                        const MediaSearch& search);

}  // namespace detail

template <class Record>
std::vector<std::string> findMovedMedia(Record& record, const std::filesystem::path& projectFile,
                                        const MediaSearch& search) {
    std::vector<std::string> paths;
    auto collect = [&](const Url& url) {
        if (url.isFile() && std::find(paths.begin(), paths.end(), url.path()) == paths.end()) paths.push_back(url.path());
    };
    eachUrl(std::as_const(record), collect);
    const std::map<std::string, std::filesystem::path> moved = detail::movedFiles(paths, projectFile, search);
    if (moved.empty()) return {};
    auto move = [&](Url& url) {
        if (!url.isFile()) return;
        if (auto found = moved.find(url.path()); found != moved.end()) url = Url::file(found->second.string());
    };
    eachUrl(record, move);
    std::vector<std::string> places;
    for (const std::string& path : paths)
        if (auto found = moved.find(path); found != moved.end())
            places.push_back(found->second.lexically_relative(projectFile.parent_path()).generic_string());
    return places;
}

}  // namespace tovik
