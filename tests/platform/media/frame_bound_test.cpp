// A frame larger than the largest read (8192 pixels a side, the pixels of
// 8K) is refused with its sentence when the file is probed or opened, before
// any frame is decoded: a valid 16000 × 16000 file once took gigabytes.
#include "media_fixture.h"

#include "child_peak.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"

#include <functional>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using FrameBound = testing::MediaFolder;

TEST_F(FrameBound, aFrameBeyondTheBoundIsRefusedAtOpenAndOneWithinItIsRead) {
    // Two frames of one bit a pixel, left unfilled, as PNG in Matroska: even
    // 16000 × 16000 is made in a few seconds and a few hundred kilobytes.
    auto made = [&](const std::string& name, const std::string& size) {
        return make(name, {"nullsrc=size=" + size + ":rate=25,format=monob"},
                    {"-frames:v", "2", "-c:v", "png", "-pred", "none", "-compression_level", "1"});
    };
    const struct {
        const char* name;
        const char* size;
        bool read;
    } cases[] = {
        {"enorme.mkv", "16000x16000", false},
        {"largo.mkv", "8193x16", false},       // one side too long
        {"quadrado.mkv", "6000x6000", false},  // more pixels than 8K
        {"alto.mkv", "16x8192", true},
        {"8k.mkv", "4320x8192", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = made(c.name, c.size);
        if (c.read) {
            EXPECT_NO_THROW(probe(file));
            VideoReader reader(file, {.maxSize = {64, 64}});
            EXPECT_TRUE(reader.next());
            continue;
        }
        const std::string size = std::string(c.size).replace(std::string(c.size).find('x'), 1, " × ");
        const std::string sentence = "Não deu para abrir " + std::string(c.name) + ": o quadro tem " + size +
                                     " pixels, mais que os 8192 × 4320 (8K) que o app lê.";
        for (const auto& open : std::initializer_list<std::function<void()>>{
                 [&] { probe(file); }, [&] { VideoReader reader(file); },
                 [&] { readPicture(file, {64, 64}); }}) {
            try {
                open();
                ADD_FAILURE() << "opened";
            } catch (const TovikError& e) {
                EXPECT_EQ(std::string(e.what()), sentence);
            }
        }
    }
    // The refusal costs no frame: opening the 16000 × 16000 file alone stays
    // far below one decoded frame (a gigabyte as BGRA).
    const long peak = testing::childPeakKilobytes([&] {
        try {
            VideoReader reader(folder_ / "enorme.mkv");
        } catch (const TovikError&) {
            return true;
        }
        return false;
    });
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 600 * 1024);
}

}  // namespace
}  // namespace tovik::media
