// The agent's voice clean-up and blurred background over real files: every
// file is rendered into its cache before the project's setting changes.
#include "audio/voice.h"
#include "compose/build.h"
#include "editor/agent.h"
#include "editor/editor_fixture.h"
#include "platform/folders/folders.h"
#include "platform/media/media_fixture.h"
#include "tools/backdrop.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace tovik::testing {
namespace {

class AgentFeaturesMedia : public EditorTest {
protected:
    // The sound is a steady 300 Hz tone, not speech: it gives the file an audio track to work on.
    // The picture is kept small and at 10 frames a second.
    fs::path spoken(const std::string& name, double seconds) {
        const std::string length = std::to_string(seconds);
        fs::path out = folder_ / name;
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=160x90:rate=10:duration=" + length, "-f", "lavfi", "-i",
             "sine=frequency=300:duration=" + length, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
             "yuv420p", "-c:a", "aac", "-shortest", out.string()});
        return out;
    }
    // Two clips, each from its own file.
    Project twoFiles(const fs::path& a, const fs::path& b) {
        Project p;
        p.source = Url::file(a.string());
        Clip first, second;
        first.start = 0, first.end = 1;
        // The first clip names no file and so plays the project's source; this one names its own.
        // A feature that looked only at the source would miss it.
        second.start = 0, second.end = 1, second.file = Url::file(b.string());
        p.clips = {first, second};
        return p;
    }
    // The feature's result text, or the sentence it threw.
    static std::string feature(Editor& e, const std::string& name) {
        // Stays empty until the tool has answered, which is how the wait below tells a pending
        // call from one that returned an empty text.
        std::optional<std::string> out;
        const nlohmann::json input = {{"nome", name}};
        auto body = [&]() -> QCoro::Task<> {
            try {
                out = co_await e.agent().runTool("recurso", Json(input));
            } catch (const TovikError& error) {
                // The error is turned into text inside the coroutine, so the wait ends on failure
                // too and a test can compare the sentence.
                out = "erro: " + std::string(error.what());
            }
        };
        // The coroutine writes to `out` by reference, so the task is held here while the event
        // loop turns until a result or an error has arrived.
        QCoro::Task<> running = body();
        EXPECT_TRUE(spinUntil([&] { return out.has_value(); }, 60000));
        return out.value_or("");
    }
};

TEST_F(AgentFeaturesMedia, TheVoiceOfEveryFileIsCleanedBeforeTheSwitch) {
    const fs::path a = spoken("a.mp4", 1), b = spoken("b.mp4", 1);
    Editor& e = opened(twoFiles(a, b));
    EXPECT_EQ(feature(e, "melhorar_voz"), "Feito: melhorar voz");
    EXPECT_EQ(e.project().voice, true);
    // Both clean voices must be in the cache, each under a key made from its own file, or the
    // second clip would have none.
    for (const fs::path& file : {a, b})
        EXPECT_TRUE(fs::exists(folders::cache() / "voz" / (Voice::key(Voice::keyText(file)) + ".caf"))) << file;

    // A file without sound fails the feature: the switch stays off.
    const fs::path silent = folder_ / "mudo.mp4";
    // There is a single video input and no audio one, so the file has no sound track at all.
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=160x90:rate=10:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         silent.string()});
    Editor& f = opened(twoFiles(a, silent));
    // The first file does have sound; the sentence comes from the second, and one failing file is
    // enough to fail the feature.
    EXPECT_EQ(feature(f, "melhorar_voz"), "erro: O vídeo não tem áudio");
    EXPECT_FALSE(f.project().voice);
}

TEST_F(AgentFeaturesMedia, ThePersonIsSeparatedInEveryFileFirst) {
    const fs::path a = spoken("a.mp4", 1), b = spoken("b.mp4", 1);
    Editor& e = opened(twoFiles(a, b));
    EXPECT_EQ(feature(e, "fundo_desfocado"), "Feito: fundo desfocado");
    // A default Background is the blurred one the feature is expected to set.
    const Background blur;
    EXPECT_EQ(e.project().background, blur);
    for (const fs::path& file : {a, b}) {
        // The person of the part the clips play, found before the build asks.
        const auto span = Composer::usedSpan(e.project(), Url::file(file.string()));
        ASSERT_TRUE(span) << file;
        EXPECT_TRUE(tools::backdrop::separated(file, span->first, span->second, tools::backdrop::defaultFolder()))
            << file;
    }
}

}  // namespace
}  // namespace tovik::testing
