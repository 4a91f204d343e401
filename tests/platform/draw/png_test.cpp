/*
 * Builds small PNG files byte by byte in memory and checks what decodePng makes of them. A sample
 * list from picture goes through png, which filters the rows, wraps them in a zlib stream and
 * frames the result as checksummed chunks. The same samples are written at 8 bits, at 8 bits with
 * divided image data, and at 16 bits, and the decoded images must agree. Damaged copies of one
 * good file must raise the error text the caller passed.
 */
#include "document/tovik_error.h"
#include "platform/draw/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovik::draw {
namespace {

// A PNG writer of the test's own: stored (uncompressed) deflate blocks and a
// chosen filter per row, so every row filter of the reader is exercised.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

void put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
}

void chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type and the data.
    put32(png, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32(body));
}

std::string zlibStored(const std::string& raw) {
    std::string out = "\x78\x01";
    size_t at = 0;
    // The body runs once even for empty input, since a deflate stream needs a final block. 70000
    // bytes would give a block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(char(n & 0xff));
        out.push_back(char(n >> 8));
        // A stored block gives its length low byte first, then the complement of that length.
        out.push_back(char(~n & 0xff));
        out.push_back(char((~n >> 8) & 0xff));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes; unlike the block lengths it is written high byte first.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    put32(out, b << 16 | a);
    return out;
}

int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to left, then above, then corner; the reader must choose in the same order or the
    // row decodes differently.
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// `samples` holds width × height × channels values of 0..255; at 16 bits
// each is written as v × 257, which reads back as v once cut to 8 bits.
std::string png(int width, int height, int channels, int depth, const std::vector<int>& samples, bool split = false) {
    // Bytes in a whole pixel, the distance back to the "left" byte: 3 for RGB at 8 bits, 8 for
    // RGBA at 16.
    const int bpp = channels * depth / 8;
    const size_t rowBytes = size_t(width) * bpp;
    std::vector<unsigned char> rows(rowBytes * height);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (depth == 8) rows[i] = std::uint8_t(samples[i]);
        else rows[2 * i] = rows[2 * i + 1] = std::uint8_t(samples[i]);
    }
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Row 0 takes filter 0 and the five filters then repeat, so a picture needs at least five
        // rows to meet them all.
        const int filter = y % 5;
        raw.push_back(char(filter));
        const unsigned char* row = rows.data() + y * rowBytes;
        const unsigned char* up = y ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered rows, which is what a reader has rebuilt by
            // then; those outside the picture count as 0.
            const int left = i >= size_t(bpp) ? row[i - bpp] : 0, above = up ? up[i] : 0,
                      corner = up && i >= size_t(bpp) ? up[i - bpp] : 0;
            const int predictor = filter == 1 ? left : filter == 2 ? above : filter == 3 ? (left + above) / 2
                                : filter == 4 ? paeth(left, above, corner) : 0;
            // Differences wrap modulo 256: 5 predicted as 250 is stored as 11, and 250 + 11 wraps
            // back to 5.
            raw.push_back(char((row[i] - predictor) & 0xff));
        }
    }
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, std::uint32_t(width));
    put32(header, std::uint32_t(height));
    // Colour type 6 is RGBA and 2 is RGB; the zeros are the compression method, filter method and
    // no interlacing.
    header += {char(depth), char(channels == 4 ? 6 : 2), 0, 0, 0};
    chunk(out, "IHDR", header);
    const std::string data = zlibStored(raw);
    if (split) {  // the image data in two chunks, as large encoders write it
        chunk(out, "IDAT", data.substr(0, data.size() / 3));
        chunk(out, "IDAT", data.substr(data.size() / 3));
    } else {
        chunk(out, "IDAT", data);
    }
    chunk(out, "IEND", "");
    return out;
}

std::vector<int> picture(int width, int height, int channels) {
    std::vector<int> s;
    // Both ends of alpha and their neighbours 1 and 254 are included, where rounding in
    // premultiplication shows.
    const int alphas[] = {0, 255, 1, 128, 254, 77};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s.push_back((x * 37 + y * 11) % 256);
            s.push_back((x * 5 + y * 91 + 13) % 256);
            s.push_back((x * y * 3 + 200) % 256);
            if (channels == 4) s.push_back(alphas[(x + 2 * y) % 6]);
        }
    return s;
}

TEST(PngReading, EightBitPicturesReadAsTheGeneralReaderReadsThemForEveryRowFilter) {
    // The 8-bit files take the quick path; the same pictures at 16 bits go
    // through Cairo's reader, whose premultiplied pixels are the reference.
    for (int channels : {4, 3}) {
        const auto samples = picture(37, 11, channels);
        Image quick = decodePng(png(37, 11, channels, 8, samples));
        Image split = decodePng(png(37, 11, channels, 8, samples, true));
        Image general = decodePng(png(37, 11, channels, 16, samples));
        ASSERT_EQ(quick.width(), 37);
        ASSERT_EQ(quick.height(), 11);
        EXPECT_TRUE(quick.samePixels(general)) << channels << " channels";
        EXPECT_TRUE(quick.samePixels(split)) << channels << " channels";
    }
    // Byte order and the two ends of alpha, read directly.
    Image one = decodePng(png(2, 1, 4, 8, {10, 20, 30, 255, 10, 20, 30, 0}));
    // Pixels read as alpha, red, green, blue from the high byte down: 10, 20, 30 are 0a, 14, 1e.
    EXPECT_EQ(one.pixel(0, 0), 0xff0a141eu);
    // Premultiplied by zero alpha, the colour vanishes.
    EXPECT_EQ(one.pixel(1, 0), 0u);
}

TEST(PngReading, BrokenFilesThrowTheCallersSentence) {
    const std::string good = png(8, 8, 4, 8, picture(8, 8, 4));
    std::string shortData = good;
    // Signature and header take 33 bytes and the chunk's length and type 8 more, so image data
    // starts at offset 41; the declared length no longer matches.
    shortData.erase(60, 40);  // inside the image data
    // Forty bytes end inside the image chunk's type, one letter short.
    for (const std::string& bytes : {shortData, std::string("not a png"), good.substr(0, 40)}) {
        try {
            decodePng(bytes, "O motion não desenhou");
            FAIL() << "read a broken file";
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "O motion não desenhou");
        }
    }
}

}  // namespace
}  // namespace tovik::draw
