// The fill: a painted object's surroundings filled into a patch, by the
// built-in filler or the inpainting model, its tone matched to the frame.
#include "tools/removal.h"
#include "tools/pixel_boxes.h"

#include "document/tovik_error.h"
#include "platform/faces/detector.h"
#include "platform/neural/inpaint_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace tovik::tools::removal {

namespace {

// Halves go away from zero, whatever the current rounding mode: 2.5 becomes 3 and -2.5 becomes -3.
double roundAway(double v) { return std::round(v); }

}  // namespace

// The crop is centred on the box, then pushed back inside the frame. In a 1920 by 1080 frame, a
// box 100 wide and 400 high at x = 0 asks for a side of 600; x comes out as -250 and is clamped to
// 0.
PixelBox cropAround(Box r, media::PixelSize frame) {
    double side = std::max(1.5 * std::max(r.w, r.h), 512.0);
    // Each side is limited on its own, so the crop need not be square: a side of 1200 in a 1920 by
    // 1080 frame gives 1200 by 1080.
    const double width = roundAway(std::min(side, double(frame.width)));
    const double height = roundAway(std::min(side, double(frame.height)));
    double x = r.x + r.w / 2 - width / 2;
    x = std::clamp(x, 0.0, std::max(0.0, frame.width - width));
    double y = r.y + r.h / 2 - height / 2;
    y = std::clamp(y, 0.0, std::max(0.0, frame.height - height));
    return {int(roundAway(x)), int(roundAway(y)), int(width), int(height)};
}

// In pixels of the frame: a crop whose shorter side is 1080 gives 21.6, and one under 400 stays at
// 8.
double holeRadius(PixelBox crop) { return std::max(std::min(crop.w, crop.h) / 50.0, 8.0); }

// Compares fill and original as grids of mean cell colours, estimates for each hole cell the
// colour its surroundings suggest, and subtracts the smoothed difference from the fill's pixels.
// The three inputs must be squares of one size, at least 100 a side; otherwise the output is left
// as it is.
void matchTone(Image& output, const Image& original, const GreyPlane& hole) {
    const int n = output.width();
    if (n < 100 || output.height() != n || original.width() != n || original.height() != n || hole.width != n ||
        hole.height != n)
        return;
    constexpr int G = 100, cells = G * G;
    // Whole pixels per cell. With n = 512 this is 5, so the cells cover 500 pixels and the last 12
    // rows and columns enter no mean; they still get a correction, through the clamp in axis.
    const int g = n / G;
    using V = std::array<float, 3>;
    std::vector<V> O(cells), A(cells), T(cells), D(cells, V{0, 0, 0});
    std::vector<char> isHole(cells), settled(cells), direct(cells, 0);
    for (int R = 0; R < G; ++R)
        for (int C = 0; C < G; ++C) {
            V o{0, 0, 0}, a{0, 0, 0};
            long holeSum = 0;
            for (int y = R * g; y < R * g + g; ++y) {
                const std::uint8_t* po = output.row(y);
                const std::uint8_t* pa = original.row(y);
                for (int x = C * g; x < C * g + g; ++x) {
                    for (int k = 0; k < 3; ++k) o[k] += po[4 * x + k], a[k] += pa[4 * x + k];
                    holeSum += hole.at(x, y);
                }
            }
            const float area = float(g * g);
            const int c = R * G + C;
            for (int k = 0; k < 3; ++k) O[c][k] = o[k] / area, A[c][k] = a[k] / area;
            // A cell belongs to the hole when its mask averages at least 4 of 255. With 5 by 5
            // cells the limit is a sum of 100, so one fully masked pixel is enough.
            isHole[c] = holeSum >= 4L * g * g;
        }
    const long holes = std::count(isHole.begin(), isHole.end(), 1);
    // Without a hole there is nothing to correct, and without a cell outside it there is no colour
    // to match.
    if (holes == 0 || holes == cells) return;
    auto dist2 = [](const V& a, const V& b) {
        float s = 0;
        for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
        return s;
    };
    for (int c = 0; c < cells; ++c) T[c] = A[c], settled[c] = !isHole[c];
    // First pass: a hole cell takes its target from original cells outside the hole, at most two
    // cells away. It tests isHole rather than settled, so targets found here never feed one
    // another and the visiting order does not matter.
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c]) continue;
        // Where too few similar neighbours turn up, the fill's own colour stays as the starting
        // value for the sweeps.
        T[c] = O[c];
        const int R = c / G, C = c % G;
        float sw = 0;
        V acc{0, 0, 0};
        for (int r = std::max(R - 2, 0); r <= std::min(R + 2, G - 1); ++r)
            for (int q = std::max(C - 2, 0); q <= std::min(C + 2, G - 1); ++q) {
                const int k = r * G + q;
                if (isHole[k]) continue;
                // Neighbours count by likeness to the filled colour, so that a cell of sky is not
                // pulled towards a wall beside it. A difference of 25 levels in one channel gives
                // exp(-625 / 1250), about 0.61.
                const float w = std::exp(-dist2(A[k], O[c]) / 1250.0f);
                sw += w;
                for (int j = 0; j < 3; ++j) acc[j] += w * A[k][j];
            }
        // One close match is enough, while a few faint ones are not; this also keeps the divisor
        // well above zero.
        if (sw > 0.5f) {
            for (int j = 0; j < 3; ++j) T[c][j] = acc[j] / sw;
            settled[c] = direct[c] = 1;
        }
    }
    // wx[c] links a cell to its right neighbour and wy[c] to the one below. The links are weak
    // where the fill itself has an edge, so tone spreads within a surface more than across its
    // border. The added 0.0001 keeps each link, and so the divisor in the sweeps, above zero.
    std::vector<float> wx(cells, 0), wy(cells, 0);
    for (int c = 0; c < cells; ++c) {
        if (c % G < G - 1) wx[c] = std::exp(-dist2(O[c], O[c + 1]) / 400.0f) + 0.0001f;
        if (c / G < G - 1) wy[c] = std::exp(-dist2(O[c], O[c + G]) / 400.0f) + 0.0001f;
    }
    // The cells left to settle, in the order the sweeps visit them.
    std::vector<int> open;
    for (int c = 0; c < cells; ++c)
        if (!settled[c]) open.push_back(c);
    // Successive over-relaxation: each open cell moves towards the weighted mean of its
    // neighbours, using values already updated in this sweep. Settled cells stay fixed and act as
    // the boundary.
    for (int sweep = 0; sweep < 500; ++sweep)
        for (const int c : open) {
            const int R = c / G, C = c % G;
            float sw = 0;
            V m{0, 0, 0};
            auto add = [&](int k, float w) {
                sw += w;
                for (int j = 0; j < 3; ++j) m[j] += w * T[k][j];
            };
            if (C > 0) add(c - 1, wx[c - 1]);
            if (C < G - 1) add(c + 1, wx[c]);
            if (R > 0) add(c - G, wy[c - G]);
            if (R < G - 1) add(c + G, wy[c]);
            // The step overshoots the mean by a factor of 1.8 to converge in fewer sweeps; at 2 or
            // more the iteration would no longer converge.
            for (int j = 0; j < 3; ++j) T[c][j] += 1.8f * (m[j] / sw - T[c][j]);
        }
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c]) continue;
        V d{O[c][0] - T[c][0], O[c][1] - T[c][1], O[c][2] - T[c][2]};
        // A target reached only by spreading is trusted less. A difference up to 35 is corrected
        // in full, one of 52.5 by half, and one of 70 or more not at all, so strongly different
        // content keeps its colour.
        if (!direct[c]) {
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float s = std::clamp((len - 35.0f) / 35.0f, 0.0f, 1.0f);
            for (float& v : d) v *= 1 - s * s * (3 - 2 * s);
        }
        D[c] = d;
    }
    // The averaging reads this copy, so cells already smoothed do not influence later ones. Direct
    // cells lend their values but keep their own, and the cell itself is counted, so count is at
    // least 1.
    const std::vector<V> before = D;
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c] || direct[c]) continue;
        const int R = c / G, C = c % G;
        V sum{0, 0, 0};
        int count = 0;
        for (int r = std::max(R - 1, 0); r <= std::min(R + 1, G - 1); ++r)
            for (int q = std::max(C - 1, 0); q <= std::min(C + 1, G - 1); ++q)
                if (isHole[r * G + q]) {
                    for (int j = 0; j < 3; ++j) sum[j] += before[r * G + q][j];
                    ++count;
                }
        for (int j = 0; j < 3; ++j) D[c][j] = sum[j] / float(count);
    }
    // Finds the two cell centres around a pixel and its share of the way between them. With g = 5,
    // pixel 10 lies at 1.6: cells 1 and 2, with t = 0.6. Beyond the outermost centres the nearest
    // cell holds.
    auto axis = [g](int p, int& i0, int& i1, float& t) {
        const float f = std::clamp((float(p) + 0.5f) / float(g) - 0.5f, 0.0f, 99.0f);
        i0 = int(f), t = f - float(i0), i1 = std::min(i0 + 1, 99);
    };
    // Only pixels near a cell with a correction change; the others would
    // subtract zero.
    std::vector<char> corrects(cells);
    for (int c = 0; c < cells; ++c) corrects[c] = D[c][0] != 0 || D[c][1] != 0 || D[c][2] != 0;
    std::vector<int> ixs(n), ix1s(n);
    std::vector<float> txs(n);
    for (int x = 0; x < n; ++x) axis(x, ixs[x], ix1s[x], txs[x]);
    for (int y = 0; y < n; ++y) {
        int iy, iy1;
        float ty;
        axis(y, iy, iy1, ty);
        std::uint8_t* p = output.row(y);
        for (int x = 0; x < n; ++x) {
            const int ix = ixs[x], ix1 = ix1s[x];
            const float tx = txs[x];
            if (!corrects[iy * G + ix] && !corrects[iy * G + ix1] && !corrects[iy1 * G + ix] &&
                !corrects[iy1 * G + ix1])
                continue;
            for (int j = 0; j < 3; ++j) {
                // Bilinear blend of four cells, whose weights add up to 1. Cells outside the hole
                // hold zero, so the correction fades out towards their centres instead of ending
                // at a cell border.
                const float corr = (1 - ty) * (1 - tx) * D[iy * G + ix][j] + (1 - ty) * tx * D[iy * G + ix1][j] +
                                   ty * (1 - tx) * D[iy1 * G + ix][j] + ty * tx * D[iy1 * G + ix1][j];
                p[4 * x + j] = std::uint8_t(std::clamp(std::round(float(p[4 * x + j]) - corr), 0.0f, 255.0f));
            }
        }
    }
}

namespace {

class ClassicalInpainter : public Inpainter {
public:
    Image fill(const Image& picture, const GreyPlane& hole) override { return retouch::fillHole(picture, hole); }
    Image fillAvoiding(const Image& picture, const GreyPlane& hole, const GreyPlane& avoid) override {
        return retouch::fillHole(picture, hole, &avoid);
    }
    Image fillAvoidingLater(const Image& picture, const GreyPlane& hole, std::shared_future<GreyPlane> avoid) override {
        // The faces are waited for only when fillHole calls this function. The pointer leads into
        // the future's shared state, which the parameter avoid keeps alive until the call returns.
        return retouch::fillHole(picture, hole, [&avoid] { return &avoid.get(); });
    }
};

// The network fills the whole square; a failure sets it aside.
class ModelInpainter : public Inpainter {
public:
    ModelInpainter(neural::InpaintInstaller& installer, std::shared_ptr<neural::InpaintModel> model)
        : installer_(installer), model_(std::move(model)) {}
    Image fill(const Image& picture, const GreyPlane& hole) override {
        // The memory error thrown in the first handler does not enter the second, so it reaches
        // the caller without the model being set aside.
        try {
            return model_->fill(picture, hole);
        } catch (const std::bad_alloc&) {
            // The model is sound; only this machine is short of memory.
            throw TovikError("Sem memória para a IA de remoção");
        } catch (const TovikError&) {
            installer_.setAside(model_);
            throw;
        }
    }

private:
    // Held by reference: the installer must outlive this inpainter.
    neural::InpaintInstaller& installer_;
    std::shared_ptr<neural::InpaintModel> model_;
};

}  // namespace

std::shared_ptr<Inpainter> classicalInpainter() { return std::make_shared<ClassicalInpainter>(); }

// Only missing configuration falls back to the built-in filler; an exception while getting the
// model goes on to the caller.
std::shared_ptr<Inpainter> configuredInpainter(const std::function<void(const std::string&)>& step) {
    const auto settings = neural::InpaintSettings::load();
    if (!settings.configured()) return classicalInpainter();
    return modelInpainter(neural::inpaintInstaller(), settings, step);
}

std::shared_ptr<Inpainter> modelInpainter(neural::InpaintInstaller& installer, const neural::InpaintSettings& settings,
                                          const std::function<void(const std::string&)>& step) {
    return std::make_shared<ModelInpainter>(installer, installer.model(settings, step));
}

namespace {

// Face detectors loaded once and lent to one search at a time, whatever
// thread it runs on; nothing when the detector does not load.
class Detectors {
public:
    // Owns a detector for the length of one search and returns it to the idle list on destruction,
    // also when the search throws. The Detectors object must outlive its loans.
    struct Loan {
        Detectors* from = nullptr;
        std::unique_ptr<faces::Detector> detector;
        Loan() = default;
        Loan(Detectors* d, std::unique_ptr<faces::Detector> f) : from(d), detector(std::move(f)) {}
        // A moved-from loan has a null detector, so its destructor returns nothing and does not
        // take the mutex. That matters in borrow, which may move a loan while holding it.
        Loan(Loan&&) = default;
        // Assigning over a loan would destroy the detector it holds instead of returning it.
        Loan& operator=(Loan&&) = delete;
        ~Loan() {
            if (!detector) return;
            const std::lock_guard lock(from->mutex_);
            from->idle_.push_back(std::move(detector));
        }
    };
    // Throws TovikError when the detector does not load.
    Loan borrow() {
        {
            const std::lock_guard lock(mutex_);
            // After one failed load every later call gets an empty loan, without trying again.
            if (failed_) return {};
            if (!idle_.empty()) {
                Loan loan(this, std::move(idle_.back()));
                idle_.pop_back();
                return loan;
            }
        }
        // Loading runs outside the lock, so other threads can borrow or return meanwhile. Searches
        // that overlap may each load a detector, and all of them join the idle list afterwards.
        try {
            return Loan(this, std::make_unique<faces::Detector>(faces::Settings::load()));
        } catch (const TovikError&) {
            const std::lock_guard lock(mutex_);
            failed_ = true;
            throw;
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<faces::Detector>> idle_;
    bool failed_ = false;
};

// The faces of the frame, grown by a quarter of their size on every side
// (hair, chin), drawn on the model square of the crop `area`. Without a
// detector nothing is avoided.
GreyPlane facesIn(const Image& frame, const retouch::Area& area) {
    GreyPlane out(kModelSide, kModelSide);
    // One pool for all calls; the language makes its first construction thread-safe.
    static Detectors detectors;
    std::vector<faces::Box> found;
    try {
        const Detectors::Loan loan = detectors.borrow();
        if (!loan.detector) return out;
        faces::Detector* const detector = loan.detector.get();
        // Searches a copy at most 960 pixels on its longer side: 1920 by 1080 is halved, and
        // smaller frames are not enlarged. The boxes found are divided by the same scale to return
        // to frame pixels.
        const double scale = std::min(1.0, 960.0 / std::max(frame.width(), frame.height()));
        const Image small = scale < 1 ? retouch::scaled(frame, std::max(1, int(frame.width() * scale)),
                                                        std::max(1, int(frame.height() * scale)), retouch::Scaling::area)
                                      : frame;
        found = detector->faces(small);
        for (faces::Box& f : found) f.x /= scale, f.y /= scale, f.width /= scale, f.height /= scale;
    } catch (const TovikError&) {
        return out;
    }
    // Two factors, because a crop that is not square is stretched to the model square.
    const double sx = double(kModelSide) / area.w, sy = double(kModelSide) / area.h;
    for (const faces::Box& f : found) {
        // A face at x = 200, 80 wide, spans 180 to 300 once grown; in a crop starting at x = 100
        // that is 80 to 200 before scaling. Clamping leaves an empty range for a face outside the
        // crop.
        const int x0 = std::clamp(int((f.x - 0.25 * f.width - area.x) * sx), 0, kModelSide);
        const int x1 = std::clamp(int(std::ceil((f.x + 1.25 * f.width - area.x) * sx)), 0, kModelSide);
        const int y0 = std::clamp(int((f.y - 0.25 * f.height - area.y) * sy), 0, kModelSide);
        const int y1 = std::clamp(int(std::ceil((f.y + 1.25 * f.height - area.y) * sy)), 0, kModelSide);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out.at(x, y) = 255;
    }
    return out;
}

}  // namespace

// Cuts the crop, fills it on the model square, matches the tone there, and scales the result back
// to the crop's size with a soft alpha. Throws TovikError when the box covers less than a pixel of
// the frame, the mask differs from it in size, or the fill has the wrong size.
Patch makePatch(const Image& frame, const GreyPlane& mask, Box box, Inpainter& filler) {
    const double W = frame.width(), H = frame.height();
    const double x0 = std::max(box.x, 0.0), y0 = std::max(box.y, 0.0);
    const double x1 = std::min(box.x + box.w, W), y1 = std::min(box.y + box.h, H);
    // Written as a negation so that a box with NaN coordinates is refused too.
    if (!(x1 - x0 >= 1 && y1 - y0 >= 1) || mask.width != frame.width() || mask.height != frame.height())
        throw TovikError("Não deu para montar o remendo", "a caixa não toca o quadro");
    const PixelBox rect = cropAround({x0, y0, x1 - x0, y1 - y0}, {frame.width(), frame.height()});
    const double raio = holeRadius(rect);
    const retouch::Area area{rect.x, rect.y, rect.w, rect.h};
    // Growing and softening the mask reach no further than this past the
    // crop: they work on the crop with that margin, not on the whole frame.
    const int reach = int(std::ceil(raio)) + int(std::ceil(4 * std::max(raio / 5, 0.1))) + 2;
    const PixelBox work = cutTo({rect.x - reach, rect.y - reach, rect.w + 2 * reach, rect.h + 2 * reach},
                                frame.width(), frame.height());
    const GreyPlane near = retouch::cropped(mask, {work.x, work.y, work.w, work.h});
    // The crop's position inside the margin area. Near the frame's edge the margin is cut, so this
    // offset can be smaller than reach.
    const retouch::Area inWork{rect.x - work.x, rect.y - work.y, rect.w, rect.h};
    // The hole grows by the whole radius but the patch's alpha only by half of it, so the visible
    // edge fades mostly over filled pixels.
    const GreyPlane hole = retouch::scaled(retouch::cropped(retouch::grown(near, raio), inWork), kModelSide,
                                           kModelSide, retouch::Scaling::linear);
    const Image picture =
        retouch::scaled(retouch::cropped(frame, area), kModelSide, kModelSide, retouch::Scaling::area);
    // The faces are found beside the fill's own work, which waits for them
    // only where it needs them.
    std::shared_future<GreyPlane> faces =
        std::async(std::launch::async, [&frame, &area] { return facesIn(frame, area); }).share();
    Image output = filler.fillAvoidingLater(picture, hole, faces);
    if (output.width() != kModelSide || output.height() != kModelSide)
        throw TovikError("A IA de remoção não devolveu a imagem", "tamanho inesperado");
    // Must come before scaling back, while output, picture and hole still share one pixel grid.
    matchTone(output, picture, hole);
    Patch patch{retouch::scaled(output, rect.w, rect.h, retouch::Scaling::lanczos),
                retouch::cropped(retouch::blurred(retouch::grown(near, raio * 0.5), raio / 5), inWork), rect};
    // The picture is opaque; Lanczos may ring the alpha channel.
    for (int y = 0; y < patch.picture.height(); ++y)
        for (int x = 0; x < patch.picture.width(); ++x) patch.picture.row(y)[4 * x + 3] = 255;
    return patch;
}
}  // namespace tovik::tools::removal
