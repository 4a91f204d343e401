#include "audio/silence.h"

#include "audio/level_decimator.h"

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
// first starts after a seek; where the reader resamples (rates that are not
// a multiple of 16 kHz) its resampler begins afresh, and the first window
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

// How a file is read for levels: at its own rate, brought to 16 kHz by the
// decimator, when that rate is a whole multiple of 16 kHz (48 kHz, 32 kHz,
// 96 kHz: nearly every recording); otherwise resampled by the reader.
struct Plan {
    media::AudioFormat format;
    int factor = 1;
};

Plan planFor(const media::AudioTrack& track) {
    if (track.sampleRate >= levelRate && track.sampleRate % levelRate == 0)
        return {{0, 1}, track.sampleRate / levelRate};
    return {{levelRate, 1}, 1};
}

// Levels of `windows` windows from where `reader` stands (after the
// decimator's history when it is primed); all that is left when `windows`
// is 0.
std::vector<float> measure(media::AudioReader& reader, LevelDecimator decimator, std::size_t windows,
                           const std::atomic<bool>* cancel, const std::atomic<bool>& stop) {
    LevelMeter meter;
    const auto factor = std::size_t(decimator.factor());
    const auto rate = std::size_t(reader.format().sampleRate);
    const bool toEnd = windows == 0;
    // The decimator reaches halfLength() samples past the last window.
    std::size_t left = windows * windowSamples * factor + std::size_t(decimator.halfLength()) * 2;
    std::vector<float> chunk;
    while (toEnd || left > 0) {
        cancelled(cancel);
        if (stop.load()) return {};
        reader.read(toEnd ? rate : std::min(rate, left), chunk);
        if (chunk.empty()) break;
        decimator.add(chunk, meter);
        if (!toEnd) left -= chunk.size();
    }
    if (toEnd) decimator.finish(meter);
    std::vector<float> levels = meter.take();
    if (!toEnd && levels.size() > windows) levels.resize(windows);
    return levels;
}

}  // namespace

std::vector<float> levels(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
    // The reader decodes and averages the channels to one; only one second
    // of samples is held at a time per reader.
    media::AudioReader first(file, {0, 1});
    const media::AudioTrack track = first.track();
    const Plan plan = planFor(track);
    if (plan.factor == 1 && first.format().sampleRate != levelRate) first = media::AudioReader(file, plan.format);
    const unsigned cores = usableProcessors();
    const auto stretches =
        std::size_t(std::min<double>({double(kMostStretches), double(cores), track.duration / kShortestStretch}));
    std::atomic<bool> stop{false};
    if (stretches < 2) return measure(first, LevelDecimator(plan.factor, false), 0, cancel, stop);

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
                    found[k] = measure(first, LevelDecimator(plan.factor, false), count, cancel, stop);
                } else {
                    // Each later stretch starts with the filter's history read
                    // from the file, so its first window is that of one pass.
                    LevelDecimator decimator(plan.factor, true);
                    media::AudioReader reader(file, plan.format);
                    const double rate = reader.format().sampleRate;
                    reader.seek(track.start + double(edge[k]) * window - decimator.halfLength() / rate);
                    found[k] = measure(reader, std::move(decimator), count, cancel, stop);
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
