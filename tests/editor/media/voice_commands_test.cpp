// The voice clean-up switch and the effect picker over real files: the
// treated voices are rendered first, then the setting changes in one step.
#include "editor/editor_fixture.h"
#include "platform/folders/folders.h"
#include "platform/media/media_fixture.h"
#include "editor/recording.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tovik::testing {
namespace {

class VoiceCommands : public EditorTest {
protected:
    fs::path spoken(const std::string& name, double seconds) {
        const std::string length = std::to_string(seconds);
        fs::path out = folder_ / name;
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "color=c=gray:size=64x64:rate=10:duration=" + length, "-f", "lavfi", "-i",
             "sine=frequency=300:duration=" + length, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
             "yuv420p", "-c:a", "aac", "-shortest", out.string()});
        return out;
    }
    Project twoFiles() {
        const fs::path a = spoken("a.mp4", 1.5), b = spoken("b.mp4", 1.0);
        Project p;
        p.source = Url::file(a.string());
        Clip first, second;
        first.start = 0, first.end = 1.5;
        second.start = 0, second.end = 1.0, second.file = Url::file(b.string());
        p.clips = {first, second};
        return p;
    }
    // Every busy text the editor shows, in order.
    void watchBusy(Editor& e) {
        QObject::connect(&e, &Editor::busyChanged, [&e, this] {
            if (e.busy()) busyTexts_.push_back(*e.busy());
        });
    }
    // The treated files (each one's record aside).
    std::size_t cached() {
        std::size_t n = 0;
        const fs::path voz = folders::cache() / "voz";
        if (fs::exists(voz))
            for (auto& f : fs::directory_iterator(voz)) n += f.path().extension() != ".feito";
        return n;
    }
    void SetUp() override {
        EditorTest::SetUp();
        fs::remove_all(folders::cache() / "voz");
    }
    std::vector<std::string> busyTexts_;
};

TEST_F(VoiceCommands, TurningTheCleanupOffOrTheEffectToNoneChangesAtOnce) {
    Project p = withClips({2});
    p.voice = true;
    Editor& e = opened(p);
    e.recording().setVoice(false);
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.project().voice);
    EXPECT_EQ(steps(e), 1);

    e.recording().setVoiceEffect(std::nullopt);
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.project().voiceFX);
}

TEST_F(VoiceCommands, TheCleanupRendersEveryFileWithProgressThenChangesInOneStep) {
    Editor& e = opened(twoFiles());
    watchBusy(e);
    e.recording().setVoice(true);
    ASSERT_TRUE(e.busy());
    EXPECT_EQ(*e.busy(), "Tratando a voz…");
    EXPECT_FALSE(e.project().voice) << "nothing changes before the voices are ready";
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.project().voice, true);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(cached(), 2u);
    bool first = false, second = false;
    for (const std::string& t : busyTexts_) {
        first |= t.rfind("Tratando a voz (1 de 2)… ", 0) == 0 && t.back() == '%';
        second |= t.rfind("Tratando a voz (2 de 2)… ", 0) == 0;
    }
    EXPECT_TRUE(first && second);

    // An effect on top of the cleanup: the cleaned files are reused, and the
    // progress says the effect's own words.
    busyTexts_.clear();
    e.recording().setVoiceEffect(VoiceEffect::echo);
    EXPECT_EQ(*e.busy(), "Aplicando o efeito na voz…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    EXPECT_TRUE(std::any_of(busyTexts_.begin(), busyTexts_.end(), [](const std::string& t) {
        return t.rfind("Aplicando o efeito na voz (2 de 2)… ", 0) == 0;
    }));
    EXPECT_EQ(e.project().voiceFX, VoiceEffect::echo);
    EXPECT_EQ(cached(), 4u);

    e.undo();
    EXPECT_FALSE(e.project().voiceFX);
}

// Every thread of the global pool held by a long job (a newly opened video's
// levels and words, on a machine of few cores): the voices still render,
// showing their progress, and the setting changes. The effect over a
// cleanup not yet made shows the cleanup as the first half.
TEST_F(VoiceCommands, TheVoicesShowTheirProgressWhileTheGlobalPoolIsFull) {
    Editor& e = opened(twoFiles());
    watchBusy(e);
    // Shared with the holders: they may outlive a failed check.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto holding = std::make_shared<std::atomic<int>>(0);
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int held = pool.maxThreadCount();
    for (int i = 0; i < held; ++i)
        pool.start([release, holding] {
            ++*holding;
            for (int waited = 0; !*release && waited < 60000; waited += 5) QThread::msleep(5);
        });
    if (!spinUntil([&] { return *holding == held; }, 10000)) *release = true;
    ASSERT_EQ(*holding, held);

    auto percents = [&](const std::string& prefix) {
        std::vector<int> seen;
        for (const std::string& t : busyTexts_)
            if (t.rfind(prefix, 0) == 0 && t.back() == '%') seen.push_back(std::stoi(t.substr(prefix.size())));
        return seen;
    };
    e.recording().setVoiceEffect(VoiceEffect::echo);  // the cleanup is off: the effect alone
    bool ended = spinUntil([&] { return !e.busy(); }, 30000);
    const std::vector<int> alone = percents("Aplicando o efeito na voz (2 de 2)… ");
    const bool firstSeen = !percents("Aplicando o efeito na voz (1 de 2)… ").empty();
    busyTexts_.clear();
    if (ended) {
        e.recording().setVoice(true);  // now the cleanup under the effect, made first
        ended = spinUntil([&] { return !e.busy(); }, 30000);
    }
    *release = true;
    pool.waitForDone();
    ASSERT_TRUE(ended) << "the voices waited behind the pool's jobs";
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.project().voiceFX, VoiceEffect::echo);
    EXPECT_EQ(e.project().voice, true);
    EXPECT_TRUE(firstSeen);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone.back(), 100);
    const std::vector<int> both = percents("Aplicando o efeito na voz (2 de 2)… ");
    ASSERT_FALSE(both.empty());
    EXPECT_TRUE(std::is_sorted(both.begin(), both.end()));
    EXPECT_TRUE(std::any_of(both.begin(), both.end(), [](int p) { return p > 0 && p < 50; }))
        << "the cleanup under the effect is the first half";
    EXPECT_EQ(both.back(), 100);
}

TEST_F(VoiceCommands, AFailedRenderKeepsTheOldSettingAndTellsWhy) {
    Project p = withClips({2}, (folder_ / "sumiu.mp4").string());
    Editor& e = opened(p);
    e.recording().setVoiceEffect(VoiceEffect::robot);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 30000));
    EXPECT_TRUE(e.error());
    EXPECT_FALSE(e.project().voiceFX);
    EXPECT_EQ(steps(e), 0);
}

}  // namespace
}  // namespace tovik::testing
