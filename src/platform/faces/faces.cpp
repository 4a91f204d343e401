#include "platform/faces/faces.h"

#include "document/tovik_error.h"

#include "platform/media/video_reader.h"
#include "platform/threads/niceness.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>
#include <thread>


namespace tovik::Reframe {

namespace {

// Frames are asked for on a 1/600 s grid, the timeline's own resolution.
constexpr double kTimescale = 600;
// The largest frame the search reads; small faces survive, decoding stays cheap.
constexpr media::PixelSize kSearchBox{640, 640};

double onGrid(double seconds) { return std::round(seconds * kTimescale) / kTimescale; }

// A reader of its own is worth it only with a few frames to search.
constexpr std::size_t kTimesPerReader = 3;
// Times this far apart cost a seek each, whichever reader reads them.
constexpr double kSeekApart = 2;

bool stopped(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

void throwIfStopped(const std::atomic<bool>* cancel) {
    if (stopped(cancel)) throw TovikError("Busca de rostos cancelada.", "cancelada por quem pediu");
}

// The answers for `times[order[i]]`, i in [from, to), read forward by one reader.
void searchStretch(const std::filesystem::path& file, std::span<const double> times,
                   const std::vector<std::size_t>& order, std::size_t from, std::size_t to,
                   faces::Detector& detector, int decoderThreads, std::vector<std::optional<FacePosition>>& out,
                   const std::atomic<bool>& stop, const std::atomic<bool>* cancel) {
    media::VideoReader::Options options;
    options.maxSize = kSearchBox;
    options.upright = true;
    options.threads = decoderThreads;
    media::VideoReader reader(file, options);
    for (std::size_t i = from; i < to && !stop.load() && !stopped(cancel); ++i) {
        media::VideoReader::Frame frame = reader.frame(onGrid(times[order[i]]));
        std::vector<faces::Box> boxes = detector.faces(frame.image);
        out[order[i]] = largestFaceCentre(boxes, frame.image.width(), frame.image.height());
    }
}

// The positions i (0 < i < n) in `order` whose time decodes from another key
// frame than the time before it; nothing when the file has no index, and the
// stretches fall where the shares do.
std::optional<std::vector<std::size_t>> groupStarts(const std::filesystem::path& file, std::span<const double> times,
                                     const std::vector<std::size_t>& order) {
    media::VideoReader::Options options;
    options.threads = 1;  // only its index is read
    media::VideoReader index(file, options);
    std::vector<int> key(order.size());
    bool known = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        key[i] = index.keyFrameBefore(onGrid(times[order[i]]));
        known = known || key[i] >= 0;
    }
    if (!known) return std::nullopt;
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < order.size(); ++i)
        if (key[i] != key[i - 1]) cuts.push_back(i);
    return cuts;
}

// `starts` (0, the shares' boundaries, n) with each boundary moved to the
// nearest of `cuts` (ascending), the lower of two as near; boundaries that
// meet become one, and without cuts one stretch is left.
std::vector<std::size_t> nearestCuts(const std::vector<std::size_t>& starts, const std::vector<std::size_t>& cuts) {
    std::vector<std::size_t> out{starts.front()};
    for (std::size_t s = 1; s + 1 < starts.size() && !cuts.empty(); ++s) {
        const std::size_t at = starts[s];
        auto above = std::lower_bound(cuts.begin(), cuts.end(), at);
        std::size_t best = above == cuts.end() ? cuts.back() : *above;
        if (above != cuts.begin() && (above == cuts.end() || at - *(above - 1) <= *above - at)) best = *(above - 1);
        if (best > out.back()) out.push_back(best);
    }
    out.push_back(starts.back());
    return out;
}

}  // namespace

std::optional<FacePosition> largestFaceCentre(std::span<const faces::Box> boxes, int width, int height) {
    if (boxes.empty() || width <= 0 || height <= 0) return std::nullopt;
    const faces::Box* best = &boxes.front();
    for (const faces::Box& b : boxes)
        if (b.area() > best->area()) best = &b;
    return FacePosition{(best->x + best->width / 2) / width, (best->y + best->height / 2) / height};
}

std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times,
                                               faces::Detector& detector, const std::atomic<bool>* cancel) {
    if (times.empty()) return {};
    media::VideoReader::Options options;
    options.maxSize = kSearchBox;
    options.upright = true;
    media::VideoReader reader(file, options);
    std::vector<std::optional<FacePosition>> out;
    out.reserve(times.size());
    for (double t : times) {
        throwIfStopped(cancel);
        media::VideoReader::Frame frame = reader.frame(onGrid(t));
        std::vector<faces::Box> boxes = detector.faces(frame.image);
        out.push_back(largestFaceCentre(boxes, frame.image.width(), frame.image.height()));
    }
    return out;
}

std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times,
                                               std::vector<faces::Detector>& detectors,
                                               const faces::Settings& settings, std::size_t readers,
                                               double spanPerReader, int niceness,
                                               const std::atomic<bool>* cancel) {
    if (times.empty()) return {};
    std::vector<std::size_t> order(times.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    const double span = times[order.back()] - times[order.front()];
    readers = std::max<std::size_t>(readers, 1);
    std::size_t k = std::min({readers, times.size() / kTimesPerReader,
                              std::size_t(std::isfinite(span) && spanPerReader > 0 ? span / spanPerReader : 0) + 1});
    k = std::max<std::size_t>(k, 1);
    // Where a stretch may begin: after a key frame, when the file's index
    // tells which frame each time decodes from. A reader that began inside a
    // group of pictures the reader before it read would decode its start
    // again, and times of one group read on without a seek.
    const bool split = times.size() > 1 && (k > 1 || times.size() <= readers);
    const auto cuts = split ? groupStarts(file, times, order) : std::nullopt;
    // Stretch s reads order[starts[s]…starts[s + 1]): even shares of the times.
    std::vector<std::size_t> starts;
    for (std::size_t s = 0; s <= k; ++s) starts.push_back(order.size() * s / k);
    if (cuts) starts = nearestCuts(starts, *cuts);
    k = starts.size() - 1;
    // A few times far apart (the moments a cut made new) each take a seek
    // anyway: on readers of their own the seeks run side by side.
    if (times.size() <= readers) {
        std::vector<std::size_t> apart{0};
        for (std::size_t i = 1; i < order.size(); ++i)
            if (cuts ? std::binary_search(cuts->begin(), cuts->end(), i)
                     : !(times[order[i]] - times[order[i - 1]] < kSeekApart))
                apart.push_back(i);
        apart.push_back(order.size());
        if (apart.size() - 1 > k) {
            k = apart.size() - 1;
            starts = std::move(apart);
        }
    }
    while (detectors.size() < k) detectors.emplace_back(settings);
    // A yielding search never lowers the caller's thread: it could not rise again.
    if (k == 1 && niceness <= 0) return faces(file, times, detectors.front(), cancel);

    std::vector<std::optional<FacePosition>> out(times.size());
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::exception_ptr failure;
    const int decoderThreads = std::max(1, int(threads::usableProcessors() / k));
    {
        std::vector<std::jthread> pool;
        for (std::size_t s = 0; s < k; ++s) {
            const std::size_t from = starts[s], to = starts[s + 1];
            pool.emplace_back([&, s, from, to] {
                // Per thread on Linux, and inherited by the decoder's own threads.
                threads::lowerThisThread(niceness);
                try {
                    searchStretch(file, times, order, from, to, detectors[s], decoderThreads, out, stop, cancel);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!failure) failure = std::current_exception();
                    stop = true;
                }
            });
        }
    }
    if (failure) std::rethrow_exception(failure);
    throwIfStopped(cancel);  // the stretches stopped short: their answers are not all there
    return out;
}

std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times) {
    if (times.empty()) return {};
    faces::Detector detector(faces::Settings::load());
    return faces(file, times, detector);
}

}  // namespace tovik::Reframe
