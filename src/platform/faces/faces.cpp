#include "platform/faces/faces.h"

#include "platform/media/video_reader.h"

#include <cmath>

namespace tovik::Reframe {

namespace {

// Frames are asked for on a 1/600 s grid, the timeline's own resolution.
constexpr double kTimescale = 600;
// The largest frame the search reads; small faces survive, decoding stays cheap.
constexpr media::PixelSize kSearchBox{640, 640};

double onGrid(double seconds) { return std::round(seconds * kTimescale) / kTimescale; }

}  // namespace

std::optional<FacePosition> largestFaceCentre(std::span<const faces::Box> boxes, int width, int height) {
    if (boxes.empty() || width <= 0 || height <= 0) return std::nullopt;
    const faces::Box* best = &boxes.front();
    for (const faces::Box& b : boxes)
        if (b.area() > best->area()) best = &b;
    return FacePosition{(best->x + best->width / 2) / width, (best->y + best->height / 2) / height};
}

std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times,
                                               faces::Detector& detector) {
    if (times.empty()) return {};
    media::VideoReader::Options options;
    options.maxSize = kSearchBox;
    options.upright = true;
    media::VideoReader reader(file, options);
    std::vector<std::optional<FacePosition>> out;
    out.reserve(times.size());
    for (double t : times) {
        media::VideoReader::Frame frame = reader.frame(onGrid(t));
        std::vector<faces::Box> boxes = detector.faces(frame.image);
        out.push_back(largestFaceCentre(boxes, frame.image.width(), frame.image.height()));
    }
    return out;
}

std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times) {
    if (times.empty()) return {};
    faces::Detector detector(faces::Settings::load());
    return faces(file, times, detector);
}

}  // namespace tovik::Reframe
