#include "tools/scene_memory.h"

#include "tools/pixel_boxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tovik::tools::removal {

GradientTensor gradientTensor(const GreyPlane& g) {
    GradientTensor t;
    long n = 0;
    for (int y = 1; y + 1 < g.height; ++y)
        for (int x = 1; x + 1 < g.width; ++x) {
            const double gx = (double(g.at(x + 1, y)) - g.at(x - 1, y)) / 2;
            const double gy = (double(g.at(x, y + 1)) - g.at(x, y - 1)) / 2;
            t.xx += gx * gx, t.yy += gy * gy, t.xy += gx * gy, ++n;
        }
    if (n == 0) return t;
    t.xx /= double(n), t.yy /= double(n), t.xy /= double(n);
    t.empty = false;
    return t;
}

struct SceneMemory::Tile {
    // Per cell the first sight and the latest (blue, green, red, seen: 0 or
    // 255): the moves are measured against first sights, which later
    // errors do not move; the hole shows the latest.
    std::array<std::uint8_t, kTile * kTile * 8> px{};
};

namespace {

PixelBox grownBy(PixelBox b, int by) { return {b.x - by, b.y - by, b.w + 2 * by, b.h + 2 * by}; }
GreyPlane greyOf(const Image& frame, PixelBox b) {
    return retouch::grey(retouch::cropped(frame, {b.x, b.y, b.w, b.h}));
}
bool inside(PixelBox inner, PixelBox outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
double medianOf(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}
// Whether a grey block has structure in every direction (the smaller
// eigenvalue of its mean gradient tensor): flat or striped blocks match
// anywhere along their stripes.
bool textured(const GreyPlane& g) {
    const auto [xx, yy, xy, empty] = gradientTensor(g);
    if (empty) return false;
    const double least = (xx + yy) / 2 - std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    return least >= 4;
}
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int64_t tileKey(int tx, int ty) { return (std::int64_t(ty) << 32) ^ std::uint32_t(tx); }
constexpr int kRingGap = 4;

}  // namespace

SceneMemory::SceneMemory(PixelBox hole, const Image& frame, double seconds) : hole_(hole) {
    const int side = std::max(hole.w, hole.h);
    block_ = std::clamp(side / 3, 32, 96);
    // The ring holds the blocks, so they can be matched against it later.
    ring_ = kRingGap + block_;
    // The object's inner part: the painted margin shows the scene, which
    // moves otherwise.
    const int mx = hole.w * 15 / 100, my = hole.h * 15 / 100;
    templateBox_ = cutTo({hole.x + mx, hole.y + my, hole.w - 2 * mx, hole.h - 2 * my}, frame.width(), frame.height());
    if (templateBox_.w >= 16 && templateBox_.h >= 16) template_ = greyOf(frame, templateBox_);
    // A featureless object cannot be found again; it goes with the scene.
    if (!template_.bytes.empty() && !textured(template_)) template_ = GreyPlane();
    motion_.aroundBox = cutTo(grownBy(hole, kRingGap + block_), frame.width(), frame.height());
    motion_.around = greyOf(frame, motion_.aroundBox);
    motion_.seconds = seconds;
    seen_ = true;
    keep(frame, false);
}

PixelBox SceneMemory::hole() const { return movedBy(hole_, wholeAway(motion_.object.dx), wholeAway(motion_.object.dy)); }

SceneMemory::Tile* SceneMemory::tileAt(int tx, int ty, bool make) {
    const auto found = tiles_.find(tileKey(tx, ty));
    if (found != tiles_.end()) return found->second.get();
    if (!make) return nullptr;
    return tiles_.emplace(tileKey(tx, ty), std::make_shared<Tile>()).first->second.get();
}

const SceneMemory::Tile* SceneMemory::tileAt(int tx, int ty) const {
    const auto found = tiles_.find(tileKey(tx, ty));
    return found == tiles_.end() ? nullptr : found->second.get();
}

void SceneMemory::see(const Image& frame, double seconds, bool latest) {
    const int W = frame.width(), H = frame.height();
    const double dt = seen_ ? seconds - motion_.seconds : 0;
    // The object: its inner part matched where its own speed takes it.
    std::optional<Shift> measured;
    if (!template_.bytes.empty()) {
        const PixelBox T = templateBox_;
        const int ox = std::clamp(T.x + wholeAway(motion_.object.dx + motion_.objectSpeed.dx * dt), 0, W - T.w);
        const int oy = std::clamp(T.y + wholeAway(motion_.object.dy + motion_.objectSpeed.dy * dt), 0, H - T.h);
        const auto d = retouch::registered(template_, greyOf(frame, {ox, oy, T.w, T.h}), 0.08);
        if (d && std::abs(d->dx) < T.w / 3.0 && std::abs(d->dy) < T.h / 3.0)
            measured = Shift{ox - T.x + d->dx, oy - T.y + d->dy};
    }
    // The scene: blocks of the last frame around the object matched on this
    // one; the median keeps the object out when it strays into one.
    const PixelBox was = hole();
    const int B = block_, g = kRingGap;
    const int xs[3] = {was.x - g - B, was.x + was.w / 2 - B / 2, was.x + was.w + g};
    const int ys[3] = {was.y - g - B, was.y + was.h / 2 - B / 2, was.y + was.h + g};
    auto match = [&](Shift step, std::vector<double>& mx, std::vector<double>& my) {
        const int sx = wholeAway(step.dx), sy = wholeAway(step.dy);
        mx.clear(), my.clear();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (i == 1 && j == 1) continue;
                const PixelBox block{xs[i], ys[j], B, B};
                const PixelBox window = movedBy(block, sx, sy);
                if (!inside(block, motion_.aroundBox) || !inside(window, {0, 0, W, H})) continue;
                const GreyPlane ref = retouch::cropped(
                    motion_.around, {block.x - motion_.aroundBox.x, block.y - motion_.aroundBox.y, B, B});
                if (!textured(ref)) continue;
                const auto d = retouch::registered(ref, greyOf(frame, window));
                if (!d || std::abs(d->dx) >= B / 3.0 || std::abs(d->dy) >= B / 3.0) continue;
                mx.push_back(sx + d->dx), my.push_back(sy + d->dy);
            }
    };
    const Shift step{motion_.sceneSpeed.dx * dt, motion_.sceneSpeed.dy * dt};
    std::vector<double> mx, my;
    match(step, mx, my);
    // A long step (placing the start) may outrun the blocks: the object's
    // own step is the other guess, right whenever it stands in the scene.
    if (mx.size() < 3 && measured) {
        std::vector<double> ox, oy;
        match({measured->dx - motion_.object.dx, measured->dy - motion_.object.dy}, ox, oy);
        if (ox.size() > mx.size()) mx.swap(ox), my.swap(oy);
    }
    const Shift moved = mx.size() < 3 ? step : Shift{medianOf(mx), medianOf(my)};
    Shift scene{motion_.scene.dx + moved.dx, motion_.scene.dy + moved.dy};
    // Steps from frame to frame drift by a little each: the same blocks are
    // matched against the scene kept so far, where it is all known; every
    // few frames only while the object stands in the scene, where the kept
    // scene fills nothing.
    std::vector<double> rx, ry;
    const bool anchor = count_++ % 4 == 0 || parted_;
    for (int i = 0; i < 3 && anchor; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            const PixelBox window = movedBy({xs[i], ys[j], B, B}, wholeAway(moved.dx), wholeAway(moved.dy));
            if (!inside(window, {0, 0, W, H})) continue;
            const Image kept = filledAt(window, scene, true);
            bool whole = true;
            for (int y = 0; y < B && whole; ++y)
                for (int x = 0; x < B; ++x)
                    if (kept.row(y)[4 * x + 3] < 255) {
                        whole = false;
                        break;
                    }
            if (!whole) continue;
            const GreyPlane ref = retouch::grey(kept);
            if (!textured(ref)) continue;
            const auto d = retouch::registered(ref, greyOf(frame, window));
            if (!d || std::abs(d->dx) >= 3 || std::abs(d->dy) >= 3) continue;
            rx.push_back(d->dx), ry.push_back(d->dy);
        }
    if (rx.size() >= 3) scene.dx += medianOf(rx), scene.dy += medianOf(ry);
    // A missed object goes on with the scene. One standing in the scene
    // has moved as the scene has since the removal's frame; the scene's
    // measure, from many places, is the finer.
    Shift object = measured ? *measured : Shift{motion_.object.dx + moved.dx, motion_.object.dy + moved.dy};
    if (std::hypot(object.dx - scene.dx, object.dy - scene.dy) < 2)
        object = scene;
    else
        parted_ = true;
    if (std::abs(dt) > 1e-6) {
        motion_.sceneSpeed = {(scene.dx - motion_.scene.dx) / dt, (scene.dy - motion_.scene.dy) / dt};
        motion_.objectSpeed = {(object.dx - motion_.object.dx) / dt, (object.dy - motion_.object.dy) / dt};
    }
    motion_.scene = scene, motion_.object = object, motion_.seconds = seconds;
    seen_ = true;
    motion_.aroundBox = cutTo(grownBy(hole(), g + B), W, H);
    motion_.around = isEmpty(motion_.aroundBox) ? GreyPlane() : greyOf(frame, motion_.aroundBox);
    // Behind a standing object nothing will be filled: only the first
    // sights the blocks are matched against are kept, on the frames that
    // match them.
    if (parted_)
        keep(frame, latest);
    else if (anchor)
        keep(frame, false);
}

// The ring around the object, sampled at the scene's cells.
void SceneMemory::keep(const Image& frame, bool latest) {
    const int W = frame.width(), H = frame.height();
    const PixelBox now = hole();
    // First sights over the whole ring (the blocks are matched against
    // them); the latest only near the object, where the scene goes under it.
    const PixelBox outer = grownBy(now, ring_), inner = grownBy(now, 2), band = grownBy(now, std::max(16, ring_ / 3));
    const double Sx = motion_.scene.dx, Sy = motion_.scene.dy;
    const int q0 = int(std::floor(outer.x - Sx)), q1 = int(std::ceil(outer.x + outer.w - Sx));
    const int r0 = int(std::floor(outer.y - Sy)), r1 = int(std::ceil(outer.y + outer.h - Sy));
    for (int qy = r0; qy < r1; ++qy) {
        const double fy = qy + Sy;
        if (fy < 0 || fy > H - 1) continue;
        const int y0 = std::min(int(fy), H - 2);
        const float ty = float(fy - y0);
        const bool rowInHole = fy > inner.y - 1 && fy < inner.y + inner.h;
        const std::uint8_t* a = frame.row(y0);
        const std::uint8_t* b = frame.row(y0 + 1);
        Tile* tile = nullptr;
        int tileX = std::numeric_limits<int>::min();
        const int ty0 = floorDiv(qy, kTile), ly = qy - ty0 * kTile;
        for (int qx = q0; qx < q1; ++qx) {
            const double fx = qx + Sx;
            if (fx < 0 || fx > W - 1) continue;
            if (rowInHole && fx > inner.x - 1 && fx < inner.x + inner.w) continue;
            const int tx = floorDiv(qx, kTile);
            if (tx != tileX) tile = tileAt(tx, ty0, true), tileX = tx;
            std::uint8_t* cell = tile->px.data() + 8 * (ly * kTile + (qx - tx * kTile));
            const bool near = fx > band.x - 1 && fx < band.x + band.w && fy > band.y - 1 && fy < band.y + band.h;
            if (cell[3] && !(latest && near)) continue;
            const int x0 = std::min(int(fx), W - 2);
            const float tx0 = float(fx - x0);
            std::uint8_t colour[3];
            for (int k = 0; k < 3; ++k) {
                const float top = a[4 * x0 + k] + tx0 * (a[4 * x0 + 4 + k] - a[4 * x0 + k]);
                const float bottom = b[4 * x0 + k] + tx0 * (b[4 * x0 + 4 + k] - b[4 * x0 + k]);
                colour[k] = std::uint8_t(std::lround(top + ty * (bottom - top)));
            }
            if (!cell[3]) std::copy_n(colour, 3, cell), cell[3] = 255;
            if (latest && near) std::copy_n(colour, 3, cell + 4), cell[7] = 255;
        }
    }
}

Image SceneMemory::filled(PixelBox area) const { return filledAt(area, motion_.scene, false); }

namespace {

// The cells of one row of kept scene, its tile looked up once per tile.
template <typename Memory, typename Tile>
struct CellRow {
    const Memory& memory;
    int tY, ly;
    int tileX = std::numeric_limits<int>::min();
    const Tile* tile = nullptr;
    CellRow(const Memory& m, int cy, int side) : memory(m), tY(floorDiv(cy, side)), ly(cy - tY * side) {}
    const std::uint8_t* at(int cx, int side) {
        const int tX = floorDiv(cx, side);
        if (tX != tileX) tileX = tX, tile = memory.tileAt(tX, tY);
        return tile ? tile->px.data() + 8 * (ly * side + (cx - tX * side)) : nullptr;
    }
};

}  // namespace

Image SceneMemory::filledAt(PixelBox area, Shift scene, bool first) const {
    Image out(std::max(area.w, 0), std::max(area.h, 0));
    // One shift for the whole area: the same blend of four cells everywhere.
    const double qx0 = area.x - scene.dx, qy0 = area.y - scene.dy;
    const int bx = int(std::floor(qx0)), by = int(std::floor(qy0));
    const float tx = float(qx0 - bx), ty = float(qy0 - by);
    const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    for (int y = 0; y < area.h; ++y) {
        CellRow<SceneMemory, Tile> rows[2] = {{*this, by + y, kTile}, {*this, by + y + 1, kTile}};
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < area.w; ++x) {
            float sum[3] = {0, 0, 0}, weight = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const std::uint8_t* c = rows[j].at(bx + x + i, kTile);
                    if (!c) continue;
                    if (!first && c[7]) c += 4;
                    if (!c[3]) continue;
                    const float w = weights[2 * j + i];
                    weight += w;
                    for (int k = 0; k < 3; ++k) sum[k] += w * c[k];
                }
            if (weight <= 0.001f) continue;
            for (int k = 0; k < 3; ++k) o[4 * x + k] = std::uint8_t(std::lround(sum[k] / weight));
            o[4 * x + 3] = std::uint8_t(std::lround(std::min(weight, 1.0f) * 255));
        }
    }
    return out;
}

double SceneMemory::known(PixelBox area) const {
    if (isEmpty(area)) return 0;
    long count = 0;
    const int bx = wholeAway(area.x - motion_.scene.dx), by = wholeAway(area.y - motion_.scene.dy);
    for (int y = 0; y < area.h; ++y) {
        CellRow<SceneMemory, Tile> row(*this, by + y, kTile);
        for (int x = 0; x < area.w; ++x) {
            const std::uint8_t* c = row.at(bx + x, kTile);
            count += c && c[3];
        }
    }
    return double(count) / (double(area.w) * area.h);
}

}  // namespace tovik::tools::removal
