// The playhead tells the truth: the player reports every seek, paused or
// playing, so the time is the player's at once; an edit that makes the video
// shorter, and its undo and redo, never leave the playhead past the end; the
// steps of the arrow keys count from where the playhead really is.
#include "editor_fixture.h"

#include "editor/overlays.h"
#include "editor/timeline.h"

#include <functional>
#include <string>

namespace tovik::testing {
namespace {

class Playhead : public EditorTest {};

TEST_F(Playhead, aPausedSeekIsTheTimeAtOnceAndTheNextStepCountsFromIt) {
    Editor& e = opened(withClips({4, 3, 5}));
    ASSERT_EQ(e.player().rate(), 0);
    e.timeline().seekClamped(7.5);
    EXPECT_EQ(e.time(), 7.5);
    e.timeline().stepPlayhead(1.0 / 30);
    EXPECT_NEAR(e.time(), 7.5 + 1.0 / 30, 1e-12);
    e.tapWord(0, false);  // no words: nothing moves
    EXPECT_NEAR(e.time(), 7.5 + 1.0 / 30, 1e-12);
    // A change of rate is told too, with the time it happened at.
    int told = 0;
    QObject::connect(&e, &Editor::timeChanged, &e, [&] { ++told; });
    e.timeline().playPause();
    e.timeline().playPause();
    EXPECT_EQ(told, 2);
}

TEST_F(Playhead, editsThatShortenTheVideoKeepThePlayheadInsideThroughUndoAndRedo) {
    struct Case {
        std::string name;
        double at;  // the playhead before the edit
        std::function<void(Editor&)> edit;
        double after;  // the playhead after the edit (the new end, or where it was)
    };
    const std::vector<Case> cases{
        {"first clip deleted, before the playhead", 11,
         [](Editor& e) {
             e.setSelection(e.project().clips[0].id);
             e.timeline().deleteSelection();
         },
         8},
        {"last clip deleted under the playhead", 9,
         [](Editor& e) {
             e.setSelection(e.project().clips[2].id);
             e.timeline().deleteSelection();
         },
         7},
        {"the end trimmed away at the playhead", 10,
         [](Editor& e) { e.timeline().trimToPlayhead(false); }, 10},
        {"a cut after the playhead leaves it alone", 2,
         [](Editor& e) {
             e.setSelection(e.project().clips[2].id);
             e.timeline().deleteSelection();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor& e = opened(withClips({4, 3, 5}));
        e.timeline().seekClamped(c.at);
        ASSERT_EQ(e.time(), c.at);
        c.edit(e);
        ASSERT_LT(e.project().duration(), 12);
        EXPECT_NEAR(e.time(), c.after, 1e-9);
        EXPECT_LE(e.time(), e.project().duration());
        EXPECT_EQ(e.time(), e.player().currentTime());

        // Undo makes it longer again: the playhead stays where it is.
        e.undo();
        EXPECT_EQ(e.project().duration(), 12);
        EXPECT_NEAR(e.time(), c.after, 1e-9);
        // Redo shortens it again.
        e.timeline().seekClamped(11.9);
        e.redo();
        EXPECT_NEAR(e.time(), std::min(11.9, e.project().duration()), 1e-9);
        EXPECT_EQ(e.time(), e.player().currentTime());
    }
}

TEST_F(Playhead, undoingAFreezeNearTheEndBringsThePlayheadBackInside) {
    Editor& e = opened(withClips({4, 3, 5}));
    e.timeline().seekClamped(6);
    e.timeline().freezeFrame();  // one more second
    ASSERT_NEAR(e.project().duration(), 13, 1e-9);
    e.timeline().seekClamped(12.8);
    e.undo();
    EXPECT_NEAR(e.time(), 12, 1e-9);
    // Another project, shorter, is shown from inside too.
    e.setProject(withClips({2}));
    EXPECT_NEAR(e.time(), 2, 1e-9);
}

TEST_F(Playhead, aTextAddedWithThePlayheadAtTheEndLandsOnTheLastMoment) {
    Editor& e = opened(withClips({4, 3, 5}));
    e.timeline().seekClamped(11);
    e.setSelection(e.project().clips[1].id);
    e.timeline().deleteSelection();
    ASSERT_NEAR(e.time(), 9, 1e-9);  // the new end
    e.overlays().add(Overlay::Kind::text);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const auto start = e.project().timelineTime(e.project().overlays[0].sourceStart, e.project().overlays[0].file);
    ASSERT_TRUE(start);
    EXPECT_NEAR(*start, 9 - 0.05, 1e-6);
    // Past the end (a time no player reports) still adds nothing.
    e.setTime(9.5);
    e.overlays().add(Overlay::Kind::text);
    EXPECT_EQ(e.project().overlays.size(), 1u);
}

}  // namespace
}  // namespace tovik::testing
