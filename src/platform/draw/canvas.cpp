/*
 * Draws onto an image's own pixels through a Cairo surface wrapped around them, with no copy in
 * between. Each drawing call saves the context, applies its map, paints and restores, so no
 * transform, clip or operator leaks into the next call. Groups are the exception: they nest on the
 * context's stack between calls, so every begin needs its end, and a masked end takes two begins,
 * content first and mask second.
 */
#include "platform/draw/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace tovik::draw {

namespace {

// The order is that of Cairo's struct, with yx before xy; swapping the two would turn rotations
// the other way.
cairo_matrix_t cairoMatrix(const Matrix& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

cairo_operator_t cairoOperator(Blend b) {
    switch (b) {
    case Blend::normal: return CAIRO_OPERATOR_OVER;
    case Blend::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Blend::screen: return CAIRO_OPERATOR_SCREEN;
    case Blend::overlay: return CAIRO_OPERATOR_OVERLAY;
    case Blend::softLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case Blend::hardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case Blend::darken: return CAIRO_OPERATOR_DARKEN;
    case Blend::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Blend::colorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case Blend::colorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case Blend::difference: return CAIRO_OPERATOR_DIFFERENCE;
    }
    // Reached only by a value outside the enumeration, which then draws as normal.
    return CAIRO_OPERATOR_OVER;
}

// The tolerance lets a map built from several products still count as a plain translation after
// rounding errors.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

cairo_surface_t* wrap(const Image& image) {
    // Cairo asks for a writable pointer even for a surface it only reads. The surface borrows the
    // pixels, so it must be destroyed before they go.
    return cairo_image_surface_create_for_data(const_cast<unsigned char*>(image.data()), CAIRO_FORMAT_ARGB32,
                                               image.width(), image.height(), image.stride());
}

}  // namespace

struct Canvas::Cairo {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

Canvas::Canvas(Image& target) : cairo_(new Cairo) {
    // An empty image gets a surface of no size, so the other methods have a valid context and
    // simply draw nothing.
    cairo_->surface = target.empty() ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0) : wrap(target);
    cairo_->cr = cairo_create(cairo_->surface);
}

Canvas::~Canvas() {
    cairo_destroy(cairo_->cr);
    // The flush completes any drawing still pending in the borrowed pixels before the surface is
    // let go.
    cairo_surface_flush(cairo_->surface);
    cairo_surface_destroy(cairo_->surface);
    delete cairo_;
}

void Canvas::drawImage(const Image& picture, const Matrix& m, double opacity) {
    if (picture.empty() || !(opacity > 0)) return;
    cairo_t* cr = cairo_->cr;
    cairo_surface_t* source = wrap(picture);
    cairo_save(cr);
    Matrix placed = m;
    bool whole = near(m.xx, 1) && near(m.yy, 1) && near(m.xy, 0) && near(m.yx, 0);
    // A pure translation snaps to the nearest pixel: an offset of 10.4 draws at 10. With nearest
    // filtering, the picture is then copied without softening.
    if (whole) placed.x0 = std::round(m.x0), placed.y0 = std::round(m.y0);
    cairo_matrix_t cm = cairoMatrix(placed);
    cairo_transform(cr, &cm);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, picture.width(), picture.height());
    // Painting fills the whole clip, so the picture's rectangle, mapped by the same matrix, is
    // what bounds it.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::min(opacity, 1.0));
    cairo_restore(cr);
    cairo_surface_destroy(source);
}

namespace {

void roundedPath(cairo_t* cr, const Box& box, double radius) {
    // At most half the shorter side, so arcs cannot overlap: radius 50 on a 200 by 40 box becomes
    // 20, a pill.
    double r = std::clamp(radius, 0.0, std::min(box.width, box.height) / 2);
    cairo_new_path(cr);
    if (r > 0) {
        const double x0 = box.minX(), y0 = box.minY(), x1 = box.maxX(), y1 = box.maxY();
        // The arcs run clockwise on screen from the top right corner; cairo_arc joins each to the
        // last with a line, which draws the straight sides.
        cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
        cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    }
}

}  // namespace

void Canvas::fillRoundedBox(const Box& box, double radius, const Color& color, const Matrix& m, double opacity) {
    if (box.empty() || !(opacity > 0) || !(color.alpha > 0)) return;
    cairo_t* cr = cairo_->cr;
    cairo_save(cr);
    cairo_matrix_t cm = cairoMatrix(m);
    cairo_transform(cr, &cm);
    roundedPath(cr, box, radius);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * std::min(opacity, 1.0));
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::strokeRoundedBox(const Box& box, double radius, double width, const Color& color, const Matrix& m,
                              double opacity) {
    if (box.empty() || !(width > 0) || !(opacity > 0) || !(color.alpha > 0)) return;
    cairo_t* cr = cairo_->cr;
    cairo_save(cr);
    cairo_matrix_t cm = cairoMatrix(m);
    cairo_transform(cr, &cm);
    // Outer edge minus inner edge, so the border never spills outside.
    roundedPath(cr, box, radius);
    cairo_path_t* outer = cairo_copy_path(cr);
    // Taking the border's width off the radius keeps both corner arcs on one centre, so the border
    // is equally thick around the bend.
    roundedPath(cr, box.insetBy(width, width), std::max(0.0, radius - width));
    cairo_path_t* inner = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, outer);
    // With no inner box the outer shape fills solid, as when a border of 5 meets a box 10 pixels
    // wide.
    if (!box.insetBy(width, width).empty()) cairo_append_path(cr, inner);
    cairo_path_destroy(outer);
    cairo_path_destroy(inner);
    // Both outlines run the same way, so the winding rule would fill the middle too; even-odd
    // leaves it open.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * std::min(opacity, 1.0));
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::beginGroup() { cairo_push_group(cairo_->cr); }

void Canvas::endGroup(Blend blend, double opacity) {
    cairo_t* cr = cairo_->cr;
    // The pop comes before the save, since Cairo requires saves and restores to balance inside a
    // group. The operator is set afterwards, so it acts between the finished group and what lies
    // below.
    cairo_pop_group_to_source(cr);
    cairo_save(cr);
    cairo_set_operator(cr, cairoOperator(blend));
    cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr);
}

void Canvas::endMaskedGroup(Blend blend, double opacity) {
    cairo_t* cr = cairo_->cr;
    // The mask was begun last, so it is popped first; the next pop yields the content. Only the
    // mask's alpha counts, not its colours.
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_pop_group_to_source(cr);
    if (opacity < 1) {
        // Fold the opacity into the content so one mask call does both.
        cairo_push_group(cr);
        cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0, 1.0));
        cairo_pop_group_to_source(cr);
    }
    cairo_save(cr);
    cairo_set_operator(cr, cairoOperator(blend));
    cairo_mask(cr, mask);
    cairo_restore(cr);
    cairo_pattern_destroy(mask);
}

}  // namespace tovik::draw
