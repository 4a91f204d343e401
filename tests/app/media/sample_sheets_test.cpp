// The sample sheet modes, run as the built program: each writes a
// 2100-pixel-wide PNG of every built-in look and prints the count.
#include "app/media/mervex_run.h"

#include <fstream>

namespace tovik::testing {
namespace {

// Runs the sheet modes and judges each picture by its header alone, without decoding it: the size
// shows how many looks or templates were laid out, and the printed count must agree with it.
class SampleSheets : public MervexRun {
protected:
    // Width and height from the PNG header.
    static std::pair<long, long> pngSize(const fs::path& file) {
        // The first 24 bytes hold the 8-byte signature, the length and type of the first chunk,
        // then the width at byte 16 and the height at byte 20.
        std::ifstream in(file, std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        // A missing or short file, or another format, gives (-1, -1), which fails the size
        // comparison instead of comparing stray bytes.
        if (!in || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG") return {-1, -1};
        // PNG stores numbers with the high byte first: 0, 0, 8, 52 is 8 × 256 + 52 = 2100.
        auto be = [&](int at) {
            return long(header[at]) << 24 | long(header[at + 1]) << 16 | long(header[at + 2]) << 8 | header[at + 3];
        };
        return {be(16), be(20)};
    }
};

TEST_F(SampleSheets, EachSheetIsA2100WidePngOfEveryBuiltInLook) {
    struct SheetMode {
        const char* flag;
        const char* out;
        long height;  // (n + 2) / 3 rows of 150
    };
    // Three looks to a row, rounded up: 23 looks take (23 + 2) / 3 = 8 rows, and 18 take 6. A new
    // built-in look changes the count and perhaps the height.
    for (const SheetMode& c : {SheetMode{"--amostras-legenda", "amostras: 23\n", 8 * 150},
                          SheetMode{"--amostras-texto", "amostras: 18\n", 6 * 150}}) {
        // Skips the two dashes, so each mode gets a picture of its own name.
        fs::path picture = folder_ / (std::string(c.flag + 2) + ".png");
        Finished run = mervex({c.flag, picture.string()});
        EXPECT_EQ(run.out, c.out) << c.flag;
        EXPECT_EQ(run.status, 0) << c.flag;
        EXPECT_EQ(pngSize(picture), std::make_pair(2100L, c.height)) << c.flag;
    }
}

TEST_F(SampleSheets, TheFirstSheetFlagDecidesAndAnUnwritablePathStillCounts) {
    fs::path text = folder_ / "texto.png";
    Finished run = mervex({"--amostras-texto", text.string(), "--amostras-legenda", (folder_ / "x.png").string()});
    EXPECT_EQ(run.out, "amostras: 18\n");
    EXPECT_EQ(pngSize(text).second, 6 * 150);
    EXPECT_FALSE(fs::exists(folder_ / "x.png"));

    // The folder sem-pasta is never created, so the picture cannot be written; the mode still
    // prints its count and ends with status 0.
    Finished unwritable = mervex({"--amostras-legenda", (folder_ / "sem-pasta" / "a.png").string()});
    EXPECT_EQ(unwritable.out, "amostras: 23\n");
    EXPECT_EQ(unwritable.status, 0);
}

TEST_F(SampleSheets, TheMotionStripIsOneStillOfEveryTemplateSideBySide) {
    fs::path picture = folder_ / "motion.png";
    Finished run = mervex({"--amostras-motion", picture.string(), "preto", "janela"});
    EXPECT_EQ(run.out, "amostras de motion: 6\n");
    EXPECT_EQ(run.status, 0);
    // Six stills share the width, 2160 / 6 = 360 pixels each.
    EXPECT_EQ(pngSize(picture), std::make_pair(2160L, 640L));
}

TEST_F(SampleSheets, WithoutTheBrowserTheMotionStripNamesThePackageAndFails) {
    // Points the browser setting at a path that does not exist, so the result does not depend on
    // whether the machine has chromium.
    extraEnvironment = {"MERVEX_CHROMIUM=" + (folder_ / "sem-chromium").string()};
    fs::path picture = folder_ / "motion.png";
    Finished run = mervex({"--amostras-motion", picture.string()});
    EXPECT_EQ(run.out, "ERRO: Para desenhar os motions, instale o pacote chromium (sudo apt install chromium).\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(picture));
}

}  // namespace
}  // namespace tovik::testing
