/*
 * Turns the look of a project's video into four colour adjustments. Times spread over the timeline
 * become frames in sampleFrames, the frames become averages and luma percentiles in measure, and
 * autoColor maps those figures to a correction. When no frame can be sampled, the missing
 * measurement passes through the project overloads as a missing result. Nothing is kept between
 * calls, and the readers live only as long as one sampling run.
 */
#include "tools/colour_measures.h"

#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace tovik::tools {

std::optional<Medidas> measure(std::span<const Image> pictures) {
    std::vector<float> lumas;
    double chroma = 0, red = 0, blue = 0;
    for (const Image& picture : pictures) {
        const long count = long(picture.width()) * picture.height();
        for (long i = 0; i < count; i += 2) {
            // The step of 2 runs on over row ends, so an odd width shifts the sampled columns on
            // alternate rows while an even width keeps the same ones. Red is the third byte of a
            // pixel and blue the first.
            const std::uint8_t* p = picture.row(int(i / picture.width())) + (i % picture.width()) * 4;
            const double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
            lumas.push_back(float(0.2126 * r + 0.7152 * g + 0.0722 * b));
            chroma += std::max({r, g, b}) - std::min({r, g, b});
            red += r;
            blue += b;
        }
    }
    if (lumas.empty()) return std::nullopt;
    const std::size_t n = lumas.size();
    double sum = 0;
    for (float l : lumas) sum += l;
    std::sort(lumas.begin(), lumas.end());
    // The percentiles are read from the sorted lumas by index: with 100 samples, entries 5 and 95.
    // Both indexes stay below n even for one sample.
    return Medidas{sum / double(n), lumas[n / 20], lumas[19 * n / 20], chroma / double(n), red / double(n),
                   blue / double(n)};
}

std::vector<Image> sampleFrames(const Project& project, std::span<const double> times) {
    std::vector<Image> out;
    std::map<std::string, std::unique_ptr<media::VideoReader>> readers;
    for (double t : times) {
        auto at = project.sourceTime(t);
        if (!at) continue;
        const std::optional<Url>& file = at->file ? at->file : project.source;
        if (!file || !file->isFile()) continue;
        try {
            auto& reader = readers[file->path()];
            if (!reader)
                reader = std::make_unique<media::VideoReader>(
                    file->path(), media::VideoReader::Options{.maxSize = {256, 256}, .upright = true, .threads = 1});
            // Cloned because the reader keeps its last picture and serves later times too.
            out.push_back(reader->frame(at->time).image.clone());
        } catch (const std::exception&) {
            // A file or frame that does not read drops that sample.
        }
    }
    return out;
}

std::optional<Medidas> measure(const Project& project) {
    const double d = project.duration();
    const double times[] = {d / 6, d * 2 / 6, d * 3 / 6, d * 4 / 6, d * 5 / 6};
    const std::vector<Image> frames = sampleFrames(project, times);
    return measure(frames);
}

namespace {

double twoPlaces(double v) { return std::round(v * 100) / 100; }

}  // namespace

ColorAdjust autoColor(const Medidas& m) {
    double b = (0.48 - m.media) * 0.5;
    if (b < -0.15) b = -0.15;
    if (b >= 0.15) b = 0.15;
    const double spread = m.p95 - m.p5;
    double c = 1.25;
    // A nearly flat picture takes the upper limit directly, which also avoids dividing by zero.
    if (spread > 0.05) {
        c = 0.75 / spread;
        if (c < 0.95) c = 0.95;
        if (c >= 1.25) c = 1.25;
    }
    double s = 1.2;
    if (m.croma > 0.01) {
        s = 0.15 / m.croma;
        s = s < 0.9 ? 0.9 : std::min(s, 1.2);
    }
    const double ratio = m.vermelho / std::max(m.azul, 0.01);
    // A red to blue ratio of 1.08 is neutral. With 1.2, q is 0.9, d about -0.053 and the warmth
    // -0.26, so a picture too red is cooled.
    const double q = 1.08 / std::max(ratio, 0.01);
    const double d = (q - 1) / (q + 1);
    double w = d / 0.12 * 0.6;
    w = w < -0.5 ? -0.5 : std::min(w, 0.5);
    ColorAdjust out;
    out.brightness = twoPlaces(b);
    out.contrast = twoPlaces(c);
    out.saturation = twoPlaces(s);
    out.warmth = twoPlaces(w);
    return out;
}

std::optional<ColorAdjust> autoColor(const Project& project) {
    if (auto m = measure(project)) return autoColor(*m);
    return std::nullopt;
}

}  // namespace tovik::tools
