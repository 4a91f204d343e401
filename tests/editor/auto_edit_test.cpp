// The automatic edit pipeline on made-up engines: what it cuts, in which
// order it reports, and when it asks for words, faces and a hook.
#include "auto_edit_fakes.h"
#include "editor/auto_edit.h"

namespace tovik::testing {
namespace {

struct Edited {
    std::optional<Project> project;
    std::optional<std::string> leftOut;
    std::optional<std::string> error;
    std::vector<std::string> steps;
};

QCoro::Task<> collect(QCoro::Task<AutoEdited> task, std::shared_ptr<Edited> run, std::shared_ptr<bool> done) {
    try {
        AutoEdited edited = co_await std::move(task);
        run->project = std::move(edited.project);
        run->leftOut = std::move(edited.leftOut);
    } catch (const std::exception& e) {
        run->error = e.what();
    }
    *done = true;
}

class AutoEditPipeline : public EditorTest {
protected:
    Edited edit(Project p, std::vector<std::string> fillers = {"ahn"}, bool hook = true) {
        auto run = std::make_shared<Edited>();
        auto done = std::make_shared<bool>(false);
        auto step = [run](std::string text) { run->steps.push_back(std::move(text)); };
        collect(autoEditOn(fake.engines(), std::move(p), std::move(fillers), 0.4, 0.1, hook, step), run, done);
        EXPECT_TRUE(spinUntil([&] { return *done; }));
        return *run;
    }

    FakeEngines fake;
};

const std::vector<std::string> plainSteps{"Cortando silêncios…", "Cortando repetições e vícios…",
                                          "Procurando o rosto…"};

TEST_F(AutoEditPipeline, keepsSpeechThenCutsFillersAndSliversAndZoomsEverySecondClip) {
    // speech 0–1 s, pause 1–2 s, speech 2–3 s; "ahn" at 2.0–2.3
    fake.state->levels["fala.mov"] = talk({{1, true}, {1, false}, {1, true}});
    Project p = withClips({3});
    p.words = {word("olá", 0.2, 0.6), word("ahn", 2.0, 2.3), word("mundo", 2.4, 2.9)};

    Edited run = edit(p);
    ASSERT_FALSE(run.error) << *run.error;
    // pause cut to [0, 1.1] [1.9, 3]; the filler (padded 30 ms) leaves a
    // 0.07 s wordless sliver 1.9–1.97, which goes
    auto clips = rangesOf(*run.project);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NEAR(clips[0].first, 0, 1e-9);
    EXPECT_NEAR(clips[0].second, 1.1, 1e-9);
    EXPECT_NEAR(clips[1].first, 2.33, 1e-9);
    EXPECT_NEAR(clips[1].second, 3.0, 1e-9);
    EXPECT_FALSE(run.project->clips[0].scale);
    EXPECT_EQ(run.project->clips[1].scale, 1.15);
    EXPECT_EQ(run.steps, plainSteps);
    EXPECT_EQ(fake.state->transcribeCalls, 0);
    EXPECT_EQ(fake.state->facesCalls, 1);
    EXPECT_EQ(fake.state->levelCalls, 1);
    EXPECT_EQ(run.project->words.size(), 3u);  // words stay; only the sound is cut
}

// A recogniser misses words: a gap between heard words over continuous sound
// is speech, and stays, while a gap of silence goes. Each file is judged by
// its own levels.
TEST_F(AutoEditPipeline, aGapBetweenHeardWordsOverSoundStaysAndEachFileIsCutByItsOwnLevels) {
    // Words 0–0.3 and 1.0–1.3 in both files, with an unsure "ahn" between.
    // The first file sounds all along; the second is silent 0.3–1.0.
    fake.state->levels["fala.mov"] = talk({{2, true}});
    fake.state->levels["outro.mov"] = talk({{0.3, true}, {0.7, false}, {1, true}});
    Project p = withClips({2});
    Url other = Url::file("/tmp/mervex-nao-existe/outro.mov");
    Clip second;
    second.start = 0, second.end = 2, second.file = other;
    p.clips.push_back(second);
    Word unsure = word("ahn", 0.5, 0.7);
    unsure.confidence = 0.5;
    Word unsureThere = unsure;
    unsureThere.file = other;
    p.words = {word("um", 0, 0.3), unsure, word("dois", 1.0, 1.3),
               word("três", 0, 0.3, other), unsureThere, word("quatro", 1.0, 1.3, other)};

    Edited run = edit(p);
    ASSERT_FALSE(run.error) << *run.error;
    auto clips = rangesOf(*run.project);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0], (std::pair<double, double>{0, 2}));
    EXPECT_NEAR(clips[1].second, 0.4, 1e-9);
    EXPECT_NEAR(clips[2].first, 0.9, 1e-9);
    EXPECT_EQ(run.project->clips[2].file, other);
    EXPECT_EQ(fake.state->levelCalls, 2);  // each file read once
}

TEST_F(AutoEditPipeline, aWordHeardWhereTheDetectorHalfHearsAVoiceKeepsThePauseTheSoundAloneCut) {
    // A voice 0–1 s and 3–4 s; between them a bed the level holds whole and
    // the detector hears nothing sure in, but leans a little to voice at
    // 1.8–2.2 s, where the recogniser heard a word. Cut by the sound alone
    // first, then again with the words.
    Silence::Sound sound;
    for (int i = 0; i < 200; ++i) {
        const bool voice = i < 50 || i >= 150;
        sound.levels.push_back(voice ? -12.0f : (i % 3 ? -30.0f : -42.0f));
        sound.voice.push_back(voice ? 0.98f : (i >= 90 && i < 110 ? 0.3f : 0.01f));
    }
    fake.state->levels["fala.mov"] = sound;
    fake.state->words = {word("um", 0.2, 0.8), word("baixinho", 1.8, 2.2), word("dois", 3.2, 3.8)};
    Edited run = edit(withClips({4}));
    ASSERT_FALSE(run.error) << *run.error;
    bool kept = false;
    for (auto [a, b] : rangesOf(*run.project)) kept = kept || (a <= 1.85 && b >= 2.15);
    EXPECT_TRUE(kept);
    EXPECT_LT(run.project->duration(), 3.5);  // the rest of the bed went

    // Without the word the sound alone decides.
    fake.state->words = {word("um", 0.2, 0.8), word("dois", 3.2, 3.8)};
    run = edit(withClips({4}));
    ASSERT_FALSE(run.error) << *run.error;
    for (auto [a, b] : rangesOf(*run.project)) EXPECT_FALSE(a <= 1.85 && b >= 2.15) << a << "–" << b;
}

// The batch frees the recogniser between the words and the face search.
TEST_F(AutoEditPipeline, wordsDoneIsToldOnceBetweenTheWordsAndTheFaceStepAlsoWhenNoneWereHeard) {
    fake.state->levels["fala.mov"] = talk({{1, true}, {1, false}, {1, true}});
    fake.state->words = {word("um", 0.2, 0.8), word("dois", 2.2, 2.8)};
    Edited run = edit(withClips({3}));
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(fake.state->wordsDone, (std::vector<std::pair<int, int>>{{1, 0}}));

    // A project with words of its own hears nothing, and still says so.
    fake.state->wordsDone.clear();
    Project p = withClips({3});
    p.words = fake.state->words;
    run = edit(p);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(fake.state->wordsDone, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(AutoEditPipeline, aFileWithoutSpeechLosesItsClipsAndTheOtherStays) {
    fake.state->levels["fala.mov"] = talk({{2, false}});
    fake.state->levels["outro.mov"] = talk({{2, true}});
    Project p = withClips({2});
    Clip second;
    second.start = 0, second.end = 2, second.file = Url::file("/tmp/mervex-nao-existe/outro.mov");
    p.clips.push_back(second);
    p.words = {word("oi", 0.5, 0.8, second.file)};

    Edited run = edit(p);
    ASSERT_TRUE(run.project);
    ASSERT_EQ(run.project->clips.size(), 1u);
    EXPECT_EQ(run.project->clips[0].file, second.file);
    EXPECT_FALSE(run.project->clips[0].scale);  // the only clip is the first
}

TEST_F(AutoEditPipeline, transcribesAProjectWithoutWordsAndAsksForAHookWhenAnAIAnswers) {
    fake.state->words = {word("primeira", 0.5, 0.9), word("frase", 1.0, 1.4)};
    fake.state->ai = true;
    fake.state->hooks = {{0.5, 1.5}, {0, 1}};
    Edited run = edit(withClips({4}));
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.steps, (std::vector<std::string>{"Cortando silêncios…", "Gerando legendas…",
                                                   "Cortando repetições e vícios…", "Procurando o rosto…",
                                                   "Escolhendo o gancho…"}));
    EXPECT_EQ(run.project->words, fake.state->words);
    // the best hook is copied to the start; the sentence also stays where it was
    auto clips = rangesOf(*run.project);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], (std::pair<double, double>{0.5, 1.5}));
    EXPECT_EQ(clips[1], (std::pair<double, double>{0, 4}));
}

// The words are heard from the start, beside the levels; they serve only
// when the silence cut kept every file they are of.
TEST_F(AutoEditPipeline, wordsHeardBesideTheSilenceCutServeOnlyWhenTheCutKeptEveryFile) {
    Url main = withClips({2}).source.value();
    Url other = Url::file("/tmp/mervex-nao-existe/outro.mov");
    struct Case {
        const char* name;
        bool mainSpeaks;
        std::vector<std::vector<Url>> heard;
    };
    const Case cases[] = {
        {"both files keep clips", true, {{main, other}}},
        {"the first file is silent", false, {{main, other}, {other}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeEngines();
        fake.state->levels["fala.mov"] = talk({{2, c.mainSpeaks}});
        fake.state->levels["outro.mov"] = talk({{2, true}});
        fake.state->words = {word("oi", 0.5, 0.8)};
        Project p = withClips({2});
        Clip second;
        second.start = 0, second.end = 2, second.file = other;
        p.clips.push_back(second);
        Edited run = edit(p);
        ASSERT_TRUE(run.project) << run.error.value_or("");
        EXPECT_EQ(fake.state->heard, c.heard);
        EXPECT_EQ(run.project->words.size(), 1u);
    }
}

TEST_F(AutoEditPipeline, theHookStepIsSkippedSilentlyWithoutProviderWordsOrAnswer) {
    struct Case {
        const char* name;
        bool ai;
        std::vector<Word> words;
        std::vector<std::pair<double, double>> hooks;
        bool hook;
        int asked;
        bool stepShown;
    };
    const std::vector<Word> some{word("olá", 0.5, 0.9)};
    const Case cases[] = {
        {"no provider", false, some, {{0, 1}}, true, 0, false},
        {"no words after transcription", true, {}, {{0, 1}}, true, 0, false},
        {"not asked for", true, some, {{0, 1}}, false, 0, false},
        {"the AI finds no hook", true, some, {}, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeEngines();
        fake.state->ai = c.ai;
        fake.state->words = c.words;
        fake.state->hooks = c.hooks;
        Edited run = edit(withClips({2, 2}), {"ahn"}, c.hook);
        ASSERT_TRUE(run.project);
        EXPECT_EQ(fake.state->hookCalls, c.asked);
        EXPECT_EQ(run.steps.back() == "Escolhendo o gancho…", c.stepShown);
        EXPECT_EQ(rangesOf(*run.project).size(), 2u);  // nothing copied to the start
        EXPECT_EQ(fake.state->facesCalls, 1);
    }
}

TEST_F(AutoEditPipeline, aLanguageNoEngineHearsStillCutsSilencesAndFollowsTheFaceAndSaysWhatItLeftOut) {
    // speech 0–1 s, pause 1–2 s, a 0.06 s sound, pause, speech 3–4 s
    fake.state->levels["fala.mov"] = talk({{1, true}, {1, false}, {0.06, true}, {0.94, false}, {1, true}});
    fake.state->unserved = "Indique um servidor de transcrição em Configurações › Fala.";
    fake.state->ai = true;
    fake.state->hooks = {{0, 1}};
    fake.state->facesFound = 3;

    Edited run = edit(withClips({4}));
    ASSERT_FALSE(run.error) << *run.error;
    // Silences cut; the short sound stays, since without words nothing tells
    // a blip from a short word.
    auto clips = rangesOf(*run.project);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_NEAR(clips[0].second, 1.1, 1e-9);
    EXPECT_NEAR(clips[1].first, 1.9, 1e-9);
    EXPECT_NEAR(clips[2].first, 2.9, 1e-9);
    // Face and zoom as always; no hook is asked for without words.
    EXPECT_EQ(fake.state->facesCalls, 1);
    EXPECT_EQ(run.project->clips[0].x, 0.4);
    EXPECT_EQ(run.project->clips[1].scale, 1.15);
    EXPECT_EQ(fake.state->hookCalls, 0);
    EXPECT_TRUE(run.project->words.empty());
    EXPECT_EQ(run.steps, (std::vector<std::string>{"Cortando silêncios…", "Gerando legendas…", "Procurando o rosto…"}));
    ASSERT_TRUE(run.leftOut);
    EXPECT_EQ(*run.leftOut, "Sem legenda, vícios, repetições e gancho: indique um servidor de transcrição em "
                            "Configurações › Fala (este computador não reconhece fala em pt-BR).");

    // With an engine, nothing is said to be left out.
    fake = FakeEngines();
    fake.state->words = {word("olá", 0.2, 0.6)};
    run = edit(withClips({2}));
    ASSERT_TRUE(run.project);
    EXPECT_FALSE(run.leftOut);
}

TEST_F(AutoEditPipeline, theLeftOutSentenceGoesFromTheNoticeOnceTheProjectHasWords) {
    const std::string leftOut = speechLeftOut("pt-BR", "Instale o modelo de fala.");
    struct Case {
        std::string notice;
        std::optional<std::string> after;
    };
    for (const Case& c : {Case{"Edição automática: 0:10 → 0:07 (Ctrl+Z desfaz). " + leftOut,
                               "Edição automática: 0:10 → 0:07 (Ctrl+Z desfaz)"},
                          Case{"Edição automática: nada a mudar. " + leftOut, "Edição automática: nada a mudar"},
                          Case{leftOut, std::nullopt},
                          Case{"Rosto em 2 trechos", "Rosto em 2 trechos"}}) {
        Editor& e = make();
        e.setProject(withClips({4}));
        e.setNotice(c.notice);
        e.editProject([](Project& p) { p.clips[0].speed = 2; });
        EXPECT_EQ(e.notice(), c.notice) << "no words yet";
        e.editProject([](Project& p) { p.words.push_back(word("olá", 0.2, 0.6)); });
        EXPECT_EQ(e.notice(), c.after) << c.notice;
    }
}

TEST_F(AutoEditPipeline, theZoomAlternatesOnlyWhenNoClipHasOne) {
    Project fresh = withClips({1, 1, 1, 1});
    fresh.words = {word("olá", 0.2, 0.5)};
    Edited run = edit(fresh);
    ASSERT_TRUE(run.project);
    std::vector<std::optional<double>> scales;
    for (const Clip& c : run.project->clips) scales.push_back(c.scale);
    EXPECT_EQ(scales, (std::vector<std::optional<double>>{std::nullopt, 1.15, std::nullopt, 1.15}));

    Project zoomed = fresh;
    zoomed.clips[2].scale = 1.3;
    run = edit(zoomed);
    ASSERT_TRUE(run.project);
    scales.clear();
    for (const Clip& c : run.project->clips) scales.push_back(c.scale);
    EXPECT_EQ(scales, (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 1.3, std::nullopt}));
}

TEST_F(AutoEditPipeline, aFailingStepEndsTheEditWithItsError) {
    struct Case {
        const char* name;
        std::function<void(FakeEngines::State&)> setUp;
        std::string error;
    };
    const Case cases[] = {
        {"transcription", [](auto& s) { s.transcribeError = "Não deu para conectar ao servidor de transcrição."; },
         "Não deu para conectar ao servidor de transcrição."},
        {"faces", [](auto& s) { s.facesError = "Não deu para ler os quadros"; }, "Não deu para ler os quadros"},
        {"hook",
         [](auto& s) {
             s.words = {word("olá", 0.2, 0.5)};
             s.ai = true;
             s.hookError = "A chave da Anthropic não foi aceita";
         },
         "A chave da Anthropic não foi aceita"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeEngines();
        c.setUp(*fake.state);
        Edited run = edit(withClips({2}));
        EXPECT_FALSE(run.project);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(FillerWords, splitAtCommasDropEmptyPiecesAndTrimSpacesAndTabs) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"né, ahn, hum, hã, éé, eh, uh", {"né", "ahn", "hum", "hã", "éé", "eh", "uh"}},
        {"", {}},
        {"né,,hum", {"né", "hum"}},
        {"né, ,hum", {"né", "", "hum"}},
        {"\tné\t ,hum\n", {"né", "hum\n"}},  // line breaks are not trimmed
        {"Né,né", {"Né", "né"}},              // neither lower-cased nor de-duplicated
        {",", {}},
    };
    for (const auto& [list, words] : cases) EXPECT_EQ(AutoEdit::fillerWords(list), words) << list;
}

}  // namespace
}  // namespace tovik::testing
