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

Search remembering(Search search) {
    struct Memory {
        std::mutex mutex;
        // By file, then by moment in 1/600 s: the frame the reader shows then.
        std::map<std::string, std::map<long long, std::optional<Reframe::FacePosition>>> answers;
    };
    auto memory = std::make_shared<Memory>();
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

// Enough for the words' threads to keep whole processors on an idle machine,
// little enough that a busy one still gives the search its share.
constexpr int aheadNiceness = 4;

QCoro::Task<AutoEdit::Faced> framedAfter(QFuture<void> early, FaceFollow::Search search, Project project) {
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
    // (the caller's `niceness` aside).
    niceness = std::max(0, niceness);
    auto yielding = std::make_shared<std::atomic<int>>(aheadNiceness + niceness);
    FaceFollow::Search search = FaceFollow::remembering(FaceFollow::standardSearch(yielding, cancel));
    auto job = [search, yielding, niceness, first = std::move(first), early = std::move(early)] {
        try {
            if (first) first();
            FaceFollow::reframed(early, search);
        } catch (const std::exception&) {
        }
        *yielding = niceness;
    };
    QFuture<void> searched = QtConcurrent::run(&workPool(), std::move(job));
    return [searched, search](Project project) { return framedAfter(searched, search, std::move(project)); };
}

}  // namespace tovik
