#include "tools/frame_pipeline.h"

#include "document/tovik_error.h"
#include "platform/image/image_pool.h"
#include "platform/media/asset.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_reader.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tovik::tools {

int pipelineRate(std::optional<int> qps, double nominal) {
    if (qps && *qps > 0) return *qps;
    if (!std::isfinite(nominal)) return 24;
    const long rounded = std::lround(nominal);
    return rounded >= 24 ? int(std::min(rounded, 60L)) : 24;
}

media::PixelSize pipelineSize(double w, double h, double lado) {
    const double s = std::max(w, h) > 0 ? std::min(lado / std::max(w, h), 1.0) : 1;
    return {int(std::max(2L, std::lround(w * s / 2) * 2)), int(std::max(2L, std::lround(h * s / 2) * 2))};
}

long pipelineBitRate(int width, int height, double taxa) {
    return long(taxa * 16000000.0 * std::max(double(width) * height / 2073600.0, 1.0));
}

namespace {

// The reader keeps its last picture, so each frame is copied into one the
// pipeline owns and may hand on to be drawn into.
Image ownCopy(const Image& read, ImagePool& pool) {
    if (read.empty()) return read;
    Image copy = pool.take(read.width(), read.height());
    std::memcpy(copy.data(), read.data(), std::size_t(read.stride()) * std::size_t(read.height()));
    return copy;
}

}  // namespace

void runPipeline(const std::filesystem::path& source, const std::filesystem::path& target,
                 const PipelineOptions& options, const std::function<void(double)>& progress,
                 const FrameFunction& perFrame) {
    runPipelineInOrder(source, target, options, progress,
                [&perFrame](const Image&, double seconds, media::PixelSize size) -> FrameDrawing {
                    return [&perFrame, seconds, size](Image frame) { return perFrame(frame, seconds, size); };
                });
}

void runPipelineInOrder(const std::filesystem::path& source, const std::filesystem::path& target,
                        const PipelineOptions& options, const std::function<void(double)>& progress,
                        const OrderedFrameFunction& inOrder) {
    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("O vídeo não tem imagem", source.string());
    const media::VideoTrack& track = *asset.video;
    const int rate = pipelineRate(options.qps, track.frameRate.value());
    const media::PixelSize size = pipelineSize(track.uprightWidth(), track.uprightHeight(), options.lado);
    double fim = track.start + (track.duration > 0 ? track.duration : asset.duration);
    // Only the asked range is read; its start is the copy's time 0.
    double first = track.start;
    if (options.range) {
        first = std::clamp(track.start + options.range->first, track.start, fim);
        fim = std::clamp(track.start + options.range->second, first, fim);
    }

    media::VideoReader reader(source, {.size = size, .upright = true});
    media::MovieWriter::VideoSettings video;
    video.width = size.width;
    video.height = size.height;
    video.frameRate = {rate, 1};
    if (options.alpha) {
        video.codec = media::MovieWriter::VideoCodec::prores4444;
    } else {
        const long rate = pipelineBitRate(size.width, size.height, options.taxa);
        if (options.quality)
            video.quality = *options.quality, video.maxRate = rate;
        else
            video.bitRate = rate;
        video.preset = options.preset;
    }
    media::MovieWriter writer(target, {.video = video});

    const int batch = std::clamp(int(threads::usableProcessors()), 1, 8);
    // While a batch is begun the next one is read and the drawn ones wait
    // for the encoder: the pictures of three batches are in flight, the
    // encoder's own pictures apart.
    ImagePool pool(3 * std::size_t(batch) + 1);
    std::mutex poolMutex;
    // Batches drawn ahead of the encoder, up to about 16 frames (fewer for
    // large frames): a long first stage on one frame (a removal filling its
    // patch again) leaves the encoder those to work on meanwhile.
    const double frameBytes = 4.0 * size.width * size.height;
    const int ahead = std::clamp(int(128e6 / frameBytes), 1, 16);
    const std::size_t depth = std::size_t((ahead + batch - 1) / batch);
    long index = 0;
    // The next batch in order: each frame's picture and its time in the copy.
    auto readBatch = [&] {
        std::vector<std::pair<Image, double>> frames;
        while (int(frames.size()) < batch) {
            const double t = first + double(index) / rate;
            if (t >= fim - 1e-6) break;
            try {
                const media::VideoReader::Frame read = reader.frame(t);
                const std::lock_guard lock(poolMutex);
                frames.emplace_back(ownCopy(read.image, pool), double(index) / rate);
            } catch (const TovikError& e) {
                throw TovikError("Não deu para ler o vídeo", e.detail());
            }
            ++index;
        }
        return frames;
    };
    // The batches drawn and not yet written, oldest first. Each is written
    // in order once the one before it is (a failure passes down the line).
    using Writing = std::shared_future<std::vector<double>>;
    std::deque<Writing> writing;
    auto written = [&](std::size_t left) {
        for (; writing.size() > left; writing.pop_front())
            for (const double seconds : writing.front().get())
                if (progress) progress(std::min(seconds / std::max(fim - first, 0.001), 1.0));
    };
    // The next batch is decoded beside the in-order work on this one, which
    // would otherwise wait for the decoder on every frame.
    std::future<std::vector<std::pair<Image, double>>> reading = std::async(std::launch::async, readBatch);
    for (auto frames = reading.get(); !frames.empty(); frames = reading.get()) {
        reading = std::async(std::launch::async, readBatch);
        // Each frame drawn and converted for the encoder on a core of its
        // own; its picture goes back to the pool once converted.
        std::vector<std::future<media::MovieWriter::Picture>> done;
        std::vector<double> times;
        for (auto& [image, seconds] : frames) {
            // The frame function hears the source's time.
            FrameDrawing drawing = inOrder(image, first - track.start + seconds, size);
            done.push_back(std::async(std::launch::async, [&writer, &pool, &poolMutex, image = std::move(image),
                                                           drawing = std::move(drawing)]() mutable {
                Image out = drawing(std::move(image));
                auto picture = writer.picture(out);
                const std::lock_guard lock(poolMutex);
                pool.giveBack(std::move(out));
                return picture;
            }));
            times.push_back(seconds);
        }
        written(depth - 1);
        const Writing before = writing.empty() ? Writing() : writing.back();
        writing.push_back(std::async(std::launch::async, [&writer, before, done = std::move(done), times]() mutable {
                              if (before.valid()) before.get();
                              for (std::size_t i = 0; i < done.size(); ++i)
                                  writer.writeVideo(done[i].get(), times[i]);
                              return times;
                          }).share());
    }
    written(0);
    writer.finish();
}

}  // namespace tovik::tools
