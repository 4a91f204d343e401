// One project with every kind of layer the picture draws: the exported
// movie's frame against the renderer's full-size frame at the same time.
#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "compose/renderer.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::compose_test {
namespace {

class EveryLayer : public ComposeMedia {};

TEST_F(EveryLayer, theExportedFrameMatchesTheRenderersFullSizeFrame) {
    // A landscape speaker (so the blurred background shows), a cutaway movie,
    // an alpha motion movie and a picture.
    fs::path speaker = talking("fala.mp4", "640x360", 6);
    fs::path other = make("outro.mp4", {"testsrc=size=480x270:rate=30:duration=4"}, kH264);
    fs::path motion = make("motion.mov",
                           {"color=c=0x30C060:size=1080x480:rate=30:duration=4,format=argb,pad=1080:1920:0:1200:color=black@0"},
                           {"-c:v", "qtrle", "-pix_fmt", "argb"});
    const fs::path picture = folder_ / "foto.png";
    Image still(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* p = still.row(y) + x * 4;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 200, p[3] = 255;
        }
    media::writePicture(still, picture);

    Project p;
    p.source = url(speaker);
    p.clips = {clip(0, 2), clip(2, 5)};
    p.clips[0].effect = VideoEffect::vhs;
    p.clips[1].effect = VideoEffect::vignette, p.clips[1].transition = Transition::flash;
    p.blur = true, p.progressBar = true, p.logo = url(picture), p.handle = "mervex", p.showHandle = true;
    p.color = ColorAdjust{};
    p.color->look = "cinema", p.color->saturation = 0.7, p.color->warmth = 0.3;
    const auto at = [](Overlay o, double start, double duration) {
        o.sourceStart = start, o.duration = duration;
        return o;
    };
    Overlay text, card, shape, still1, window, moving;
    text.kind = Overlay::Kind::text, text.text = "Tudo *junto*", text.y = 0.7;
    card.kind = Overlay::Kind::card, card.card = CardKind::lowerThird, card.text = "Ana Souza", card.sub = "repórter";
    shape.kind = Overlay::Kind::shape, shape.shape = ShapeKind::arrow, shape.y = 0.4;
    still1.kind = Overlay::Kind::media, still1.media = url(picture), still1.layout = MediaLayout::window, still1.x = 0.8,
    still1.y = 0.8;
    window.kind = Overlay::Kind::media, window.media = url(other), window.layout = MediaLayout::window;
    moving.kind = Overlay::Kind::motion;
    p.overlays = {at(text, 0.5, 4), at(card, 0.5, 4), at(shape, 0.5, 4), at(still1, 0.5, 4), at(window, 0.5, 4),
                  at(moving, 0.5, 4)};

    Services services = Services::standard();
    services.motionRenders = std::make_shared<OneMotion>(url(motion));
    const Built built = build(p, services);
    ASSERT_TRUE(built.notDrawn.empty()) << built.notDrawn.front();
    fs::path out = folder_ / "saida.mp4";
    // At the high quality the encoder's own loss stays under what the test
    // measures: the frames compared are the renderer's, not the codec's.
    exportMovie(p, url(out), MovieOptions{std::pair{1.0, 1.5}, false, true}, {}, nullptr, services);

    media::VideoReader written(out);
    ReaderFrames sources(built.composition);
    for (int n : {9, 33}) {  // in the first clip, and just after the cut's flash began
        SCOPED_TRACE(n);
        const double t = 1.0 + n / 30.0;
        const Image rendered = renderFrame(built, ticks(t), sources);
        const Image shown = written.frame(n / 30.0 + 1.0 / 60).image;
        ASSERT_EQ(shown.width(), rendered.width());
        const double psnr = lumaPsnr(shown, rendered);
        EXPECT_GE(psnr, 40);
        RecordProperty("psnr" + std::to_string(n), std::to_string(psnr));
        // A neighbouring frame is much further off, so the match is no accident.
        EXPECT_LT(lumaPsnr(written.frame((n + 1) / 30.0 + 1.0 / 60).image, rendered), psnr - 3);
    }
}

}  // namespace
}  // namespace tovik::compose_test
