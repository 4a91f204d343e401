// Before an edit that needs the words: the sheet that offers the
// recogniser's download and goes on either way, and the question that
// follows speech heard in another language than the project's.
#include "answering_shell.h"
#include "auto_edit_fakes.h"
#include "editor/auto_edit.h"
#include "editor/templates.h"

#include "styles/edicao_pronta.h"

namespace tovik::testing {
namespace {

// The fake engines and the shell live in the fixture, so every editor opened within one test
// shares their counters, offers and alerts.
class SpeechDownload : public EditorTest {
protected:
    Editor& editor(Project p) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        e.automatic().setAutoEditEngines(fake.engines());
        return e;
    }
    void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); })); }
    // Besides returning a project, this sets the sound and the words that the engines will hear,
    // so it must run before the command. The sound lasts 1 + 0.3 + 1 = 2.3 s, the same as the
    // clip.
    Project spoken() {
        fake.state->levels["fala.mov"] = talk({{1, true}, {0.3, false}, {1, true}});
        fake.state->words = {word("olá", 0.1, 0.5), word("mundo", 1.4, 1.9)};
        return withClips({2.3});
    }

    FakeEngines fake;
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();
};

TEST_F(SpeechDownload, everyCommandThatNeedsTheWordsAsksOnceThenDownloadsAndGoesOn) {
    using Run = std::function<void(Editor&)>;
    const std::vector<std::pair<const char*, Run>> commands{
        {"Automático", [](Editor& e) { e.automatic().autoEdit(); }},
        {"Legendar", [](Editor& e) { e.automatic().autoCaptions(); }},
        {"edição pronta", [](Editor& e) { e.templates().aplicar(EdicaoPronta::prontas()[0]); }},
    };
    for (const auto& [name, run] : commands) {
        // The fakes carry over from one command to the next, so the offer, the counters and the
        // alerts are reset here; otherwise the second command would be judged by what the first
        // one did.
        fake.state->offer = std::pair{std::string("português"), std::string("141\u00a0MB")};
        fake.state->fetched = false;
        fake.state->fetchCalls = 0;
        fake.state->transcribeCalls = 0;
        shell->alerts.clear();
        shell->confirms = true;
        Editor& e = editor(spoken());
        run(e);
        finish(e);
        ASSERT_FALSE(e.error()) << name << ": " << *e.error();
        // Fatal on purpose: the lines below index the first alert, which must exist.
        ASSERT_EQ(shell->alerts.size(), 1u) << name;
        EXPECT_EQ(shell->alerts[0].title, "Baixar o reconhecimento de fala?");
        // Both halves of the offer show up in the sentence, the language name and the size, and
        // the size keeps its no-break space.
        EXPECT_EQ(shell->alerts[0].message,
                  "Para escrever a fala em português no computador, o app baixa uma vez o reconhecimento de fala "
                  "(141\u00a0MB). Depois ele funciona sem internet, e o áudio não sai do computador.");
        EXPECT_EQ(shell->alerts[0].action, "Baixar e continuar");
        EXPECT_EQ(fake.state->fetchCalls, 1) << name;
        EXPECT_EQ(fake.state->transcribeCalls, 1) << name << ": the edit goes on to its words";
        EXPECT_FALSE(e.project().words.empty()) << name;

        // Once there, nothing more is asked.
        run(e);
        finish(e);
        // The alerts were not cleared between the two runs, so a count still at 1 means the second
        // run asked nothing.
        EXPECT_EQ(shell->alerts.size(), 1u) << name;
    }
}

TEST_F(SpeechDownload, declinedTheEditStillRunsWithoutDownloading) {
    // An offer that is declined: the edit has to finish without the words instead of stopping, and
    // its notice must say what was left out and why.
    fake.state->offer = std::pair{std::string("português"), std::string("141\u00a0MB")};
    fake.state->unserved = "Baixe o reconhecimento de fala em Configurações › Fala.";
    shell->confirms = false;
    Editor& e = editor(spoken());
    e.automatic().autoEdit();
    finish(e);
    EXPECT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(fake.state->fetchCalls, 0);
    ASSERT_TRUE(e.notice());
    // The reason given in unserved is joined to the list of skipped steps with its first letter in
    // lower case. Only this part is searched for, since the notice may say more around it.
    EXPECT_NE(e.notice()->find("Sem legenda, vícios, repetições e gancho: baixe o reconhecimento de fala"),
              std::string::npos)
        << *e.notice();
}

TEST_F(SpeechDownload, speechInAnotherLanguageOffersToChangeTheProjectsAndHearsAgain) {
    // The recogniser reports English for a project in Portuguese, which is what brings up the
    // question.
    fake.state->heardInstead = "en";
    shell->confirms = true;
    Editor& e = editor(spoken());
    e.automatic().autoCaptions();
    finish(e);
    ASSERT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(shell->alerts[0].message, "A fala parece estar em inglês, não em português. Mudar o idioma do projeto?");
    EXPECT_EQ(shell->alerts[0].action, "Mudar para English");
    // Accepting the change starts a second hearing, so there is more work to wait for after the
    // alert has been answered.
    finish(e);
    // The speech is reported as plain "en", but the project stores a full language code with its
    // region.
    EXPECT_EQ(e.project().language, "en-US");
    // One hearing in the project's first language and one after the change. A count of 1 would
    // mean the captions came from the wrong language.
    EXPECT_EQ(fake.state->transcribeCalls, 2);
    EXPECT_FALSE(e.project().words.empty());

    // In the automatic edit the sentence stands in for the words it left out.
    fake.state->heardInstead = "en";
    Editor& other = editor(spoken());
    other.automatic().autoEdit();
    finish(other);
    ASSERT_TRUE(other.notice());
    EXPECT_NE(other.notice()->find("A fala parece estar em inglês, não em português. Mudar o idioma do projeto?"),
              std::string::npos)
        << *other.notice();
}

}  // namespace
}  // namespace tovik::testing
