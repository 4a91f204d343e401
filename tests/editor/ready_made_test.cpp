// Ready-made edit commands: the automatic edit at the edit's rhythm on a raw
// video, the look alone on an edited one, AI-written edits, and edits chosen
// before the video is opened. Each application is one undo step.
#include "answering_shell.h"
#include "editor/auto_edit.h"
#include "editor/templates.h"
#include "auto_edit_fakes.h"

#include "styles/modelos.h"

namespace tovik::testing {
namespace {

// Joins an editor to a shell with preset answers and to fake engines, so the edits run without a
// real AI or audio analysis. The engine set up here captures this fixture: it logs each request in
// asked and fails on demand through aiError.
class ReadyMade : public EditorTest {
protected:
    Editor& editor(Project p) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        AutoEditEngines engines = fake.engines();
        engines.modelo = [this](const std::string& pedido) {
            asked.push_back(pedido);
            if (aiError) throw TovikError(*aiError);
            EdicaoPronta made = EdicaoPronta::prontas()[2];  // "Clean"
            // A new id keeps the result from being taken for the built-in edit it was copied from.
            made.id = Uuid::random();
            made.nome = "Da IA";
            return made;
        };
        e.automatic().setAutoEditEngines(engines);
        return e;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // still run.
    void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); })); }

    static const EdicaoPronta& named(const std::string& nome) {
        for (const EdicaoPronta& e : EdicaoPronta::prontas())
            if (e.nome == nome) return e;
        // An unknown name throws, so a misspelt edit fails its test instead of quietly using
        // another.
        throw std::runtime_error(nome);
    }

    // A 2.3 s recording with a 0.3 s pause: "Intenso" cuts it, "Natural" does not.
    Project rawVideo() {
        // The levels are found by the video's file name, and 1 + 0.3 + 1 s add up to the 2.3 s
        // clip.
        fake.state->levels["fala.mov"] = talk({{1, true}, {0.3, false}, {1, true}});
        return withClips({2.3});
    }

    FakeEngines fake;
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();
    std::vector<std::string> asked;
    std::optional<std::string> aiError;
};

TEST_F(ReadyMade, aRawVideoIsCutAtTheEditsRhythmThenStyledInOneStep) {
    Project raw = rawVideo();
    Editor& e = editor(raw);
    e.templates().aplicar(named("Viral"));  // "Intenso"
    finish(e);
    ASSERT_FALSE(e.error()) << *e.error();
    // The pause was cut out, leaving one clip on each side of it.
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_EQ(e.project().sfx, true);
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    ASSERT_TRUE(e.notice());
    // Only the start is compared: the old length is known to be 2.3 s, while the decimals of the
    // new one are left open.
    EXPECT_EQ(e.notice()->rfind("Edição Viral: 0:02,3 → 0:02,", 0), 0u) << *e.notice();
    // The closing hint is 15 plain ASCII characters, so cutting by bytes is exact.
    EXPECT_EQ(e.notice()->substr(e.notice()->size() - 15), "(Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_EQ(e.project(), raw);

    Editor& calm = editor(rawVideo());
    calm.templates().aplicar(named("Podcast"));  // "Natural": the short pause stays
    finish(calm);
    EXPECT_EQ(calm.project().clips.size(), 1u);
}

TEST_F(ReadyMade, anEditedProjectOnlyChangesItsLook) {
    // Two clips mark the project as already edited. The sound effects are switched on so that the
    // new look has something visible to switch off.
    Project p = withClips({2, 3});
    p.sfx = true;
    Editor& e = editor(p);
    e.templates().aplicar(named("Clean"));
    // The look is applied within the call: nothing runs in the background, and the zero levelCalls
    // below show that the audio was not even examined.
    EXPECT_FALSE(e.busy());
    EXPECT_EQ(e.notice(), "Edição Clean aplicada (Ctrl+Z desfaz)");
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_FALSE(e.project().sfx);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(fake.state->levelCalls, 0);
    e.undo();
    EXPECT_EQ(e.project(), p);
}

TEST_F(ReadyMade, anAiEditIsSavedFirstThenApplied) {
    // A model saved beforehand shows that the new one is added in front of it and does not replace
    // it.
    Modelos::guardar(folder_ / "modelos.json", named("Vlog"));
    Editor& e = editor(withClips({2, 3}));
    e.templates().criarModelo("vídeo calmo de receita");
    EXPECT_EQ(e.busy(), "A IA está montando o modelo…");
    finish(e);
    EXPECT_EQ(asked, (std::vector<std::string>{"vídeo calmo de receita"}));
    ASSERT_EQ(e.templates().modelos().size(), 2u);
    EXPECT_EQ(e.templates().modelos()[0].nome, "Da IA");
    EXPECT_EQ(e.notice(), "Edição Da IA aplicada (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);

    // When the AI fails, neither the saved list nor the history may change; only the error is set.
    aiError = "A IA respondeu fora do formato. Tente de novo.";
    e.templates().criarModelo("outro");
    finish(e);
    EXPECT_EQ(e.error(), *aiError);
    EXPECT_EQ(e.templates().modelos().size(), 2u);
    EXPECT_EQ(steps(e), 1);
}

TEST_F(ReadyMade, anEditChosenBeforeTheVideoRunsOnceItOpens) {
    media->durations["fala.mov"] = 2.3;
    fake.state->levels["fala.mov"] = talk({{1, true}, {0.3, false}, {1, true}});
    Editor& e = editor(Project());
    // The shell has no file to offer yet, which counts as a cancelled panel, so the chosen edit
    // must not stay pending for some later video.
    e.templates().novoCom(named("Viral"));  // cancelled
    EXPECT_EQ(shell->panelTitles, (std::vector<std::string>{"Escolha o vídeo para a edição \"Viral\""}));
    EXPECT_FALSE(e.templates().pendingEdicao);

    shell->file = folder_ / "fala.mov";
    e.templates().novoCom(named("Viral"));
    // Being idle is not enough, since the video opens first and the edit follows; the notice tells
    // that the edit has ended.
    ASSERT_TRUE(spinUntil([&] { return !e.busy() && e.notice(); }));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_FALSE(e.templates().pendingEdicao);
    const Project edited = e.project();
    // Opening and editing are separate steps, so one undo removes the cuts but keeps the video.
    e.undo();  // back to the video as opened
    EXPECT_EQ(e.project().clips.size(), 1u);
    e.redo();
    EXPECT_EQ(e.project(), edited);
}

TEST_F(ReadyMade, aShortAiRequestAsksNothingAndAFailedOpeningDropsTheChoice) {
    Editor& e = editor(Project());
    // Spaces and tabs are trimmed before the length is judged: the two letters left are too few to
    // open the panel, whereas the four below are enough.
    e.templates().novoComIA("  ab \t");
    EXPECT_TRUE(shell->panelTitles.empty());
    e.templates().novoComIA(" abcd ");
    EXPECT_EQ(shell->panelTitles, (std::vector<std::string>{"Escolha o vídeo para a IA editar"}));

    shell->file = folder_ / "sumiu.mov";  // no such video
    e.templates().novoComIA("vídeo de receita");
    finish(e);
    EXPECT_TRUE(e.error());
    // The request must go with the failed opening, or the next video opened would be edited by it.
    // The AI is not called at all.
    EXPECT_FALSE(e.templates().pendingPedido);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tovik::testing
