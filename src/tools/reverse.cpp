/*
 * Renders a stretch of video backwards into a cached file and repairs clips whose cached copy is
 * gone. The target's name is derived first, and an intact copy under it ends the work there.
 * Otherwise the range is walked from its end in short windows, each decoded forwards, sorted
 * latest first and written out, so only one window's frames are held at a time. The copy is
 * recorded in the cache once the writer has finished. Restoring runs the same render for each
 * reversed clip that needs it.
 */
#include "tools/reverse.h"

#include "document/number_text.h"
#include "document/tovik_error.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/asset.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_reader.h"
#include "tools/cache_names.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tovik::tools {

namespace fs = std::filesystem;

namespace {

// Room for the suffix and a margin under the usual 255-byte name limit.
constexpr std::size_t kStemBytes = 200;

std::string keyTime(double t) { return pointDecimal(t, 3); }

[[noreturn]] void failReverse(const std::string& reason, const std::string& detail = {}) {
    throw TovikError("Não deu para inverter: " + reason, detail);
}

}  // namespace

fs::path reversedFolder() { return folders::cache() / "reverso"; }

fs::path reversedName(const fs::path& source, double from, double to, const fs::path& folder) {
    // Size and modification time enter the key, so an edited source gets another name instead of
    // its old copy.
    const FileStamp stamp = stampOf(source);
    const std::string key = source.string() + "|" + std::to_string(stamp.size) + "|" + pointDecimal(stamp.modified, 6) +
                            "|" + keyTime(from) + "|" + keyTime(to);
    const std::string tag = sha256Hex(key).substr(0, 8);
    return folder / (safeStem(source.stem().string(), kStemBytes) + " (reverso " + tag + ").mov");
}

fs::path reverse(const fs::path& source, double from, double to, const fs::path& folder,
                 const std::function<void(double)>& progress) {
    const fs::path target = reversedName(source, from, to, folder);
    // Taken before the cache is checked, so a copy finished by another render in the meantime is
    // found rather than made twice.
    auto lock = renderLock(target);
    std::error_code error;
    if (cached::intact(target)) return target;
    cached::forget(target);
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folder.string(), error.message());

    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("O trecho não tem imagem", source.string());
    const media::VideoTrack& track = *asset.video;
    // Written as a negation so that a NaN bound is refused too.
    if (!(to > from + 0.0005)) failReverse("sem quadros");

    media::MovieWriter::VideoSettings video;
    // Odd sides grow by one, 1919 to 1920, as H.264 with 4:2:0 colour needs even ones; the reader
    // is asked for the same size.
    video.width = track.width + track.width % 2;
    video.height = track.height + track.height % 2;
    video.frameRate = track.frameRate.num > 0 && track.frameRate.den > 0 ? track.frameRate : media::Rational{30, 1};
    video.rotation = track.rotation;
    // The copy stands in for the source on screen and in exports: kept
    // close to lossless rather than at the export's quality.
    video.quality = 12;
    video.preset = "veryfast";
    std::optional<media::MovieWriter> writer;
    try {
        writer.emplace(target, media::MovieWriter::Settings{.video = video});
    } catch (const TovikError& e) {
        failReverse(e.what(), e.detail());
    }
    media::VideoReader reader(source, {.size = {video.width, video.height}});
    const double step = double(video.frameRate.den) / video.frameRate.num;
    long count = 0;
    // A range of 2.0 to 3.2 is read as 2.7–3.2, 2.2–2.7, then 2.0–2.2.
    double we = to, ws = std::max(from, to - 0.5);
    for (;;) {
        std::vector<media::VideoReader::Frame> frames;
        try {
            reader.seek(ws);
            while (auto frame = reader.next()) {
                // Both bounds give way by the same half millisecond, so a frame on a seam lands in
                // one window only: at 2.6998 it belongs to the window starting at 2.7, and the one
                // ending there stops before it.
                if (frame->time >= we - 0.0005) break;
                if (frame->time >= ws - 0.0005) frames.push_back(std::move(*frame));
            }
        } catch (const TovikError& e) {
            failReverse(e.what(), e.detail());
        }
        std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.time > b.time; });
        for (const auto& f : frames) {
            try {
                // Times come from the running count across windows, not from the source, so frames
                // end up evenly spaced.
                writer->writeVideo(f.image, double(count) * step);
            } catch (const TovikError& e) {
                failReverse(e.what(), e.detail());
            }
            ++count;
        }
        if (progress) progress((to - ws) / std::max(to - from, 0.001));
        if (!(ws > from + 0.0005)) break;
        we = ws;
        ws = std::max(from, ws - 0.5);
    }
    // A range lying between two frames passes the length check yet yields nothing.
    if (count == 0) failReverse("sem quadros");
    try {
        writer->finish();
    } catch (const TovikError& e) {
        failReverse(e.what(), e.detail());
    }
    cached::record(target, {{"quadros", std::to_string(count)}});
    return target;
}

int restoreReversed(Project& project, const fs::path& folder) {
    int made = 0;
    for (Clip& c : project.clips) {
        if (!c.reverso || !c.file || !c.file->isFile()) continue;
        if (cached::intact(c.file->path())) continue;
        const std::optional<Url>& source = c.reverso->file ? c.reverso->file : project.source;
        if (!source || !source->isFile()) continue;
        // If this throws, clips handled earlier already point at their new copies.
        const fs::path copy = reverse(source->path(), c.reverso->start, c.reverso->end, folder);
        c.file = Url::file(copy.string());
        ++made;
    }
    return made;
}

}  // namespace tovik::tools
