#include "platform/draw/text_layout.h"

#include "platform/draw/alpha_blur.h"

#include <cairo.h>
#include <glib.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

namespace tovik::draw {

namespace {

// Cairo 1.16 (Debian 12's) races in its scaled fonts' glyph caches when two
// threads measure or draw text at once, even through fonts of their own, and
// corrupts the heap under load: every use of fonts holds this lock, from a
// layout's making to its last unref.
std::recursive_mutex& fontLock() {
    static std::recursive_mutex lock;
    return lock;
}
using FontGuard = std::lock_guard<std::recursive_mutex>;

// This thread's Pango context. Metrics are not hinted, so a text measures
// the same at every size and position and layouts agree with their images.
PangoContext* context() {
    struct Holder {
        PangoContext* context = nullptr;
        Holder() {
            FontGuard guard(fontLock());
            PangoFontMap* map = pango_cairo_font_map_new();
            context = pango_font_map_create_context(map);
            g_object_unref(map);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
            pango_context_set_round_glyph_positions(context, FALSE);
        }
        ~Holder() {
            FontGuard guard(fontLock());
            g_object_unref(context);
        }
    };
    thread_local Holder holder;
    return holder.context;
}

double units(int pango) { return double(pango) / PANGO_SCALE; }

PangoLayout* makeLayout(std::string_view text, const Font& font, double kern, Align align, double width,
                        double height = 0) {
    PangoLayout* layout = pango_layout_new(context());
    // Plain text only: set_text never interprets markup.
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_weight(description, PangoWeight(std::clamp(font.weight, 100, 1000)));
    double size = std::isfinite(font.size) ? std::clamp(font.size, 0.1, 10000.0) : 12;
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    if (kern != 0 && std::isfinite(kern)) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(int(std::lround(kern * PANGO_SCALE))));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    if (width > 0 && std::isfinite(width)) {
        pango_layout_set_width(layout, int(std::min(width, 1e6) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (height > 0 && std::isfinite(height)) {
            pango_layout_set_height(layout, int(std::min(height, 1e6) * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    }
    pango_layout_set_alignment(layout, align == Align::left    ? PANGO_ALIGN_LEFT
                                       : align == Align::right ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_CENTER);
    return layout;
}

// Fonts whose glyphs are colour pictures (emoji) have no outline to stroke.
bool pictureFont(PangoFont* font) {
    hb_font_t* hb = pango_font_get_hb_font(font);
    if (!hb) return false;
    hb_face_t* face = hb_font_get_face(hb);
    return hb_ot_color_has_png(face) || hb_ot_color_has_svg(face);
}

// Calls `draw(font, glyphs, x, baseline)` for every run of the layout with
// the glyphs `pick(byteIndex)` rejects blanked out (their advance stays, so
// the rest keep their places). Runs with nothing picked are skipped.
template <class Pick, class Draw>
void eachRun(PangoLayout* layout, Pick pick, Draw draw) {
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (!run) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(it, nullptr, &logical);
        int baseline = pango_layout_iter_get_baseline(it);
        PangoGlyphString* glyphs = pango_glyph_string_copy(run->glyphs);
        bool any = false;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            size_t index = size_t(run->item->offset + glyphs->log_clusters[i]);
            if (pick(index) && glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY)
                any = true;
            else
                glyphs->glyphs[i].glyph = PANGO_GLYPH_EMPTY;
        }
        if (any) draw(run->item->analysis.font, glyphs, units(logical.x), units(baseline));
        pango_glyph_string_free(glyphs);
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

}  // namespace

struct TextLayout::Pango {
    PangoLayout* layout = nullptr;
    ~Pango() {
        FontGuard guard(fontLock());
        if (layout) g_object_unref(layout);
    }
};

TextLayout::TextLayout(StyledText styled) : styled_(std::move(styled)), pango_(new Pango) {
    // Pango refuses invalid UTF-8 and shapes a long stack of marks slowly; a
    // caller's offsets into such a text were meaningless anyway.
    styled_.text = validText(styled_.text);
    FontGuard guard(fontLock());
    pango_->layout =
        makeLayout(styled_.text, styled_.font, styled_.kern, styled_.align, styled_.width, styled_.height);
}
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

Box TextLayout::used() const {
    FontGuard guard(fontLock());
    PangoRectangle logical;
    pango_layout_get_extents(pango_->layout, nullptr, &logical);
    return {units(logical.x), units(logical.y), units(logical.width), units(logical.height)};
}

Box TextLayout::bounds(size_t from, size_t to) const {
    to = std::min(to, styled_.text.size());
    if (from >= to) return {};
    FontGuard guard(fontLock());
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    PangoLayoutIter* it = pango_layout_get_iter(pango_->layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        size_t start = size_t(line->start_index), end = start + size_t(line->length);
        size_t a = std::max(from, start), b = std::min(to, end);
        if (a >= b) continue;
        PangoRectangle extents;
        pango_layout_iter_get_line_extents(it, nullptr, &extents);
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, int(a), int(b), &ranges, &count);
        for (int i = 0; i < count; ++i) {
            x0 = std::min(x0, units(ranges[2 * i]));
            x1 = std::max(x1, units(ranges[2 * i + 1]));
        }
        g_free(ranges);
        if (count > 0) {
            y0 = std::min(y0, units(extents.y));
            y1 = std::max(y1, units(extents.y + extents.height));
        }
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool TextLayout::cutsWords() const {
    FontGuard guard(fontLock());
    int count = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(pango_->layout, &count);
    const char* text = pango_layout_get_text(pango_->layout);
    for (GSList* l = pango_layout_get_lines_readonly(pango_->layout); l && l->next; l = l->next) {
        const PangoLayoutLine* next = static_cast<const PangoLayoutLine*>(l->next->data);
        if (next->is_paragraph_start) continue;
        const long at = g_utf8_pointer_to_offset(text, text + next->start_index);
        if (at < count && !attributes[at].is_line_break) return true;
    }
    return false;
}

Image TextLayout::image(size_t from, size_t to, const Box& rect, double scale) const {
    double fw = std::ceil(rect.width * scale), fh = std::ceil(rect.height * scale);
    if (!(fw >= 1 && fh >= 1) || fw > 16384 || fh > 16384 || !std::isfinite(rect.x) || !std::isfinite(rect.y))
        return {};
    const int w = int(fw), h = int(fh);
    Image out(w, h);
    std::unique_lock guard(fontLock());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(out.data(), CAIRO_FORMAT_ARGB32, w, h, out.stride());
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.x, -rect.y);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    PangoLayout* layout = pango_->layout;
    auto inRange = [&](size_t i) { return i >= from && i < to; };
    auto colorAt = [&](size_t i) {
        const Color* c = &styled_.color;
        for (const auto& run : styled_.runs)
            if (i >= run.from && i < run.to) c = &run.color;
        return *c;
    };
    auto fillWhere = [&](cairo_t* target, auto pick) {
        eachRun(layout, pick, [&](PangoFont* font, PangoGlyphString* glyphs, double x, double y) {
            cairo_move_to(target, x, y);
            pango_cairo_show_glyph_string(target, font, glyphs);
        });
    };
    // The letters, each run in its colour.
    auto fillColours = [&](auto pick) {
        std::vector<Color> colours{styled_.color};
        for (const auto& run : styled_.runs)
            if (std::find(colours.begin(), colours.end(), run.color) == colours.end()) colours.push_back(run.color);
        for (const Color& c : colours) {
            setColor(cr, c);
            fillWhere(cr, [&](size_t i) { return pick(i) && colorAt(i) == c; });
        }
    };
    const bool outlined = styled_.outline > 0 && std::isfinite(styled_.outline);
    // The outline's coverage, stroked once for the shadow and the letters
    // both. Stroking is the dearest step of a text's picture and touches no
    // font once the glyphs' path is taken, so it runs without the font lock.
    cairo_surface_t* outline = nullptr;
    if (outlined) {
        cairo_new_path(cr);
        eachRun(layout, inRange, [&](PangoFont* font, PangoGlyphString* glyphs, double x, double y) {
            if (pictureFont(font)) return;
            cairo_move_to(cr, x, y);
            pango_cairo_glyph_string_path(cr, font, glyphs);
        });
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_new_path(cr);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        guard.unlock();
        outline = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* oc = cairo_create(outline);
        cairo_set_matrix(oc, &m);
        cairo_set_line_join(oc, CAIRO_LINE_JOIN_ROUND);
        cairo_append_path(oc, path);
        cairo_set_line_width(oc, 2 * styled_.outline);
        cairo_set_source_rgba(oc, 0, 0, 0, 1);
        cairo_stroke(oc);
        cairo_destroy(oc);
        cairo_path_destroy(path);
        cairo_surface_flush(outline);
        guard.lock();
    }
    // `target` covered by the outline in its current source, in device pixels.
    auto paintOutline = [&](cairo_t* target) {
        cairo_save(target);
        cairo_identity_matrix(target);
        cairo_mask_surface(target, outline, 0, 0);
        cairo_restore(target);
    };

    if (styled_.shadow && styled_.shadow->color.alpha > 0) {
        // The shadow of what the first pass draws (the outline when there is
        // one, else the letters), cast once under everything.
        const Shadow& s = *styled_.shadow;
        cairo_surface_t* plane = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* pc = cairo_create(plane);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_set_matrix(pc, &m);
        cairo_set_source_rgba(pc, 0, 0, 0, 1);
        fillWhere(pc, inRange);
        if (outline) paintOutline(pc);
        cairo_destroy(pc);
        cairo_surface_flush(plane);
        // The blur touches no font: other threads' text goes on meanwhile.
        guard.unlock();
        blurAlpha(cairo_image_surface_get_data(plane), w, h, cairo_image_surface_get_stride(plane),
                  std::max(0.0, s.blur) * scale / 2);
        guard.lock();
        cairo_surface_mark_dirty(plane);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        setColor(cr, s.color);
        cairo_mask_surface(cr, plane, s.dx * scale, -s.dy * scale);
        cairo_restore(cr);
        cairo_surface_destroy(plane);
    }
    if (outline) {
        setColor(cr, styled_.outlineColor);
        paintOutline(cr);
        cairo_surface_destroy(outline);
    }
    if (styled_.gradient) {
        Box g = bounds(0, styled_.text.size());
        if (g.empty()) g = rect;
        cairo_push_group(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        fillWhere(cr, inRange);
        cairo_set_operator(cr, CAIRO_OPERATOR_IN);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, g.minY(), 0, g.maxY());
        const Color& top = styled_.gradient->top;
        const Color& bottom = styled_.gradient->bottom;
        cairo_pattern_add_color_stop_rgba(gradient, 0, top.red, top.green, top.blue, top.alpha);
        cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        cairo_pattern_destroy(gradient);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_paint(cr);
        // Marked words keep their own colour over the gradient.
        fillColours([&](size_t i) {
            if (!inRange(i)) return false;
            for (const auto& run : styled_.runs)
                if (run.solid && i >= run.from && i < run.to) return true;
            return false;
        });
    } else {
        fillColours(inRange);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return out;
}

double lineWidth(std::string_view text, const Font& font) {
    const std::string valid = validText(text);
    FontGuard guard(fontLock());
    PangoLayout* layout = makeLayout(valid, font, 0, Align::left, 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return units(logical.width);
}

namespace {

// A control character: Pango draws each as a box of its hex code. Tab and
// the line breaks lay out, so they stay.
bool dropped(gunichar c) {
    if (c == '\t' || c == '\n' || c == '\r') return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string validText(std::string_view text) {
    // A NUL byte is never part of a longer UTF-8 sequence, so dropping it first is safe.
    std::string bare;
    bare.reserve(text.size());
    for (char c : text)
        if (c != '\0') bare += c;
    if (!g_utf8_validate(bare.data(), gssize(bare.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(bare.data(), gssize(bare.size()));
        bare = valid;
        g_free(valid);
    }
    // Control characters are left out, as NUL is, and marks past kMostMarks
    // on one letter: shaping a cluster costs as the square of its marks, and
    // no script stacks more.
    std::string out;
    std::size_t marks = 0, kept = 0;
    for (const char* at = bare.data(); at < bare.data() + bare.size();) {
        const char* next = g_utf8_next_char(at);
        const unsigned char lead = static_cast<unsigned char>(*at);
        const gunichar c = lead < 0x80 ? gunichar(lead) : g_utf8_get_char(at);
        const bool mark = lead >= 0xCC && g_unichar_ismark(c);
        marks = mark ? marks + 1 : 0;
        if (marks > kMostMarks || dropped(c)) {
            if (out.empty()) out.reserve(bare.size());
            out.append(bare, kept, std::size_t(at - bare.data()) - kept);
            kept = std::size_t(next - bare.data());
        }
        at = next;
    }
    if (kept == 0) return bare;
    out.append(bare, kept);
    return out;
}

std::string StyledText::key() const {
    std::string k;
    auto number = [&](double v) {
        // "%.6g" as the C locale writes it: a desktop comma would run into the separator.
        char b[32];
        k.append(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 6).ptr);
        k += ',';
    };
    auto colour = [&](const Color& c) {
        number(c.red), number(c.green), number(c.blue), number(c.alpha);
    };
    number(double(text.size()));
    k += text;
    k += '|';
    k += font.family;
    k += '|';
    number(font.size), number(font.weight);
    colour(color);
    number(kern), number(int(align)), number(width), number(height), number(outline);
    colour(outlineColor);
    if (shadow) {
        k += 's';
        colour(shadow->color);
        number(shadow->blur), number(shadow->dx), number(shadow->dy);
    }
    if (gradient) {
        k += 'g';
        colour(gradient->top);
        colour(gradient->bottom);
    }
    for (const auto& r : runs) {
        k += 'r';
        number(double(r.from)), number(double(r.to));
        colour(r.color);
        k += r.solid ? '1' : '0';
    }
    return k;
}

}  // namespace tovik::draw
