#pragma once
// Picture operations of object removal and background replacement, over
// OpenCV: growing, blurring and scaling masks and pictures, filling a hole
// from its surroundings, registering two grey windows, and cutting a person
// out from a seed. Pictures are opaque BGRA Images; masks are GreyPlanes.
#include "platform/image/image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tovik::retouch {

// One 8-bit component per pixel, rows packed.
struct GreyPlane {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    GreyPlane() = default;
    GreyPlane(int w, int h, std::uint8_t fill = 0) : width(w), height(h), bytes(std::size_t(w) * h, fill) {}
    std::uint8_t& at(int x, int y) { return bytes[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return bytes[std::size_t(y) * width + x]; }
};

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Scaling { area, linear, lanczos, nearest };

Image cropped(const Image& picture, Area area);
GreyPlane cropped(const GreyPlane& plane, Area area);
Image scaled(const Image& picture, int width, int height, Scaling how);
GreyPlane scaled(const GreyPlane& plane, int width, int height, Scaling how);
// The non-zero pixels grown by a disc of `radius` (255 inside, 0 outside).
GreyPlane grown(const GreyPlane& plane, double radius);
GreyPlane blurred(const GreyPlane& plane, double sigma);
// A Gaussian blur of a picture (worked at a quarter size for wide sigmas).
Image blurredPicture(const Image& picture, double sigma);
// Luma of an opaque picture.
GreyPlane grey(const Image& picture);

// The hole (non-zero) filled by copying from the shift of the picture whose
// border around the hole matches best, so texture and grain carry on. The
// copied place never overlaps the hole's own surroundings nor `avoid`
// (non-zero: faces, when given at the picture's size). Telea's inpainting
// or the smoothest surface through the hole's rim fills instead when no
// shift has room, or when it predicts a ring just outside the hole better
// than the best shift does.
Image fillHole(const Image& picture, const GreyPlane& hole, const GreyPlane* avoid = nullptr);
// The same with `avoid` asked for only when the search needs it, so that the
// fill's other work runs while the places to avoid are still being found.
Image fillHole(const Image& picture, const GreyPlane& hole, const std::function<const GreyPlane*()>& avoid);

// 255 where two grey pictures of the same size differ by more than
// `threshold` levels once each is averaged over `blur` × `blur` pixels (so
// a pixel of misregistration or grain is no change), else 0.
GreyPlane changed(const GreyPlane& a, const GreyPlane& b, int blur, int threshold);

// OpenCV's Telea inpainting of the hole (non-zero) with `radius`: the floor
// the exemplar fill has to beat, and its fallback.
Image teleaFilled(const Image& picture, const GreyPlane& hole, double radius = 5);

// Where `current` shows the content of `reference` (same size), by phase
// correlation with a Hanning window: the shift in pixels; nothing when the
// peak is weak.
struct Shift {
    double dx = 0, dy = 0;
};
std::optional<Shift> registered(const GreyPlane& reference, const GreyPlane& current, double minimumResponse = 0.05);

// A person cut out by GrabCut from `sure` (255: person for certain), `likely`
// (255: probably person) and the rest as background; the mask at the
// picture's size, 255 on the person. `iterations` rounds.
GreyPlane cutOut(const Image& picture, const GreyPlane& sure, const GreyPlane& likely, int iterations);

// The largest upper body (head and shoulders) OpenCV's packaged cascade
// finds in the picture, searched with people at least a quarter of the
// shorter side tall; nothing when none is found or the cascade is missing.
// Each thread loads the cascade once.
std::optional<Area> largestUpperBody(const Image& picture);
inline constexpr const char* kUpperBodyCascade = "/usr/share/opencv4/haarcascades/haarcascade_upperbody.xml";

// A soft mask fitted to the picture's edges: a guided filter of the mask
// with the picture's luma as guide, worked at a longer side of `workSide`
// and applied at full size (the fast form), so the matte follows hair and
// outlines instead of a plain blur's halo.
GreyPlane edgeAwareMatte(const Image& guide, const GreyPlane& mask, int workSide = 480, int radius = 6,
                         double epsilon = 1e-3);

}  // namespace tovik::retouch
