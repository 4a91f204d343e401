/*
 * Checks what the editor derives from a project in the background: the composed preview,
 * thumbnails, film strips, sound levels with their silence bands, and single still frames. A
 * typical test changes the project, advances the fake clock by 150 to let the delayed work start,
 * then spins until a result shows. Where nothing should happen, settle() lets time pass and call
 * counts are compared. FakeMedia is set up by file name, and its pictures carry their own time in
 * tenths of a second.
 */
#include "editor_fixture.h"
#include "editor/previews.h"

namespace tovik::testing {
namespace {

class Previews : public EditorTest {
protected:
    const std::string video = "/tmp/mervex-nao-existe/fala.mov";
    Editor& editing(Project p) { return opened(std::move(p)); }
};

TEST_F(Previews, aProjectWithoutVideoOrClipsHasNoPreviewAndNoBuild) {
    media->durations["fala.mov"] = 10;
    Editor& e = editing(withClips({3}, video));
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() != nullptr; }));
    EXPECT_TRUE(playerOf(e).hasItem());
    // Taken after the first build, so an increase by the end would be a build for the project
    // without clips or the one without video.
    int calls = build.calls->load();
    e.setProject(withClips({}, video));
    clock->advance(150);
    EXPECT_FALSE(e.previews().preview());
    EXPECT_FALSE(playerOf(e).hasItem());
    Project noVideo = withClips({3});
    noVideo.source.reset();
    e.setProject(noVideo);
    clock->advance(150);
    settle(50);
    EXPECT_EQ(build.calls->load(), calls);
}

TEST_F(Previews, theRebuiltPlayerStandsAtMostAtTheNewEnd) {
    Editor& e = editing(withClips({5, 5}, video));
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() != nullptr; }));
    e.setTime(8);
    // The playhead at 8 is past the new end, 5 + 5 less the last clip, so the player must stand at
    // min(8, 5) = 5.
    e.change([](Project& p) { p.clips.pop_back(); });
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() && e.previews().preview()->duration == 5; }));
    EXPECT_EQ(playerOf(e).currentTime(), 5);
}

TEST_F(Previews, anOlderBuildThatEndsLaterNeverReplacesANewerOne) {
    Project slow = withClips({5}, video);
    // The fake build goes by the project's name, and this one makes it slow.
    slow.name = "lento";
    Editor& e = editing(slow);
    Project quick = withClips({7}, video);
    e.setProject(quick);
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() && e.previews().preview()->duration == 7; }));
    settle(build.slowMs + 200);  // the slow one is done by now
    EXPECT_EQ(e.previews().preview()->duration, 7);
    // Two calls show that the slow build was really started and its result turned away, rather
    // than never asked for.
    EXPECT_EQ(build.calls->load(), 2);
}

TEST_F(Previews, aFailedBuildShowsItsErrorAndKeepsThePreview) {
    Editor& e = editing(withClips({5}, video));
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() != nullptr; }));
    auto shown = e.previews().preview();
    Project broken = withClips({6}, video);
    broken.name = "quebrado";
    e.setProject(broken);
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return e.error().has_value(); }));
    EXPECT_EQ(e.error(), "Não deu para montar a prévia");
    EXPECT_EQ(e.previews().preview(), shown);
}

TEST_F(Previews, thumbnailKeysUseTheShownFileAndWholeTenths) {
    Editor& e = make();
    Project p = withClips({1}, "/v/a.mov");
    struct Case {
        double start;
        std::string key;
    };
    // Tenths are cut, not rounded: 12.39 gives 123, where rounding would give 124. A start below
    // zero is held at 0.
    for (const Case& c : {Case{12.34, "/v/a.mov#123"}, Case{12.39, "/v/a.mov#123"}, Case{-0.05, "/v/a.mov#0"}}) {
        Clip clip;
        clip.start = c.start;
        EXPECT_EQ(e.previews().thumbKey(clip, p), c.key);
    }
    Clip other;
    other.file = Url::file("/v/b roll.mov");
    other.start = 2;
    EXPECT_EQ(e.previews().thumbKey(other, p), "/v/b roll.mov#20");
    p.source.reset();
    EXPECT_EQ(e.previews().thumbKey(Clip{}, p), "#0");
}

TEST_F(Previews, thumbnailsAreMadeOncePerKey) {
    media->durations["fala.mov"] = 20;
    Project p = withClips({2, 3}, video);
    p.clips.push_back(p.clips[0]);  // the same start again
    // A new id keeps the clips apart, while file and start, and so the key, stay equal: three
    // clips, two thumbnails.
    p.clips.back().id = Uuid::random();
    Editor& e = editing(p);
    ASSERT_TRUE(spinUntil([&] { return e.previews().thumbs().size() == 2; }));
    EXPECT_EQ(FakeMedia::tenthsOf(e.previews().thumbs().at(video + "#20")), 20);
    settle(50);
    int opened = media->calls("frames:fala.mov");
    e.setProject(withClips({2, 3}, video));
    clock->advance(150);
    settle(100);
    EXPECT_EQ(media->calls("frames:fala.mov"), opened);  // nothing missing, nothing opened
}

TEST_F(Previews, filmStripsHaveOneFrameASecondUpTo600Frames) {
    struct Case {
        double length;
        double step;
        size_t frames;
        double last;
    };
    // One frame a second while the count stays within 600. At 1200 s the step becomes 1200 / 600 =
    // 2, with the last frame at 599 x 2 = 1198. Half a second still gets one frame, at 0.
    for (const Case& c : {Case{45, 1, 45, 44}, Case{60, 1, 60, 59}, Case{1200, 2, 600, 1198}, Case{0.5, 1, 1, 0}}) {
        media->durations["fala.mov"] = c.length;
        Editor& e = editing(withClips({std::min(c.length, 2.0)}, video));
        Url file = Url::file(video);
        // A long strip is published in parts, so its presence is not enough; the file must also
        // have left stripping.
        ASSERT_TRUE(spinUntil([&] { return e.previews().strips().count(file) && !e.previews().stripping.count(file); })) << c.length;
        const Strip& strip = e.previews().strips().at(file);
        EXPECT_EQ(strip.step, c.step);
        EXPECT_EQ(strip.frames.size(), c.frames);
        EXPECT_EQ(FakeMedia::tenthsOf(strip.frames.back()), int(c.last * 10));
        editors_.clear();
    }
}

TEST_F(Previews, aFailedStripFrameRepeatsTheOneBeforeAndLongStripsArriveIn40s) {
    media->durations["fala.mov"] = 100;
    media->failingFrames["fala.mov"] = {20};  // the 3rd frame, at 2 s
    Editor& e = make();
    std::vector<size_t> published;
    Url file = Url::file(video);
    // Connected before the project is set, or the first part could be missed. Hence make() above
    // and not editing().
    QObject::connect(&e.previews(), &tovik::Previews::stripsChanged, [&] { published.push_back(e.previews().strips().at(file).frames.size()); });
    e.setProject(withClips({10}, video));
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return !published.empty() && published.back() == 100 && !e.previews().stripping.count(file); }));
    EXPECT_EQ(published, (std::vector<size_t>{40, 80, 100}));
    const auto& frames = e.previews().strips().at(file).frames;
    // The frame at 2 s failed, so its place shows the one from 1 s, and the next is right again at
    // 3 s.
    EXPECT_EQ(FakeMedia::tenthsOf(frames[2]), 10);
    EXPECT_EQ(FakeMedia::tenthsOf(frames[3]), 30);
}

TEST_F(Previews, aFileWithoutLengthGetsNoStripAndIsTriedAgain) {
    Editor& e = editing(withClips({3}, video));  // "fala.mov" unknown to the media
    settle(100);
    EXPECT_TRUE(e.previews().strips().empty());
    EXPECT_TRUE(e.previews().stripping.empty());
    media->durations["fala.mov"] = 3;
    e.setProject(withClips({2}, video));
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return e.previews().strips().size() == 1; }));
}

TEST_F(Previews, unreadableMusicGetsEmptyLevelsOnce) {
    Project p = withClips({3}, video);
    p.music = Music{Url::file("/tmp/mervex-nao-existe/trilha.m4a")};
    Editor& e = editing(p);
    Url music = p.music->url;
    ASSERT_TRUE(spinUntil([&] { return e.previews().levels().count(music) == 1; }));
    EXPECT_TRUE(e.previews().levels().at(music).levels.empty());
    p.name = "de novo";
    e.setProject(p);
    clock->advance(150);
    settle(100);
    // The empty entry counts as an answer, so the file is not read again at the next change.
    EXPECT_EQ(media->calls("levels:trilha.m4a"), 1);
}

TEST_F(Previews, silenceBandsComeFromTheLevelsOfPlayedFiles) {
    Editor& e = make();
    EXPECT_TRUE(e.previews().silenceBands().empty());
    e.setProject(withClips({4}, video));
    // Fifty levels make a second, so 50 to 100 is the pause from 1 s to 2 s. The band is narrower
    // by 0.1 s at each side, 1.1 to 1.9, and the tolerance is just over one level, 0.02 s.
    std::vector<float> levels(200, -20.f);               // 4 s of speech …
    std::fill(levels.begin() + 50, levels.begin() + 100, -90.f);  // … with a 1 s pause at 1 s
    e.previews().setLevel(Url::file(video), levels);
    e.previews().setLevel(Url::file("/tmp/música.m4a"), std::vector<float>(100, -90.f));  // played by no clip
    auto bands = e.previews().silenceBands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_NEAR(bands[0].first, 1.1, 0.021);
    EXPECT_NEAR(bands[0].second, 1.9, 0.021);
}

TEST_F(Previews, aStillFrameIsTheMiddleOfTheClipUnderThePlayhead) {
    media->durations["fala.mov"] = 30;
    Editor& e = make();
    Project p = withClips({4, 4}, video);
    p.clips[1].start = 10, p.clips[1].end = 14;
    e.setProject(p);
    // The outer optional says whether the coroutine has ended, the inner one whether there was a
    // picture.
    auto frameAt = [&](std::optional<Clip> clip) -> std::optional<int> {
        std::optional<std::optional<Image>> out;
        auto body = [&]() -> QCoro::Task<> { out = co_await e.previews().quadro(clip); };
        auto task = body();  // the lambda outlives the coroutine that uses its captures
        EXPECT_TRUE(spinUntil([&] { return out.has_value(); }));
        return *out ? std::optional<int>(FakeMedia::tenthsOf(**out)) : std::nullopt;
    };
    e.setTime(4);  // exactly at the end of the first clip
    // Time 4 belongs to the second clip, whose source runs from 10 to 14: the middle is 12 s, 120
    // tenths. A time past the end takes the last clip.
    EXPECT_EQ(frameAt(std::nullopt), 120);
    e.setTime(100);
    EXPECT_EQ(frameAt(std::nullopt), 120);
    EXPECT_EQ(frameAt(p.clips[0]), 20);
    e.setProject(withClips({}, video));
    EXPECT_EQ(frameAt(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

TEST_F(Previews, whatABuildCannotDrawIsToldOnceAsANotice) {
    media->durations["fala.mov"] = 10;
    EditorServices s = services();
    s.build = [](const Project& p) {
        Composer::Built built;
        built.duration = p.duration();
        if (p.name == "com efeito") built.notDrawn = {"O efeito Tremor ainda não é desenhado nesta versão."};
        return built;
    };
    Project p = withClips({3}, video);
    p.name = "com efeito";
    Editor& e = opened(p, s);
    ASSERT_TRUE(spinUntil([&] { return e.notice().has_value(); }));
    EXPECT_EQ(*e.notice(), "O efeito Tremor ainda não é desenhado nesta versão.");
    // The same list again after an unrelated edit says nothing more.
    e.setNotice(std::nullopt);
    // The new length, 2.5, is how the wait below tells the new build from the old; the name, and
    // with it the list, stays.
    e.change([](Project& q) { q.clips.front().end = 2.5; });
    clock->advance(150);
    ASSERT_TRUE(spinUntil([&] { return e.previews().preview() && e.previews().preview()->duration == 2.5; }));
    EXPECT_FALSE(e.notice());
}

}  // namespace
}  // namespace tovik::testing
