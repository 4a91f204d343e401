// The per-frame treatment: each key matched to the frame's tone on coarse
// cells and drawn with grain, behind any person and under the scene that
// other frames showed.
#include "tools/removal.h"
#include "tools/pixel_boxes.h"
#include "tools/removal_person.h"
#include "tools/scene_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>

namespace tovik::tools::removal {

namespace {

// A fixed picture of uniform noise, tiled wherever it is moved.
constexpr int kNoiseSide = 1024;
const std::vector<float>& noisePicture() {
    static const std::vector<float> noise = [] {
        std::vector<float> v(std::size_t(kNoiseSide) * kNoiseSide);
        std::uint32_t state = 0x9e3779b9u;
        for (float& f : v) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            f = float(state >> 8) / float(1u << 24);
        }
        return v;
    }();
    return noise;
}

// What one key's drawing on one frame needs, taken in frame order.
struct Stroke {
    Key key;                     // images shared, est fixed for this frame
    PixelBox area;               // where the key is drawn, in the frame
    int dx = 0, dy = 0;          // the key's whole-pixel move
    Grid grid;
    std::vector<float> offsets;  // empty: drawn unmatched
    double amplitude = 0;
    std::pair<int, int> noiseAt;
    double opacity = 1;
    std::shared_ptr<const GreyPlane> person;  // in front of this key, when any
    // The scene other frames showed, over `sceneAt` (alpha: how surely).
    std::shared_ptr<const Image> scene;
    PixelBox sceneAt;
};

// The coarse cells of one key on a frame and the matching step; fills the
// stroke's offsets and keeps the new state in the key.
Stroke matched(Key& key, const Image& frame, const GreyPlane* person) {
    Stroke s;
    s.dx = wholeAway(key.est.dx), s.dy = wholeAway(key.est.dy);
    s.area = cutTo(movedBy(meet(key.lugar, key.rect), s.dx, s.dy), frame.width(), frame.height());
    if (isEmpty(s.area)) {
        s.key = key;
        return s;
    }
    s.grid = membraneGrid(s.area.w, s.area.h);
    const int N = s.grid.w * s.grid.h;
    // Weights in 255ths (squared behind a person): whole numbers, summed exactly.
    std::vector<std::int64_t> w(N, 0);
    std::vector<std::array<std::int64_t, 3>> fp(N, {0, 0, 0}), pp(N, {0, 0, 0});
    std::vector<int> count(N, 0);
    const int px = key.rect.x + s.dx, py = key.rect.y + s.dy;
    std::vector<int> column(s.area.w);
    for (int x = 0; x < s.area.w; ++x) column[x] = std::min(x * s.grid.w / s.area.w, s.grid.w - 1);
    for (int y = s.area.y; y < s.area.y + s.area.h; ++y) {
        const int row = std::min((y - s.area.y) * s.grid.h / s.area.h, s.grid.h - 1) * s.grid.w;
        const std::uint8_t* f = frame.row(y) + 4 * s.area.x;
        const std::uint8_t* c = key.cor.row(y - py) + 4 * (s.area.x - px);
        const std::uint8_t* a = &key.alfa->bytes[std::size_t(y - py) * key.alfa->width + (s.area.x - px)];
        const std::uint8_t* behind = person ? &person->bytes[std::size_t(y) * person->width + s.area.x] : nullptr;
        for (int x = 0; x < s.area.w; ++x, f += 4, c += 4) {
            const int i = row + column[x];
            ++count[i];
            std::int64_t weight = 255 - a[x];
            if (behind) weight *= 255 - behind[x];
            if (weight == 0) continue;
            w[i] += weight;
            // BGRA bytes; the cells hold red, green, blue.
            for (int k = 0; k < 3; ++k) fp[i][k] += weight * f[2 - k], pp[i][k] += weight * c[2 - k];
        }
    }
    const double unit = person ? 255.0 * 255.0 : 255.0;
    std::vector<float> wc(N);
    std::vector<std::array<float, 3>> fc(N), pc(N);
    for (int i = 0; i < N; ++i) {
        const double n = std::max(count[i], 1) * unit;
        wc[i] = float(double(w[i]) / n);
        for (int k = 0; k < 3; ++k)
            fc[i][k] = float(double(fp[i][k]) / 255 / n), pc[i][k] = float(double(pp[i][k]) / 255 / n);
    }
    if (relaxMembrane(s.grid, wc, fc, pc, key.membrana)) s.offsets = *key.membrana;
    s.key = key;
    return s;
}

// Draws one stroke over `out`, reading the frame as decoded.
void draw(Image& out, const Stroke& s) {
    if (isEmpty(s.area)) return;
    const GreyPlane* person = s.person.get();
    const int px = s.key.rect.x + s.dx, py = s.key.rect.y + s.dy;
    const std::vector<float>& noise = noisePicture();
    const Grid g = s.grid;
    auto axis = [](int p, int side, int cells, int& i0, int& i1, float& t) {
        const float f = std::clamp((float(p) + 0.5f) * float(cells) / float(side) - 0.5f, 0.0f, float(cells - 1));
        i0 = int(f), t = f - float(i0), i1 = std::min(i0 + 1, cells - 1);
    };
    // What depends on the column alone, worked out once for every row.
    const int W = s.area.w;
    std::vector<int> ixs(W), ix1s(W), nxs(W);
    std::vector<float> txs(W);
    for (int i = 0; i < W; ++i) {
        axis(i, W, g.w, ixs[i], ix1s[i], txs[i]);
        nxs[i] = ((s.area.x + i - s.noiseAt.first) % kNoiseSide + kNoiseSide) % kNoiseSide;
    }
    // The matching offsets of one row, red, green, blue per column.
    std::vector<float> rowOffsets(s.offsets.empty() ? 0 : std::size_t(3) * W);
    const PixelBox seenBox = s.scene ? meet(s.sceneAt, s.area) : PixelBox{};
    for (int y = s.area.y; y < s.area.y + s.area.h; ++y) {
        std::uint8_t* o = out.row(y);
        const std::uint8_t* c = s.key.cor.row(y - py);
        const std::uint8_t* alpha = &s.key.alfa->bytes[std::size_t(y - py) * s.key.alfa->width];
        const std::uint8_t* behind = person ? &person->bytes[std::size_t(y) * person->width] : nullptr;
        const float* noiseRow = &noise[std::size_t(((y - s.noiseAt.second) % kNoiseSide + kNoiseSide) % kNoiseSide) * kNoiseSide];
        if (!s.offsets.empty()) {
            int iy = 0, iy1 = 0;
            float ty = 0;
            axis(y - s.area.y, s.area.h, g.h, iy, iy1, ty);
            auto at = [&](int r, int q, int k) { return s.offsets[std::size_t(r * g.w + q) * 3 + k]; };
            for (int i = 0; i < W; ++i) {
                const int ix = ixs[i], ix1 = ix1s[i];
                const float tx = txs[i];
                for (int k = 0; k < 3; ++k)
                    rowOffsets[std::size_t(i) * 3 + k] = (1 - ty) * ((1 - tx) * at(iy, ix, k) + tx * at(iy, ix1, k)) +
                                                         ty * ((1 - tx) * at(iy1, ix, k) + tx * at(iy1, ix1, k));
            }
        }
        const bool seenRow = !isEmpty(seenBox) && y >= seenBox.y && y < seenBox.y + seenBox.h;
        const std::uint8_t* seenLine = seenRow ? s.scene->row(y - s.sceneAt.y) : nullptr;
        for (int i = 0; i < W; ++i) {
            const int x = s.area.x + i;
            const int alfa = alpha[x - px];
            if (alfa == 0 || s.opacity <= 0) continue;
            double m = alfa / 255.0 * s.opacity;
            if (behind) m *= 1 - behind[x] / 255.0;
            if (m <= 0) continue;
            const std::uint8_t* seen = nullptr;
            if (seenLine && x >= seenBox.x && x < seenBox.x + seenBox.w) {
                seen = seenLine + 4 * (x - s.sceneAt.x);
                if (seen[3] == 0) seen = nullptr;
            }
            const double grey = 0.5 + s.amplitude * (noiseRow[nxs[i]] - 0.5);
            const float* offset = s.offsets.empty() ? nullptr : &rowOffsets[std::size_t(i) * 3];
            for (int k = 0; k < 3; ++k) {
                // Cells are red, green, blue; the bytes blue, green, red.
                double v = c[4 * (x - px) + k] / 255.0 + (offset ? offset[2 - k] : 0.0f);
                if (s.amplitude > 0) {
                    const double b = std::clamp(v, 0.0, 1.0);
                    v = b <= 0.5 ? 2 * grey * b : 1 - 2 * (1 - grey) * (1 - b);
                }
                // The scene itself, as seen, over the made-up patch.
                if (seen) v += seen[3] / 255.0 * (seen[k] / 255.0 - v);
                const double mixed = m * std::clamp(v, 0.0, 1.0) * 255 + (1 - m) * o[4 * x + k];
                // Never negative: rounding half up is rounding half away from zero.
                o[4 * x + k] = std::uint8_t(std::min(int(mixed + 0.5), 255));
            }
        }
    }
}

}  // namespace

Grid membraneGrid(double width, double height) {
    const double s = std::max(width, height);
    return {std::max(2, wholeAway(width * 32 / s)), std::max(2, wholeAway(height * 32 / s))};
}

bool relaxMembrane(Grid grid, const std::vector<float>& weight, const std::vector<std::array<float, 3>>& frameWeighted,
                   const std::vector<std::array<float, 3>>& patchWeighted, std::optional<std::vector<float>>& state) {
    const int N = grid.w * grid.h;
    if (int(weight.size()) != N || int(frameWeighted.size()) != N || int(patchWeighted.size()) != N) return false;
    const bool warm = state && int(state->size()) == 3 * N;
    std::vector<float> J = warm ? *state : std::vector<float>(std::size_t(3) * N, 0.0f);
    std::vector<char> fixed(N, 0);
    bool any = false;
    for (int i = 0; i < N; ++i) {
        if (!(weight[i] > 0.33f)) continue;
        fixed[i] = 1, any = true;
        for (int k = 0; k < 3; ++k) {
            const float d = std::clamp((frameWeighted[i][k] - patchWeighted[i][k]) / weight[i], -0.15f, 0.15f);
            float& j = J[std::size_t(i) * 3 + k];
            j = warm ? j + (d - j) * 0.5f : d;
        }
    }
    if (!any) return false;
    const int sweeps = warm ? 40 : 300;
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (int i = 0; i < N; ++i) {
            if (fixed[i]) continue;
            const int col = i % grid.w;
            float sum[3] = {0, 0, 0};
            int count = 0;
            auto add = [&](int q) {
                for (int k = 0; k < 3; ++k) sum[k] += J[std::size_t(q) * 3 + k];
                ++count;
            };
            if (col > 0) add(i - 1);
            if (col < grid.w - 1) add(i + 1);
            if (i - grid.w >= 0) add(i - grid.w);
            if (i + grid.w < N) add(i + grid.w);
            for (int k = 0; k < 3; ++k) {
                float& j = J[std::size_t(i) * 3 + k];
                j += (sum[k] / float(count) - j) * 1.8f;
            }
        }
    state = std::move(J);
    return true;
}

double newKeyStrength(double elapsed) { return std::min(std::max(elapsed / kCrossFade, 0.05), 1.0); }

Treatment::Treatment(std::vector<Item> items, double spacing, std::shared_ptr<Inpainter> filler, Matte person,
                     Registration registration)
    : items_(std::move(items)), spacing_(spacing), filler_(std::move(filler)), person_(std::move(person)),
      registration_(registration ? std::move(registration) : phaseRegistration()) {}

std::function<Image(Image frame)> Treatment::step(const Image& frame, double t) {
    const long n = ++count_;
    if (items_.empty()) return [](Image f) { return f; };
    std::optional<GreyPlane> segmented;
    const LazyMatte person = person_ ? LazyMatte([&]() -> const GreyPlane* {
        segmented = person_(frame);
        if (!segmented || segmented->width != frame.width() || segmented->height != frame.height()) return nullptr;
        return &*segmented;
    })
                                     : LazyMatte();
    std::vector<Stroke> strokes;
    for (Item& item : items_) {
        std::optional<Shift> object;
        // An object standing in the scene is followed as the scene: its key
        // is followed while the scene's memory sees the frame, which neither
        // reads. One that parts from the scene on this frame is placed by
        // its own move instead, which overwrites what the following found.
        const bool standing = !item.cena || item.cena->standing();
        std::future<void> seeing;
        if (item.cena) seeing = std::async(std::launch::async, [&] { item.cena->see(frame, t, true); });
        if (standing) follow(item.chave, frame, n >= 2, registration_);
        if (seeing.valid()) seeing.get();
        if (item.cena && !item.cena->standing()) object = item.cena->object();
        upkeep(item, frame, t, n, person, spacing_, *filler_, registration_, object, true, standing);
        auto withScene = [&](Stroke& s) {
            // Behind an object that never left its place nothing was seen.
            if (!item.cena || item.cena->standing() || isEmpty(s.area)) return;
            s.sceneAt = meet(s.area, movedBy(s.key.visivel, s.dx, s.dy));
            s.scene = std::make_shared<const Image>(item.cena->filled(s.sceneAt));
        };
        const double amplitude = grainAmplitude(missingGrain(item.grao, item.graoDoRemendo), item.brilho);
        auto front = [&](const Key& key) -> std::shared_ptr<const GreyPlane> {
            const GreyPlane* matte = person.possible() && !placeUnchanged(key, frame) ? person.get() : nullptr;
            return matte ? inFront(*matte, key, frame) : nullptr;
        };
        if (item.saindo) {
            auto inFrontOf = front(*item.saindo);
            strokes.push_back(matched(*item.saindo, frame, inFrontOf.get()));
            strokes.back().amplitude = amplitude, strokes.back().noiseAt = grainOffset(n);
            strokes.back().person = std::move(inFrontOf);
            withScene(strokes.back());
        }
        auto inFrontOf = front(item.chave);
        strokes.push_back(matched(item.chave, frame, inFrontOf.get()));
        strokes.back().amplitude = amplitude, strokes.back().noiseAt = grainOffset(n);
        strokes.back().person = std::move(inFrontOf);
        strokes.back().opacity = item.saindo ? newKeyStrength(t - item.chave.tempo) : 1;
        withScene(strokes.back());
    }
    return [strokes = std::move(strokes)](Image f) {
        // Drawn in place unless a key made on this frame keeps it.
        Image out = f.unique() ? std::move(f) : f.clone();
        for (const Stroke& s : strokes) draw(out, s);
        return out;
    };
}
}  // namespace tovik::tools::removal
