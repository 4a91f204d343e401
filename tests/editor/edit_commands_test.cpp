// The automatic edit and its single steps as editor commands, on made-up
// engines and the virtual clock: undo steps, notices, busy texts, failures.
#include "auto_edit_fakes.h"
#include "editor/previews.h"
#include "editor/auto_edit.h"

namespace tovik::testing {
namespace {

// A test first puts into fake.state what the engines shall find, then opens an editor, starts a
// command and calls finish before it reads the result. The state belongs to the fixture, so a
// later editor in the same test sees the same findings.
class EditCommands : public EditorTest {
protected:
    // The engines are replaced after the project is open and before the test can start a command,
    // so the commands work with the fakes.
    Editor& editor(const Project& p) {
        Editor& e = opened(p);
        e.automatic().setAutoEditEngines(fake.engines());
        return e;
    }

    // The commands return before their work is done, and the project may still be the old one
    // until busy clears. A failed ASSERT leaves just this helper, so the test itself goes on to
    // its own checks.
    void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); })); }

    // A project whose main video speaks 0–1 s and 2–3 s and says "ahn" at 2.0–2.3.
    Project spoken() {
        // Loudness is looked up by file name. The pairs are seconds and whether there is speech in
        // them.
        fake.state->levels["fala.mov"] = talk({{1, true}, {1, false}, {1, true}});
        Project p = withClips({3});
        p.words = {word("olá", 0.2, 0.6), word("ahn", 2.0, 2.3), word("mundo", 2.4, 2.9)};
        return p;
    }

    FakeEngines fake;
};

// The silence cut keeps 0–1.1 and 1.9–3.0, which is 2.2 s. The filler cut takes about 0.4 s more:
// the word's 0.3 s and the 0.1 s in front of it, which would otherwise remain as a sliver and a
// third clip. That gives the 1.8 s in the notice.
TEST_F(EditCommands, theAutomaticEditIsOneUndoStepWithItsLengthsInTheNotice) {
    Project p = spoken();
    fake.state->workerMs = 30;
    Editor& e = editor(p);
    e.setFillerList("ahn, hum");
    std::vector<std::string> shown;
    // Collects the busy texts in order. The signal also comes when busy clears, and the check
    // leaves that out.
    QObject::connect(&e, &Editor::busyChanged, [&] {
        if (e.busy()) shown.push_back(*e.busy());
    });
    const std::size_t steps = e.history().size();

    e.automatic().autoEdit();
    finish(e);
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(shown, (std::vector<std::string>{"Edição automática…", "Cortando silêncios…",
                                               "Cortando repetições e vícios…", "Procurando o rosto…"}));
    EXPECT_EQ(e.notice(), "Edição automática: 0:03,0 → 0:01,8 (Ctrl+Z desfaz)");
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_EQ(e.history().size(), steps + 1);
    clock->advance(150);  // the commit point finds nothing more to record
    EXPECT_EQ(e.history().size(), steps + 1);

    // a step text that arrives after the job leaves busy cleared
    e.showStep()("Procurando o rosto…");
    settle(20);
    EXPECT_FALSE(e.busy());

    // A single undo brings back the untouched project, so silence, filler and face stages share
    // one step.
    e.undo();
    EXPECT_EQ(e.project(), p);
}

// The same project has a silence that could be cut, yet the error must leave no part of the edit
// behind: no shorter clips, no step and no success notice.
TEST_F(EditCommands, aFailedAutomaticEditKeepsTheProjectAndShowsTheError) {
    Project p = spoken();
    fake.state->ai = true;
    fake.state->hookError = "A chave da Anthropic não foi aceita";
    Editor& e = editor(p);
    const std::size_t steps = e.history().size();
    e.automatic().autoEdit();
    finish(e);
    EXPECT_EQ(e.error(), "A chave da Anthropic não foi aceita");
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(e.history().size(), steps);
    EXPECT_FALSE(e.notice());
}

// Both files already have an entry in the previews, one with levels and one empty. An empty entry
// counts as measured, so neither file goes to the engine, and the clip without sound stays whole
// instead of being cut as silence.
TEST_F(EditCommands, theSilenceCutMeasuresOnlyFilesWithoutLevels) {
    Project p = spoken();
    Url other = Url::file("/tmp/mervex-nao-existe/mudo.mov");
    Clip silent;
    silent.start = 0, silent.end = 2, silent.file = other;
    p.clips.push_back(silent);
    Editor& e = editor(p);
    e.previews().setLevel(*p.source, talk({{1, true}, {1, false}, {1, true}}));
    e.previews().setLevel(other, {});  // known to have no sound
    // Takes the levels away from the engine, so a correct cut can come from the previews alone.
    fake.state->levels.clear();
    const std::size_t steps = e.history().size();

    e.automatic().cutSilence();
    finish(e);
    EXPECT_EQ(fake.state->levelCalls, 0);
    auto clips = rangesOf(e.project());
    ASSERT_EQ(clips.size(), 3u);
    // Speech at 0–1 and 2–3 keeps 0.1 s on the side of the gap, which gives the ends 1.1 and 1.9.
    EXPECT_NEAR(clips[0].second, 1.1, 1e-9);
    EXPECT_NEAR(clips[1].first, 1.9, 1e-9);
    EXPECT_EQ(clips[2], (std::pair<double, double>{0, 2}));
    EXPECT_EQ(e.history().size(), steps + 1);
    EXPECT_FALSE(e.notice());
}

TEST_F(EditCommands, theSilenceCutStoresWhatItMeasuredAndRecordsNothingWhenNothingChanges) {
    fake.state->levels["fala.mov"] = talk({{2, true}});
    Editor& e = editor(withClips({2}));
    const std::size_t steps = e.history().size();
    e.automatic().cutSilence();
    finish(e);
    // The measurement is kept even though nothing was cut, so a later cut of this file can use it.
    // Two seconds give 100 values, or 50 for each second.
    EXPECT_EQ(e.previews().levels().at(*e.project().source).levels.size(), 100u);
    EXPECT_EQ(e.history().size(), steps);  // all speech: nothing cut, no step

    // No clips means nothing to measure: the command ends quietly, with neither notice nor error.
    Editor& empty = editor(Project{});
    empty.automatic().cutSilence();
    finish(empty);
    EXPECT_FALSE(empty.notice());
    EXPECT_FALSE(empty.error());
}

// The words move from the project to the fake transcription, so the command has to fetch them
// before it can look for fillers.
TEST_F(EditCommands, theFillerCutTranscribesFirstAsAStepOfItsOwn) {
    Project p = spoken();
    fake.state->words = p.words;
    p.words.clear();
    Editor& e = editor(p);
    e.setFillerList("ahn");
    const std::size_t steps = e.history().size();

    e.automatic().cutFillers();
    finish(e);
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.notice(), "1 vício cortado (Ctrl+Z desfaz)");
    // One step for the transcription and one for the cut. Whoever undoes the cut keeps the
    // transcribed words; a second undo removes those too.
    EXPECT_EQ(e.history().size(), steps + 2);
    EXPECT_EQ(e.previews().levels().count(*p.source), 1u);
    e.undo();  // back to the transcribed words, uncut
    EXPECT_EQ(e.project().words.size(), 3u);
    EXPECT_EQ(e.project().clips, p.clips);
    e.undo();
    EXPECT_EQ(e.project(), p);
}

// Word times count from the start of their own file, so 0.5 in the second file must not be matched
// with 0.5 in the first. The count is one filler in the main video plus two in the other. The
// words are already there, so no transcription step is added.
TEST_F(EditCommands, fillersOfTwoFilesAreCutInOneStepAndCounted) {
    Project p = spoken();
    Url other = Url::file("/tmp/mervex-nao-existe/outro.mov");
    Clip second;
    second.start = 0, second.end = 3, second.file = other;
    p.clips.push_back(second);
    p.words.push_back(word("hum", 0.5, 0.8, other));
    p.words.push_back(word("ahn", 1.5, 1.8, other));
    Editor& e = editor(p);
    e.setFillerList("ahn, hum");
    const std::size_t steps = e.history().size();
    e.automatic().cutFillers();
    finish(e);
    EXPECT_EQ(e.notice(), "3 vícios cortados (Ctrl+Z desfaz)");
    EXPECT_EQ(e.history().size(), steps + 1);
}

TEST_F(EditCommands, cutsThatFindNothingSaySoAndRecordNoStep) {
    Project p = withClips({4});
    p.words = {word("tudo", 0.5, 0.9), word("certo", 1.0, 1.4)};
    struct Case {
        const char* name;
        // A pointer to the command, so that one loop covers both with the same expectations.
        void (AutoEdit::*command)();
        const char* notice;
    };
    for (const Case& c : {Case{"fillers", &AutoEdit::cutFillers, "Nenhum vício encontrado"},
                          Case{"retakes", &AutoEdit::cutRetakes, "Nenhuma repetição encontrada"}}) {
        SCOPED_TRACE(c.name);
        Editor& e = editor(p);
        const std::size_t steps = e.history().size();
        (e.automatic().*c.command)();
        finish(e);
        EXPECT_EQ(e.notice(), c.notice);
        EXPECT_EQ(e.history().size(), steps);
    }
}

// Five words are said, broken off and said again with an ending. The earlier take goes together
// with the pause behind it, so a single clip remains, starting with the first word of the second
// take.
TEST_F(EditCommands, theRetakeCutKeepsTheLastTake) {
    Project p = withClips({7});
    // the first take breaks off at 2.4 s; the second starts after a pause
    double t = 0;
    for (const char* text : {"eu", "vou", "falar", "sobre", "isso", "eu", "vou", "falar", "sobre", "isso", "agora."}) {
        // Five words are in place, so the next one opens the second take: the words before it end
        // at 2.4 and this one starts at 3.0.
        if (p.words.size() == 5) t = 3.0;
        p.words.push_back(word(text, t, t + 0.4));
        t += 0.5;
    }
    Editor& e = editor(p);
    e.automatic().cutRetakes();
    finish(e);
    EXPECT_EQ(e.notice(), "1 repetição cortada (Ctrl+Z desfaz)");
    ASSERT_EQ(e.project().clips.size(), 1u);
    EXPECT_EQ(e.project().clips[0].start, 3.0);
}

// The project has no words, so the command must transcribe before it can compare takes. Its
// failure ends the command with the engine's own message.
TEST_F(EditCommands, theRetakeCutOnAFailedTranscriptionChangesNothing) {
    fake.state->transcribeError = "Este computador não reconhece fala em xx-XX.";
    Project p = withClips({3});
    Editor& e = editor(p);
    const std::size_t steps = e.history().size();
    e.automatic().cutRetakes();
    finish(e);
    EXPECT_EQ(e.error(), "Este computador não reconhece fala em xx-XX.");
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(e.history().size(), steps);
}

// Three of the four clips get a face, and the notice counts those and not the clips searched.
TEST_F(EditCommands, followingFacesCountsTheClipsWithAFace) {
    fake.state->facesFound = 3;
    Editor& e = editor(withClips({1, 1, 1, 1}));
    const std::size_t steps = e.history().size();
    e.automatic().followFaces();
    finish(e);
    EXPECT_EQ(e.notice(), "Rosto em 3 trechos (Ctrl+Z desfaz)");
    // 0.4 is the position the fake engine reports; finding it in the clip shows that the result
    // was applied.
    EXPECT_EQ(e.project().clips[2].x, 0.4);
    EXPECT_EQ(e.history().size(), steps + 1);
}

// Both notices lack the hint at Ctrl+Z that successful edits carry, because there is no step to
// take back.
TEST_F(EditCommands, aSearchThatChangesNothingRecordsNoStepButStillSaysWhatItFound) {
    fake.state->facesFound = 0;
    // Speech over the whole 3 s, so the automatic edit has no silence to cut.
    fake.state->levels["fala.mov"] = talk({{3, true}});
    struct Case {
        const char* name;
        void (AutoEdit::*command)();
        const char* notice;
    };
    for (const Case& c : {Case{"faces", &AutoEdit::followFaces, "Rosto em 0 trechos"},
                          Case{"automatic edit", &AutoEdit::autoEdit, "Edição automática: nada a mudar"}}) {
        SCOPED_TRACE(c.name);
        Project p = withClips({3});
        Editor& e = editor(p);
        const std::size_t steps = e.history().size();
        (e.automatic().*c.command)();
        finish(e);
        ASSERT_FALSE(e.error()) << *e.error();
        EXPECT_EQ(e.notice(), c.notice);
        EXPECT_EQ(e.project(), p);
        EXPECT_EQ(e.history().size(), steps);
    }
}

// New captions replace the old list as a whole, including words corrected by hand, so the undo has
// to bring those back.
TEST_F(EditCommands, captionsReplaceTheWordsLeavingGhostsOutAndOpenTheCaptionsTab) {
    Project p = withClips({10});
    p.words = {word("corrigida", 0.5, 0.9)};
    Word ghost = word("hm", 8.0, 8.2);
    // The low confidence marks the word as a ghost. It is left out of the captions, but unlike a
    // filler its time is not cut from the clip.
    ghost.confidence = 0.3;
    fake.state->words = {word("nova", 0.5, 0.9), word("fala", 1.0, 1.4), ghost};
    Editor& e = editor(p);
    // Starts on another tab, so that the switch to the captions can be seen.
    e.setAba(Aba::midia);
    e.automatic().autoCaptions();
    finish(e);
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(e.project().words.size(), 2u);
    EXPECT_EQ(e.project().words[1].text, "fala");
    EXPECT_EQ(e.project().clips, p.clips);  // the ghost's sound stays
    EXPECT_EQ(e.aba(), Aba::legendas);
    e.undo();
    EXPECT_EQ(e.project().words, p.words);
}

// The fake transcription returns no words here. That counts as an error and not as an empty set of
// captions, and the open tab stays, since there is nothing new to show.
TEST_F(EditCommands, captionsOfAVideoWithoutSpeechChangeNothing) {
    Project p = withClips({3});
    Editor& e = editor(p);
    e.setAba(Aba::midia);
    const std::size_t steps = e.history().size();
    e.automatic().autoCaptions();
    finish(e);
    EXPECT_EQ(e.error(), "Não achei fala no vídeo");
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(e.history().size(), steps);
    EXPECT_EQ(e.aba(), Aba::midia);
}

}  // namespace
}  // namespace tovik::testing
