#pragma once
#include "tools/removal.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tovik::tools::removal {

// The mean gradient tensor of a grey block (central differences inside its
// rim): how much it varies across x, across y and along both at once.
struct GradientTensor {
    double xx = 0, yy = 0, xy = 0;
    bool empty = true;  // a block too small to have an inside
};
GradientTensor gradientTensor(const GreyPlane& g);

// The scene behind one removal as other frames showed it. Frame after
// frame it measures how far the scene has moved since the removal's own
// frame (the median of block matches in a ring around the object, so the
// object's own motion does not count) and how far the painted object has
// moved (its inner part matched alone), and keeps the scene's pixels seen
// just around the object in the removal frame's coordinates. The hole is
// then filled with the scene that stood there, from the nearest frame that
// saw it, wherever the object moves.
class SceneMemory {
public:
    // `hole`: the painted object's box on the removal's own frame, shown at
    // `seconds`.
    SceneMemory(PixelBox hole, const Image& removalFrame, double seconds);
    // Measures the moves on `frame` at `seconds` (frames come in order, or
    // in steps of any size and either direction while placing the start)
    // and keeps the ring's pixels: over what is known with `latest`, else
    // only where nothing was seen yet.
    void see(const Image& frame, double seconds, bool latest);
    // Where the moves stood on a frame: a later run goes on from there
    // (keeping the pixels seen since).
    struct Motion {
        Shift scene, object, sceneSpeed, objectSpeed;
        double seconds = 0;
        GreyPlane around;  // grey around the object on that frame
        PixelBox aroundBox;
    };
    Motion motion() const { return motion_; }
    void resume(const Motion& motion) { motion_ = motion, seen_ = true; }
    Shift scene() const { return motion_.scene; }
    Shift object() const { return motion_.object; }
    // Whether the object has moved as the scene has on every frame seen.
    bool standing() const { return !parted_; }
    // The object's box on the frame last seen.
    PixelBox hole() const;
    // The share (0–1) of `area` (frame pixels of the frame last seen) whose
    // scene is known.
    double known(PixelBox area) const;
    // The scene over `area` of the frame last seen: BGRA, alpha the
    // certainty (0 where no frame saw it).
    Image filled(PixelBox area) const;

    // The kept scene in tiles of kTile² cells, by tile column and row.
    struct Tile;
    static constexpr int kTile = 64;
    const Tile* tileAt(int tx, int ty) const;

private:
    Tile* tileAt(int tx, int ty, bool make);
    void keep(const Image& frame, bool latest);
    Image filledAt(PixelBox area, Shift scene, bool first) const;

    PixelBox hole_;
    GreyPlane template_;  // inner part of the object on the removal frame
    PixelBox templateBox_;
    Motion motion_;
    bool seen_ = false;
    bool parted_ = false;
    long count_ = 0;
    int block_ = 48, ring_ = 24;
    std::unordered_map<std::int64_t, std::shared_ptr<Tile>> tiles_;
};

}  // namespace tovik::tools::removal
