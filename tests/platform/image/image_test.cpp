/*
 * Checks the pixel buffer's layout, its sharing on copy and its byte order.
 */
#include "platform/image/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace tovik {
namespace {

TEST(Images, startTransparentWithAlignedRows) {
    Image image(3, 2);
    EXPECT_EQ(image.stride() % 64, 0);
    // Three pixels of four bytes need 12 bytes; together with the multiple of 64 above, the row
    // takes at least 64.
    EXPECT_GE(image.stride(), 12);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.data()) % 64, 0u);
    EXPECT_EQ(image.pixel(2, 1), 0u);
    EXPECT_TRUE(Image().empty());
    EXPECT_THROW(Image(-1, 4), std::invalid_argument);
}

TEST(Images, copiesShareAndClonesDoNot) {
    Image a(4, 4);
    Image shared = a;
    Image own = a.clone();
    a.row(1)[4] = 0x7f;  // blue of pixel (1, 1)
    EXPECT_EQ(shared.pixel(1, 1), 0x7fu);
    EXPECT_EQ(own.pixel(1, 1), 0u);
    // samePixels asks about the shared buffer: the copy sees the write to a, the clone does not.
    EXPECT_TRUE(a.samePixels(shared));
    EXPECT_FALSE(a.samePixels(own));
}

TEST(Images, pixelReadsAsCairoArgb) {
    Image image(1, 1);
    std::uint8_t* p = image.row(0);
    p[0] = 0x11;  // B
    p[1] = 0x22;  // G
    p[2] = 0x33;  // R
    p[3] = 0xff;  // A
    // Bytes B, G, R, A read as one little-endian word, so alpha ends up in the top byte.
    EXPECT_EQ(image.pixel(0, 0), 0xff332211u);
}

}  // namespace
}  // namespace tovik
