/*
 * Decodes PNG bytes into a premultiplied BGRA image by two routes. The fast one walks the chunks,
 * gathers the compressed data, inflates it in one go, then undoes the row filters and converts
 * each row. Whenever it returns nothing, Cairo's reader starts again from the first byte, and only
 * a failure there throws. The fast route's buffers and inflater belong to the thread and keep
 * their memory between calls.
 */
#include "platform/draw/png.h"

#include "document/tovik_error.h"

#include <cairo.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tovik::draw {

namespace {

struct PngSource {
    std::string_view bytes;
    size_t at = 0;
};

cairo_status_t readPngBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    // The position never passes the end, so the subtraction cannot wrap; a request for more than
    // remains fails whole and copies nothing.
    if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

std::uint32_t bigEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The colour times alpha exactly as Cairo's PNG reader rounds it, so both
// paths give the same pixels.
inline std::uint8_t premultiplied(unsigned alpha, unsigned colour) {
    // Divides by 255 with rounding but without a division: alpha 128 and colour 200 give 25728,
    // then 25828 after adding the high part, and 100 after the shift.
    unsigned t = alpha * colour + 0x80;
    return std::uint8_t((t + (t >> 8)) >> 8);
}

inline std::uint8_t paeth(int a, int b, int c) {
    // Picks the neighbour nearest to left + up - corner: with 10, 20 and 12 the estimate is 18, so
    // 20 wins. Ties go to left, then up, an order the PNG format fixes.
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// The fast path for what the headless browser sends: 8-bit RGBA or RGB,
// not interlaced, no transparency chunk. The image data is inflated in one
// call into a buffer this thread keeps, so a stream of big frames does not
// map fresh memory each time. Anything else (or anything malformed) is
// left to the general reader.
std::optional<Image> decodeSimplePng(std::string_view bytes, Image&& into) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // The signature plus one whole IHDR chunk: 13 bytes of data and 12 of framing.
    if (size < 8 + 25 || std::memcmp(p, kSignature, 8) != 0) return std::nullopt;
    size_t at = 8;
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    thread_local std::vector<unsigned char> compressed;
    // Clearing keeps the capacity. The image data may be split over several IDAT chunks, and the
    // single inflate call needs them joined.
    compressed.clear();
    bool header = false, end = false;
    while (!end) {
        if (size - at < 12) return std::nullopt;
        const std::uint32_t length = bigEndian(p + at);
        const unsigned char* type = p + at + 4;
        // Comparing against what remains, rather than adding to the position, means a huge length
        // cannot overflow; the test above ensures the 12 framing bytes are there.
        if (length > size - at - 12) return std::nullopt;
        const unsigned char* data = p + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13) return std::nullopt;
            width = bigEndian(data);
            height = bigEndian(data + 4);
            const int depth = data[8], colour = data[9];
            if (depth != 8 || (colour != 6 && colour != 2) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return std::nullopt;
            if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15) return std::nullopt;
            channels = colour == 6 ? 4 : 3;
            header = true;
        } else if (!header) {
            return std::nullopt;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            end = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) {
            return std::nullopt;
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // a critical chunk this path does not know
        }
        // Ancillary chunks, whose type begins in lower case as in gAMA, arrive here unread and are
        // stepped over.
        at += size_t(length) + 12;
    }
    const size_t rowBytes = size_t(width) * size_t(channels);
    // Each row has a filter byte in front: 100 by 50 pixels of RGBA need 401 * 50 = 20050 bytes.
    const size_t expected = (rowBytes + 1) * height;
    thread_local std::vector<unsigned char> raw;
    // The buffer only grows and may be larger than this picture, so the code below counts with
    // expected, not with its size.
    if (raw.size() < expected) raw.resize(expected);
    thread_local std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return std::nullopt;
    size_t produced = 0;
    // Given a place for the produced count, libdeflate accepts output shorter than the buffer, so
    // the count is compared as well; longer output fails by itself.
    if (libdeflate_zlib_decompress(inflater.get(), compressed.data(), compressed.size(), raw.data(), expected,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != expected)
        return std::nullopt;

    // The old picture's contents need no clearing, because the loop below writes every pixel. Up
    // to here into is untouched.
    Image image = into.width() == int(width) && into.height() == int(height) && into.unique()
                      ? std::move(into)
                      : Image(static_cast<int>(width), static_cast<int>(height));
    // Filters work on bytes, and the left neighbour is the same channel one pixel back, hence this
    // distance.
    const int bpp = channels;
    const unsigned char* previous = nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* line = raw.data() + y * (rowBytes + 1);
        const int filter = line[0];
        unsigned char* row = line + 1;
        // Filters are undone in place, top to bottom and left to right, because each byte is
        // predicted from neighbours already restored. Neighbours outside the picture count as
        // zero, so the first row has no previous and the up filter leaves it alone.
        switch (filter) {
            case 0:
                break;
            case 1:
                // The cast wraps modulo 256 as the format requires: 250 plus 10 gives 4.
                for (size_t i = size_t(bpp); i < rowBytes; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
                break;
            case 2:
                if (previous)
                    for (size_t i = 0; i < rowBytes; ++i) row[i] = std::uint8_t(row[i] + previous[i]);
                break;
            case 3:
                for (size_t i = 0; i < rowBytes; ++i) {
                    const int left = i >= size_t(bpp) ? row[i - bpp] : 0;
                    const int up = previous ? previous[i] : 0;
                    // The sum is taken as int, so two large neighbours do not lose their ninth bit
                    // before halving.
                    row[i] = std::uint8_t(row[i] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (size_t i = 0; i < rowBytes; ++i) {
                    const int left = i >= size_t(bpp) ? row[i - bpp] : 0;
                    const int up = previous ? previous[i] : 0;
                    const int corner = previous && i >= size_t(bpp) ? previous[i - bpp] : 0;
                    row[i] = std::uint8_t(row[i] + paeth(left, up, corner));
                }
                break;
            default:
                // The reused image may already be moved from and partly written; the caller's
                // other route builds its own, so nothing depends on it.
                return std::nullopt;
        }
        // Must be kept before the loops below, which advance row as they convert.
        previous = row;
        std::uint8_t* out = image.row(int(y));
        if (channels == 4) {
            for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
                const unsigned alpha = row[3];
                if (alpha == 0) {
                    // Premultiplied colour is zero where alpha is zero, so whatever colour the
                    // file holds there is dropped.
                    std::memset(out, 0, 4);
                } else if (alpha == 255) {
                    out[0] = row[2], out[1] = row[1], out[2] = row[0], out[3] = 255;
                } else {
                    out[0] = premultiplied(alpha, row[2]);
                    out[1] = premultiplied(alpha, row[1]);
                    out[2] = premultiplied(alpha, row[0]);
                    out[3] = std::uint8_t(alpha);
                }
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, row += 3, out += 4)
                out[0] = row[2], out[1] = row[1], out[2] = row[0], out[3] = 255;
        }
    }
    return image;
}

}  // namespace

Image decodePng(std::string_view bytes, const char* sentence) { return decodePng(bytes, sentence, Image()); }

Image decodePng(std::string_view bytes, const char* sentence, Image&& into) {
    if (auto fast = decodeSimplePng(bytes, std::move(into))) return std::move(*fast);
    PngSource source{bytes};
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png_stream(readPngBytes, &source), cairo_surface_destroy);
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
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
        // Rows are copied one at a time, stepping by Cairo's stride on one side and by the image's
        // own rows on the other.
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
