// What the AI is told of each file of a B-roll folder.
#include "platform/media/media_fixture.h"
#include "tools/cover_frame.h"

namespace tovik::tools {
namespace {

class Describe : public testing::MediaFolder {};

TEST_F(Describe, APlainVideoStillSaysWhatItIs) {
    // Mid grey, no face, no text, no colour: nothing to label but its kind.
    const auto video = make("cinza_liso.mp4", {"color=c=0x808080:size=320x240:rate=30:duration=4"},
                            {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const auto about = describe(video, nullptr);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->about, "cinza liso: vídeo de 4 s");
    EXPECT_NEAR(about->length, 4, 0.1);
}

}  // namespace
}  // namespace tovik::tools
