#pragma once
// Where the speaker's face is in a video at given moments: one frame per
// time, read upright and at most 640 px on a side, searched for faces; the
// largest face's centre is the answer. Knows nothing of projects.
#include "platform/faces/detector.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <cstddef>
#include <span>
#include <vector>

namespace tovik::Reframe {

// A point of the upright frame as fractions: x from the left edge, y from the
// top edge.
struct FacePosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const FacePosition&, const FacePosition&) = default;
};

// The centre of the largest of `boxes` (first of equal areas) on a picture
// of `width` × `height`; nothing without boxes.
std::optional<FacePosition> largestFaceCentre(std::span<const faces::Box> boxes, int width, int height);

// One entry per time of `times` (seconds on the file's timeline), in their
// order: the largest face's centre in the frame shown then, or nothing when
// the frame has no face. Frames come from one reader, decoded forward while
// the times rise. An empty list opens nothing. Throws TovikError when the
// file does not open, has no video or a frame cannot be read, or the
// detector fails, or "Busca de rostos cancelada." once `cancel` is set
// (checked before each frame); never a partial list.
std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times,
                                               faces::Detector& detector, const std::atomic<bool>* cancel = nullptr);
// The same on up to `readers` threads when the times are far apart
// (`spanPerReader` seconds or more per reader, at least 3 times each; a
// reader's first frame costs the decoding from the key frame before it, so
// the span should pass a group of pictures): the times in order are split into
// stretches, each read forward by its own reader and searched by its own
// detector, `detectors[k]` for stretch k; `detectors` grows to the readers
// used, made from `settings`, and may be kept for the next file. A stretch
// begins at a key frame (by the file's index), so times of one group of
// pictures stay on one reader. No more times than `readers` that decode from
// different key frames (without an index: lie 2 s or more apart; each costs
// a seek) get a reader each. With `niceness` above 0 the readers run on threads of their
// own that much lower in priority (a search nobody waits for yet yields the
// processors to work that is waited for). The answers are the same as with
// one reader.
std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times,
                                               std::vector<faces::Detector>& detectors,
                                               const faces::Settings& settings, std::size_t readers,
                                               double spanPerReader = 10, int niceness = 0,
                                               const std::atomic<bool>* cancel = nullptr);
// The same with the detector of the user's settings (`faces::Settings::load`).
std::vector<std::optional<FacePosition>> faces(const std::filesystem::path& file, std::span<const double> times);

}  // namespace tovik::Reframe
