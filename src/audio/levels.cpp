#include "audio/silence.h"

#include "audio/level_decimator.h"

#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"
#include "platform/neural/voice_model.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace tovik::Silence {

namespace {

// Long sounds are read by a few workers at once, each with its own reader
// (decoding is most of the cost). The sound is cut into pieces of about 15 s,
// more than workers, and each worker takes the next piece left, so a worker
// that gets less of the processors (a busy machine) holds the others up by
// one piece at most. A piece starts on a window boundary, so the levels joined end to
// end are those of one pass. Each piece but the first starts after a seek;
// where the reader resamples (rates that are not a multiple of 16 kHz) its
// resampler begins afresh, and the first window may differ from a single
// pass in the last decimals.
constexpr double kShortestStretch = 30;  // seconds; shorter sounds are read in one go
constexpr unsigned kMostStretches = 8;   // workers
constexpr double kPiece = 15;            // seconds a piece lasts, whatever the processors
// Windows a piece after the first reads before its own for the detector,
// whose state starts afresh there: by then it judges nearly as in one pass.
constexpr std::size_t kWarmWindows = 25;
// Pieces start on a multiple of this many windows, where a window's edge is
// also a chunk's edge of the detector (8 × 320 = 5 × 512 samples), so that
// every piece lays its chunks where one pass would.
constexpr std::size_t kChunkGrid = 8;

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
// is 0. The first `settle` windows only settle the meter's filter and are
// left out.
// The detector's chunks laid on the level windows: each window takes the
// greatest probability of the chunks it overlaps; the windows after the last
// whole chunk take that chunk's.
std::vector<float> perWindow(const std::vector<float>& chunks, std::size_t windows) {
    std::vector<float> out;
    if (chunks.empty()) return out;
    out.resize(windows);
    constexpr auto chunk = std::size_t(neural::VoiceModel::chunk), width = std::size_t(windowSamples);
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t first = std::min(w * width / chunk, chunks.size() - 1);
        const std::size_t last = std::min((w * width + width - 1) / chunk, chunks.size() - 1);
        out[w] = *std::max_element(chunks.begin() + std::ptrdiff_t(first), chunks.begin() + std::ptrdiff_t(last) + 1);
    }
    return out;
}

Sound measure(media::AudioReader& reader, LevelDecimator decimator, std::size_t windows,
              const std::atomic<bool>* cancel, const std::atomic<bool>& stop,
              const std::shared_ptr<const neural::VoiceModel>& model, std::size_t settle = 0) {
    LevelMeter meter(true);
    std::optional<neural::VoiceDetector> detector;
    if (model) meter.hear(&detector.emplace(model));
    if (windows > 0) windows += settle;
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
    Sound sound;
    sound.levels = meter.take();
    if (!toEnd && sound.levels.size() > windows) sound.levels.resize(windows);
    if (detector) sound.voice = perWindow(detector->probabilities(), sound.levels.size());
    for (std::vector<float>* series : {&sound.levels, &sound.voice})
        series->erase(series->begin(), series->begin() + std::ptrdiff_t(std::min(settle, series->size())));
    return sound;
}

Sound read(const std::filesystem::path& file, const std::atomic<bool>* cancel,
           const std::shared_ptr<const neural::VoiceModel>& model) {
    // The reader decodes and averages the channels to one; only one second
    // of samples is held at a time per reader.
    media::AudioReader first(file, {0, 1});
    const media::AudioTrack track = first.track();
    const Plan plan = planFor(track);
    if (plan.factor == 1 && first.format().sampleRate != levelRate) first = media::AudioReader(file, plan.format);
    // The pieces depend on the sound alone, never on the processors, so that
    // one machine and another cut the same recording alike.
    std::atomic<bool> stop{false};
    if (track.duration < kShortestStretch) return measure(first, LevelDecimator(plan.factor, false), 0, cancel, stop, model);
    const auto pieces = std::max<std::size_t>(2, std::size_t(track.duration / kPiece));
    const unsigned cores = threads::usableProcessors();
    const auto workers = std::max<std::size_t>(1, std::min<std::size_t>({kMostStretches, cores, pieces}));
    const std::size_t settle = (settleWindows + (model ? kWarmWindows : 0) + kChunkGrid - 1) / kChunkGrid * kChunkGrid;

    // Piece k covers windows [edge[k], edge[k + 1]); the last reads to the end.
    const auto windows = std::size_t(track.duration / window);
    std::vector<std::size_t> edge(pieces + 1);
    for (std::size_t k = 0; k <= pieces; ++k) edge[k] = k * windows / pieces / kChunkGrid * kChunkGrid;

    std::vector<Sound> found(pieces);
    std::atomic<std::size_t> nextPiece{1};  // the first worker reads piece 0 from the start, unseeked
    std::mutex mutex;
    std::exception_ptr failure;
    {
        std::vector<std::jthread> pool;
        auto work = [&](std::size_t w) {
            try {
                std::optional<media::AudioReader> own;
                if (w == 0) found[0] = measure(first, LevelDecimator(plan.factor, false), edge[1], cancel, stop, model);
                else own.emplace(file, plan.format);
                media::AudioReader& reader = w == 0 ? first : *own;
                for (std::size_t k; !stop.load() && (k = nextPiece++) < pieces;) {
                    const std::size_t count = k + 1 == pieces ? 0 : edge[k + 1] - edge[k];
                    // The filters' history is read from the file, so the
                    // piece's first window is that of one pass.
                    LevelDecimator decimator(plan.factor, true);
                    const double rate = reader.format().sampleRate;
                    reader.seek(track.start + double(edge[k] - settle) * window - decimator.halfLength() / rate);
                    found[k] = measure(reader, std::move(decimator), count, cancel, stop, model, settle);
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        };
        try {
            for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work, w);
        } catch (...) {
            stop = true;  // the started workers are joined as the pool goes
            throw;
        }
    }
    if (failure) std::rethrow_exception(failure);

    Sound all;
    all.levels.reserve(windows + 1);
    for (Sound& part : found) {
        all.levels.insert(all.levels.end(), part.levels.begin(), part.levels.end());
        all.voice.insert(all.voice.end(), part.voice.begin(), part.voice.end());
    }
    // A piece too short for one chunk judges nothing: the series would not line up.
    if (all.voice.size() != all.levels.size()) all.voice.clear();
    return all;
}

}  // namespace

std::vector<float> levels(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
    return read(file, cancel, nullptr).levels;
}

Sound sound(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
    return read(file, cancel, neural::VoiceModel::shipped());
}

}  // namespace tovik::Silence
