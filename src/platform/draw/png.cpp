#include "platform/draw/png.h"

#include "document/tovik_error.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tovik::draw {

namespace {

struct PngSource {
    std::string_view bytes;
    size_t at = 0;
};

cairo_status_t readPngBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image decodePng(std::string_view bytes, const char* sentence) {
    PngSource source{bytes};
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png_stream(readPngBytes, &source), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw TovikError(sentence, cairo_status_to_string(cairo_surface_status(surface.get())));
    cairo_surface_flush(surface.get());
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto format = cairo_image_surface_get_format(surface.get());
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = pixels + std::ptrdiff_t(y) * stride;
        std::uint8_t* out = image.row(y);
        if (format == CAIRO_FORMAT_ARGB32) {
            std::memcpy(out, in, size_t(width) * 4);
        } else {  // RGB24: the fourth byte is unused, so the pixel is opaque
            std::memcpy(out, in, size_t(width) * 4);
            for (int x = 0; x < width; ++x) out[x * 4 + 3] = 255;
        }
    }
    return image;
}

}  // namespace tovik::draw
