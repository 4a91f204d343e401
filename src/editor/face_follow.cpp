// Face follow: one search per source file, clips framed on their middle face.
#include "editor/face_follow.h"
#include "editor/auto_edit.h"

#include "document/face_track.h"
#include "editor/worker.h"
#include "platform/threads/processors.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tovik {

namespace FaceFollow {

namespace {

// Searches side by side on one file: more readers than three found the
// faces little sooner while the speech was still being heard.
constexpr unsigned kMostReaders = 3;

}  // namespace

std::vector<double> sampleTimes(double start, double end) {
    const double d = end - start;
    const int n = d >= 1 ? int(std::floor(d)) : 1;  // also 1 for a broken (NaN) length
    std::vector<double> times;
    times.reserve(size_t(n));
    for (int k = 0; k < n; ++k) times.push_back(start + d * (k + 0.5) / n);
    return times;
}

std::vector<std::pair<Url, std::vector<double>>> samplesByFile(const Project& project) {
    std::vector<std::pair<Url, std::vector<double>>> out;
    for (const Url& file : project.files()) {
        std::vector<double> times;
        for (const Clip& c : project.clips) {
            const std::optional<Url>& url = c.file ? c.file : project.source;
            if (!url || *url != file) continue;
            for (double t : sampleTimes(c.start, c.end)) times.push_back(t);
        }
        if (!times.empty()) out.emplace_back(file, std::move(times));
    }
    return out;
}

AutoEdit::Faced reframed(Project project, const Search& search) {
    AutoEdit::Faced out{std::move(project), 0};
    Project& p = out.project;
    for (const Url& file : p.files()) {
        // The file's clips, by id: ids survive while earlier files reframe theirs.
        std::vector<Uuid> clips;
        std::vector<std::pair<size_t, double>> samples;  // (clip position, source time)
        for (const Clip& c : p.clips) {
            const std::optional<Url>& url = c.file ? c.file : p.source;
            if (!url || *url != file) continue;
            for (double t : sampleTimes(c.start, c.end)) samples.emplace_back(clips.size(), t);
            clips.push_back(c.id);
        }
        if (samples.empty()) continue;
        std::vector<double> times;
        times.reserve(samples.size());
        for (const auto& s : samples) times.push_back(s.second);
        const std::vector<std::optional<Reframe::FacePosition>> answers = search(file, times);

        std::vector<std::vector<FacePoint>> points(clips.size());
        for (size_t i = 0; i < samples.size() && i < answers.size(); ++i)
            if (const auto& a = answers[i]) points[samples[i].first].push_back({samples[i].second, a->x, a->y});

        for (size_t j = 0; j < clips.size(); ++j) {
            if (points[j].empty()) continue;
            auto clip = std::find_if(p.clips.begin(), p.clips.end(), [&](const Clip& c) { return c.id == clips[j]; });
            if (clip == p.clips.end()) continue;
            const FacePoint& middle = points[j][points[j].size() / 2];
            clip->x = middle.x;
            clip->y = middle.y;
            clip->track = Reframe::smooth(points[j]);
            ++out.found;
        }
    }
    return out;
}

Search standardSearch(std::shared_ptr<const std::atomic<int>> yielding, CancelToken cancel) {
    struct Kept {
        std::optional<faces::Settings> settings;
        std::vector<faces::Detector> detectors;  // one per reader, kept across files
    };
    auto kept = std::make_shared<Kept>();
    return [kept, yielding, cancel](const Url& file, const std::vector<double>& times) {
        if (times.empty()) return std::vector<std::optional<Reframe::FacePosition>>{};
        if (!kept->settings) kept->settings = faces::Settings::load();
        // Each reader decodes the whole picture and keeps a detector with its
        // own pyramid (about 40 MB at 1080 × 1920), beside the transcription.
        const std::size_t readers = std::clamp(threads::usableProcessors(), 1u, kMostReaders);
        const int niceness = yielding ? yielding->load() : 0;
        return Reframe::faces(file.path(), times, kept->detectors, *kept->settings, readers, 10, niceness,
                              cancel.flag());
    };
}

struct Memory {
    std::mutex mutex;
    // By file, then by moment in 1/600 s: the frame the reader shows then.
    std::map<std::string, std::map<long long, std::optional<Reframe::FacePosition>>> answers;
};

std::shared_ptr<Memory> newMemory() { return std::make_shared<Memory>(); }

Search remembering(Search search, std::shared_ptr<Memory> memory) {
    if (!memory) memory = newMemory();
    return [search = std::move(search), memory](const Url& file, const std::vector<double>& times) {
        auto tick = [](double t) { return std::isfinite(t) ? std::llround(t * 600) : LLONG_MIN; };
        std::vector<double> unread;
        {
            std::lock_guard lock(memory->mutex);
            const auto& known = memory->answers[file.text()];
            std::set<long long> asked;
            for (double t : times)
                if (!known.contains(tick(t)) && asked.insert(tick(t)).second) unread.push_back(t);
        }
        // Read outside the lock: a search takes seconds.
        std::vector<std::optional<Reframe::FacePosition>> read;
        if (!unread.empty()) read = search(file, unread);
        std::lock_guard lock(memory->mutex);
        auto& known = memory->answers[file.text()];
        for (std::size_t i = 0; i < unread.size() && i < read.size(); ++i) known[tick(unread[i])] = read[i];
        std::vector<std::optional<Reframe::FacePosition>> out;
        out.reserve(times.size());
        for (double t : times) {
            auto it = known.find(tick(t));
            out.push_back(it == known.end() ? std::nullopt : it->second);
        }
        return out;
    };
}

}  // namespace FaceFollow

QCoro::Task<AutoEdit::Faced> AutoEdit::withFaces(Project project, CancelToken cancel) {
    auto job = [project = std::move(project), cancel]() mutable {
        return FaceFollow::reframed(std::move(project), FaceFollow::standardSearch(nullptr, cancel));
    };
    co_return co_await onWorker(std::move(job));
}

namespace {

// The early search takes a tenth of a processor the words want (niceness
// 10). Most of what it reads is read in vain: a cut of the words moves a
// clip's edges, and with them every sample of the clip (on a 180 s talk two
// of three), so at niceness 4 it took a third of two cores from the words
// for little. In the idle class it took none, but on a busy machine the
// frame it was reading when stopped could take a minute to end.
constexpr int aheadNiceness = 10;
// The early samples are read this many at a time, in source order: a
// stretch stopped by the later cut loses what it found, and three readers
// still share one.
constexpr std::size_t kAheadChunk = 9;

struct StopsWhenGone {
    CancelToken token;
    ~StopsWhenGone() { token.cancel(); }
};

QCoro::Task<AutoEdit::Faced> framedAfter(QFuture<void> early, FaceFollow::Search search, Project project) {
    // Its readers and detectors are gone before the later step makes its own.
    co_await early;
    auto job = [search = std::move(search), project = std::move(project)]() mutable {
        return FaceFollow::reframed(std::move(project), search);
    };
    co_return co_await onWorker(std::move(job));
}

}  // namespace

AutoEdit::FaceStep AutoEdit::facesAhead(Project early, int niceness, std::function<void()> first,
                                        CancelToken cancel) {
    // The early search yields the processors to the words, which are waited
    // for first; the later step is waited for itself and reads at full speed
    // (the caller's `niceness` aside). The two share what they found, not
    // their detectors: the early search's are given back as it stops.
    niceness = std::max(0, niceness);
    auto memory = FaceFollow::newMemory();
    CancelToken superseded;
    FaceFollow::Search ahead = FaceFollow::remembering(
        FaceFollow::standardSearch(std::make_shared<std::atomic<int>>(aheadNiceness + niceness), superseded), memory);
    auto job = [ahead, superseded, cancel, first = std::move(first), early = std::move(early)] {
        try {
            if (first) first();
            for (auto& [file, times] : FaceFollow::samplesByFile(early)) {
                std::sort(times.begin(), times.end());
                for (std::size_t at = 0; at < times.size(); at += kAheadChunk) {
                    if (superseded.cancelled() || cancel.cancelled()) return;
                    const std::size_t end = std::min(times.size(), at + kAheadChunk);
                    ahead(file, std::vector<double>(times.begin() + std::ptrdiff_t(at), times.begin() + std::ptrdiff_t(end)));
                }
            }
        } catch (const std::exception&) {
        }
    };
    FaceFollow::Search later = FaceFollow::remembering(
        FaceFollow::standardSearch(std::make_shared<std::atomic<int>>(niceness), cancel), memory);
    // It stops at its next frame once the later step is asked for, or will
    // never be (the step is dropped: the edit was cancelled or failed).
    QFuture<void> searched = QtConcurrent::run(&workPool(), std::move(job));
    auto stopper = std::make_shared<StopsWhenGone>(superseded);
    return [stopper, searched, later](Project project) {
        // The stretch it was reading is read again where still wanted.
        stopper->token.cancel();
        return framedAfter(searched, later, std::move(project));
    };
}

}  // namespace tovik
