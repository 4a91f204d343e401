#include "tools/backdrop.h"

#include "document/tovik_error.h"
#include "platform/draw/color.h"
#include "platform/faces/detector.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "platform/neural/person_model.h"
#include "tools/cache_names.h"
#include "tools/frame_pipeline.h"
#include "tools/person_mattes.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <deque>
#include <map>
#include <mutex>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tovik::tools::backdrop {

namespace fs = std::filesystem;
using retouch::GreyPlane;

namespace {

constexpr int kWorkSide = 320;

void fillRect(GreyPlane& plane, double x, double y, double w, double h) {
    const int x0 = std::clamp(int(x), 0, plane.width), x1 = std::clamp(int(std::ceil(x + w)), 0, plane.width);
    const int y0 = std::clamp(int(y), 0, plane.height), y1 = std::clamp(int(std::ceil(y + h)), 0, plane.height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) plane.at(col, row) = 255;
}

void fillEllipse(GreyPlane& plane, double cx, double cy, double rx, double ry) {
    for (int row = std::max(0, int(cy - ry)); row < std::min(plane.height, int(cy + ry) + 1); ++row)
        for (int col = std::max(0, int(cx - rx)); col < std::min(plane.width, int(cx + rx) + 1); ++col) {
            const double dx = (col - cx) / rx, dy = (row - cy) / ry;
            if (dx * dx + dy * dy <= 1) plane.at(col, row) = 255;
        }
}

GreyPlane shrunk(const GreyPlane& plane, int by) {
    // Erosion as the complement of a grown complement.
    GreyPlane inverse(plane.width, plane.height);
    for (std::size_t i = 0; i < plane.bytes.size(); ++i) inverse.bytes[i] = plane.bytes[i] ? 0 : 255;
    GreyPlane grownInverse = retouch::grown(inverse, by);
    for (auto& b : grownInverse.bytes) b = b ? 0 : 255;
    return grownInverse;
}

class ClassicalSegmenter : public PersonSegmenter {
public:
    // Twice the side it works at: the face detector and GrabCut see the
    // same picture, read small.
    int frameLength() const override { return 2 * kWorkSide; }

    explicit ClassicalSegmenter(int fullEvery) : fullEvery_(std::max(1, fullEvery)) {}

    std::optional<GreyPlane> next(const Image& frame) override {
        const double scale = double(kWorkSide) / std::max(frame.width(), frame.height());
        const int w = std::max(8, int(std::lround(frame.width() * std::min(scale, 1.0))));
        const int h = std::max(8, int(std::lround(frame.height() * std::min(scale, 1.0))));
        const Image small = retouch::scaled(frame, w, h, retouch::Scaling::area);
        GreyPlane sure(w, h), likely(w, h);
        bool seeded = false;
        if (count_++ % fullEvery_ == 0 || !previous_) {
            if (auto face = largestFace(small)) {
                // The face for certain, and the head, shoulders and body below it probably.
                fillEllipse(sure, face->x + face->width / 2, face->y + face->height / 2, face->width * 0.35,
                            face->height * 0.45);
                fillRect(sure, face->x + face->width * 0.2, face->y + face->height * 1.3, face->width * 0.6, h);
                fillEllipse(likely, face->x + face->width / 2, face->y + face->height / 2, face->width * 0.75,
                            face->height * 0.85);
                fillRect(likely, face->x - face->width * 0.9, face->y + face->height * 0.9, face->width * 2.8, h);
                seeded = true;
            } else if (auto body = retouch::largestUpperBody(small)) {
                // No face (turned away, small or dark): the head and
                // shoulders the body cascade finds seed the cut instead.
                // The head sits a little above the box's middle, about a
                // fifth of its width across; the shoulders fill its bottom.
                fillEllipse(sure, body->x + body->w * 0.5, body->y + body->h * 0.45, body->w * 0.08, body->h * 0.12);
                fillRect(sure, body->x + body->w * 0.34, body->y + body->h * 0.82, body->w * 0.32, h);
                fillEllipse(likely, body->x + body->w * 0.5, body->y + body->h * 0.45, body->w * 0.2, body->h * 0.3);
                fillRect(likely, body->x, body->y + body->h * 0.6, body->w, h);
                seeded = true;
            }
        }
        if (previous_) {
            // The last mask seeds this one (alone between full passes, with
            // the face on them), so the outline holds still.
            const GreyPlane core = shrunk(*previous_, 4);
            for (std::size_t i = 0; i < sure.bytes.size(); ++i) {
                sure.bytes[i] = std::uint8_t((sure.bytes[i] & previous_->bytes[i]) | core.bytes[i]);
                likely.bytes[i] = std::uint8_t(previous_->bytes[i] | sure.bytes[i]);
            }
            seeded = std::any_of(likely.bytes.begin(), likely.bytes.end(), [](std::uint8_t b) { return b != 0; });
        }
        if (!seeded) {
            previous_.reset();
            return std::nullopt;
        }
        GreyPlane person = retouch::cutOut(small, sure, likely, previous_ ? 2 : 4);
        if (std::none_of(person.bytes.begin(), person.bytes.end(), [](std::uint8_t b) { return b != 0; })) {
            previous_.reset();
            return std::nullopt;
        }
        previous_ = person;
        return person;
    }

private:
    std::optional<faces::Box> largestFace(const Image& small) {
        try {
            if (!detector_) detector_.emplace(faces::Settings::load());
            auto found = detector_->faces(small);
            if (found.empty()) return std::nullopt;
            return *std::max_element(found.begin(), found.end(),
                                     [](const faces::Box& a, const faces::Box& b) { return a.area() < b.area(); });
        } catch (const TovikError&) {
            return std::nullopt;
        }
    }

    int fullEvery_;
    long count_ = 0;
    std::optional<faces::Detector> detector_;
    std::optional<GreyPlane> previous_;
};

std::string shortestTime(double seconds) {
    char buffer[64];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

const char* kindName(Background::Kind kind) {
    switch (kind) {
    case Background::Kind::blur: return "blur";
    case Background::Kind::color: return "color";
    case Background::Kind::image: return "image";
    }
    return "blur";
}

}  // namespace

std::unique_ptr<PersonSegmenter> classicalSegmenter(int fullEvery) {
    return std::make_unique<ClassicalSegmenter>(fullEvery);
}

namespace {

// A fallback to the classical segmenter is told once per process.
std::mutex noticeMutex;
std::optional<std::string> pendingNotice;
bool noticeGiven = false;

void noteFallback(const std::string& sentence) {
    const std::lock_guard lock(noticeMutex);
    if (noticeGiven) return;
    noticeGiven = true;
    pendingNotice = sentence;
}

}  // namespace

std::unique_ptr<PersonSegmenter> configuredSegmenter() {
    const auto network = personNetwork();
    // The user's own network that does not load is an error of its own.
    if (network && !network->shipped) return segmenterFor(*network);
    if (network) {
        try {
            return segmenterFor(*network);
        } catch (const TovikError&) {
            noteFallback(kBrokenModelNotice);
        }
    } else {
        noteFallback(kMissingModelNotice);
    }
    return classicalSegmenter();
}

std::optional<std::string> takeSegmenterNotice() {
    const std::lock_guard lock(noticeMutex);
    return std::exchange(pendingNotice, std::nullopt);
}

std::optional<Image> backgroundPicture(const Background& background, int width, int height) {
    if (background.kind == Background::Kind::blur) return std::nullopt;
    Image out(width, height);
    auto paint = [&](double r, double g, double b) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = out.row(y) + 4 * x;
                p[0] = std::uint8_t(std::lround(b * 255)), p[1] = std::uint8_t(std::lround(g * 255));
                p[2] = std::uint8_t(std::lround(r * 255)), p[3] = 255;
            }
    };
    if (background.kind == Background::Kind::color) {
        const draw::Color c = draw::Color::fromHex(background.color.value_or("#101010"));
        paint(c.red, c.green, c.blue);
        return out;
    }
    try {
        if (!background.image) throw TovikError("sem imagem");
        const Image picture = media::readPicture(background.image->path());
        const double s = std::max(double(width) / picture.width(), double(height) / picture.height());
        const int sw = std::max(width, int(std::ceil(picture.width() * s))),
                  sh = std::max(height, int(std::ceil(picture.height() * s)));
        const Image big = retouch::scaled(picture, sw, sh, retouch::Scaling::linear);
        out = retouch::cropped(big, {(sw - width) / 2, (sh - height) / 2, width, height});
    } catch (const TovikError&) {
        paint(0, 0, 0);
    }
    return out;
}

Image composite(const Image& frame, const GreyPlane& person, const std::optional<Image>& backdrop) {
    const GreyPlane matte = retouch::edgeAwareMatte(frame, person);
    // The person's inside, two mask pixels in from the outline, is opaque
    // whatever the edge filter made of a badge or a highlight there.
    GreyPlane inside(person.width, person.height);
    for (std::size_t i = 0; i < inside.bytes.size(); ++i) inside.bytes[i] = person.bytes[i] >= 128 ? 255 : 0;
    inside = shrunk(inside, 2);
    std::optional<Image> blurred;
    if (!backdrop) blurred = retouch::blurredPicture(frame, 22);
    const Image& behind = backdrop ? *backdrop : *blurred;
    Image out(frame.width(), frame.height());
    std::vector<int> column(std::size_t(frame.width()));
    for (int x = 0; x < frame.width(); ++x) column[std::size_t(x)] = int(std::int64_t(x) * inside.width / frame.width());
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* f = frame.row(y);
        const std::uint8_t* b = behind.row(y);
        const std::uint8_t* sure = inside.bytes.data() + std::size_t(std::int64_t(y) * inside.height / frame.height()) * inside.width;
        const std::uint8_t* m = matte.bytes.data() + std::size_t(y) * matte.width;
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < frame.width(); ++x) {
            const int a = sure[column[std::size_t(x)]] ? 255 : m[x];
            if (a == 255) {
                std::copy_n(f + 4 * x, 3, o + 4 * x);
            } else if (a == 0) {
                std::copy_n(b + 4 * x, 3, o + 4 * x);
            } else {
                for (int k = 0; k < 3; ++k)
                    o[4 * x + k] = std::uint8_t((f[4 * x + k] * a + b[4 * x + k] * (255 - a) + 127) / 255);
            }
            o[4 * x + 3] = 255;
        }
    }
    return out;
}

// A copy cut by a person network is not the GrabCut one: the network (and
// its input side) name the copy too (nothing is added for GrabCut).
static std::string segmenterKey() {
    const auto network = personNetwork();
    return network ? network->key() : "";
}

std::string PersonNetwork::key() const {
    if (shipped) return "|" + std::string(neural::kShippedPersonDigest) + "|" + shortestTime(stampOf(file).modified);
    return "|" + file.string() + "|" + std::to_string(side) + "|" + shortestTime(stampOf(file).modified);
}

std::string copyName(const fs::path& source, const Background& background) {
    const FileStamp stamp = stampOf(source);
    const std::string picture = background.image ? background.image->path() : "";
    const double pictureTime = picture.empty() ? 0 : stampOf(picture).modified;
    const std::string key = source.string() + "|" + std::to_string(stamp.size) + "|" + shortestTime(stamp.modified) +
                            "|" + kindName(background.kind) + "|" + background.color.value_or("") + "|" + picture +
                            "|" + shortestTime(pictureTime) + segmenterKey();
    return sha256Hex(key).substr(0, 16);
}

fs::path defaultFolder() { return folders::cache() / "fundo"; }

namespace {

// The copy of `span` (tenths of source seconds; all of the source for
// `kWholeSource`) into `target`. The person masks come from those kept in
// `masks` where they hold the frame, else the segmenter finds them in frame
// order and they are kept for the next background or trim.
fs::path renderBackdrop(const fs::path& source, const Background& background, const fs::path& target,
                        std::pair<long, long> span, const fs::path& masks, const std::function<void(double)>& progress) {
    std::error_code error;
    auto lock = renderLock(target);
    if (cached::intact(target)) return target;
    cached::forget(target);
    fs::create_directories(target.parent_path(), error);
    if (error) throw TovikError("Não deu para criar a pasta " + target.parent_path().string(), error.message());
    // Two backgrounds over one source at once: the second waits and reuses the masks.
    auto masksLock = renderLock(masks);

    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("O vídeo não tem imagem", source.string());
    const media::PixelSize size = pipelineSize(asset.video->uprightWidth(), asset.video->uprightHeight(), 1920);
    PersonMattes kept = readMattes(masks).value_or(PersonMattes{});
    std::vector<PersonMattes::Frame> found;
    std::size_t frames = 0;
    // Made on the first frame the kept masks do not hold.
    std::unique_ptr<PersonSegmenter> segmenter;
    const std::optional<Image> behind = backgroundPicture(background, size.width, size.height);
    PipelineOptions options;
    options.lado = 1920;
    options.qps = 30;
    options.taxa = 1;
    if (span != kWholeSource) options.range = std::pair{span.first / 10.0, span.second / 10.0};
    // A step towards the export and the preview's source: speed over size.
    options.preset = "veryfast";
    try {
        runPipelineInOrder(
            source, target, options, progress,
            [&](const Image& frame, double seconds, media::PixelSize) -> FrameDrawing {
                ++frames;
                PersonMattes::Frame mask{seconds, std::nullopt};
                auto at = std::lower_bound(kept.frames.begin(), kept.frames.end(), seconds - 1e-6,
                                           [](const PersonMattes::Frame& f, double t) { return f.time < t; });
                if (at != kept.frames.end() && std::abs(at->time - seconds) < 1e-6) {
                    mask.mask = at->mask;
                } else {
                    if (!segmenter) segmenter = configuredSegmenter();
                    countSeparatedFrame();
                    mask.mask = segmenter->next(frame);
                    found.push_back(mask);
                }
                if (!mask.mask) return [](const Image& f) { return f; };
                return [&background, &behind, person = std::move(*mask.mask)](const Image& f) {
                    if (!behind || (behind->width() == f.width() && behind->height() == f.height()))
                        return composite(f, person, behind);
                    return composite(f, person, backgroundPicture(background, f.width(), f.height()));
                };
            });
        if (frames == 0) {
            std::error_code ignored;
            fs::remove(target, ignored);
            throw TovikError("Não deu para trocar o fundo", "nenhum quadro");
        }
    } catch (const TovikError&) {
        throw;
    } catch (const std::exception& e) {
        throw TovikError("Não deu para trocar o fundo", e.what());
    }
    cached::record(target, {{"quadros", std::to_string(frames)}});
    // Kept masks that already held every frame stay as they are.
    if (!found.empty() || !uncovered(kept.spans, span.first, span.second).empty()) {
        merge(kept, found, span.first, span.second);
        try {
            writeMattes(masks, kept);
        } catch (const TovikError&) {
            // Only a saving for the next background: the copy is made.
        }
    }
    return target;
}

// Source seconds [from, to] widened to whole tenths, at least one.
std::pair<long, long> tenths(double from, double to) {
    const long a = long(std::floor(std::max(from, 0.0) * 10 + 1e-6));
    const long b = std::max(a + 1, long(std::ceil(std::max(to, from) * 10 - 1e-6)));
    return {a, b};
}

// The file of the source's kept masks.
fs::path masksOf(const fs::path& source, const fs::path& folder) { return mattesFile(source, segmenterKey(), folder); }

}  // namespace

fs::path processed(const fs::path& source, const Background& background, const fs::path& folder,
                   const std::function<void(double)>& progress) {
    std::error_code error;
    if (!fs::is_regular_file(source, error)) throw TovikError("Não deu para trocar o fundo", source.string());
    return renderBackdrop(source, background, folder / (copyName(source, background) + ".mov"), kWholeSource,
                          masksOf(source, folder), progress);
}

Part processedPart(const fs::path& source, const Background& background, double from, double to,
                   const fs::path& folder, const std::function<void(double)>& progress) {
    std::error_code error;
    if (!fs::is_regular_file(source, error)) throw TovikError("Não deu para trocar o fundo", source.string());
    const auto [a, b] = tenths(from, to);
    const fs::path target =
        folder / (copyName(source, background) + "-" + std::to_string(a) + "-" + std::to_string(b) + ".mov");
    return {renderBackdrop(source, background, target, {a, b}, masksOf(source, folder), progress), a / 10.0};
}

namespace {

// The frames at `times`, read on a thread of their own a few ahead of the
// one asked for: decoding the next frames overlaps finding the person in
// this one.
class FramesAhead {
public:
    FramesAhead(media::VideoReader& reader, std::vector<double> times)
        : reader_(reader), times_(std::move(times)), thread_([this] { read(); }) {}
    ~FramesAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // The next frame in order; throws what reading it threw.
    Image next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !ready_.empty() || failure_; });
        if (ready_.empty()) std::rethrow_exception(failure_);
        Image frame = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        return frame;
    }

private:
    static constexpr std::size_t kAhead = 3;

    void read() {
        for (const double t : times_) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || ready_.size() < kAhead; });
                if (stop_) return;
            }
            try {
                Image frame = reader_.frame(t).image;
                std::lock_guard lock(mutex_);
                ready_.push_back(std::move(frame));
            } catch (...) {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            changed_.notify_all();
            if (failure_) return;
        }
    }

    media::VideoReader& reader_;
    const std::vector<double> times_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Image> ready_;
    std::exception_ptr failure_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// The masks of source seconds [a/10, b/10): served from those kept in
// `masks` where their spans hold it; the frames of the parts they do not
// hold are found first (upright, at most 1920 pixels long, 30 a second,
// read without writing any) and kept with the others.
PersonMattes mattesOf(const fs::path& source, long a, long b, const fs::path& masks,
                      const std::function<void(double)>& progress) {
    std::error_code error;
    if (!fs::is_regular_file(source, error)) throw TovikError("Não deu para trocar o fundo", source.string());
    auto masksLock = renderLock(masks);
    PersonMattes kept = readMattes(masks).value_or(PersonMattes{});
    const std::vector<std::pair<long, long>> missing = uncovered(kept.spans, a, b);
    if (missing.empty()) return slice(kept, a, b);
    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("O vídeo não tem imagem", source.string());
    const media::VideoTrack& track = *asset.video;
    const media::PixelSize size = pipelineSize(track.uprightWidth(), track.uprightHeight(), 1920);
    constexpr int kRate = 30;
    const double end = track.start + (track.duration > 0 ? track.duration : asset.duration);
    // Every frame to find, at its source time (from the track's start).
    std::vector<double> times;
    for (const auto& [ga, gb] : missing) {
        const double first = std::clamp(track.start + ga / 10.0, track.start, end);
        const double last = std::clamp(track.start + gb / 10.0, first, end);
        for (long index = 0;; ++index) {
            const double t = first + double(index) / kRate;
            if (t >= last - 1e-6) break;
            times.push_back(t);
        }
    }
    std::vector<PersonMattes::Frame> found;
    try {
        std::unique_ptr<PersonSegmenter> segmenter = configuredSegmenter();
        const int length = segmenter->frameLength();
        const media::PixelSize small =
            length > 0 ? pipelineSize(track.uprightWidth(), track.uprightHeight(), std::min(length, 1920)) : size;
        media::VideoReader reader(source, {.size = small, .upright = true});
        FramesAhead frames(reader, times);
        for (std::size_t index = 0; index < times.size(); ++index) {
            Image frame;
            try {
                frame = frames.next();
            } catch (const TovikError& e) {
                throw TovikError("Não deu para ler o vídeo", e.detail());
            }
            countSeparatedFrame();
            // On the grid of whole frames from the track's start, as every
            // part's frames are, so a frame found for one part serves another.
            const double at = std::round((times[index] - track.start) * kRate) / kRate;
            found.push_back({at, segmenter->next(frame)});
            if (progress) progress(double(index + 1) / double(times.size()));
        }
    } catch (const TovikError&) {
        throw;
    } catch (const std::exception& e) {
        throw TovikError("Não deu para trocar o fundo", e.what());
    }
    merge(kept, found, a, b);
    PersonMattes part = slice(kept, a, b);
    if (part.frames.empty()) throw TovikError("Não deu para trocar o fundo", "nenhum quadro");
    try {
        writeMattes(masks, kept);
    } catch (const TovikError&) {
        // Only a saving for the next background: these masks are drawn.
    }
    return part;
}

// `plane` (`bytes` per pixel, rows `stride` apart) turned `degrees` clockwise.
template <class Out>
void turnInto(const std::uint8_t* in, int width, int height, std::size_t stride, int bytes, int degrees, Out&& out) {
    // out(x, y) = in(map(x, y)), out being height × width for a quarter turn.
    const bool quarter = degrees % 180 != 0;
    const int ow = quarter ? height : width, oh = quarter ? width : height;
    for (int y = 0; y < oh; ++y) {
        std::uint8_t* o = out(y);
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            if (degrees == 90) sx = y, sy = height - 1 - x;
            else if (degrees == 180) sx = width - 1 - x, sy = height - 1 - y;
            else if (degrees == 270) sx = width - 1 - y, sy = x;
            std::copy_n(in + std::size_t(sy) * stride + std::size_t(sx) * std::size_t(bytes), bytes,
                        o + std::size_t(x) * std::size_t(bytes));
        }
    }
}

GreyPlane turned(const GreyPlane& plane, int degrees) {
    if (degrees == 0) return plane;
    GreyPlane out(degrees % 180 ? plane.height : plane.width, degrees % 180 ? plane.width : plane.height);
    turnInto(plane.bytes.data(), plane.width, plane.height, std::size_t(plane.width), 1, degrees,
             [&](int y) { return out.bytes.data() + std::size_t(y) * std::size_t(out.width); });
    return out;
}

Image turned(const Image& picture, int degrees) {
    if (degrees == 0) return picture;
    Image out(degrees % 180 ? picture.height() : picture.width(), degrees % 180 ? picture.width() : picture.height());
    turnInto(picture.data(), picture.width(), picture.height(), std::size_t(picture.stride()), 4, degrees,
             [&](int y) { return out.row(y); });
    return out;
}

// The background through the kept masks, drawn on each picture as it is
// decoded: the masks (upright) are turned to the stored orientation, the
// background made once per picture size.
class MatteBlend : public Composer::FrameTreatment {
public:
    MatteBlend(std::shared_ptr<const PersonMattes> mattes, Background background, double trackStart, int rotation)
        : mattes_(std::move(mattes)), background_(std::move(background)), trackStart_(trackStart),
          toStored_((360 - rotation % 360) % 360) {}

    Image treated(const Image& picture, double seconds) const override {
        const GreyPlane* mask = maskAt(seconds - trackStart_);
        if (!mask) return picture;
        const std::shared_ptr<const std::optional<Image>> behind = behindOf(picture.width(), picture.height());
        return composite(picture, turned(*mask, toStored_), *behind);
    }

private:
    // The mask of the last frame at or before `t` (the frame showing then).
    const GreyPlane* maskAt(double t) const {
        const auto& frames = mattes_->frames;
        if (frames.empty()) return nullptr;
        auto after = std::upper_bound(frames.begin(), frames.end(), t + 1e-3,
                                      [](double v, const PersonMattes::Frame& f) { return v < f.time; });
        const PersonMattes::Frame& f = after == frames.begin() ? frames.front() : *std::prev(after);
        return f.mask ? &*f.mask : nullptr;
    }

    std::shared_ptr<const std::optional<Image>> behindOf(int width, int height) const {
        std::lock_guard lock(mutex_);
        auto& kept = behind_[{width, height}];
        if (!kept) {
            const bool quarter = toStored_ % 180 != 0;
            std::optional<Image> upright =
                backgroundPicture(background_, quarter ? height : width, quarter ? width : height);
            if (upright) upright = turned(*upright, toStored_);
            kept = std::make_shared<const std::optional<Image>>(std::move(upright));
        }
        return kept;
    }

    std::shared_ptr<const PersonMattes> mattes_;
    Background background_;
    double trackStart_;
    int toStored_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<int, int>, std::shared_ptr<const std::optional<Image>>> behind_;
};

}  // namespace

void separate(const fs::path& source, double from, double to, const fs::path& folder,
              const std::function<void(double)>& progress) {
    const auto [a, b] = tenths(from, to);
    (void)mattesOf(source, a, b, masksOf(source, folder), progress);
}

std::shared_ptr<const Composer::FrameTreatment> blended(const fs::path& source, const Background& background,
                                                        double from, double to, const fs::path& folder,
                                                        const std::function<void(double)>& progress) {
    const auto [a, b] = tenths(from, to);
    const fs::path masks = masksOf(source, folder);
    const std::string part = masks.string() + "|" + std::to_string(a) + "-" + std::to_string(b);
    // Every build of the preview asks again: the same background hands back
    // the same blend (the preview sees nothing changed), another one reuses
    // the masks in memory. The last few stay, whoever holds them.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const PersonMattes>> mattesKept;
    static std::map<std::string, std::weak_ptr<const Composer::FrameTreatment>> blendsKept;
    static std::deque<std::shared_ptr<const void>> recent;
    const std::string blendKey = part + "|" + copyName(source, background);
    std::shared_ptr<const PersonMattes> mattes;
    {
        std::lock_guard lock(mutex);
        if (auto kept = blendsKept[blendKey].lock()) return kept;
        mattes = mattesKept[part].lock();
    }
    if (!mattes || !cached::intact(masks))
        mattes = std::make_shared<const PersonMattes>(mattesOf(source, a, b, masks, progress));
    const media::Asset asset = media::probe(source);
    if (!asset.video) throw TovikError("O vídeo não tem imagem", source.string());
    auto blend = std::make_shared<const MatteBlend>(mattes, background, asset.video->start, asset.video->rotation);
    std::lock_guard lock(mutex);
    mattesKept[part] = mattes;
    blendsKept[blendKey] = blend;
    recent.push_back(blend);
    while (recent.size() > 4) recent.pop_front();
    return blend;
}

bool separated(const fs::path& source, double from, double to, const fs::path& folder) {
    const auto [a, b] = tenths(from, to);
    return uncovered(keptSpans(masksOf(source, folder)), a, b).empty();
}

}  // namespace tovik::tools::backdrop
