/*
 * Writes and reads pictures through real files in the fixture's folder. Two tests draw an image in
 * memory, write it, then look at the file's first bytes and at pixels read back. The third shrinks
 * a generated picture into a box, then gives the reader bytes that are no picture and expects a
 * sentence naming the file.
 */
#include "media_fixture.h"

#include "platform/media/picture_file.h"
#include "document/tovik_error.h"

#include <fstream>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using Pictures = testing::MediaFolder;

// A file shorter than n leaves zero bytes at the end of the string, so the comparison simply
// fails.
std::string head(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    return bytes;
}

Image halfTransparentRed(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            bool left = x < w / 2;
            p[0] = 0;
            p[1] = 0;
            p[2] = left ? 255 : 128;  // premultiplied: red at alpha 128
            p[3] = left ? 255 : 128;
        }
    return image;
}

TEST_F(Pictures, pngKeepsPremultipliedAlphaThroughAWriteAndARead) {
    fs::path target = folder_ / "capa.png";
    writePicture(halfTransparentRed(40, 20), target);
    EXPECT_EQ(head(target, 4), "\x89PNG");
    Image back = readPicture(target);
    ASSERT_EQ(back.width(), 40);
    EXPECT_EQ(back.pixel(5, 5), 0xffff0000u);
    // PNG stores straight alpha: red 128 at alpha 128 is written as 255 and multiplied back to 128
    // on reading, give or take one for rounding.
    std::uint32_t half = back.pixel(35, 5);
    EXPECT_NEAR(int(half >> 24), 128, 1);
    EXPECT_NEAR(int(half >> 16 & 0xff), 128, 1);
}

TEST_F(Pictures, extensionChoosesJpegInAnyCaseAndPngOtherwise) {
    Image image = halfTransparentRed(64, 64);
    for (const char* name : {"a.JPG", "b.jpeg", "c.png", "d"}) {
        writePicture(image, folder_ / name);
        bool jpeg = std::string(name) == "a.JPG" || std::string(name) == "b.jpeg";
        EXPECT_EQ(head(folder_ / name, 2), jpeg ? std::string("\xff\xd8") : std::string("\x89P")) << name;
    }
    Image jpeg = readPicture(folder_ / "a.JPG");
    // x = 8 lies in the opaque half, well away from the edge at 32, so only JPEG's own loss moves
    // the red.
    std::uint32_t p = jpeg.pixel(8, 32);
    EXPECT_EQ(p >> 24, 0xffu);
    EXPECT_NEAR(int(p >> 16 & 0xff), 255, 6);
}

TEST_F(Pictures, readingFitsABoxAndNamesTheFileWhenItFails) {
    auto file = make("foto.png", {"testsrc2=size=400x300:duration=0.04"}, {"-frames:v", "1"});
    // The tighter side decides: 100/400 = 0.25 against 100/300, so 300 rows become 75.
    Image small = readPicture(file, {100, 100});
    EXPECT_EQ(small.width(), 100);
    EXPECT_EQ(small.height(), 75);
    std::ofstream(folder_ / "quebrada.png") << "not a picture";
    try {
        readPicture(folder_ / "quebrada.png");
        FAIL() << "read";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para abrir quebrada.png");
    }
}

}  // namespace
}  // namespace tovik::media
