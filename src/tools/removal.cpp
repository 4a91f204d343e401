// The processed copy of a video: every removal's patch followed through the
// frames and drawn over them by the frame pipeline.
#include "tools/removal.h"
#include "tools/pixel_boxes.h"
#include "tools/removal_person.h"
#include "tools/scene_memory.h"

#include "document/tovik_error.h"
#include "platform/folders/cache_check.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "tools/cache_names.h"
#include "tools/frame_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <optional>
#include <vector>

namespace tovik::tools::removal {

namespace fs = std::filesystem;

namespace {

constexpr double kFrameSide = 3840;

media::PixelSize frameSize(const media::Asset& asset) {
    if (!asset.video) throw TovikError("O vídeo não tem imagem", "sem faixa de vídeo");
    return pipelineSize(asset.video->uprightWidth(), asset.video->uprightHeight(), kFrameSide);
}

media::VideoReader readerAt(const fs::path& video, media::PixelSize size) {
    media::VideoReader::Options options;
    options.size = size;
    options.upright = true;
    return media::VideoReader(video, options);
}

}  // namespace

Image frameAt(const fs::path& video, double seconds) {
    const media::PixelSize size = frameSize(media::probe(video));
    auto reader = readerAt(video, size);
    reader.seek(std::max(seconds, 0.0));
    std::optional<media::VideoReader::Frame> frame = reader.next();
    if (!frame) throw TovikError("Não deu para ler o quadro do vídeo", video.string());
    return std::move(frame->image);
}

fs::path processed(const fs::path& video, const std::vector<Remocao>& removals, const Folders& folders,
                   const std::function<void(double)>& progress) {
    const std::string name = copyName(video, removals);
    const fs::path target = folders.copies / (name + ".mov");
    auto lock = renderLock(target);
    std::error_code error;
    if (cached::intact(target)) return target;
    cached::forget(target);
    fs::create_directories(folders.copies, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folders.copies.string(), error.message());

    const media::Asset asset = media::probe(video);
    const media::PixelSize size = frameSize(asset);
    auto reader = readerAt(video, size);
    const Registration registration = phaseRegistration();
    const double duration = asset.video->duration > 0 ? asset.video->duration : asset.duration;
    // Progress never runs back: a second render goes on from where the first stopped.
    double reached = 0, base = 0;
    auto report = [&](double p) {
        if (!progress) return;
        reached = std::max(reached, base + (1 - base) * p);
        progress(reached);
    };
    // The frames of a walk back held at once: up to eight, about 64 MB.
    const std::size_t runLength = std::size_t(std::clamp(int(64e6 / (4.0 * size.width * size.height)), 1, 8));
    // The removals' items, with the scene around each seen on the frames
    // before and after their own; made again for a second render.
    auto prepare = [&] {
        std::vector<Item> items;
        std::vector<double> removalTimes;
        for (const Remocao& r : usable(removals, folders.patches)) {
            Image patch, mask;
            try {
                patch = media::readPicture(patchFile(r, folders.patches));
                mask = media::readPicture(maskFile(r, folders.patches));
            } catch (const TovikError&) {
                continue;  // an undecodable patch is skipped while another remains
            }
            const PixelBox rect = cutTo({int(std::lround(r.x * size.width)), int(std::lround(r.y * size.height)),
                                         int(std::lround(r.w * size.width)), int(std::lround(r.h * size.height))},
                                        size.width, size.height);
            if (rect.w < 1 || rect.h < 1) continue;
            const Image placedMask = retouch::scaled(mask, rect.w, rect.h, retouch::Scaling::linear);
            GreyPlane alpha(rect.w, rect.h);
            for (int y = 0; y < rect.h; ++y)
                for (int x = 0; x < rect.w; ++x) alpha.at(x, y) = placedMask.row(y)[4 * x + 1];
            // Back to the start of the video in quarter seconds, followed
            // from the removal's frame backwards. Each run of a few steps is
            // read forward in one pass, not seeking back for every step; the
            // first run is read on to the removal's frame.
            std::vector<double> back;
            for (double at = r.tempo; at > 0.05;) back.push_back(at = std::max(at - 0.25, 0.0));
            auto readRun = [&](std::size_t from) {
                std::vector<Image> run(std::min(runLength, back.size() - from));
                for (std::size_t i = run.size(); i-- > 0;) run[i] = reader.frame(back[from + i]).image;
                return run;
            };
            std::vector<Image> run = readRun(0);
            const Image removalFrame = reader.frame(std::max(r.tempo, 0.0)).image;
            auto item = startItem(retouch::scaled(patch, rect.w, rect.h, retouch::Scaling::linear), alpha, rect,
                                  removalFrame);
            if (!item) throw TovikError("Não deu para seguir o objeto", video.string());
            auto memory = std::make_shared<SceneMemory>(item->caixa, removalFrame, std::max(r.tempo, 0.0));
            for (std::size_t from = 0; from < back.size(); from += runLength) {
                if (from > 0) run = readRun(from);
                for (std::size_t i = 0; i < run.size(); ++i) {
                    follow(item->chave, run[i], false, registration);
                    memory->see(run[i], back[from + i], false);
                }
            }
            item->cena = std::move(memory);
            items.push_back(std::move(*item));
            removalTimes.push_back(r.tempo);
        }
        if (items.empty())
            throw TovikError(
                "O remendo desta remoção não está mais no computador. Desfaça a remoção e faça de novo.",
                video.string());
        // The scene behind each object from the frames ahead, until every part
        // of the object's place has shown, or no more shows (for half a second
        // while the object stands in the scene, which hides the same part
        // throughout; for a second past the removal's frame once it has moved
        // on its own); the render keeps the latest sight from then on.
        std::vector<SceneMemory::Motion> starts;
        std::vector<char> done(items.size(), 0);
        std::vector<double> best(items.size(), -1), gained(items.size(), 0);
        for (const Item& item : items) starts.push_back(item.cena->motion());
        // An object that stood in the scene all the way back to the start
        // hid the same part throughout: nothing ahead shows it before it
        // moves on its own, and from then on the render keeps what shows.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (removalTimes[i] > 0.05 && items[i].cena->standing()) done[i] = 1;
        std::size_t left = std::size_t(std::count(done.begin(), done.end(), 0));
        std::optional<media::VideoReader> ahead;
        if (left > 0) ahead.emplace(readerAt(video, size));
        while (left > 0) {
            const auto f = ahead->next();
            if (!f) break;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (done[i]) continue;
                SceneMemory& memory = *items[i].cena;
                memory.see(f->image, f->time, false);
                const double share = memory.known(memory.hole());
                if (share > best[i] + 0.01) best[i] = share, gained[i] = f->time;
                // Before the removal's frame the steps back saw the same.
                const bool stuck = memory.standing() ? f->time - gained[i] > 0.5
                                                     : f->time > removalTimes[i] && f->time - gained[i] > 1;
                if (share >= 0.995 || stuck) done[i] = 1, --left;
            }
            if (duration > 0) report(0.1 * std::min(f->time / duration, 1.0));
        }
        for (std::size_t i = 0; i < items.size(); ++i) items[i].cena->resume(starts[i]);
        return items;
    };

    PipelineOptions options;
    options.lado = kFrameSide;
    options.taxa = 1.6;
    // The copy stands in for the video until an export encodes it again: a
    // quality above the export's, capped at 1.6 times the bit rate, where a
    // faster preset keeps it clean. An average rate would spend that much
    // on any picture, and the encoder's time with it.
    options.quality = 16;
    options.preset = "veryfast";
    // The person check reads its 12 samples on a reader of its own beside
    // the render, which begins as if nobody stood over a patch: a person
    // found stops it, and the render starts again segmenting every frame.
    struct PersonSeen {};
    for (bool segmenting = false;; segmenting = true) {
        std::vector<Item> items = prepare();
        std::atomic<bool> seen = false, stop = false;
        std::future<void> checking;
        if (!segmenting)
            checking = std::async(std::launch::async,
                                  [&, check = PersonCheck(items, duration, 1e-3, registration)]() mutable {
                                      auto own = readerAt(video, size);
                                      for (int k = 0; k < PersonCheck::kSamples && !stop && !seen; ++k) {
                                          const double at = check.sampleTime(k);
                                          if (check.look(own.frame(at).image, at)) seen = true;
                                      }
                                  });
        // However the render ends, the check ends with it.
        struct StopCheck {
            std::atomic<bool>& stop;
            std::future<void>& checking;
            ~StopCheck() {
                stop = true;
                if (checking.valid()) checking.wait();
            }
        } stopCheck{stop, checking};
        Treatment treatment(std::move(items), std::max(duration / 15, 0.5), configuredInpainter(),
                            segmenting ? everyFrameMatte() : Treatment::Matte(), registration);
        try {
            runPipelineInOrder(video, target, options,
                               [&](double p) { report(0.1 + 0.9 * p); },
                               [&](const Image& frame, double seconds, media::PixelSize) {
                                   if (seen) throw PersonSeen{};
                                   return treatment.step(frame, seconds);
                               });
            // A sample read after the render's end still counts.
            if (checking.valid()) checking.get();
            if (!seen) break;
        } catch (const PersonSeen&) {
        } catch (const TovikError&) {
            throw;
        } catch (const std::exception& e) {
            throw TovikError("Não deu para remover o objeto", e.what());
        }
        base = reached;
    }
    cached::record(target);
    return target;
}

}  // namespace tovik::tools::removal
