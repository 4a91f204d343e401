/*
 * Carries out a list of filters on one image in the order given, batching the colour work.
 * Neighbouring point-wise filters gather in `run`, which closes into one entry of `steps`; a
 * vignette over the full frame joins as an entry of its own. A filter that needs a spatial pass
 * first flushes the waiting steps, so it reads pixels the earlier filters have already changed. A
 * last flush applies whatever still waits.
 */
#include "compose/filter_render.h"

#include "compose/filter_passes.h"

#include <algorithm>
#include <vector>

namespace tovik::Composer {

void applyFilters(Image& image, const std::vector<Filter>& filters, double pixelScale, const PixelBox& given) {
    using namespace passes;
    if (image.empty()) return;
    // Clipped to the image, an x range of −20 to 50 becomes 0 to 50; a box wholly outside ends
    // empty or inverted, and the next check returns.
    const PixelBox box{std::max(0, given.x0), std::max(0, given.y0), std::min(image.width(), given.x1),
                       std::min(image.height(), given.y1)};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    // Holds pointers into `filters`, so that list must stay unchanged until the last flush.
    std::vector<const Filter*> run;
    auto centre = [&](const Filter& f) {
        const Point c = f.center.value_or(Point{150, 150});
        return Point{c.x * pixelScale, c.y * pixelScale};
    };
    std::vector<ColourRun> steps;
    auto close = [&] {
        if (run.empty()) return;
        steps.push_back({std::move(run), 0, 0});
        // A moved-from vector has no promised contents, so it is cleared before more filters
        // gather in it.
        run.clear();
    };
    auto flush = [&] {
        close();
        if (!steps.empty()) walkColours(image, steps, box);
        steps.clear();
    };
    const bool whole = box.x0 == 0 && box.y0 == 0 && box.x1 == image.width() && box.y1 == image.height();
    for (const Filter& f : filters) {
        if (!allFinite(f) || neutralFilter(f, pixelScale)) continue;
        if (pointWise(f.kind)) {
            run.push_back(&f);
            continue;
        }
        if (f.kind == FilterKind::vignette && whole) {
            // A vignette rides on the colours' walk over the frame.
            const double intensity = f.input("inputIntensity", 0), radius = f.input("inputRadius", 1);
            // Skipped before `close`, a vignette that darkens nothing leaves the colour filters on
            // both sides of it in a single run.
            if (!darkens(image.width(), image.height(), intensity, radius)) continue;
            close();
            steps.push_back({{}, intensity, radius});
            continue;
        }
        flush();
        switch (f.kind) {
        case FilterKind::gaussianBlur: blur(image, f.input("inputRadius", 10) * pixelScale); break;
        case FilterKind::pixellate: cellsOf(image, f.input("inputScale", 8) * pixelScale); break;
        case FilterKind::vignette: darkenEdges(image, f.input("inputIntensity", 0), f.input("inputRadius", 1)); break;
        case FilterKind::sharpenLuminance:
            // Above 1.2 the blur's sigma follows `pixelScale`, so the sharpened detail grows with
            // the canvas.
            if (pixelScale <= 1.2)
                sharpenLuma3(image, f.input("inputSharpness", 0.4));
            else
                addDetail(image, f.input("inputSharpness", 0.4), pixelScale, true);
            break;
        case FilterKind::unsharpMask:
            // The floor acts at small scales: radius 2.5 at scale 0.2 gives 0.5, raised to 0.6.
            addDetail(image, f.input("inputIntensity", 0.5), std::max(0.6, f.input("inputRadius", 2.5) * pixelScale), false);
            break;
        case FilterKind::bloom:
        case FilterKind::gloom:
            glowOf(image, f.input("inputIntensity", 0.5), f.input("inputRadius", 10) * pixelScale,
                   f.kind == FilterKind::gloom);
            break;
        case FilterKind::motionBlur: streak(image, f.input("inputRadius", 20) * pixelScale); break;
        case FilterKind::zoomBlur: zoomStreak(image, f.input("inputAmount", 20), centre(f)); break;
        case FilterKind::crystallize: cellsAround(image, f.input("inputRadius", 20) * pixelScale, false); break;
        case FilterKind::hexagonalPixellate: cellsAround(image, f.input("inputScale", 8) * pixelScale, true); break;
        case FilterKind::twirlDistortion:
        case FilterKind::vortexDistortion:
            distort(image, f.kind, f.input("inputAngle", 0), centre(f), f.input("inputRadius", 300) * pixelScale);
            break;
        case FilterKind::bumpDistortion:
        case FilterKind::pinchDistortion:
            distort(image, f.kind, f.input("inputScale", 0.5), centre(f), f.input("inputRadius", 300) * pixelScale);
            break;
        default: break;
        }
    }
    flush();
}

}  // namespace tovik::Composer
