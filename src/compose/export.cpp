#include "compose/export.h"

#include "compose/audio_mixdown.h"
#include "compose/renderer.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_reader.h"
#include "platform/threads/processors.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace tovik::Composer {

namespace {

constexpr media::AudioFormat kMixFormat{48000, 2};
constexpr auto kReportEvery = std::chrono::milliseconds(300);
constexpr std::int64_t kTrimEvery = 30;  // frames
// The file sized for an upload (bench/export_rate, on a phone-like talking
// head with grain, a picture moving whole and captions): the platforms
// encode again, and ask for about 8–16 Mb/s at 1080p. The quality target
// keeps plain pictures and captions as today's; the cap, with a two-second
// buffer, stops grain from taking several times that. Under the cap,
// veryfast keeps medium's SSIM in 40 % of its processor time.
constexpr int kUploadQuality = 20;
constexpr const char* kUploadPreset = "veryfast";
constexpr long kUploadMaxRate = 10'000'000;  // bits per second

std::int64_t audioFrames(Ticks t) { return t * kMixFormat.sampleRate / kTimescale; }

// The target as a local path. A folder standing at the target fails here,
// before anything is encoded, as the rename at the end would.
std::filesystem::path localPath(const Url& to, const char* sentence) {
    if (!to.isFile() || to.path().empty()) throw TovikError(sentence, "não é um arquivo local: " + to.text());
    std::filesystem::path target = to.path();
    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        throw TovikError("Não deu para gravar " + to.lastComponent(), "já há uma pasta em " + target.string());
    return target;
}

void checkCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) throw TovikError("Exportação cancelada", "cancelada por quem pediu");
}

// Passes progress on at most every 0.3 s, the first at once: the export's
// first frame shows as soon as it is encoded, not 0.3 s later.
class Reporter {
public:
    explicit Reporter(const Progress& progress) : progress_(progress) {}
    void report(double fraction) {
        if (!progress_) return;
        auto now = std::chrono::steady_clock::now();
        if (reported_ && now - last_ < kReportEvery) return;
        reported_ = true;
        last_ = now;
        progress_("Exportando", std::clamp(fraction, 0.0, 1.0));
    }

private:
    const Progress& progress_;
    // A flag beside the time, not an optional: GCC 12 takes an optional's
    // value for uninitialised where it is inlined into the pipeline.
    bool reported_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// The frames of a composition, decoded ahead, composed and turned into the
// encoder's pixels in parallel, and handed back in order. At most `window`
// frames past the last one handed back are in flight, which bounds the
// memory held in pictures.
class Pipeline {
public:
    Pipeline(const Built& built, const media::MovieWriter& writer, FrameRate rate, Ticks start, std::int64_t frames)
        : built_(built), writer_(writer), rate_(rate), start_(start), frames_(frames) {
        unsigned cores = std::max(2u, threads::usableProcessors());
        workers_ = std::max(2u, cores / 2);
        // One frame beyond the workers' own: each frame in flight holds a
        // canvas, a decoded picture and the encoder's copy (20 MB at 1080 ×
        // 1920), and the encoder keeps frames of its own ahead.
        window_ = std::int64_t(workers_) + 1;
        draws_.resize(size_t(frames));
        pictures_.resize(size_t(frames));
        pending_.resize(size_t(frames));
        rendered_.resize(size_t(frames));
        // A freeze frame's pictures come from a stream of their own, so the
        // live stream of the same file keeps decoding forwards.
        std::map<std::tuple<int, int, bool>, size_t> streamOf;
        for (std::int64_t n = 0; n < frames; ++n) {
            draws_[size_t(n)] = drawsAt(built, start + frameTime(n, rate));
            const auto& draws = draws_[size_t(n)];
            pictures_[size_t(n)].resize(draws.size());
            pending_[size_t(n)] = int(draws.size());
            for (size_t i = 0; i < draws.size(); ++i) {
                auto key = std::tuple{draws[i].asset, draws[i].track, draws[i].frozen};
                auto [it, added] = streamOf.emplace(key, streams_.size());
                if (added) streams_.push_back({draws[i].asset, {}});
                Stream& stream = streams_[it->second];
                stream.requests.push_back({n, i, draws[i].sourceSeconds});
                const AffineTransform& t = draws[i].transform;
                stream.largestScale = std::max({stream.largestScale, std::hypot(t.a, t.b), std::hypot(t.c, t.d)});
            }
        }
    }

    // Calls `write(n, picture)` for every frame in order, on this thread.
    template <class Write>
    void run(Write write) {
        std::vector<std::thread> threads;
        auto stop = [&] {
            {
                std::lock_guard lock(mutex_);
                abort_ = true;
            }
            changed_.notify_all();
            for (auto& t : threads) t.join();
        };
        try {
            for (const Stream& s : streams_) threads.emplace_back([this, &s] { guarded([&] { decode(s); }); });
            for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this] { guarded([&] { compose(); }); });
            for (std::int64_t n = 0; n < frames_; ++n) {
                media::MovieWriter::Picture picture;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return abort_ || rendered_[size_t(n)].has_value(); });
                    if (abort_) break;
                    picture = std::move(*rendered_[size_t(n)]);
                    rendered_[size_t(n)].reset();
                }
                write(n, std::move(picture));
                {
                    std::lock_guard lock(mutex_);
                    written_ = n + 1;
                }
                changed_.notify_all();
            }
        } catch (...) {
            stop();
            throw;
        }
        stop();
        if (error_) std::rethrow_exception(error_);
    }

private:
    struct Request {
        std::int64_t frame;
        size_t draw;
        double seconds;
    };
    struct Stream {
        int asset;
        std::vector<Request> requests;
        // The most the pictures are enlarged where they are drawn.
        double largestScale = 0;
    };

    // The size a stream's pictures are decoded at: a movie larger than the
    // frame (a 4K or 8K overlay) only as large as it is ever drawn, since a
    // frame of 8K alone holds 140 MB and each frame in flight holds one;
    // anything else at its own size. {0, 0} for the natural size.
    media::PixelSize decodeSize(const Stream& s, media::PixelSize natural) const {
        const double pixels = double(natural.width) * natural.height;
        if (!(pixels > built_.size.width * built_.size.height)) return {};
        const double k = s.largestScale;
        if (!(k > 0) || !(k < 1)) return {};
        return {std::max(2, int(std::ceil(natural.width * k))), std::max(2, int(std::ceil(natural.height * k)))};
    }

    template <class F>
    void guarded(F f) {
        try {
            f();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                abort_ = true;
            }
            changed_.notify_all();
        }
    }

    // One stream's frames in request order; a request for the frame already
    // at hand (slow motion, the podcast twin) reuses it.
    void decode(const Stream& s) {
        std::optional<media::VideoReader> reader;
        std::optional<media::VideoReader::Frame> last;
        media::PixelSize natural;
        for (const Request& r : s.requests) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return abort_ || r.frame < written_ + window_; });
                if (abort_) return;
            }
            if (!reader) {
                // Movies on screen together share the decoding threads: each
                // thread holds frames of its own. Two decode a 1080 × 1920
                // recording several times faster than it is encoded; four
                // held 20 MB more for no gain.
                media::VideoReader::Options options;
                options.threads = std::max(1, 2 / int(streams_.size()));
                const std::string path = built_.composition.assets[size_t(s.asset)].url.path();
                if (const auto video = media::probe(path).video) {
                    natural = {video->width, video->height};
                    options.size = decodeSize(s, natural);
                }
                reader.emplace(path, options);
            }
            if (!last || !last->shows(r.seconds)) last = reader->frame(r.seconds);
            {
                std::lock_guard lock(mutex_);
                pictures_[size_t(r.frame)][r.draw] = last->image;
                // A picture decoded smaller lands where its natural self would.
                Draw& d = draws_[size_t(r.frame)][r.draw];
                d = placed(d, natural, {last->image.width(), last->image.height()}, 1, 1);
                if (--pending_[size_t(r.frame)] > 0) continue;
            }
            changed_.notify_all();
        }
    }

    void compose() {
        for (;;) {
            std::int64_t n;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return abort_ || next_ >= frames_ || (next_ < written_ + window_ && pending_[size_t(next_)] == 0);
                });
                if (abort_ || next_ >= frames_) return;
                n = next_++;
            }
            Image frame;
            {
                std::lock_guard lock(mutex_);
                if (!spare_.empty()) frame = std::move(spare_.back()), spare_.pop_back();
            }
            if (frame.empty()) frame = Image(int(built_.size.width), int(built_.size.height));
            renderFrame(built_, start_ + frameTime(n, rate_), draws_[size_t(n)], pictures_[size_t(n)], frame);
            media::MovieWriter::Picture picture = writer_.picture(frame);
            {
                std::lock_guard lock(mutex_);
                pictures_[size_t(n)].clear();
                rendered_[size_t(n)] = std::move(picture);
                // A picture that did not copy the canvas still holds it.
                if (frame.unique()) spare_.push_back(std::move(frame));
            }
            changed_.notify_all();
        }
    }

    const Built& built_;
    const media::MovieWriter& writer_;
    FrameRate rate_;
    Ticks start_;
    std::int64_t frames_;
    unsigned workers_;
    std::int64_t window_;
    std::vector<Stream> streams_;
    std::vector<std::vector<Draw>> draws_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<Image>> pictures_;
    std::vector<int> pending_;
    std::vector<std::optional<media::MovieWriter::Picture>> rendered_;
    std::vector<Image> spare_;  // canvases converted, drawn into again (no fresh pages per frame)
    std::int64_t written_ = 0;
    std::int64_t next_ = 0;
    bool abort_ = false;
    std::exception_ptr error_;
};

}  // namespace

double writeMovie(const Built& built, const Url& to, const MovieOptions& options, const Progress& progress,
                  const std::atomic<bool>* cancel) {
    const std::filesystem::path target = localPath(to, "Não deu para exportar");
    const FrameRate rate = options.small ? FrameRate{30, 1} : built.video.frameRate;
    const Ticks total = built.composition.duration();
    Ticks start = 0, length = total;
    if (options.range) {
        start = std::clamp(ticks(options.range->first), Ticks(0), total);
        length = std::clamp(ticks(options.range->first + options.range->second), start, total) - start;
    }
    if (!built.missing.empty())
        throw TovikError(built.missing.front(), "as origens não têm mais o que os trechos tocam");
    const std::int64_t frames = framesBefore(length, rate);
    if (frames == 0)
        throw TovikError("Não deu para exportar: o que seria exportado dura menos de um quadro, e o vídeo ficaria vazio.",
                         "nada a gravar: a composição está vazia");
    if (options.small && !media::MovieWriter::hevcAvailable())
        throw TovikError("Não deu para exportar", "este FFmpeg não tem codificador HEVC");

    media::MovieWriter::VideoSettings video;
    video.width = int(built.size.width), video.height = int(built.size.height);
    video.frameRate = {int(rate.num), int(rate.den)};
    video.codec = options.small ? media::MovieWriter::VideoCodec::hevc : media::MovieWriter::VideoCodec::h264;
    video.quality = options.small ? 22 : 18;
    if (!options.small && !options.high) {
        video.quality = kUploadQuality;
        video.preset = kUploadPreset;
        video.maxRate = kUploadMaxRate;
    }
    media::MovieWriter writer(target, {video, media::MovieWriter::AudioSettings{kMixFormat.sampleRate, kMixFormat.channels}});

    AudioMixdown mix(built, kMixFormat);
    mix.seek(start);
    const std::int64_t soundTotal = audioFrames(length);
    std::int64_t sound = 0;
    Reporter reporter(progress);
    Pipeline(built, writer, rate, start, frames).run([&](std::int64_t n, media::MovieWriter::Picture picture) {
        checkCancel(cancel);
        // Sound up to the end of this frame, so the muxer never holds much of either.
        std::int64_t until = std::min(soundTotal, audioFrames(frameTime(n + 1, rate)));
        if (until > sound) writer.writeAudio(mix.read(size_t(until - sound))), sound = until;
        writer.writeVideo(std::move(picture), seconds(frameTime(n, rate)));
        // The frames handed to the encoder so far; the last one reports no
        // more than its share before the encoder's end.
        reporter.report(double(n + 1) / double(frames + 1));
        // Pictures are freed on other threads than the ones that made them,
        // and each thread's heap keeps what it got back: over a minute of
        // 1080 × 1920 that grew by 120 MB. Handing the free pages back every
        // second keeps the export near its first seconds' size.
        if ((n + 1) % kTrimEvery == 0) ::malloc_trim(0);
    });
    if (sound < soundTotal) writer.writeAudio(mix.read(size_t(soundTotal - sound)));
    checkCancel(cancel);
    writer.finish();
    return double(frames) * double(rate.den) / double(rate.num);
}

void writeAudio(const Built& built, const Url& to, const Progress& progress, const std::atomic<bool>* cancel) {
    const std::filesystem::path target = localPath(to, "Não deu para exportar o áudio");
    const std::int64_t total = audioFrames(built.composition.duration());
    if (total == 0)
        throw TovikError("Não deu para exportar o áudio: o que seria exportado não dura nem uma amostra de som.",
                         "nada a gravar: a composição está vazia");
    media::MovieWriter writer(target, {std::nullopt, media::MovieWriter::AudioSettings{kMixFormat.sampleRate, kMixFormat.channels}});
    AudioMixdown mix(built, kMixFormat);
    Reporter reporter(progress);
    constexpr std::int64_t kChunk = 48000 / 2;
    for (std::int64_t done = 0; done < total;) {
        checkCancel(cancel);
        reporter.report(double(done) / double(total));
        std::int64_t n = std::min(kChunk, total - done);
        writer.writeAudio(mix.read(size_t(n)));
        done += n;
    }
    writer.finish();
}

double exportMovie(const Project& project, const Url& to, const MovieOptions& options, const Progress& progress,
                   const std::atomic<bool>* cancel, const Services& services) {
    return writeMovie(build(project, services), to, options, progress, cancel);
}

void exportAudio(const Project& project, const Url& to, const Progress& progress, const std::atomic<bool>* cancel,
                 const Services& services) {
    writeAudio(build(project, services), to, progress, cancel);
}

}  // namespace tovik::Composer
