// Values the options store as given (the command line refuses them before
// any step; a project file may still hold them) make a movie: an entrance of
// no length, a negative opacity, five quarter turns, a heavy weight, a music
// start before the music's beginning.
#include "compose/export.h"
#include "editor/render_services.h"
#include "late_fixture.h"
#include "platform/media/media_fixture.h"

namespace tovik::featurerun::testing {
namespace {

class StoredValues : public tovik::testing::MediaFolder {
protected:
    void SetUp() override {
        MediaFolder::SetUp();
        setLateEngines(LateEngines::standard());
    }
};

TEST_F(StoredValues, ExportAsTheyStand) {
    const auto video = make("fala.mp4", {"testsrc2=size=160x90:rate=10:duration=1", "sine=frequency=300:duration=1"});
    const auto music = make("musica.wav", {"sine=frequency=500:duration=2"});
    Project p;
    p.source = Url::file(video.string());
    Clip a;
    a.start = 0, a.end = 1;
    p.clips = {a};
    LateRun r({"--tempo-entrada", "0", "--tempo-saida", "0", "--opacidade", "-1", "--girar", "5", "--peso", "900",
               "--musica-inicio", "-3", "--saida", "shrink", "--animacao", "zoomIn", "--loop", "pulse"},
              p, std::nullopt, music);
    for (auto step : {openingSampleStep, musicStep, mediaWindowStep, clipOptionsStep, textStyleStep}) r.ok(step);
    const Overlay& text = r.project().overlays[0];
    ASSERT_EQ(text.inTime, 0.0);
    ASSERT_EQ(text.opacity, -1.0);
    ASSERT_EQ(text.weight, 900);
    ASSERT_EQ(r.project().clips[0].turns, 5);
    ASSERT_EQ(r.project().music->start, -3.0);

    const auto out = folder_ / "saida.mp4";
    Composer::exportMovie(r.project(), Url::file(out.string()), {}, {}, nullptr,
                          renderServices(r.project()));
    const std::string probe = tovik::testing::run({"ffprobe", "-v", "error", "-show_entries",
                                                   "stream=codec_type,width,height:format=duration", "-of",
                                                   "default=noprint_wrappers=1", out.string()});
    EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_type=audio"), std::string::npos) << probe;
    const auto at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(probe.substr(at + 9)), 1.0, 0.1);
}

}  // namespace
}  // namespace tovik::featurerun::testing
