// Version snapshots: dated copies of a project file in ".versoes/<base name>"
// beside it, the 30 newest kept.
#include "editor/editor.h"
#include "editor/project_files.h"
#include "document/project_limits.h"
#include "document/project_file.h"

#include "editor/atomic_file.h"
#include "editor/local_media.h"
#include "editor/reported.h"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace tovik {

namespace {

constexpr const char* kPattern = "%Y-%m-%d %H.%M.%S";

std::string snapshotName(TimePoint when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, kPattern, &local);
    return text;
}

std::optional<TimePoint> snapshotDate(const std::string& name) {
    std::tm local{};
    const char* end = strptime(name.c_str(), kPattern, &local);
    if (!end || *end != '\0') return std::nullopt;
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace

std::filesystem::path ProjectFiles::versionsFolder(const std::filesystem::path& file) {
    return file.parent_path() / ".versoes" / file.stem();
}

std::vector<ProjectFiles::Version> ProjectFiles::versions(const std::filesystem::path& file) {
    std::vector<Version> found;
    std::error_code error;
    std::filesystem::directory_iterator it(versionsFolder(file), error), end;
    for (; !error && it != end; it.increment(error)) {
        auto date = snapshotDate(it->path().stem().string());
        if (date) found.push_back({it->path(), *date});
    }
    std::stable_sort(found.begin(), found.end(), [](const Version& a, const Version& b) { return a.date > b.date; });
    return found;
}

void ProjectFiles::keepVersion(const std::filesystem::path& file, int keep, TimePoint now) {
    std::filesystem::path folder = versionsFolder(file);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw TovikError("Não deu para guardar a versão.", folder.string() + ": " + error.message());
    // Every snapshot has a new name, so a save killed mid-write leaves a
    // partial no later write of its own name would remove: what was left of
    // any snapshot here (either extension) goes now.
    removeLeftovers(folder, [](const std::string& target) {
        return snapshotDate(std::filesystem::path(target).stem().string()).has_value();
    });
    std::filesystem::path snapshot = folder / (snapshotName(now) + file.extension().string());
    writeAtomically(snapshot, readWholeFile(file), /*replace=*/false);

    auto all = versions(file);
    for (size_t i = size_t(std::max(keep, 0)); i < all.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(all[i].url, ignored);  // a link goes, never what it points at
    }
}

void ProjectFiles::restoreVersion(const std::filesystem::path& snapshot) {
    Editor& ed = editor_;
    try {
        // Its media is named from the open project's folder, not the snapshot's.
        const std::filesystem::path file = fileURL_ ? std::filesystem::path(fileURL_->path()) : snapshot;
        Project restored = readProjectFile(readWholeFile(snapshot, kProjectFileMaxBytes), file);
        requireLocalMedia(restored);
        if (restored.version && *restored.version > Project::currentVersion)
            throw TovikError("Essa versão é de um app mais novo");
        ed.flushPendingCommit();
        ed.history_.push(*ed.project_, &ed.future_);
        ed.future_.clear();
        ed.setProject(std::move(restored));
        ed.committed_ = ed.project_;
        emit ed.historyChanged();
        ed.setNotice("Voltou para a versão escolhida (Ctrl+Z desfaz)");
    } catch (const std::exception& e) {
        ed.setError(reported(e));
    }
}

}  // namespace tovik
