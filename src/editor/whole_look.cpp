/*
 * Shrinks a frame to the asked width first and runs the filters on that small copy. The drawing is
 * one blocking function; the coroutines wrap it in a job that owns its frame and filters and await
 * it on the work pool.
 */
#include "editor/whole_look.h"

#include "compose/filter_render.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "platform/draw/canvas.h"

#include <algorithm>
#include <cmath>

namespace tovik {

Image wholeLookOf(const Image& frame, const std::vector<Composer::Filter>& filters, int width) {
    if (frame.empty() || width <= 0) return {};
    const double s = double(width) / frame.width();
    // A 1000x333 frame at width 100 gives s = 0.1 and height 33 (from 33.3); a very flat frame
    // still gets one row.
    const int height = std::max(1, int(std::lround(frame.height() * s)));
    Image out(width, height);
    {
        draw::Canvas canvas(out);
        // The vertical scale comes from the rounded height, so the frame fills the last row
        // exactly.
        canvas.drawImage(frame, draw::Matrix::scale(s, double(height) / frame.height()), 1);
    }
    // Lengths in the filters are of `frame`; the render is `s` of it.
    if (!filters.empty()) Composer::applyFilters(out, filters, s, {0, 0, width, height});
    return out;
}

QCoro::Task<std::optional<Image>> imageOnWorker(std::function<Image()> make) {
    auto run = [make = std::move(make)]() -> std::optional<Image> {
        try {
            Image made = make();
            if (made.empty()) return std::nullopt;
            return made;
        } catch (const std::exception& e) {
            reported(e);
            return std::nullopt;
        }
    };
    co_return co_await onWorker(std::move(run));
}

QCoro::Task<std::optional<Image>> wholeLookSample(Image frame, std::vector<Composer::Filter> filters, int width) {
    std::function<Image()> make = [frame = std::move(frame), filters = std::move(filters), width] {
        return wholeLookOf(frame, filters, width);
    };
    co_return co_await imageOnWorker(std::move(make));
}

}  // namespace tovik
