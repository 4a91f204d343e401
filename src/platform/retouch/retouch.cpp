/*
 * Picture operations on BGRA images and grey planes, done with OpenCV: cropping, scaling,
 * blurring, filling holes, comparing and aligning planes, and separating a person from the
 * background. The helpers viewOf, imageFrom and planeFrom carry data in and out: inputs are
 * wrapped without a copy, and results are copied into images that own their pixels. Hole filling
 * is the longest path, as it tries three ways on pixels whose colour is known before choosing one.
 * Calls keep no state between them, except for the upper body detector, which each thread loads
 * once.
 */
#include "platform/retouch/retouch.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>

namespace tovik::retouch {

namespace {

// The Mat borrows the image's memory and must not outlive it. Constness is cast away, so writing
// through a view is only right for an image the caller has just made.
cv::Mat viewOf(const Image& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()), image.stride());
}
cv::Mat viewOf(const GreyPlane& plane) {
    // No step is given, so rows are taken as packed, width bytes each.
    return cv::Mat(plane.height, plane.width, CV_8UC1, const_cast<std::uint8_t*>(plane.bytes.data()));
}
Image imageFrom(const cv::Mat& bgra) {
    Image out(bgra.cols, bgra.rows);
    // copyTo keeps the destination's memory only when size and type already match, so `bgra` must
    // have four 8-bit channels. With another type OpenCV would allocate a new buffer and `out`
    // would stay unfilled.
    bgra.copyTo(viewOf(out));
    return out;
}
GreyPlane planeFrom(const cv::Mat& grey) {
    GreyPlane out(grey.cols, grey.rows);
    grey.copyTo(viewOf(out));
    return out;
}
int interpolation(Scaling how) {
    switch (how) {
    case Scaling::area: return cv::INTER_AREA;
    case Scaling::linear: return cv::INTER_LINEAR;
    case Scaling::lanczos: return cv::INTER_LANCZOS4;
    case Scaling::nearest: return cv::INTER_NEAREST;
    }
    // Reached only by a value outside the enumeration.
    return cv::INTER_LINEAR;
}
cv::Mat grownMat(const cv::Mat& mask, double radius) {
    // A radius below one still grows by one pixel: 0.3 gives r = 1 and a 3×3 element, 16 gives
    // 33×33. Any nonzero mask value counts as set, and the result is 0 or 255.
    const int r = std::max(1, int(std::lround(radius)));
    cv::Mat out;
    cv::dilate(mask > 0, out, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * r + 1, 2 * r + 1}));
    return out;
}

}  // namespace

// The area must lie inside the picture, or OpenCV throws. The result is a copy, independent of the
// source.
Image cropped(const Image& picture, Area a) { return imageFrom(viewOf(picture)(cv::Rect(a.x, a.y, a.w, a.h))); }
GreyPlane cropped(const GreyPlane& plane, Area a) { return planeFrom(viewOf(plane)(cv::Rect(a.x, a.y, a.w, a.h))); }

Image scaled(const Image& picture, int width, int height, Scaling how) {
    cv::Mat out;
    cv::resize(viewOf(picture), out, {width, height}, 0, 0, interpolation(how));
    return imageFrom(out);
}
GreyPlane scaled(const GreyPlane& plane, int width, int height, Scaling how) {
    cv::Mat out;
    cv::resize(viewOf(plane), out, {width, height}, 0, 0, interpolation(how));
    return planeFrom(out);
}
GreyPlane grown(const GreyPlane& plane, double radius) { return planeFrom(grownMat(viewOf(plane), radius)); }
GreyPlane blurred(const GreyPlane& plane, double sigma) {
    cv::Mat out;
    // With a {0, 0} kernel OpenCV works the size out from sigma, which must then be positive;
    // hence the floor of 0.1.
    cv::GaussianBlur(viewOf(plane), out, {0, 0}, std::max(sigma, 0.1));
    return planeFrom(out);
}
Image blurredPicture(const Image& picture, double sigma) {
    // A wide blur leaves no fine detail, so from sigma 8 on it is done at a quarter of the size
    // with a quarter of the sigma, for a fraction of the work: 12 becomes 3. Below 8 both resizes
    // keep the size.
    const int q = sigma >= 8 ? 4 : 1;
    cv::Mat small, out;
    cv::resize(viewOf(picture), small, {std::max(1, picture.width() / q), std::max(1, picture.height() / q)}, 0, 0,
               cv::INTER_AREA);
    cv::GaussianBlur(small, small, {0, 0}, std::max(sigma / q, 0.1), 0, cv::BORDER_REFLECT);
    cv::resize(small, out, {picture.width(), picture.height()}, 0, 0, cv::INTER_LINEAR);
    return imageFrom(out);
}

GreyPlane grey(const Image& picture) {
    cv::Mat out;
    cv::cvtColor(viewOf(picture), out, cv::COLOR_BGRA2GRAY);
    return planeFrom(out);
}

namespace {

// Mean squared colour difference over the ring between `a` and `b` shifted
// by `shift` (pixels outside the picture are skipped).
double ringError(const cv::Mat& a, const cv::Mat& b, const std::vector<cv::Point>& ring, cv::Point shift) {
    double sum = 0;
    long n = 0;
    for (const cv::Point& p : ring) {
        const cv::Point q = p + shift;
        if (q.x < 0 || q.y < 0 || q.x >= b.cols || q.y >= b.rows) continue;
        const cv::Vec4b u = a.at<cv::Vec4b>(p), v = b.at<cv::Vec4b>(q);
        // Blue, green and red only; alpha does not count.
        for (int k = 0; k < 3; ++k) sum += (double(u[k]) - v[k]) * (double(u[k]) - v[k]);
        ++n;
    }
    // When no pixel could be compared the error is the largest double, so this prediction loses to
    // any that was measured.
    return n ? sum / (3.0 * n) : std::numeric_limits<double>::max();
}

cv::Mat teleaMat(const cv::Mat& bgra, const cv::Mat& hole) {
    cv::Mat bgr, filled, out;
    // cv::inpaint takes one or three channels, so alpha is dropped before it and comes back as 255
    // throughout.
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::inpaint(bgr, hole, filled, 5, cv::INPAINT_TELEA);
    cv::cvtColor(filled, out, cv::COLOR_BGR2BGRA);
    return out;
}

// The hole's pixels of a float picture (with a known-pixel weight plane
// `known`, 1 outside the hole) relaxed towards the mean of their four
// neighbours: a smooth membrane through the rim.
void relaxHole(cv::Mat& f, const cv::Mat& hole, int sweeps) {
    // Only the hole's pixels are listed, so known ones are read but never written. Updates happen
    // in place, and a pixel uses neighbours already renewed in the same sweep.
    std::vector<cv::Point> points;
    cv::findNonZero(hole, points);
    const int W = f.cols, H = f.rows;
    // Floats from one row to the next, counting any padding at the row's end.
    const std::ptrdiff_t row = std::ptrdiff_t(f.step1());
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (const cv::Point& p : points) {
            float* v = f.ptr<float>(p.y) + 3 * p.x;
            if (p.x > 0 && p.x < W - 1 && p.y > 0 && p.y < H - 1) {
                // Inside the picture, without the edge checks: the same sums
                // in the same order, so the same bits, several times faster.
                const float *l = v - 3, *r = v + 3, *u = v - row, *d = v + row;
                for (int c = 0; c < 3; ++c) {
                    const float mean = (((l[c] + r[c]) + u[c]) + d[c]) * 0.25f;
                    // Over-relaxation: the step goes past the mean so that the sweeps converge
                    // sooner. A value of 10 with a mean of 20 moves to 10 + 1.8 · 10 = 28. The
                    // factor has to stay below 2, or the iteration would not settle.
                    v[c] = v[c] + 1.8f * (mean - v[c]);
                }
                continue;
            }
            // At the picture's edge the mean is over the neighbours that exist, three on a side
            // and two in a corner.
            cv::Vec3f sum(0, 0, 0);
            int n = 0;
            if (p.x > 0) sum += f.at<cv::Vec3f>(p.y, p.x - 1), ++n;
            if (p.x < W - 1) sum += f.at<cv::Vec3f>(p.y, p.x + 1), ++n;
            if (p.y > 0) sum += f.at<cv::Vec3f>(p.y - 1, p.x), ++n;
            if (p.y < H - 1) sum += f.at<cv::Vec3f>(p.y + 1, p.x), ++n;
            cv::Vec3f& value = f.at<cv::Vec3f>(p);
            value += 1.8f * (sum / float(n) - value);
        }
}

// The hole filled by the smoothest surface through its rim (Laplace's
// equation), solved coarse to fine so that wide holes converge.
cv::Mat harmonicMat(const cv::Mat& bgra, const cv::Mat& hole) {
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    bgr.convertTo(bgr, CV_32FC3);
    std::vector<cv::Mat> pictures{bgr}, holes{hole > 0};
    // Halving stops once the short side is under 32 or the hole has at most 64 pixels. With a
    // large hole, 640×360 goes through 320×180, 160×90 and 80×45 to 40×23.
    while (std::min(pictures.back().cols, pictures.back().rows) >= 32 && cv::countNonZero(holes.back()) > 64) {
        const cv::Mat& f = pictures.back();
        const cv::Size half((f.cols + 1) / 2, (f.rows + 1) / 2);
        cv::Mat known, weighted, knownSmall, pictureSmall, holeSmall;
        // The weight is 1 on known pixels and 0 in the hole. Multiplying by it before shrinking
        // keeps the hole's old colours out of the averages.
        cv::Mat(holes.back() == 0).convertTo(known, CV_32F, 1.0 / 255);
        cv::Mat known3;
        cv::merge(std::vector<cv::Mat>{known, known, known}, known3);
        cv::resize(f.mul(known3), pictureSmall, half, 0, 0, cv::INTER_AREA);
        cv::resize(known, knownSmall, half, 0, 0, cv::INTER_AREA);
        cv::Mat knownSmall3;
        cv::merge(std::vector<cv::Mat>{knownSmall, knownSmall, knownSmall}, knownSmall3);
        // Dividing by the known share restores the brightness: a 2×2 block with one known pixel of
        // 200 averages to 50 with weight 0.25, and 50 / 0.25 is 200 again. The floor avoids
        // dividing by zero where the block is all hole.
        cv::divide(pictureSmall, cv::max(knownSmall3, 1e-6), pictureSmall);
        // A cell that is even partly hole is solved again at the coarser level; 0.999 rather than
        // 1 allows for rounding.
        holeSmall = knownSmall < 0.999f;
        pictures.push_back(pictureSmall);
        holes.push_back(holeSmall);
    }
    // The coarsest level starts from the rim's mean and relaxes fully.
    {
        cv::Mat& f = pictures.back();
        // The mean is taken over all the known pixels of this level.
        const cv::Scalar mean = cv::mean(f, holes.back() == 0);
        f.setTo(mean, holes.back());
        relaxHole(f, holes.back(), 300);
    }
    for (int level = int(pictures.size()) - 2; level >= 0; --level) {
        cv::Mat up;
        cv::resize(pictures[std::size_t(level) + 1], up, pictures[std::size_t(level)].size(), 0, 0, cv::INTER_LINEAR);
        // Only hole pixels take the enlarged solution; known ones keep this level's own values.
        // The start is then already close, so 40 sweeps are used instead of 300.
        up.copyTo(pictures[std::size_t(level)], holes[std::size_t(level)]);
        relaxHole(pictures[std::size_t(level)], holes[std::size_t(level)], 40);
    }
    cv::Mat out;
    pictures.front().convertTo(out, CV_8UC3);
    cv::cvtColor(out, out, cv::COLOR_BGR2BGRA);
    return out;
}

}  // namespace

Image fillHole(const Image& picture, const GreyPlane& hole, const GreyPlane* avoid) {
    return fillHole(picture, hole, [avoid] { return avoid; });
}

// Fills the nonzero pixels of `hole` by whichever of three ways best predicts the known ring
// around it: a copy from elsewhere in the picture, Telea's inpainting or the harmonic membrane.
// `later` supplies the plane of places not to copy from; it may be empty or return null.
Image fillHole(const Image& picture, const GreyPlane& hole, const std::function<const GreyPlane*()>& later) {
    const cv::Mat pic = viewOf(picture);
    const cv::Mat holeMask = viewOf(hole) > 0;
    const cv::Rect bounds = cv::boundingRect(holeMask);
    Image out = picture.clone();
    // An empty hole returns the plain copy before any task starts or `later` is called.
    if (bounds.area() == 0) return out;
    cv::Mat target = viewOf(out);
    // Telea and the smooth membrane each predict a ring just outside the
    // hole (as wide as the band the search matches) from a hole grown over
    // the ring, beside the search, since a removal's re-key waits on this
    // fill. Only the way that predicts best then fills the hole: filling
    // both ways ahead took a core each from the encoder for a fill that is
    // thrown away at least once.
    constexpr int q = 4;
    // 16 pixels here are the 4 cells of the band in the quarter-size search.
    constexpr int ringWidth = 4 * q;
    const cv::Mat grownHole = grownMat(holeMask, ringWidth);
    // The tasks hold references to `pic` and the mask, so both must outlive them. They do: the
    // futures are declared later, hence destroyed first, and a future from std::async waits for
    // its task when destroyed.
    auto beside = [&pic](const cv::Mat& mask, cv::Mat (*fill)(const cv::Mat&, const cv::Mat&)) {
        return std::async(std::launch::async, [&pic, &mask, fill] { return fill(pic, mask); });
    };
    std::future<cv::Mat> teleaPredicted = beside(grownHole, teleaMat);
    std::future<cv::Mat> harmonicPredicted = beside(grownHole, harmonicMat);
    // The search runs on a quarter-size grey copy.
    cv::Mat greyPic, small, smallHole;
    cv::cvtColor(pic, greyPic, cv::COLOR_BGRA2GRAY);
    cv::resize(greyPic, small, {}, 1.0 / q, 1.0 / q, cv::INTER_AREA);
    cv::resize(holeMask, smallHole, small.size(), 0, 0, cv::INTER_AREA);
    // Any cell the hole touches counts as hole: one pixel out of 16 averages to about 16, which is
    // still above 0.
    smallHole = smallHole > 0;
    const cv::Mat around = grownMat(smallHole, 4);
    const cv::Mat band = around & ~smallHole;
    const cv::Rect sb = cv::boundingRect(around);
    // Places a copy must not touch, summed for a rectangle test per shift.
    cv::Mat forbidden = cv::Mat::zeros(small.size(), CV_8U), sums;
    // Asked for after both predictions have started, so the time this call takes runs beside
    // theirs.
    const GreyPlane* avoid = later ? later() : nullptr;
    // A plane of another size is ignored, as its pixels would not line up with the picture.
    if (avoid && avoid->width == picture.width() && avoid->height == picture.height()) {
        cv::Mat smallAvoid;
        cv::resize(viewOf(*avoid), smallAvoid, small.size(), 0, 0, cv::INTER_AREA);
        forbidden = smallAvoid > 0;
    }
    // The mask becomes 0 or 1, so the sums count forbidden cells. The table has one row and one
    // column more than the picture, with zeros first, so rectangles at the edge need no special
    // case.
    cv::integral(forbidden / 255, sums, CV_32S);
    auto touchesForbidden = [&](cv::Rect r) {
        // Four corners give the count inside the rectangle, whatever its size.
        return sums.at<int>(r.y + r.height, r.x + r.width) - sums.at<int>(r.y, r.x + r.width) -
                   sums.at<int>(r.y + r.height, r.x) + sums.at<int>(r.y, r.x) > 0;
    };
    std::vector<cv::Point> bandPoints;
    cv::findNonZero(band, bandPoints);
    double best = std::numeric_limits<double>::max();
    cv::Point bestShift{0, 0};
    // The limits keep the shifted rectangle inside the small picture, so the band's shifted points
    // can be read unchecked. Steps of 2 cells are 8 pixels at full size.
    for (int dy = -sb.y; dy + sb.y + sb.height <= small.rows; dy += 2)
        for (int dx = -sb.x; dx + sb.x + sb.width <= small.cols; dx += 2) {
            const cv::Rect source = sb + cv::Point(dx, dy);
            // A source that overlaps the rectangle of the hole and its band is skipped, which
            // keeps the hole's own pixels from being copied into it.
            if ((sb & source).area() > 0 || touchesForbidden(source)) continue;
            double cost = 0;
            for (const cv::Point& p : bandPoints) {
                const double d = double(small.at<std::uint8_t>(p)) - small.at<std::uint8_t>(p.y + dy, p.x + dx);
                cost += d * d;
                // The cost only grows, so a shift that has reached the best so far cannot win.
                if (cost >= best) break;
            }
            if (cost < best) best = cost, bestShift = {dx, dy};
        }
    // The copy predicts the ring from its shift. The best way fills.
    std::vector<cv::Point> ring;
    cv::findNonZero(grownHole & ~holeMask, ring);
    const cv::Point shift = bestShift * q;
    // With no usable shift the copy's error stays at the maximum and one of the other two ways is
    // taken.
    const double copied =
        best == std::numeric_limits<double>::max() ? best : ringError(pic, pic, ring, shift);
    // The predictions lie in place, so they are compared with no shift. get() waits for the task
    // and passes on its exception.
    const double telea = ringError(pic, teleaPredicted.get(), ring, {0, 0});
    const double harmonic = ringError(pic, harmonicPredicted.get(), ring, {0, 0});
    // On a tie the copy wins over both others, and the membrane over Telea: errors of 50, 40 and
    // 40 for copy, Telea and membrane choose the membrane.
    if (harmonic < copied && harmonic <= telea) {
        // The prediction cannot be reused: it was made from the grown hole and has the ring
        // painted over. The fill runs again with the true hole.
        harmonicMat(pic, holeMask).copyTo(target);
        return out;
    }
    if (telea < copied) {
        teleaMat(pic, holeMask).copyTo(target);
        return out;
    }
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
        for (int x = bounds.x; x < bounds.x + bounds.width; ++x) {
            if (!holeMask.at<std::uint8_t>(y, x)) continue;
            // The small picture's size is rounded, so up to a few pixels at the right or bottom
            // may have a source just outside; clamping brings it back to the edge. Reading from
            // `pic` rather than `out` keeps filled pixels from being copied again.
            const int sy = std::clamp(y + shift.y, 0, pic.rows - 1), sx = std::clamp(x + shift.x, 0, pic.cols - 1);
            target.at<cv::Vec4b>(y, x) = pic.at<cv::Vec4b>(sy, sx);
        }
    return out;
}

GreyPlane changed(const GreyPlane& a, const GreyPlane& b, int blur, int threshold) {
    cv::Mat sa, sb, difference;
    const cv::Size box(std::max(blur, 1), std::max(blur, 1));
    // Averaging first thins out noise: a lone pixel that differs by 90 counts as 10 under a 3×3
    // box. A blur below 1 leaves the planes as they are.
    cv::blur(viewOf(a), sa, box, {-1, -1}, cv::BORDER_REPLICATE);
    cv::blur(viewOf(b), sb, box, {-1, -1}, cv::BORDER_REPLICATE);
    cv::absdiff(sa, sb, difference);
    // The comparison is strict: with a threshold of 10, a difference of 10 is unchanged and 11 is
    // marked 255. Both planes must have the same size.
    return planeFrom(difference > threshold);
}

Image teleaFilled(const Image& picture, const GreyPlane& hole, double radius) {
    cv::Mat bgr, filled;
    cv::cvtColor(viewOf(picture), bgr, cv::COLOR_BGRA2BGR);
    cv::inpaint(bgr, viewOf(hole) > 0, filled, std::max(radius, 1.0), cv::INPAINT_TELEA);
    Image out(picture.width(), picture.height());
    cv::Mat target = viewOf(out);
    // The view already has the right size and type, so cvtColor writes straight into the image.
    // Alpha comes out as 255.
    cv::cvtColor(filled, target, cv::COLOR_BGR2BGRA);
    return out;
}

std::optional<Shift> registered(const GreyPlane& reference, const GreyPlane& current, double minimumResponse) {
    if (reference.width != current.width || reference.height != current.height || reference.width < 8 ||
        reference.height < 8)
        return std::nullopt;
    cv::Mat a, b, hann;
    viewOf(reference).convertTo(a, CV_32F);
    viewOf(current).convertTo(b, CV_32F);
    // The Fourier transform treats a picture as repeating, so its borders would act as strong
    // false edges; the window fades them out.
    cv::createHanningWindow(hann, a.size(), CV_32F);
    double response = 0;
    const cv::Point2d shift = cv::phaseCorrelate(a, b, hann, &response);
    // Written as a negation so that a response that is not a number is refused too.
    if (!(response >= minimumResponse)) return std::nullopt;
    return Shift{shift.x, shift.y};
}

GreyPlane cutOut(const Image& picture, const GreyPlane& sure, const GreyPlane& likely, int iterations) {
    cv::Mat bgr;
    cv::cvtColor(viewOf(picture), bgr, cv::COLOR_BGRA2BGR);
    cv::Mat mask(bgr.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    // The order matters, since each line overwrites the one before: certain background, a margin
    // that may be background, likely person, certain person. The margin is a fortieth of the
    // width, 48 pixels at 1920, and at least 4.
    mask.setTo(cv::GC_PR_BGD, grownMat(viewOf(likely), std::max(4, bgr.cols / 40)));
    mask.setTo(cv::GC_PR_FGD, viewOf(likely) > 0);
    mask.setTo(cv::GC_FGD, viewOf(sure) > 0);
    // GrabCut learns its colours from samples of both sides. Without certain background or any
    // likely pixel the answer is an empty mask, even if `sure` has pixels.
    if (cv::countNonZero(mask == cv::GC_BGD) == 0 || cv::countNonZero(viewOf(likely) > 0) == 0) return GreyPlane(picture.width(), picture.height());
    cv::Mat bgModel, fgModel;
    try {
        cv::grabCut(bgr, mask, cv::Rect(), bgModel, fgModel, std::max(1, iterations), cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return GreyPlane(picture.width(), picture.height());
    }
    // Certain and probable foreground both become 255.
    cv::Mat person = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    return planeFrom(person);
}

std::optional<Area> largestUpperBody(const Image& picture) {
    // Detection works on the classifier's own buffers, so each thread has its own.
    thread_local cv::CascadeClassifier cascade;
    thread_local bool tried = false;
    if (!tried) {
        // Set before the attempt, so a missing or unreadable cascade is looked for once per thread
        // and then reported as no body found.
        tried = true;
        std::error_code error;
        if (std::filesystem::is_regular_file(kUpperBodyCascade, error)) {
            try {
                cascade.load(kUpperBodyCascade);
            } catch (const cv::Exception&) {
            }
        }
    }
    if (cascade.empty() || picture.width() < 24 || picture.height() < 24) return std::nullopt;
    cv::Mat gray;
    cv::cvtColor(viewOf(picture), gray, cv::COLOR_BGRA2GRAY);
    cv::equalizeHist(gray, gray);
    std::vector<cv::Rect> found;
    // Bodies smaller than a quarter of the short side are not searched for: 270 pixels in a
    // 1920×1080 picture, and never under 24.
    const int smallest = std::max(24, std::min(gray.cols, gray.rows) / 4);
    try {
        cascade.detectMultiScale(gray, found, 1.1, 3, 0, cv::Size(smallest, smallest));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (found.empty()) return std::nullopt;
    const cv::Rect best =
        *std::max_element(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
    return Area{best.x, best.y, best.width, best.height};
}

// A guided filter: in each window the mask is modelled as a linear function of the guide's grey,
// a·I + b, so that its edges settle on those of the picture. The mask may have another size than
// the guide, and the result has the guide's.
GreyPlane edgeAwareMatte(const Image& guide, const GreyPlane& mask, int workSide, int radius, double epsilon) {
    const int W = guide.width(), H = guide.height();
    if (W < 1 || H < 1) return GreyPlane(W, H);
    cv::Mat fullGuide;
    cv::cvtColor(viewOf(guide), fullGuide, cv::COLOR_BGRA2GRAY);
    // The work is never larger than the guide: 1920×1080 with a workSide of 480 is done at
    // 480×270.
    const double scale = std::min(1.0, double(workSide) / std::max(W, H));
    const cv::Size work(std::max(1, int(std::lround(W * scale))), std::max(1, int(std::lround(H * scale))));
    cv::Mat I, p;
    cv::resize(fullGuide, I, work, 0, 0, cv::INTER_AREA);
    I.convertTo(I, CV_32F, 1.0 / 255);
    cv::resize(viewOf(mask), p, work, 0, 0, mask.width > work.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    p.convertTo(p, CV_32F, 1.0 / 255);
    const cv::Size box(2 * radius + 1, 2 * radius + 1);
    auto mean = [&](const cv::Mat& m) {
        cv::Mat out;
        cv::boxFilter(m, out, CV_32F, box, {-1, -1}, true, cv::BORDER_REFLECT);
        return out;
    };
    const cv::Mat meanI = mean(I), meanP = mean(p);
    // Variance and covariance as the mean of the product less the product of the means.
    const cv::Mat varI = mean(I.mul(I)) - meanI.mul(meanI);
    const cv::Mat covIP = mean(I.mul(p)) - meanI.mul(meanP);
    // Where the guide is flat the variance is near 0, so `a` is near 0 and the matte is just the
    // averaged mask. Across a strong edge the variance outweighs epsilon and the guide shapes it:
    // 0.04 for both variance and covariance with an epsilon of 0.01 gives a = 0.8. A positive
    // epsilon also prevents a division by zero.
    const cv::Mat a = covIP / (varI + epsilon);
    const cv::Mat b = meanP - a.mul(meanI);
    // A pixel lies in many windows, each with its own line, so their coefficients are averaged.
    cv::Mat meanA = mean(a), meanB = mean(b);
    // The smooth coefficients are enlarged instead of a finished matte, so fine edges come from
    // the full-size guide.
    cv::resize(meanA, meanA, {W, H}, 0, 0, cv::INTER_LINEAR);
    cv::resize(meanB, meanB, {W, H}, 0, 0, cv::INTER_LINEAR);
    // q = a·I + b at full size, written straight into the matte (0–255, saturated).
    GreyPlane out(W, H);
    for (int y = 0; y < H; ++y) {
        const float* ra = meanA.ptr<float>(y);
        const float* rb = meanB.ptr<float>(y);
        const std::uint8_t* g = fullGuide.ptr<std::uint8_t>(y);
        std::uint8_t* o = out.bytes.data() + std::size_t(y) * W;
        for (int x = 0; x < W; ++x) {
            // With a = 0.8, b = 0.1 and a grey of 128, q is about 127.9, and adding 0.5 before
            // cutting the fraction gives 128.
            const float q = (ra[x] * g[x] * (1.0f / 255) + rb[x]) * 255;
            o[x] = std::uint8_t(std::clamp(q + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace tovik::retouch
