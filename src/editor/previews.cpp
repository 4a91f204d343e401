// What the user sees of the project besides its file: the preview build,
// clip thumbnails, film strips, the music's levels, silence bands and still
// frames. Each commit starts one refresh; refreshes are never cancelled, so
// two may interleave. Lookups by key keep any of them from making the same
// picture twice across commits.
#include "editor/previews.h"
#include "editor/editor.h"

#include "audio/silence.h"
#include "compose/built.h"
#include "editor/reported.h"
#include "editor/worker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovik {

namespace {

constexpr media::PixelSize kThumbBox{160, 160};
constexpr media::PixelSize kStripBox{96, 96};
constexpr media::PixelSize kStillBox{1920, 1920};
constexpr size_t kStripBatch = 40;  // a long strip shows up 40 frames at a time

// A clip with no file of its own is cut from the project's source. When neither exists the result
// is empty, and callers have to handle that.
std::optional<Url> clipFile(const Clip& clip, const Project& p) { return clip.file ? clip.file : p.source; }

}  // namespace

// The task starts at once and runs on after its handle is dropped, so no caller waits for a
// refresh or hears of its end.
void Previews::refresh(ProjectRef p) { refreshing(editor_.weak_from_this(), std::move(p)); }

// Static, with the editor held weakly: a member coroutine would keep a bare `this` across its
// waits, and the editor may be gone when one ends.
QCoro::Task<> Previews::refreshing(std::weak_ptr<Editor> weak, ProjectRef p) {
    try {
        co_await rebuild(weak, p);
        // The copies are settled before the thumbnails and strips, because both steps find the
        // file to read through `visto`.
        if (auto editor = weak.lock())
            editor->previews().verRemendados(*p);
        else
            co_return;
        co_await loadThumbs(weak, p);
        co_await loadStrips(weak, p);
        co_await loadMusicLevels(weak, p);
    } catch (const std::exception&) {
        // every step absorbs its own failures; nothing is left to report
    }
}

// Builds the snapshot `p` on a worker, then locks the editor again and shows the result unless a
// newer generation was shown meanwhile.
QCoro::Task<> Previews::rebuild(std::weak_ptr<Editor> weak, ProjectRef p) {
    auto editor = weak.lock();
    if (!editor) co_return;
    // Generations: a build that ends after a newer one was shown is dropped.
    const std::uint64_t generation = ++editor->previews().buildsStarted_;
    // Nothing to build, so this generation counts as shown and ended at once. A build still
    // running is then dropped on its return: if it was 3 and this one is 4, it finds 3 < 4.
    if (!p->source || p->clips.empty()) {
        editor->previews().buildShown_ = editor->previews().buildsEnded_ = generation;
        editor->player().replaceItem(nullptr);
        editor->previews().setPreview(nullptr);
        co_return;
    }
    // The service is copied out and the strong reference let go, or the wait below would keep a
    // closed window's editor alive.
    auto build = editor->services().build;
    editor.reset();

    std::shared_ptr<const Composer::Built> built;
    std::optional<std::string> failure;
    try {
        auto job = [build, p] { return std::make_shared<const Composer::Built>(build(*p)); };
        built = co_await onWorker(std::move(job));
    } catch (const std::exception& e) {
        // The failure is just noted here. Telling it needs the editor locked again and the
        // generation checked first.
        failure = reported(e);
    }
    editor = weak.lock();
    if (!editor) co_return;
    // Builds can end out of order. If 5 ends before 4, the maximum keeps this at 5 and
    // `building()` does not turn true again. Dropped and failed builds count too.
    editor->previews().buildsEnded_ = std::max(editor->previews().buildsEnded_, generation);
    // This stands before the failure check, so an outdated build does not report its error either.
    if (generation < editor->previews().buildShown_) co_return;
    // A failure leaves `buildShown_` alone, so an older build still running may yet be shown: with
    // 3 shown and 5 failed, 4 passes the check above.
    if (failure) {
        editor->setError(*failure);  // the old preview keeps playing
        co_return;
    }
    editor->previews().buildShown_ = generation;
    // Read before the item is replaced, so the playhead can be put back where it was.
    double time = editor->time();
    editor->player().replaceItem(built);
    editor->previews().setPreview(built);
    editor->previews().tellNotDrawn(*built);
    double duration = editor->project().duration();  // of the project now, not of p
    // Edits made during the build may have shortened the project: a playhead at 12 s in a project
    // now 9 s long goes to 9.
    editor->player().seek(std::max(0.0, std::min(time, duration)));
}

void Previews::tellNotDrawn(const Composer::Built& built) {
    // Told once per different list, so an edit elsewhere does not repeat it.
    if (built.notDrawn == notDrawnTold_) return;
    // An empty list is remembered as well, so a problem that goes away and comes back is told
    // again.
    notDrawnTold_ = built.notDrawn;
    if (built.notDrawn.empty()) return;
    std::string text;
    for (const std::string& sentence : built.notDrawn) text += (text.empty() ? "" : " ") + sentence;
    editor_.setNotice(text);
}

// A start of 12.37 s gives 123, so clips of one file that start within the same tenth share a
// picture. The end is not in the key, so trimming it keeps the picture. A file shown through its
// copy gets another path and so new pictures.
std::string Previews::thumbKey(const Clip& clip, const Project& p) const {
    auto file = clipFile(clip, p);
    std::string path = file ? visto(*file).path() : std::string();
    return path + "#" + std::to_string(static_cast<long long>(std::trunc(clip.start * 10)));
}

// One worker job per file reads all its missing thumbnails, so the file is opened once however
// many clips use it.
QCoro::Task<> Previews::loadThumbs(std::weak_ptr<Editor> weak, ProjectRef p) {
    for (const Url& file : p->files()) {
        std::vector<Clip> missing;
        std::filesystem::path shown;
        std::shared_ptr<const MediaAccess> media;
        {
            // The strong reference ends with this block, before the wait.
            auto editor = weak.lock();
            if (!editor) co_return;
            for (const Clip& clip : p->clips)
                if (p->same(clip.file, file) && !editor->previews().thumbs_.count(editor->previews().thumbKey(clip, *p)))
                    missing.push_back(clip);
            shown = editor->previews().visto(file).path();
            media = editor->services().media;
        }
        if (missing.empty()) continue;
        std::vector<double> times;
        for (const Clip& clip : missing) times.push_back(clip.start);
        auto job = [media, shown, times] {
            // One slot per time keeps `images[i]` matched to `missing[i]`, even when a frame or
            // the whole file fails.
            std::vector<std::optional<Image>> out(times.size());
            try {
                auto frames = media->frames(shown, kThumbBox);
                for (size_t i = 0; i < times.size(); ++i) out[i] = frames->at(times[i]);
            } catch (const std::exception&) {
                // the file does not open: no thumbnails this time
            }
            return out;
        };
        auto images = co_await onWorker(std::move(job));
        auto editor = weak.lock();
        if (!editor) co_return;
        // Empty slots are not stored, so the next refresh tries those clips again.
        for (size_t i = 0; i < missing.size(); ++i)
            if (images[i]) editor->previews().setThumb(editor->previews().thumbKey(missing[i], *p), std::move(*images[i]));
    }
}

QCoro::Task<> Previews::loadStrips(std::weak_ptr<Editor> weak, ProjectRef p) {
    std::vector<Url> shown;
    std::shared_ptr<const MediaAccess> media;
    {
        auto editor = weak.lock();
        if (!editor) co_return;
        for (const Url& file : p->files()) shown.push_back(editor->previews().visto(file));
        media = editor->services().media;
    }
    for (const Url& u : shown) {
        {
            auto editor = weak.lock();
            if (!editor) co_return;
            Previews& previews = editor->previews();
            // `strips_` holds what is done or partly shown and `stripping` what is under way. The
            // mark goes in before the first wait, so an interleaved refresh skips the file.
            if (previews.strips_.count(u) || previews.stripping.count(u)) continue;
            previews.stripping.insert(u);
        }
        // Needed wherever the loop gives up on a file: a mark left behind would keep later
        // refreshes from trying it.
        auto unmark = [&weak, &u] {
            if (auto editor = weak.lock()) editor->previews().stripping.erase(u);
        };
        const std::filesystem::path path = u.path();
        double duration = 0;
        try {
            auto measure = [media, path] { return media->duration(path); };
            duration = co_await onWorker(std::move(measure));
        } catch (const std::exception&) {
            unmark();
            continue;
        }
        // Written as a negation so that NaN is turned away along with zero and negative lengths.
        if (!(duration > 0)) {
            unmark();
            continue;
        }
        // One frame a second up to 600 s; longer files stay near 600 frames.
        const double step = std::max(duration / 600, 1.0);
        std::vector<double> times;
        // A file of 1800 s gets a step of 3 and 600 times, from 0 to 1797; one of 90.5 s gets a
        // step of 1 and 91 times. Multiplying avoids the rounding error that repeated adding would
        // pile up.
        for (long k = 0; double(k) * step < duration; ++k) times.push_back(double(k) * step);

        std::shared_ptr<MediaAccess::Frames> frames;
        try {
            auto open = [media, path] { return std::shared_ptr<MediaAccess::Frames>(media->frames(path, kStripBox)); };
            frames = co_await onWorker(std::move(open));
        } catch (const std::exception&) {
            // nothing reads: every frame fails, and no frame is no strip
        }
        Strip strip{step, {}};
        // 100 times are read as 40, 40 and 20. A null `frames`, left by a failed open, skips the
        // loop.
        for (size_t from = 0; frames && from < times.size(); from += kStripBatch) {
            std::vector<double> batch(times.begin() + long(from),
                                      times.begin() + long(std::min(times.size(), from + kStripBatch)));
            // One thread at a time reads the file: the batches follow each other.
            auto read = [frames, batch] {
                std::vector<std::optional<Image>> out;
                for (double t : batch) out.push_back(frames->at(t));
                return out;
            };
            auto results = co_await onWorker(std::move(read));
            auto editor = weak.lock();
            if (!editor) co_return;
            for (auto& image : results) {
                if (image)
                    strip.frames.push_back(std::move(*image));
                else if (!strip.frames.empty())
                    strip.frames.push_back(strip.frames.back());  // a failed frame shows the one before
                else
                    continue;
                // Hands over a copy of the whole strip so far, while `strip` goes on growing for
                // the next batch.
                if (strip.frames.size() % kStripBatch == 0) editor->previews().setStrip(u, strip);
            }
        }
        auto editor = weak.lock();
        if (!editor) co_return;
        // Stores the last, partial batch too. A strip with no frames is not stored, so a later
        // refresh tries the file again.
        if (!strip.frames.empty()) editor->previews().setStrip(u, std::move(strip));
        editor->previews().stripping.erase(u);
    }
}

QCoro::Task<> Previews::loadMusicLevels(std::weak_ptr<Editor> weak, ProjectRef p) {
    if (!p->music) co_return;
    const Url music = p->music->url;
    std::shared_ptr<const MediaAccess> media;
    {
        auto editor = weak.lock();
        // An entry with an empty list counts as measured, which is what stops a second try.
        if (!editor || editor->previews().levels_.count(music)) co_return;
        media = editor->services().media;
    }
    const std::filesystem::path path = music.path();
    // Music that does not read gets an empty list and is not tried again.
    auto measure = [media, path] {
        try {
            return media->levels(path);
        } catch (const std::exception&) {
            return std::vector<float>{};
        }
    };
    auto values = co_await onWorker(std::move(measure));
    if (auto editor = weak.lock()) editor->previews().setLevel(music, std::move(values));
}

std::vector<std::pair<double, double>> Previews::silenceBands() const {
    Project::KeepRanges keep;
    for (const auto& [url, values] : levels_)
        if (!values.empty()) keep[url] = Silence::speech(values, editor_.minSilence(), editor_.silencePad());
    if (keep.empty()) return {};
    return editor_.project().removedBands(keep);
}

// With starts 0 and 4 and lengths 4 and 3, t = 4 fails 4 > 4 and gives clip 1. A time at or past
// the end, such as 9, gives the last clip.
std::optional<int> Editor::clipAt(double t) const {
    const auto& clips = project().clips;
    if (clips.empty()) return std::nullopt;
    const std::vector<double> starts = project().cutTimes();
    for (size_t i = 0; i < clips.size(); ++i)
        if (starts[i] + clips[i].duration() > t) return int(i);  // a playhead on a cut belongs to the clip that starts there
    return int(clips.size()) - 1;
}

// Everything needed from the editor is read before the wait and the job holds its own copies, so
// nothing touches `this` afterwards.
QCoro::Task<std::optional<Image>> Previews::quadro(std::optional<Clip> clip) {
    if (!clip) {
        auto index = editor_.clipAt(editor_.time());
        if (!index) co_return std::nullopt;
        clip = editor_.project().clips[size_t(*index)];
    }
    auto file = clipFile(*clip, editor_.project());
    if (!file) co_return std::nullopt;
    const std::filesystem::path path = visto(*file).path();
    // In source time, not timeline time: a clip cut from 10 s to 14 s gives the frame at 12 s.
    const double middle = (clip->start + clip->end) / 2;
    auto media = editor_.services().media;
    auto still = [media, path, middle]() -> std::optional<Image> {
        try {
            return media->frames(path, kStillBox)->at(middle);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    co_return co_await onWorker(std::move(still));
}

void Previews::verRemendados(const Project& p) {
    auto copies = editor_.services().removals->copies(p);
    if (copies != vistos_) setVistos(std::move(copies));
}

}  // namespace tovik

namespace tovik {

// A file without a copy comes back unchanged, so callers need not ask first.
Url Previews::visto(const Url& file) const {
    auto it = vistos_.find(file);
    return it == vistos_.end() ? file : it->second;
}

void Previews::setPreview(std::shared_ptr<const Composer::Built> v) {
    assign(preview_, std::move(v), &Previews::previewChanged);
}
void Previews::setLevels(Levels v) { assign(levels_, std::move(v), &Previews::levelsChanged); }
void Previews::setLevel(const Url& file, std::vector<float> values) {
    levels_[file] = std::move(values);
    emit levelsChanged();
}
// With its entry gone, the project's music is measured anew at the next refresh.
void Previews::removeLevel(const Url& file) {
    levels_.erase(file);
    emit levelsChanged();
}
void Previews::setThumb(const std::string& key, Image image) {
    thumbs_[key] = std::move(image);
    emit thumbsChanged();
}
// Replaces the file's whole strip and signals each time, so a long strip signals once per batch
// shown.
void Previews::setStrip(const Url& file, Strip strip) {
    strips_[file] = std::move(strip);
    emit stripsChanged();
}
void Previews::setVistos(UrlMap v) { assign(vistos_, std::move(v), &Previews::vistosChanged); }
void Previews::setShowSilence(bool v) { assign(showSilence_, v, &Previews::showSilenceChanged); }

}  // namespace tovik
