// The cards of the start screen's recent projects: the first clip's frame
// and the project's length, read off the main thread. The frames are kept
// under the cache folder, named by the file's path, size and modification
// time, so a second start reads pictures instead of videos and an edited
// project gets a new picture.
#include "editor/editor.h"
#include "editor/main_thread.h"
#include "editor/project_files.h"

#include "document/progress.h"
#include "document/project_file.h"
#include "document/project_limits.h"
#include "editor/atomic_file.h"
#include "editor/worker.h"
#include "platform/folders/cache_check.h"
#include "platform/media/picture_file.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tovik {

namespace {

std::filesystem::path cardCacheFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(file, error);
    if (error) return {};
    auto size = std::filesystem::file_size(file, error);
    if (error) return {};
    QByteArray key = QByteArray::fromStdString(file.string());
    key += '|' + QByteArray::number(qint64(written.time_since_epoch().count())) + '|' + QByteArray::number(qint64(size));
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return folder / (hash.toStdString() + ".png");
}

std::optional<Image> cachedCard(const std::filesystem::path& cached) {
    // A picture replaced or grown since it was kept is made again, never read.
    if (cached.empty() || !tovik::cached::intact(cached)) return std::nullopt;
    try {
        return media::readPicture(cached);
    } catch (const std::exception&) {
        return std::nullopt;  // a damaged picture is made again
    }
}

void keepCard(const std::filesystem::path& cached, const Image& thumb) {
    if (cached.empty() || thumb.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(cached.parent_path(), error);
    if (error) return;
    try {
        media::writePicture(thumb, cached);  // written aside and moved in: never half a picture
        tovik::cached::record(cached);
    } catch (const std::exception&) {
        // no disk cache this time
    }
}

// The card of one project file: nothing when the file or its first clip is
// missing, or (without a kept picture) its movie; an empty thumbnail when the
// frame fails.
std::optional<ProjectFiles::Card> readCard(const std::filesystem::path& file, const MediaAccess& media,
                                           const std::filesystem::path& cached) {
    std::error_code unknown;
    const auto written = std::filesystem::last_write_time(file, unknown);
    std::optional<Project> project;
    try {
        project = readProjectFile(readWholeFile(file, kProjectFileMaxBytes), file);
    } catch (...) {
        return std::nullopt;
    }
    if (project->clips.empty()) return std::nullopt;
    ProjectFiles::Card card{{}, project->duration(), written};
    if (auto kept = cachedCard(cached)) {
        card.thumb = std::move(*kept);
        return card;
    }
    const Clip& first = project->clips.front();
    std::optional<Url> movie = first.file ? first.file : project->source;
    if (!movie || !movie->isFile()) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::exists(movie->path(), error)) return std::nullopt;
    try {
        auto frames = media.frames(movie->path(), media::PixelSize{300, 300});
        if (auto frame = frames->at(ProjectFiles::sampleTime(first.start, first.end))) card.thumb = std::move(*frame);
    } catch (...) {
    }
    keepCard(cached, card.thumb);
    return card;
}

}  // namespace

double ProjectFiles::sampleTime(double start, double end) { return start + std::min(0.3 * (end - start), 2.0); }

void ProjectFiles::readCards(const std::vector<std::filesystem::path>& files, const MediaAccess& media,
                             const std::filesystem::path& cacheFolder, const std::function<bool()>& stop,
                             const std::function<void(Cards)>& batch, int batchMs) {
    Cards pending;
    QElapsedTimer since;
    since.start();
    for (const auto& file : files) {
        if (stop()) break;
        const std::filesystem::path cached = cacheFolder.empty() ? std::filesystem::path() : cardCacheFile(cacheFolder, file);
        if (auto card = readCard(file, media, cached)) pending.emplace_back(file, std::move(*card));
        if (!pending.empty() && since.elapsed() >= batchMs) {
            batch(std::move(pending));
            pending.clear();
            since.restart();
        }
    }
    if (!pending.empty()) batch(std::move(pending));
}

namespace {

QCoro::Task<> runCards(std::weak_ptr<Editor> weak, std::vector<std::filesystem::path> files,
                       std::shared_ptr<const MediaAccess> media, CancelToken stop,
                       std::function<void(ProjectFiles::Cards)> deliver, std::function<void()> done) {
    const std::filesystem::path cacheFolder = ProjectFiles::cache() / "miniaturas-projetos";
    auto job = [files = std::move(files), media, cacheFolder, stop, deliver] {
        if (media) ProjectFiles::readCards(files, *media, cacheFolder, [stop] { return stop.cancelled(); }, deliver);
    };
    co_await onWorker(std::move(job));
    // The batches were queued before this resumes, so they come first.
    if (weak.lock() && done) done();
}

}  // namespace

void ProjectFiles::loadCards(std::vector<std::filesystem::path> files, CancelToken stop,
                             std::function<void(Cards)> batch, std::function<void()> done) {
    auto deliver = onMainThread<Cards>(this, [stop, batch = std::move(batch)](Cards cards) {
        if (!stop.cancelled() && batch) batch(std::move(cards));
    });
    runCards(editor_.weak_from_this(), std::move(files), editor_.services().media, std::move(stop), std::move(deliver),
             std::move(done));
}

}  // namespace tovik
