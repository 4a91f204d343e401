/*
 * Measures, shortens and draws polylines. Drawing puts lines on a Cairo surface laid directly over
 * the returned image's pixels, so no copy is made at the end. When a shadow is asked for, the same
 * path is stroked twice: first in black, to be blurred in place, then in colour on top. Shortening
 * is a separate step that yields another Strokes value to draw.
 */
#include "platform/draw/stroke.h"

#include "platform/draw/alpha_blur.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovik::draw {

namespace {

double distance(StrokePoint a, StrokePoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A line of a single point adds only a move, for which Cairo strokes nothing.
void trace(cairo_t* cr, const Strokes& strokes) {
    cairo_new_path(cr);
    for (const auto& line : strokes.lines) {
        if (line.empty()) continue;
        cairo_move_to(cr, line.front().x, line.front().y);
        for (std::size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x, line[i].y);
    }
    cairo_set_line_width(cr, strokes.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

}  // namespace

double strokeLength(const Strokes& strokes) {
    double total = 0;
    for (const auto& line : strokes.lines)
        for (std::size_t i = 1; i < line.size(); ++i) total += distance(line[i - 1], line[i]);
    return total;
}

Strokes strokeStart(const Strokes& strokes, double fraction) {
    // Written as a negation so that NaN, like 1 and above, gives the whole strokes back.
    if (!(fraction < 1)) return strokes;
    Strokes out = strokes;
    out.lines.clear();
    // Length still to hand out, used up segment by segment. With lines of 10 and 30 and a fraction
    // of 0.5 it starts at 20: the first line is kept whole, and the second stops at f = 10 / 30, a
    // third of its way.
    double left = std::max(0.0, fraction) * strokeLength(strokes);
    for (const auto& line : strokes.lines) {
        if (line.empty() || !(left > 0)) break;
        std::vector<StrokePoint> part{line.front()};
        for (std::size_t i = 1; i < line.size() && left > 0; ++i) {
            const double d = distance(line[i - 1], line[i]);
            if (d <= left) {
                part.push_back(line[i]);
                left -= d;
            } else {
                // Here d > left > 0, so the division is sound and f lies between 0 and 1.
                const double f = left / d;
                part.push_back({line[i - 1].x + (line[i].x - line[i - 1].x) * f,
                                line[i - 1].y + (line[i].y - line[i - 1].y) * f});
                left = 0;
            }
        }
        out.lines.push_back(std::move(part));
    }
    return out;
}

Image strokePicture(const Strokes& strokes, int width, int height) {
    Image image(width, height);
    if (image.empty() || !(strokes.width > 0)) return image;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                                   image.stride());
    cairo_t* cr = cairo_create(surface);
    if (strokes.shadowSigma > 0 && strokes.shadowAlpha > 0) {
        // The shadow is the stroke's own shape in black, blurred.
        trace(cr, strokes);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_stroke(cr);
        // Cairo must finish its pending drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        std::vector<std::uint8_t> alpha(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) alpha[std::size_t(y) * width + x] = image.row(y)[4 * x + 3];
        blurAlpha(alpha.data(), width, height, width, strokes.shadowSigma);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = image.row(y) + 4 * x;
                // Black stays zero when premultiplied, so only alpha carries the shadow: 200 at a
                // shadowAlpha of 0.5 becomes 100.
                p[0] = p[1] = p[2] = 0;
                p[3] = std::uint8_t(std::lround(alpha[std::size_t(y) * width + x] * std::clamp(strokes.shadowAlpha, 0.0, 1.0)));
            }
        // Tells Cairo that the pixels changed behind its back, before it draws on them again.
        cairo_surface_mark_dirty(surface);
    }
    // Traced again because cairo_stroke consumes the path.
    trace(cr, strokes);
    const Color& c = strokes.color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The surface only borrows the image's memory, so it is flushed and released before the image
    // is handed over.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace tovik::draw
