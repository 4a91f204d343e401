/*
 * Describes picture and video files in a line of text, and picks the timeline time that suits a
 * cover. A description joins the file's name and kind with labels measured on one picture: the
 * photo itself or a video's middle frame. For the cover, candidate times are thinned by cards and
 * media overlays, mapped to source frames and scored by their faces. Files and frames that do not
 * read are skipped or give no result, so one bad input does not stop the run. PictureWords is the
 * part that carries state from one picture to the next.
 */
#include "tools/cover_frame.h"

#include "document/number_text.h"

#include "platform/ocr/ocr.h"

#include "compose/picture_layer.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace tovik::tools {

namespace fs = std::filesystem;

namespace {

// Variance of the 4-neighbour Laplacian of the luma: higher is sharper.
double sharpness(const Image& picture) {
    // The loops below leave out the outer pixels because each sample needs a neighbour on all four
    // sides, which a side under 3 cannot give.
    const int w = picture.width(), h = picture.height();
    if (w < 3 || h < 3) return 0;
    auto luma = [&](int x, int y) {
        const std::uint8_t* p = picture.row(y) + x * 4;
        return 0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0];
    };
    double sum = 0, sum2 = 0;
    long n = 0;
    for (int y = 1; y < h - 1; y += 2)
        for (int x = 1; x < w - 1; x += 2) {
            double l = 4 * luma(x, y) - luma(x - 1, y) - luma(x + 1, y) - luma(x, y - 1) - luma(x, y + 1);
            sum += l, sum2 += l * l, ++n;
        }
    if (n == 0) return 0;
    const double mean = sum / double(n);
    // The mean of the squares less the square of the mean gives the variance in one pass, without
    // storing the samples. Luma is on the 0 to 255 scale here, which faceQuality's divisor of 400
    // relies on.
    return sum2 / double(n) - mean * mean;
}

// Null when the channels lie within 0.08 of each other, as in a grey picture. Otherwise the
// strongest channel names the colour, with red winning ties: (0.6, 0.5, 0.3) is "amarelo" because
// 0.5 exceeds 0.75 × 0.6.
const char* colourWord(double r, double g, double b) {
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi - lo < 0.08) return nullptr;
    if (r >= g && r >= b) return g > 0.75 * r ? "amarelo" : "vermelho";
    if (g >= r && g >= b) return "verde";
    return "azul";
}

}  // namespace

// Defined here and not in the header, where ocr::Reader is only declared: destroying the
// unique_ptr needs the complete type.
PictureWords::PictureWords() = default;
PictureWords::~PictureWords() = default;

std::vector<std::string> PictureWords::in(const Image& picture) {
    std::vector<std::string> words;
    if (missing_) return words;
    try {
        if (!reader_) reader_ = std::make_unique<ocr::Reader>("por");
        std::string text;
        // The line break keeps the last word of one line from running into the first of the next.
        for (const ocr::Line& line : reader_->lines(picture)) text += line.text + "\n";
        std::string word;
        auto flush = [&] {
            std::size_t letters = 0;
            // Counts bytes: ASCII letters and the lead bytes of UTF-8 characters, not their
            // continuation bytes. "não" is 4 bytes with 3 counted, so it passes; "R2D2" has only 2
            // and is dropped.
            for (unsigned char c : word) letters += std::isalpha(c) || (c >= 0xC0);
            if (letters >= 3 && letters * 2 >= word.size() && words.size() < 4) words.push_back(word);
            word.clear();
        };
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up stay in the word, or an accented letter would split it.
            if (std::isalnum(u) || u >= 0x80) word += c;
            else flush();
        }
        flush();
    } catch (const std::exception&) {
        // Missing language data stays missing for the rest of the folder.
        missing_ = !reader_;
        // Words gathered before the failure are dropped. When the reader exists and only this
        // picture failed, missing_ stays false and the next picture is tried.
        words.clear();
    }
    return words;
}

std::vector<std::string> labelsOf(const Image& picture, faces::Detector* detector, PictureWords* words) {
    std::vector<std::string> labels;
    // A failing detector costs only the face label; the measured labels and the text still follow.
    if (detector) try {
            const auto found = detector->faces(picture);
            if (found.size() == 1) labels.push_back("rosto");
            if (found.size() > 1) labels.push_back("pessoas");
        } catch (const std::exception&) {
        }
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const std::uint8_t* p = picture.row(y) + x * 4;
            r += p[2] / 255.0, g += p[1] / 255.0, b += p[0] / 255.0, ++n;
        }
    if (n > 0) {
        r /= double(n), g /= double(n), b /= double(n);
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (luma < 0.25) labels.push_back("escuro");
        if (luma > 0.7) labels.push_back("claro");
        if (const char* word = colourWord(r, g, b)) labels.push_back(word);
    }
    // Declared outside the if so that the temporary reader outlives the call through the pointer.
    std::optional<PictureWords> own;
    if (!words) words = &own.emplace();
    const auto read = words->in(picture);
    if (!read.empty()) {
        std::string text = "texto";
        for (const std::string& w : read) text += " " + w;
        labels.push_back(text);
    }
    if (labels.size() > 6) labels.resize(6);
    return labels;
}

std::optional<Description> describe(const fs::path& file, faces::Detector* detector, PictureWords* words) {
    std::string name = file.stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '-' || c == '_'; }, ' ');
    Image picture;
    // Infinity stands for a still picture and is what later chooses "foto" over a length in
    // seconds.
    double length = std::numeric_limits<double>::infinity();
    try {
        if (Composer::isPicture(Url::file(fs::absolute(file).string()))) {
            picture = media::readPicture(file, {640, 640});
        } else {
            const media::Asset asset = media::probe(file);
            // Written as a negation so that a NaN duration is refused as well.
            if (!(asset.duration > 0) || !asset.video) return std::nullopt;
            length = asset.duration;
            media::VideoReader reader(file, {.maxSize = {640, 640}, .upright = true, .threads = 1});
            picture = reader.frame(asset.duration / 2).image;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // What the file is comes first, so a plain clip with nothing to label
    // still tells the AI something: "praia: vídeo de 4 s".
    std::string about = name + ": " + (std::isfinite(length) ? "vídeo de " + decimal(length, 0) + " s" : "foto");
    for (const std::string& label : labelsOf(picture, detector, words)) about += ", " + label;
    return Description{about, length};
}

std::vector<double> coverCandidates(double duration) {
    std::vector<double> out;
    if (!(duration - 0.2 > 0.3)) return out;
    // Short videos are held to half-second steps and long ones to about 60 candidates. A duration
    // of 2.2 gives 0.3, 0.8, 1.3 and 1.8; one of 120 steps by 2.
    const double step = std::max(duration / 60, 0.5);
    for (int i = 0;; ++i) {
        const double t = 0.3 + step * i;  // multiplied, not summed: no drift over 60 steps
        if (!(t < duration - 0.2)) break;
        out.push_back(t);
    }
    return out;
}

std::vector<double> coverTimes(const Project& p) {
    const double duration = p.duration();
    std::vector<std::pair<double, double>> cards;
    // Clips lie end to end on the timeline, so the running sum of their durations is each one's
    // start.
    double at = 0;
    for (const Clip& c : p.clips) {
        const double length = c.duration();
        if (c.card.value_or(false)) cards.emplace_back(at, at + length);
        at += length;
    }
    std::vector<std::pair<double, double>> covered;
    for (const Overlay& o : p.overlays)
        if (o.kind == Overlay::Kind::media)
            if (auto s = p.timelineTime(o.sourceStart, o.file)) covered.emplace_back(*s, std::min(duration, *s + o.duration));
    std::vector<double> out;
    for (double t : coverCandidates(duration)) {
        if (std::any_of(covered.begin(), covered.end(), [t](auto& s) { return t >= s.first && t < s.second; })) continue;
        // A card's end counts as part of the card, unlike an overlay's: with both ending at 2.0,
        // the candidate 2.0 is dropped for the card alone.
        if (std::any_of(cards.begin(), cards.end(), [t](auto& s) { return t >= s.first && t <= s.second; })) continue;
        out.push_back(t);
    }
    return out;
}

std::optional<double> faceQuality(const Image& frame, faces::Detector& detector) {
    std::vector<faces::Box> found;
    try {
        found = detector.faces(frame);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (found.empty()) return std::nullopt;
    const double W = frame.width(), H = frame.height();
    // Measured over the whole frame, so it is the same for every face and matters only between
    // frames.
    const double sharp = std::min(sharpness(frame) / 400.0, 1.0);
    double best = 0;
    for (const faces::Box& b : found) {
        // Full marks for size from an eighth of the frame's area upwards. The ideal centre is
        // halfway across and 40% down, and the position score reaches zero half a frame away. A
        // perfectly placed face of 1/16 of the area with a sharpness of 200 scores 0.25 + 0.25 +
        // 0.125 = 0.625.
        const double size = std::min(b.area() / (W * H) * 8, 1.0);
        const double dx = (b.x + b.width / 2) / W - 0.5, dy = (b.y + b.height / 2) / H - 0.4;
        const double centred = std::max(0.0, 1 - 2 * std::sqrt(dx * dx + dy * dy));
        best = std::max(best, 0.5 * size + 0.25 * centred + 0.25 * sharp);
    }
    return best;
}

double bestFrame(const Project& p, faces::Detector& detector) {
    const double fallback = std::min(p.duration() * 0.5, 1.0);
    // Starting below zero lets any frame with a face beat the fallback, even one that scores 0.
    double bestScore = -1, bestTime = fallback;
    std::map<std::string, std::unique_ptr<media::VideoReader>> readers;
    for (double t : coverTimes(p)) {
        auto at = p.sourceTime(t);
        if (!at) continue;
        const std::optional<Url>& file = at->file ? at->file : p.source;
        if (!file || !file->isFile()) continue;
        Image frame;
        try {
            // One reader per file serves all its candidates. If opening throws, the entry stays
            // null and the next candidate from that file tries again.
            auto& reader = readers[file->path()];
            if (!reader)
                reader = std::make_unique<media::VideoReader>(
                    file->path(), media::VideoReader::Options{.maxSize = {480, 480}, .upright = true, .threads = 1});
            frame = reader->frame(at->time).image;
        } catch (const std::exception&) {
            continue;
        }
        // Keeps t, the timeline time, and not the source time the frame was read at.
        if (auto q = faceQuality(frame, detector); q && *q > bestScore) bestScore = *q, bestTime = t;
    }
    return bestTime;
}

}  // namespace tovik::tools
