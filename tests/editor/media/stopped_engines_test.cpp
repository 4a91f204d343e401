// The engines a job hands its token to: the face search and the
// transcription, stopped while they run, end with their cancel sentence and
// no partial answer.
#include "document/progress.h"
#include "document/tovik_error.h"
#include "editor/auto_edit.h"
#include "editor/editor_fixture.h"
#include "platform/media/media_fixture.h"
#include "platform/speech/settings.h"

#include <functional>

namespace tovik::testing {
namespace {

struct Ended {
    bool done = false;
    bool answered = false;
    std::optional<std::string> error;
};

QCoro::Task<> ending(std::function<QCoro::Task<>()> run, std::shared_ptr<Ended> out) {
    try {
        co_await run();
        out->answered = true;
    } catch (const TovikError& e) {
        out->error = e.what();
    }
    out->done = true;
}

class StoppedEngines : public MediaFolder {
protected:
    void SetUp() override {
        app();
        MediaFolder::SetUp();
    }
};

TEST_F(StoppedEngines, aSearchOrATranscriptionStoppedAsItRunsEndsWithItsCancelSentence) {
    // A minute of moving picture and speech-like sound: far more than
    // either engine gets through before the cancel.
    const fs::path video = make("longa.mp4", {"testsrc2=size=640x360:rate=10:duration=60", "sine=frequency=300:duration=60"},
                                {"-shortest"});
    Project p;
    p.source = Url::file(video.string());
    Clip c;
    c.start = 0, c.end = 60;
    p.clips = {c};
    p.language = "en-US";
    speech::Settings settings;
    settings.language = "en-US";
    settings.engines["en-US"] = "pocketsphinx";
    settings.pocketsphinxModels["en-US"] = speech::packagedEnglishModel;
    settings.threads = 2;

    struct Case {
        const char* name;
        std::function<QCoro::Task<>(Project, CancelToken)> run;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"faces",
         [](Project q, CancelToken cancel) -> QCoro::Task<> { (void)co_await AutoEdit::withFaces(std::move(q), cancel); },
         "Busca de rostos cancelada."},
        {"words",
         [settings](Project q, CancelToken cancel) -> QCoro::Task<> {
             (void)co_await AutoEdit::transcribeWith(std::move(q), settings, cancel);
         },
         "Transcrição cancelada."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CancelToken cancel;
        auto out = std::make_shared<Ended>();
        ending([&k, p, cancel] { return k.run(p, cancel); }, out);
        cancel.cancel();  // the engine is on its worker by now, or about to start
        ASSERT_TRUE(spinUntil([&] { return out->done; }, 30000)) << "the engine went on after its cancel";
        EXPECT_FALSE(out->answered) << "a stopped engine gave an answer";
        EXPECT_EQ(out->error.value_or(""), k.sentence);
    }
}

}  // namespace
}  // namespace tovik::testing
