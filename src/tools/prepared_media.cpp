/*
 * Renders the keyed, cut-out and shaped copy of a source once and finds it again by its name.
 * prepareFor and preparedFor turn an overlay into a source, a Recipe and a range of source
 * seconds, then take the picture path or the movie path; the first may render, the second only
 * looks. A movie passes through the reader, the person network, batches of processPicture on
 * several threads and the writer, and is recorded in the cache only after the writer has finished.
 * Movies share one process-wide mutex, while a picture takes a lock for its own target.
 */
#include "tools/prepared_media.h"

#include "compose/picture_layer.h"
#include "document/tovik_error.h"
#include "platform/draw/color.h"
#include "platform/faces/detector.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/asset.h"
#include "platform/media/movie_writer.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "platform/retouch/retouch.h"
#include "tools/backdrop.h"
#include "tools/cache_names.h"
#include "tools/window_shapes.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <vector>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace tovik::tools {

namespace fs = std::filesystem;

namespace {

// Held by prepareMovie for a whole render, its search for an existing copy included, so a second
// request for the same range waits and then finds the copy the first one made.
std::mutex& preparationLine() {
    static std::mutex line;
    return line;
}

// The face detector of the user's settings, when one loads.
std::unique_ptr<faces::Detector> squareDetector() {
    try {
        return std::make_unique<faces::Detector>(faces::Settings::load());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A writer's failure as the preparation tells it: the copy's file name
// means nothing to the user, a reason such as a full disk stays.
[[noreturn]] void stopped(const TovikError& e, const fs::path& target) {
    // Must match the start of the writer's own sentence word for word; a message that begins
    // otherwise is passed on unchanged, and the detail is kept in both cases.
    const std::string writer = "Não deu para gravar " + target.filename().string();
    std::string sentence = e.what();
    if (sentence.rfind(writer, 0) == 0) sentence = "A gravação da mídia preparada parou" + sentence.substr(writer.size());
    throw TovikError(sentence, e.detail());
}

std::string tenthsText(double seconds) { return numberText(std::round(seconds * 10) / 10); }

// The person network for a recipe that cuts the person out, the one the
// background replacement uses; nothing without one (the picture stays
// whole). A network that does not load throws its sentence.
std::unique_ptr<backdrop::PersonSegmenter> personSegmenter(const Recipe& recipe) {
    if (!recipe.person) return nullptr;
    const auto network = backdrop::personNetwork();
    if (!network) return nullptr;
    return backdrop::segmenterFor(*network);
}

// A copy cut by a person network is named by that network too.
std::string personKey(const Recipe& recipe) {
    // Without a network the key is empty, so a copy left uncut has another digest than one made
    // after a network is installed, and is not taken for it.
    if (!recipe.person) return "";
    const auto network = backdrop::personNetwork();
    return network ? network->key() : "";
}

// Everything but the person made clear: `picture` (premultiplied) times the
// matte of `person` fitted to its edges.
Image cutOut(const Image& picture, const retouch::GreyPlane& person) {
    // The matte is read at every pixel of the picture, so it has to have the picture's size. All
    // four channels are scaled because the colour is premultiplied; adding 127 rounds to the
    // nearest: 200 under a matte of 128 becomes 25727 / 255 = 100.
    const retouch::GreyPlane matte = retouch::edgeAwareMatte(picture, person);
    Image out = picture.clone();
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* p = out.row(y);
        for (int x = 0; x < out.width(); ++x) {
            const unsigned a = matte.at(x, y);
            if (a == 255) continue;
            for (int c = 0; c < 4; ++c) p[4 * x + c] = std::uint8_t((p[4 * x + c] * a + 127) / 255);
        }
    }
    return out;
}

}  // namespace

fs::path preparedFolder() { return folders::cache() / "chroma"; }

std::string preparedDigest(const fs::path& source, const Recipe& recipe) {
    // Size and modification time are part of the hash, so a source edited under the same path
    // stops matching its old copies. Any change to this text, its fixed part included, gives every
    // copy a new name.
    const FileStamp stamp = stampOf(source);
    return sha256Hex(source.string() + "|" + std::to_string(stamp.size) + "|" + numberText(stamp.modified) + "|" +
                     recipe.name() + "|em-pe" + personKey(recipe))
        .substr(0, 16);
}

std::optional<PreparedCopy> findPreparedMovie(const fs::path& source, const Recipe& recipe, double from, double to,
                                              const fs::path& folder) {
    const std::string d = preparedDigest(source, recipe);
    double end = 0;
    try {
        end = media::probe(source).video.value_or(media::VideoTrack{}).duration;
    } catch (const TovikError&) {
        return std::nullopt;
    }
    // The request is clamped to the video's length, so one that runs past the end can still be met
    // by a copy that stops there.
    const double start = std::max(0.0, std::min(from, end));
    const double stop = std::min(std::max(to, from), end);
    std::error_code error;
    // With the error_code a missing or unreadable folder ends the loop and counts as no copy,
    // instead of throwing.
    for (fs::directory_iterator it(folder, error), last; !error && it != last; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(d + "-", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".mov" ||
            name.find("parcial") != std::string::npos)
            continue;
        // What lies between the digest's dash and ".mov": "12-85" stands for 1.2 s to 8.5 s. The 5
        // taken off is that dash plus the four characters of the extension.
        const std::string body = name.substr(d.size() + 1, name.size() - d.size() - 5);
        const std::size_t dash = body.find('-');
        if (dash == std::string::npos || body.find('-', dash + 1) != std::string::npos) continue;
        try {
            // `used` tells how many characters stol read, so "12x" is refused; text that is no
            // number, or one too large, throws and the loop goes on to the next file.
            std::size_t used = 0;
            const long a = std::stol(body.substr(0, dash), &used);
            if (used != dash) continue;
            const long b = std::stol(body.substr(dash + 1), &used);
            if (used != body.size() - dash - 1) continue;
            // The integrity check comes last and so runs only for a copy whose range fits. The
            // first such file in directory order wins, not the shortest.
            if (a / 10.0 <= start + 0.001 && b / 10.0 >= stop - 0.05 && cached::intact(it->path()))
                return PreparedCopy{it->path(), a / 10.0};
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

namespace {

// Expects preparationLine to be held by the caller. The search is repeated here, under the lock,
// because a render that was waited for may have produced the copy.
PreparedCopy prepareNow(const fs::path& source, const Recipe& recipe, double from, double to, const fs::path& folder,
                        const std::function<void(double)>& progress) {
    to = std::max(to, from);
    if (auto found = findPreparedMovie(source, recipe, from, to, folder)) return *found;
    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("A mídia não tem vídeo", source.string());
    const media::VideoTrack& track = *asset.video;
    // Some tracks carry no duration of their own; the file's then stands in for it.
    const double E = track.duration > 0 ? track.duration : asset.duration;
    const double start = std::max(0.0, std::min(from, E));
    const double stop = std::min(to, E);
    // The range grows outwards to whole tenths: 1.27 to 4.02 in a long source gives 1.2 to 7.1,
    // since 4.02 + 3 is rounded up. The source's end limits it.
    const double clipStart = std::floor(start * 10) / 10;
    const double clipEnd = std::min(std::ceil((stop + 3) * 10) / 10, E);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folder.string(), error.message());
    // The end is cut down to a tenth so that the name does not claim time that was not rendered;
    // 1e-6 keeps a product just under a whole number from losing one. The range 1.2 to 7.1 is
    // named "-12-71".
    const fs::path target = folder / (preparedDigest(source, recipe) + "-" + std::to_string(std::lround(clipStart * 10)) +
                                      "-" + std::to_string(long(clipEnd * 10 + 1e-6)) + ".mov");

    const OutputSize out = outputSize(track.uprightWidth(), track.uprightHeight(), recipe);
    // Frames are already scaled down when read, which keeps the batch small; processPicture then
    // brings them to out.width by out.height.
    const int readW = std::max(2, int(std::lround(track.uprightWidth() * out.scale)));
    const int readH = std::max(2, int(std::lround(track.uprightHeight() * out.scale)));
    media::VideoReader reader(source, {.size = {readW, readH}, .upright = true});
    media::MovieWriter::VideoSettings video;
    video.width = out.width;
    video.height = out.height;
    video.frameRate = track.frameRate.num > 0 && track.frameRate.den > 0 ? track.frameRate : media::Rational{30, 1};
    video.codec = media::MovieWriter::VideoCodec::prores4444;
    std::optional<media::MovieWriter> writer;
    try {
        writer.emplace(target, media::MovieWriter::Settings{.video = video});
    } catch (const TovikError& e) {
        stopped(e, target);
    }

    // Table, frame and square are worked out once and only read by the worker threads. The square
    // comes from the first kept frame and holds for the whole copy, so the shape does not move
    // from frame to frame.
    std::optional<KeyTable> key;
    if (recipe.key) key = keyTable(*recipe.key, recipe.tolerance);
    const ShapeFrame frame = shapeFrame(recipe, out.width, out.height);
    std::optional<Square> sq;
    std::unique_ptr<faces::Detector> detector;
    if (isSquareShape(recipe.shape)) detector = squareDetector();
    // Masks follow one another: found in frame order as frames are read.
    const std::unique_ptr<backdrop::PersonSegmenter> people = personSegmenter(recipe);

    const double rate = video.frameRate.value();
    // An estimate from the nominal rate, at least 1 so that the division for progress holds; a
    // source with more frames than expected is capped at 1.0.
    const double total = std::max((clipEnd - clipStart) * std::max(rate, 1.0), 1.0);
    double last = -1;
    long count = 0, lastPts = -1;
    // Frames are read and filtered in order, keyed and shaped several at a
    // time on all cores, and written in order.
    const int batchSize = std::clamp(int(threads::usableProcessors()), 1, 8);
    struct Read {
        Image image;
        long pts = 0;
        std::optional<retouch::GreyPlane> person;
    };
    std::vector<Read> batch;
    // Starts one task per frame of the batch, then collects them in batch order, so frames are
    // written in time order whichever task ends first. The tasks refer to `batch`, which must not
    // change until all are done; if a write throws, the futures' destructors wait for the
    // remaining tasks before the batch goes away.
    auto flush = [&] {
        std::vector<std::future<Image>> done;
        for (const Read& read : batch)
            done.push_back(std::async(std::launch::async, [&, &read = read] {
                const Image picture = read.person ? cutOut(read.image, *read.person) : read.image;
                return processPicture(picture, key ? &*key : nullptr, sq, frame, out.width, out.height);
            }));
        for (std::size_t i = 0; i < done.size(); ++i) {
            // get() rethrows here what a task threw, so a failed allocation reaches the catch in
            // prepareMovie.
            const Image picture = done[i].get();
            try {
                writer->writeVideo(picture, double(batch[i].pts) / rate);
            } catch (const TovikError& e) {
                stopped(e, target);
            }
            ++count;
            if (progress) progress(std::min(count / total, 1.0));
        }
        batch.clear();
    };
    reader.seek(clipStart);
    while (auto f = reader.next()) {
        // The end is exclusive: a frame at clipEnd, or less than half a millisecond before it, is
        // left out.
        if (f->time >= clipEnd - 0.0005) break;
        const double t = f->time - clipStart;
        // Drops frames the seek delivers from before the start, and those less than 2 ms after the
        // last one kept.
        if (t < -0.001 || t - last < 0.002) continue;
        // Times are snapped to the copy's frame grid: at 30 frames a second, 0.100 s and 0.110 s
        // both give step 3, and the second is dropped. The writer thus gets strictly rising times.
        const long pts = std::lround(std::max(t, 0.0) * rate);
        if (pts <= lastPts) continue;  // two source frames on one step of the copy's rate
        // Set before the frame joins the batch, so no task runs while `sq` is being written.
        if (isSquareShape(recipe.shape) && !sq) sq = square(f->image, detector.get());
        std::optional<retouch::GreyPlane> person;
        if (people) person = people->next(f->image);
        // Cloned so that the batch owns its pixels while the reader goes on to the next frame.
        batch.push_back({f->image.clone(), pts, std::move(person)});
        lastPts = pts;
        last = t;
        if (int(batch.size()) == batchSize) flush();
    }
    // The last frames rarely fill a batch and are written here.
    flush();
    if (count == 0)
        throw TovikError("A mídia não tem quadros entre " + tenthsText(clipStart) + " e " + numberText(clipEnd) + " s",
                         source.string());
    try {
        writer->finish();
    } catch (const TovikError& e) {
        stopped(e, target);
    }
    cached::record(target, {{"quadros", std::to_string(count)}});
    return {target, clipStart};
}

}  // namespace

PreparedCopy prepareMovie(const fs::path& source, const Recipe& recipe, double from, double to, const fs::path& folder,
                          const std::function<void(double)>& progress) {
    // The lock is not recursive and `progress` is called while it is held, so a callback must not
    // call prepareMovie.
    std::lock_guard line(preparationLine());
    try {
        return prepareNow(source, recipe, from, to, folder, progress);
    } catch (const std::bad_alloc&) {
        throw TovikError("Sem memória para preparar a mídia", source.string());
    }
}

fs::path preparePicture(const fs::path& source, const Recipe& recipe, const fs::path& folder) {
    const fs::path target = folder / (preparedDigest(source, recipe) + ".png");
    auto lock = renderLock(target);
    std::error_code error;
    // Looked up only after the lock is taken, so a caller that waited for the same picture returns
    // the finished file.
    if (cached::intact(target)) return target;
    cached::forget(target);
    Image picture;
    try {
        picture = media::readPicture(source);
    } catch (const TovikError& e) {
        throw TovikError("Não deu para ler a imagem", source.string() + ": " + e.detail());
    }
    const OutputSize out = outputSize(picture.width(), picture.height(), recipe);
    std::optional<KeyTable> key;
    if (recipe.key) key = keyTable(*recipe.key, recipe.tolerance);
    std::optional<Square> sq;
    if (isSquareShape(recipe.shape)) {
        auto detector = squareDetector();
        // The square is found on the whole picture, before the cut-out clears the background, in
        // the same order as for movie frames.
        sq = square(picture, detector.get());
    }
    if (const auto people = personSegmenter(recipe))
        if (auto person = people->next(picture)) picture = cutOut(picture, *person);
    const ShapeFrame frame = shapeFrame(recipe, out.width, out.height);
    Image done = processPicture(picture, key ? &*key : nullptr, sq, frame, out.width, out.height);
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folder.string(), error.message());
    media::writePicture(done, target);
    cached::record(target);
    return target;
}

std::optional<PreparedCopy> preparedFor(const Overlay& o, const fs::path& folder) {
    if (!o.media || !o.media->isFile()) return std::nullopt;
    const Recipe recipe = recipeOf(o);
    if (recipe.isEmpty()) return std::nullopt;
    const fs::path source = o.media->path();
    if (Composer::isPicture(*o.media)) {
        // Has to be the same name that preparePicture writes, or finished pictures are not found.
        const fs::path target = folder / (preparedDigest(source, recipe) + ".png");
        if (cached::intact(target)) return PreparedCopy{target, 0};
        return std::nullopt;
    }
    return findPreparedMovie(source, recipe, o.mediaStart, o.mediaStart + o.duration, folder);
}

std::optional<PreparedCopy> prepareFor(const Overlay& o, const fs::path& folder,
                                       const std::function<void(double)>& progress) {
    if (!o.media || !o.media->isFile()) return std::nullopt;
    const Recipe recipe = recipeOf(o);
    if (recipe.isEmpty()) return std::nullopt;
    const fs::path source = o.media->path();
    if (Composer::isPicture(*o.media)) return PreparedCopy{preparePicture(source, recipe, folder), 0};
    // The same source range as in preparedFor, so the copy rendered here is the one found there
    // later.
    return prepareMovie(source, recipe, o.mediaStart, o.mediaStart + o.duration, folder, progress);
}

std::optional<std::string> leftOutOf(const Overlay& o) {
    if (!o.media || !recipeOf(o).person || backdrop::personNetwork()) return std::nullopt;
    return "A pessoa de " + o.media->lastComponent() +
           " não foi recortada: nenhum modelo de pessoas está instalado nem configurado (fundo/modelo).";
}

std::string cornerColor(const fs::path& file) {
    Image picture;
    if (Composer::isPicture(Url::file(fs::absolute(file).string()))) {
        try {
            picture = media::readPicture(file);
        } catch (const TovikError& e) {
            throw TovikError("Não deu para ler a imagem", e.detail());
        }
    } else {
        const media::Asset asset = media::probe(file);
        if (!asset.video) throw TovikError("O trecho não tem imagem", file.string());
        media::VideoReader reader(file, {.upright = true, .threads = 1});
        picture = reader.frame(0.5).image;
    }
    // Column 8 and row 8 exist only from nine pixels a side.
    if (picture.width() < 9 || picture.height() < 9) throw TovikError("Não deu para ler a cor do fundo", file.string());
    const std::uint8_t* p = picture.row(8) + 8 * 4;
    // Pixels are premultiplied and in blue, green, red, alpha order, so the colour is divided by
    // alpha: red 64 at alpha 128 gives 64.5 / 128, about 0.504. A fully transparent pixel counts
    // as opaque to avoid dividing by zero.
    const double a = p[3] ? p[3] / 255.0 : 1;
    return draw::Color{(p[2] + 0.5) / 255.0 / a, (p[1] + 0.5) / 255.0 / a, (p[0] + 0.5) / 255.0 / a, 1}.hex();
}

}  // namespace tovik::tools
