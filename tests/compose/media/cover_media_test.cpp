// Cover pictures of a real video: the frame at the asked time at the render
// size, PNG or JPEG by the target's name, the old file kept on failure.
#include "compose/media/compose_media_fixture.h"

#include "compose/cover.h"
#include "document/tovik_error.h"
#include "platform/media/picture_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tovik::compose_test {
namespace {

class CoverPicture : public ComposeMedia {
protected:
    // Red for the first second, blue for the next, with a tone.
    Project redThenBlue() {
        fs::path video = make("cores.mp4",
                              {"color=c=red:s=270x480:r=30:d=1", "color=c=blue:s=270x480:r=30:d=1",
                               "sine=frequency=440:sample_rate=48000:duration=2"},
                              {"-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                               "-shortest"});
        Project p;
        p.source = url(video);
        p.clips = {clip(0, 2)};
        return p;
    }
    static std::string head(const fs::path& file, size_t n) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), std::streamsize(n));
        return bytes;
    }
    static bool reddish(std::uint32_t argb) { return ((argb >> 16) & 0xFF) > 180 && (argb & 0xFF) < 80; }
    static bool bluish(std::uint32_t argb) { return (argb & 0xFF) > 180 && ((argb >> 16) & 0xFF) < 80; }
};

TEST_F(CoverPicture, isTheFrameAtTheTimeAtTheRenderSizeAsPngOrJpeg) {
    Project p = redThenBlue();
    fs::path png = folder_ / "Aula-capa.png";
    cover(p, 0.5, url(png), std::nullopt);
    EXPECT_EQ(head(png, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    Image red = media::readPicture(png);
    EXPECT_EQ(red.width(), 1080);
    EXPECT_EQ(red.height(), 1920);
    EXPECT_TRUE(reddish(red.pixel(540, 960)));

    fs::path jpeg = folder_ / "capa.JPG";
    cover(p, 40, url(jpeg), std::nullopt);  // past the end: the last moment
    EXPECT_EQ(head(jpeg, 3), std::string("\xFF\xD8\xFF", 3));
    EXPECT_TRUE(bluish(media::readPicture(jpeg).pixel(540, 960)));

    fs::path bare = folder_ / "capa";
    cover(p, 1.5, url(bare), std::nullopt);
    EXPECT_EQ(head(bare, 4), std::string("\x89PNG", 4));
}

TEST_F(CoverPicture, aTitleIsDrawnOverTheFrame) {
    Project p = redThenBlue();
    fs::path plain = folder_ / "sem.png", titled = folder_ / "com.png";
    cover(p, 1.5, url(plain), std::nullopt);
    cover(p, 1.5, url(titled), "TÍTULO GRANDE");
    Image a = media::readPicture(plain), b = media::readPicture(titled);
    // The title sits at 30 % from the bottom: that band changes, the top does not.
    EXPECT_GT(difference(a, b, 0, 1240, 1080, 1440), 5.0);
    EXPECT_LT(difference(a, b, 0, 0, 1080, 400), 1.0);
}

TEST_F(CoverPicture, aFailedCoverLeavesTheOldFile) {
    Project p = redThenBlue();
    p.source = url(folder_ / "nao-existe.mp4");
    fs::path target = folder_ / "capa.png";
    std::ofstream(target) << "a capa anterior";
    EXPECT_THROW(cover(p, 0.5, url(target), std::nullopt), TovikError);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a capa anterior");
}

}  // namespace
}  // namespace tovik::compose_test
