// The motion and director commands on made-up engines: what is rendered
// (size, length, labels), what reaches the project, in how many steps.
#include "editor/motion_engines.h"
#include "editor_fixture.h"
#include "editor/motions.h"

#include <mutex>

namespace tovik::testing {
namespace {

// One call to the made-up renderer, kept as it was received: the overlay, the canvas and the
// seconds asked for. Tests judge a command by these requests, since no movie is drawn.
struct Rendered {
    Overlay overlay;
    Motion::CanvasSize size;
    double length;
};

class MotionCommands : public EditorTest {
protected:
    // What the render engine records and whether it should fail. The engine takes the mutex around
    // both; the tests read and set them without it, so they do that only while no command is
    // running, before one starts or after finish().
    struct Log {
        std::mutex mutex;
        std::vector<Rendered> renders;
        bool fail = false;
    };
    // Shared with the render lambda, which holds its own copy of the pointer, so a render can
    // still write here whatever happens to the fixture.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // The answer both director engines give. They dereference it unchecked, so a test must fill it
    // before calling explain() or advanced().
    std::optional<Director::Directed> directed;

    // Opens the project and installs the made-up engines. The director lambdas capture the fixture
    // and read `directed` when they are called, not here, so it may be set before or after this.
    Editor& editor(Project p) {
        Editor& e = opened(std::move(p));
        MotionEngines engines;
        engines.render = [log = log](const Overlay& o, Motion::CanvasSize size, double length,
                                     const Motion::Progress& progress) {
            std::lock_guard lock(log->mutex);
            // Throwing before the push means a failed render leaves no entry in `renders`.
            if (log->fail) throw TovikError("O motion não desenhou");
            log->renders.push_back({o, size, length});
            if (progress) progress(1.0);
            return Url::file("/tmp/motion.mov");
        };
        engines.explain = [this](const Project&) { return *directed; };
        engines.direct = [this](const Project&, Director::Intensity) { return *directed; };
        e.motion().setMotionEngines(engines);
        return e;
    }
    // Waits for the command's work to end; results are read only after this. ASSERT_TRUE leaves
    // just this function, so a failed wait marks the test as failed but its body runs on.
    void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); })); }

    // One clip playing 0–60 s of the main video.
    static Project minute() {
        Project p;
        p.source = Url::file("/tmp/fala.mov");
        Clip c;
        c.start = 0;
        c.end = 60;
        p.clips.push_back(c);
        return p;
    }
    // A title sample with its own place and length. `at` is a second of the source, which in
    // minute() equals timeline time because the clip starts at 0.
    static Overlay motionAt(double at, double duration) {
        Overlay o = Motion::sample(MotionTemplate::title);
        o.sourceStart = at;
        o.duration = duration;
        return o;
    }
};

// The list sample lasts 6 s and fits whole at 10, so the requested movie and the stored duration
// agree. The default format asks for a 1080 by 1920 canvas.
TEST_F(MotionCommands, AddMotionRendersTheSampleThenAddsSelectsAndShowsItHalfWayIn) {
    Editor& e = editor(minute());
    e.setTime(10);
    e.motion().addMotion(MotionTemplate::list);
    finish(e);
    ASSERT_EQ(log->renders.size(), 1u);
    EXPECT_EQ(log->renders[0].size.width, 1080);
    EXPECT_EQ(log->renders[0].size.height, 1920);
    EXPECT_DOUBLE_EQ(log->renders[0].length, 6);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const Overlay& added = e.project().overlays[0];
    EXPECT_EQ(added.template_, MotionTemplate::list);
    EXPECT_DOUBLE_EQ(added.sourceStart, 10);
    EXPECT_DOUBLE_EQ(added.duration, 6);
    EXPECT_EQ(e.selection(), added.id);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(playerOf(e).rate(), 0);
    ASSERT_FALSE(seeks(e).empty());
    // 10 + min(3, 2); a later preview refresh may seek again to the editor's own time.
    auto all = seeks(e);
    EXPECT_NE(std::find(all.begin(), all.end(), 12.0), all.end());
}

// The stored duration and the movie length part ways here: at 59.6 the overlay keeps the minimum
// of 1 s, while the movie gets 60 − 59.6 = 0.4 s. At 70 no clip plays, so there is nothing to
// anchor to.
TEST_F(MotionCommands, NearTheEndAMotionLastsOneSecondAndPastItNothingHappens) {
    Project square = minute();
    square.format = Format::square;
    Editor& e = editor(square);
    e.setTime(59.6);
    e.motion().addMotion(MotionTemplate::title);
    finish(e);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_DOUBLE_EQ(e.project().overlays[0].duration, 1);
    ASSERT_EQ(log->renders.size(), 1u);
    EXPECT_NEAR(log->renders[0].length, 0.4, 1e-9);  // cut at the end of the timeline
    EXPECT_EQ(log->renders[0].size.height, 1080);

    e.setTime(70);
    e.motion().addMotion(MotionTemplate::title);
    finish(e);
    // Both counts are still those of the first add: the refused one neither stored an overlay nor
    // asked for a movie.
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(log->renders.size(), 1u);
}

// The edit is tried on the overlay given to the renderer and reaches the project once the movie
// exists. When the render throws, the old text stays and the exception's message becomes the
// editor's error.
TEST_F(MotionCommands, SetMotionRendersTheChangedLookBeforeApplyingIt) {
    Project p = minute();
    p.overlays.push_back(motionAt(5, 3.5));
    Editor& e = editor(p);
    Uuid id = p.overlays[0].id;
    e.motion().setMotion(id, [](Overlay& o) { o.theme = MotionTheme::black; });
    finish(e);
    ASSERT_EQ(log->renders.size(), 1u);
    EXPECT_EQ(log->renders[0].overlay.theme, MotionTheme::black);
    EXPECT_EQ(e.project().overlays[0].theme, MotionTheme::black);
    EXPECT_EQ(steps(e), 1);

    log->fail = true;
    e.motion().setMotion(id, [](Overlay& o) { o.text = "NOVO"; });
    finish(e);
    EXPECT_NE(e.project().overlays[0].text, "NOVO");
    EXPECT_EQ(e.error(), "O motion não desenhou");
}

// Two of four motions are drawn, yet all four enter the project. The 3 in the notice is the count
// that came with the director's answer, not the number of overlays or renders.
TEST_F(MotionCommands, ExplainDrawsEveryMotionOnTheTimelineAndAppliesTheResultAsOneStep) {
    Project result = minute();
    result.overlays.push_back(motionAt(10, 4));
    result.overlays.push_back(motionAt(90, 4));    // its moment is on no clip: not drawn
    result.overlays.push_back(motionAt(60, 3.5));  // starts at the very end: nothing left to draw
    result.overlays.push_back(motionAt(58, 4));    // cut at the end: 2 s
    directed = Director::Directed{result, 3};
    Editor& e = editor(minute());
    e.motion().explain();
    finish(e);
    ASSERT_EQ(log->renders.size(), 2u);
    EXPECT_DOUBLE_EQ(log->renders[0].length, 4);
    EXPECT_DOUBLE_EQ(log->renders[1].length, 2);
    EXPECT_EQ(e.project().overlays.size(), 4u);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.notice(), "Explicativo: 3 motions (Ctrl+Z desfaz)");
    // A single undo must remove all four overlays, which shows they went in together.
    e.undo();
    EXPECT_TRUE(e.project().overlays.empty());
}

// The count of 0 decides: the whole returned project is dropped, although it differs from the open
// one.
TEST_F(MotionCommands, AnExplainerThatPlacesNoCardChangesNothingAndSaysSo) {
    // The director's project still carries the explainer captions and its zooms.
    Project result = minute();
    result.captionStyle = CaptionStyle{};
    // An unusual size, so that a caption style leaking in from the result would show in the
    // comparison below.
    result.captionStyle->size = 99;
    directed = Director::Directed{result, 0};
    Project before = minute();
    before.overlays.push_back(motionAt(10, 4));  // an earlier card stays too
    Editor& e = editor(before);
    e.motion().explain();
    finish(e);
    EXPECT_TRUE(log->renders.empty());
    EXPECT_EQ(steps(e), 0);
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().captionStyle, before.captionStyle);
    EXPECT_EQ(e.notice(), "Explicativo: a IA não achou onde pôr um motion; nada mudou.");
    EXPECT_FALSE(e.error());
}

// The length is the smaller of the duration and what is left of the timeline: 58 with 4 s gives 60
// − 58 = 2. A start at the very end, a moment on no clip, and a zero or negative duration give no
// length at all.
TEST(MotionLength, TheMovieIsTheMotionCutAtTheEndAndNothingWithoutASpan) {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    Clip c;
    c.start = 0;
    c.end = 60;
    p.clips.push_back(c);
    struct Case {
        double at, duration;
        std::optional<double> length;
    };
    for (Case k : {Case{10, 4, 4.0}, Case{58, 4, 2.0}, Case{60, 3.5, std::nullopt}, Case{90, 3, std::nullopt},
                   Case{10, 0, std::nullopt}, Case{10, -2, std::nullopt}}) {
        Overlay o = Motion::sample(MotionTemplate::title);
        o.sourceStart = k.at;
        o.duration = k.duration;
        EXPECT_EQ(motionLength(p, o), k.length) << k.at << " " << k.duration;
    }
}

// The movies are drawn after the director has answered and before its project is applied, so one
// failed render keeps the whole result out and leaves no step to undo.
TEST_F(MotionCommands, AFailedRenderLeavesTheDirectorsResultOut) {
    Project result = minute();
    result.overlays.push_back(motionAt(10, 4));
    directed = Director::Directed{result, 1};
    log->fail = true;
    Editor& e = editor(minute());
    e.motion().explain();
    finish(e);
    EXPECT_TRUE(e.project().overlays.empty());
    EXPECT_EQ(steps(e), 0);
    EXPECT_EQ(e.error(), "O motion não desenhou");
}

// A count of 1 takes the singular "cena" in the notice.
TEST_F(MotionCommands, TheAdvancedEditIsOneStepWithItsCount) {
    Project result = minute();
    Overlay card;
    card.kind = Overlay::Kind::card;
    result.overlays.push_back(card);
    directed = Director::Directed{result, 1};
    Editor& e = editor(minute());
    e.motion().advanced(Director::Intensity::balanced);
    finish(e);
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.notice(), "Edição avançada: 1 cena (Ctrl+Z desfaz)");
    EXPECT_TRUE(log->renders.empty());  // cards are drawn by the composition itself
}

}  // namespace
}  // namespace tovik::testing
