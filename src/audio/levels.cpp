#include "audio/silence.h"

#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace tovik::Silence {

namespace {

// Long sounds are read in a few stretches at once, each by its own reader
// (decoding is most of the cost); a stretch starts on a window boundary, so
// the levels joined end to end are those of one pass. Each stretch but the
// first starts after a seek, whose resampler begins afresh: its first window
// may differ from a single pass in the last decimals.
constexpr double kShortestStretch = 30;  // seconds; shorter sounds are read in one go
constexpr unsigned kMostStretches = 8;

// The processors this process may run on (its affinity mask).
unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

void cancelled(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) throw TovikError("Medição cancelada.");
}

// Levels of `windows` windows from where `reader` stands; all that is left
// when `windows` is 0.
std::vector<float> measure(media::AudioReader& reader, std::size_t windows, const std::atomic<bool>* cancel,
                           const std::atomic<bool>& stop) {
    LevelMeter meter;
    std::size_t left = windows * windowSamples;
    const bool toEnd = windows == 0;
    while (toEnd || left > 0) {
        cancelled(cancel);
        if (stop.load()) return {};
        std::size_t want = toEnd ? std::size_t(levelRate) : std::min<std::size_t>(levelRate, left);
        std::vector<float> chunk = reader.read(want);
        if (chunk.empty()) break;
        meter.add(chunk);
        if (!toEnd) left -= chunk.size();
    }
    return meter.take();
}

}  // namespace

std::vector<float> levels(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
    // The reader decodes, resamples and averages the channels to one; only
    // one second of samples is held at a time per reader.
    media::AudioReader first(file, {levelRate, 1});
    const media::AudioTrack track = first.track();
    const unsigned cores = usableProcessors();
    const auto stretches =
        std::size_t(std::min<double>({double(kMostStretches), double(cores), track.duration / kShortestStretch}));
    std::atomic<bool> stop{false};
    if (stretches < 2) return measure(first, 0, cancel, stop);

    // Stretch k covers windows [edge[k], edge[k + 1]); the last reads to the end.
    const auto windows = std::size_t(track.duration / window);
    std::vector<std::size_t> edge(stretches + 1);
    for (std::size_t k = 0; k <= stretches; ++k) edge[k] = k * windows / stretches;

    std::vector<std::vector<float>> found(stretches);
    std::mutex mutex;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> pool;
        auto work = [&](std::size_t k) {
            try {
                const bool last = k + 1 == stretches;
                const std::size_t count = last ? 0 : edge[k + 1] - edge[k];
                if (k == 0) {
                    found[k] = measure(first, count, cancel, stop);
                } else {
                    media::AudioReader reader(file, {levelRate, 1});
                    reader.seek(track.start + double(edge[k]) * window);
                    found[k] = measure(reader, count, cancel, stop);
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        };
        try {
            for (std::size_t k = 0; k < stretches; ++k) pool.emplace_back(work, k);
        } catch (...) {
            stop = true;  // the started workers are joined as the pool goes
            throw;
        }
    }
    if (failure) std::rethrow_exception(failure);

    std::vector<float> all;
    all.reserve(windows + 1);
    for (auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace tovik::Silence
