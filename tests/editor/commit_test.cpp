/*
 * Checks when an edit becomes an undo step and when it reaches the file. setProject starts a pause
 * of 150 ms, and its end commits the state as one step and writes it. change records its step at
 * once, while batches and gestures hold the step back until they close but still let the file be
 * written. undo first settles what is pending or open, so no edit is lost between two states. Time
 * moves through clock->advance, and tests that count steps compare with the history size read
 * after opening.
 */
#include "editor_fixture.h"
#include "editor/project_files.h"

namespace tovik::testing {
namespace {

class CommitPoint : public EditorTest {
protected:
    // An editor whose project has a video and a file to write.
    Editor& editing() { return opened(withClips({4, 4}), std::nullopt, file()); }
    // Takes a copy, so the editor's project stays as it is until the result goes through
    // setProject. A name is a small edit that is easy to find in the written file.
    static Project renamed(Project p, const std::string& name) {
        p.name = name;
        return p;
    }
    fs::path file() const { return folder_ / "Aula.darivuvazar"; }
};

// A second edit inside the pause restarts it. With a gap of 149 ms the commit comes at 299 ms and
// covers both names; with 200 ms the first name was already committed at 150, so there are two
// steps.
TEST_F(CommitPoint, changesInOnePauseMakeOneStepAndPausesSplitThem) {
    struct Case {
        int gapMs;
        size_t steps;
    };
    for (const Case& c : {Case{100, 1}, Case{149, 1}, Case{200, 2}}) {
        // A fresh editor for each case, so that an earlier case's name cannot make an assignment
        // equal to the current state.
        Editor& e = editing();
        size_t before = e.history().size();
        e.setProject(renamed(e.project(), "um"));
        clock->advance(c.gapMs);
        e.setProject(renamed(e.project(), "dois"));
        clock->advance(150);
        EXPECT_EQ(e.history().size() - before, c.steps) << c.gapMs << " ms";
        EXPECT_EQ(e.committed().name, "dois");
    }
}

// 1000 ms is several pauses long: an untouched editor must not create even the projects folder.
TEST_F(CommitPoint, aNewEditorWritesNothingAndRecordsNoStep) {
    Editor& e = make();
    clock->advance(1000);
    EXPECT_TRUE(e.history().empty());
    EXPECT_FALSE(e.files().savedAt());
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder()));
    EXPECT_EQ(build.calls->load(), 0);  // nothing to build without a video
}

// Pins the boundary: still pending at 149 ms, committed and written at exactly 150.
TEST_F(CommitPoint, theCommitWaitsForThePause) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "um"));
    clock->advance(149);
    EXPECT_TRUE(e.commitPending());
    EXPECT_EQ(readText(file()).find("\"um\""), std::string::npos);
    clock->advance(1);
    EXPECT_NE(readText(file()).find("\"name\":\"um\""), std::string::npos);
}

// When the pause ends the state equals the last committed one, so no step is recorded. The write
// still happens, which the later savedAt shows.
TEST_F(CommitPoint, aChangeUndoneWithinThePauseRecordsNothingButIsStillWritten) {
    Editor& e = editing();
    size_t before = e.history().size();
    auto savedBefore = e.files().savedAt();
    Project original = e.project();
    e.setProject(renamed(original, "um"));
    clock->advance(50);
    e.setProject(original);
    clock->advance(150);
    EXPECT_EQ(e.history().size(), before);
    EXPECT_GT(*e.files().savedAt(), *savedBefore);
}

// The equal assignment comes at 100 ms. The pause must still end at 150; had it been restarted,
// the commit would be pending until 250.
TEST_F(CommitPoint, anEqualAssignmentDoesNotRestartThePause) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "um"));
    clock->advance(100);
    e.setProject(renamed(e.project(), "um"));
    clock->advance(50);
    EXPECT_FALSE(e.commitPending());
}

TEST_F(CommitPoint, changeRecordsExactlyOneStepAtOnce) {
    Editor& e = editing();
    size_t before = e.history().size();
    e.change([](Project& p) { p.name = "já"; });
    EXPECT_EQ(e.history().size(), before + 1);
    EXPECT_EQ(e.committed().name, "já");
    // The pause also runs after change, but it finds the state already committed and adds no
    // second step.
    clock->advance(150);
    EXPECT_EQ(e.history().size(), before + 1);
    EXPECT_NE(readText(file()).find("\"já\""), std::string::npos);
}

TEST_F(CommitPoint, undoAndRedoWithNothingToStepToChangeNothing) {
    Editor& e = editing();
    Project now = e.project();
    e.redo();
    EXPECT_EQ(e.project(), now);
    while (!e.history().empty()) e.undo();
    Project first = e.project();
    e.undo();
    EXPECT_EQ(e.project(), first);
}

TEST_F(CommitPoint, undoRestoresTheProjectAndRewritesTheFile) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "um"));
    clock->advance(150);
    e.undo();
    EXPECT_FALSE(e.project().name);
    EXPECT_EQ(e.future().size(), 1u);
    // An undo alters the project like any edit, so the file follows after the pause.
    clock->advance(150);
    EXPECT_EQ(readText(file()).find("\"um\""), std::string::npos);
    e.redo();
    EXPECT_EQ(e.project().name, "um");
    clock->advance(150);
    EXPECT_NE(readText(file()).find("\"um\""), std::string::npos);
}

TEST_F(CommitPoint, aNewStepAfterUndoEmptiesTheRedoList) {
    Editor& e = editing();
    e.change([](Project& p) { p.name = "um"; });
    e.undo();
    ASSERT_EQ(e.future().size(), 1u);
    // This edit starts from the undone state, so the undone name no longer follows from it and
    // redo has to forget it once the step is recorded.
    e.setProject(renamed(e.project(), "outro"));
    clock->advance(150);
    EXPECT_TRUE(e.future().empty());
}

// The pending second name becomes a step before the undo runs. Otherwise the undo would skip from
// it past the first name, and redo could not bring it back. After two undos, two redos lead
// through both names again.
TEST_F(CommitPoint, undoWithinThePauseFirstRecordsThePendingChange) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "um"));
    clock->advance(150);
    e.setProject(renamed(e.project(), "dois"));
    clock->advance(50);
    e.undo();
    EXPECT_EQ(e.project().name, "um");  // the last committed state stays reachable
    e.undo();
    EXPECT_FALSE(e.project().name);
    e.redo();
    e.redo();
    EXPECT_EQ(e.project().name, "dois");
}

TEST_F(CommitPoint, aBatchIsOneStepAndAnUnchangedBatchIsNone) {
    Editor& e = editing();
    size_t before = e.history().size();
    // Holds the state from before the batch; oneStep compares the project with it and records it
    // as the state to return to.
    auto start = e.projectRef();
    e.setBatching(true);
    e.setProject(renamed(e.project(), "a"));
    // Longer than the 150 ms pause, so without the batch each of the two names would become a
    // step.
    clock->advance(200);
    e.setProject(renamed(e.project(), "b"));
    clock->advance(200);
    EXPECT_EQ(e.history().size(), before);
    EXPECT_NE(readText(file()).find("\"b\""), std::string::npos);  // still saved while batching
    e.oneStep(start);
    EXPECT_FALSE(e.batching());
    EXPECT_EQ(e.history().size(), before + 1);
    e.undo();
    EXPECT_EQ(e.project(), *start);

    auto again = e.projectRef();
    e.setBatching(true);
    e.setProject(renamed(e.project(), "x"));
    // Back at the starting state when the batch closes, so oneStep ends the batch and records
    // nothing.
    e.setProject(*again);
    e.oneStep(again);
    EXPECT_FALSE(e.batching());
    EXPECT_EQ(e.history().size(), before);
}

// change does not wait for the batch to close. Its step is the first, and closing the batch adds
// the second.
TEST_F(CommitPoint, changeInsideABatchRecordsItsOwnStepAndTheBatchOneMore) {
    Editor& e = editing();
    size_t before = e.history().size();
    auto start = e.projectRef();
    e.setBatching(true);
    e.change([](Project& p) { p.name = "a"; });
    e.setProject(renamed(e.project(), "b"));
    e.oneStep(start);
    EXPECT_EQ(e.history().size(), before + 2);
}

// Guards memory use: states in the history must share the words and clips that did not change.
// Whole copies of the 24 states from the big project on would hold over 24,000 words, while
// sharing keeps 1021.
TEST_F(CommitPoint, undoStepsShareWhatDidNotChange) {
    Editor& e = editing();
    Project p = withClips(std::vector<double>(50, 1.0));
    for (int i = 0; i < 1000; ++i) p.words.push_back(Word{"palavra", i * 0.05, i * 0.05 + 0.04});
    e.change([&](Project& q) { q = p; });
    // Touches words 0, 7, 14 up to 133, one for each step, so each of these steps may store one
    // new word.
    for (int i = 0; i < 20; ++i) e.change([i](Project& q) { q.words[size_t(i) * 7].text = "mudou"; });
    e.change([](Project& q) { q.clips[3].end -= 0.5; });  // a trim leaves every word shared
    e.change([](Project& q) { q.words.insert(q.words.begin() + 10, Word{"nova", 0.51, 0.52}); });
    e.change([](Project& q) { q.overlays.push_back(Overlay{}); });
    auto kept = e.history().footprint();
    // The thousand first words, twenty edited ones and the inserted one. Inserting in the middle
    // must not store the shifted words again, and adding an overlay must store none.
    EXPECT_EQ(kept.words, 1000u + 20u + 1u);
    EXPECT_EQ(kept.clips, 2u + 50u + 1u);  // the first project's two, then fifty and one trimmed
    // Every state comes back whole.
    for (int i = 0; i < 23; ++i) e.undo();
    // 20 text edits, one trim, one insertion and one overlay make 23 steps, so 23 undos end at the
    // big project.
    EXPECT_EQ(e.project(), p);
    for (int i = 0; i < 23; ++i) e.redo();
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().words[10].text, "nova");
    // Index 7 lies before the insertion at 10 and was not shifted.
    EXPECT_EQ(e.project().words[7].text, "mudou");
}

// Closing has to write the pending edit before it empties the project and lets go of the file; in
// the other order the edit would be lost.
TEST_F(CommitPoint, anEditInItsPauseIsWrittenWhenTheProjectCloses) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "último"));
    e.files().closeProject();
    EXPECT_NE(readText(file()).find("\"último\""), std::string::npos);
    EXPECT_FALSE(e.files().fileURL());
    EXPECT_EQ(e.project(), Project());
}

TEST_F(CommitPoint, anEditInItsPauseIsWrittenWhenTheEditorGoes) {
    Editor& e = editing();
    e.setProject(renamed(e.project(), "saindo"));
    // Destroys the editor, so e dangles from here on and just the file is read.
    editors_.clear();
    EXPECT_NE(readText(file()).find("\"saindo\""), std::string::npos);
}

// The rests of 400 ms exceed the pause and cause writes, but the step waits for endGesture. It
// spans the whole drag, so one undo returns to the state before it.
TEST_F(CommitPoint, aGestureIsOneStepWhateverItsPauses) {
    Editor& e = editing();
    const size_t before = e.history().size();
    const Project original = e.project();
    const int g = e.beginGesture();
    for (const char* name : {"um", "dois", "três"}) {
        e.setProject(renamed(e.project(), name));
        clock->advance(400);  // a rest of the hand: written, no step
    }
    EXPECT_EQ(e.history().size(), before);
    EXPECT_NE(readText(file()).find("\"name\":\"três\""), std::string::npos);
    e.endGesture(g);
    EXPECT_EQ(e.history().size(), before + 1);
    EXPECT_FALSE(e.inGesture(g));
    e.undo();
    EXPECT_EQ(e.project(), original);
}

TEST_F(CommitPoint, aGestureThatChangesNothingOrIsCancelledRecordsNothing) {
    Editor& e = editing();
    const size_t before = e.history().size();
    const Project original = e.project();
    e.endGesture(e.beginGesture());
    EXPECT_EQ(e.history().size(), before);

    const int g = e.beginGesture();
    e.setProject(renamed(e.project(), "um"));
    clock->advance(400);
    // Puts the starting project back and tells whether a gesture was open, which the second call
    // below answers with false.
    EXPECT_TRUE(e.cancelGesture());
    EXPECT_EQ(e.project(), original);
    EXPECT_FALSE(e.inGesture(g));
    // The gesture's number is no longer open, so this late end must be ignored. The pause that
    // follows must not record the restored project either.
    e.endGesture(g);  // the release after Esc
    clock->advance(400);
    EXPECT_EQ(e.history().size(), before);
    EXPECT_FALSE(e.cancelGesture());  // nothing open
}

TEST_F(CommitPoint, anUndoInTheMiddleOfAGestureClosesItFirst) {
    Editor& e = editing();
    e.change([](Project& p) { p.name = "antes"; });
    const size_t before = e.history().size();
    // Nothing moved yet: the undo takes the earlier step, and no empty step is left.
    int g = e.beginGesture();
    e.undo();
    EXPECT_FALSE(e.inGesture(g));
    EXPECT_EQ(e.history().size(), before - 1);
    // The release still arrives after the undo has closed the gesture, and must not add a step.
    e.endGesture(g);
    EXPECT_EQ(e.history().size(), before - 1);
    e.redo();

    // Moved: the gesture becomes its own step, which the undo takes back.
    g = e.beginGesture();
    e.setProject(renamed(e.project(), "arrastado"));
    // Closing the gesture first records its step and the undo then takes that step back. The
    // history therefore ends at the size it had before the gesture.
    e.undo();
    EXPECT_EQ(e.project().name, "antes");
    EXPECT_EQ(e.history().size(), before);
    EXPECT_FALSE(e.inGesture(g));
}

// Unlike an undo, this leaves nothing to redo: the step is gone as if it had not happened.
TEST_F(CommitPoint, droppingTheLastStepLeavesTheHistoryAsBeforeIt) {
    Editor& e = editing();
    const size_t before = e.history().size();
    const Project original = e.project();
    e.change([](Project& p) { p.name = "novo"; });
    EXPECT_TRUE(e.dropLastStep());
    EXPECT_EQ(e.project(), original);
    EXPECT_EQ(e.history().size(), before);
    EXPECT_TRUE(e.future().empty());
    clock->advance(400);
    EXPECT_EQ(e.history().size(), before);

    // A change after the step keeps it.
    e.change([](Project& p) { p.name = "novo"; });
    e.setProject(renamed(e.project(), "mexido"));
    // The later edit builds on the step, so dropping the step would throw that edit away too.
    EXPECT_FALSE(e.dropLastStep());
}

}  // namespace
}  // namespace tovik::testing
