/*
 * Renders a list of path steps into a fresh image by letting Cairo draw directly on its pixels.
 * Both public functions create the image, wrap it, replay the steps through the map and then
 * paint; the stroke replays them twice, once as a clip and once as the line.
 */
#include "platform/draw/path.h"

#include <cairo.h>

namespace tovik::draw {

namespace {

struct PathSurface {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PathSurface(Image& image) {
        // The surface borrows the image's pixels, so the image must be declared before this object
        // and outlive it.
        surface = cairo_image_surface_create_for_data(image.data(), CAIRO_FORMAT_ARGB32, image.width(),
                                                      image.height(), image.stride());
        cr = cairo_create(surface);
    }
    ~PathSurface() {
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
};

void addPath(cairo_t* cr, const Path& path, const Matrix& m) {
    cairo_matrix_t matrix{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    cairo_save(cr);
    cairo_transform(cr, &matrix);
    // Clears leftover steps, so each call starts a path of its own.
    cairo_new_path(cr);
    for (const PathStep& s : path) switch (s.kind) {
            case PathStep::Kind::move: cairo_move_to(cr, s.x1, s.y1); break;
            case PathStep::Kind::line: cairo_line_to(cr, s.x1, s.y1); break;
            case PathStep::Kind::curve: cairo_curve_to(cr, s.x1, s.y1, s.x2, s.y2, s.x3, s.y3); break;
            case PathStep::Kind::close: cairo_close_path(cr); break;
        }
    cairo_restore(cr);  // the path stays, in device space; the stroke width is not scaled
}

}  // namespace

Image filled(const Path& path, int width, int height, const Matrix& m, const Color& color) {
    Image out(width, height);
    PathSurface s(out);
    addPath(s.cr, path, m);
    cairo_set_fill_rule(s.cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(s.cr, color.red, color.green, color.blue, color.alpha);
    cairo_fill(s.cr);
    return out;
}

Image strokedInside(const Path& path, int width, int height, const Matrix& m, double lineWidth, const Color& color) {
    Image out(width, height);
    PathSurface s(out);
    addPath(s.cr, path, m);
    cairo_set_fill_rule(s.cr, CAIRO_FILL_RULE_WINDING);
    // Clipping uses up the current path, which is why it is added again for the stroke.
    cairo_clip(s.cr);
    addPath(s.cr, path, m);
    // The line is centred on the outline and the clip hides its outer half, so a width of 4 shows
    // a border of 2, in picture pixels whatever the map's scale.
    cairo_set_line_width(s.cr, lineWidth);
    cairo_set_source_rgba(s.cr, color.red, color.green, color.blue, color.alpha);
    cairo_stroke(s.cr);
    return out;
}

}  // namespace tovik::draw
