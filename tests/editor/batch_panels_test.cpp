// The batch's two panels: videos first, then the folder; cancelling either
// edits nothing and shows nothing.
#include "editor/exports.h"
#include "editor_fixture.h"
#include "editor/auto_edit.h"

namespace tovik::testing {
namespace {

// Both panels answer inside the call, before chooseFiles or chooseFolder returns, so a test can
// read the outcome as soon as batch() comes back. The default answers, an empty list and an empty
// optional, stand for cancelling.
class PanelShell : public HeadlessShell {
public:
    std::vector<fs::path> videos;
    std::optional<fs::path> folder;
    std::vector<std::string> asked;
    std::vector<std::string> prompts;  // the folder panel's button
    std::vector<bool> moviesOnly;

    void chooseFiles(const std::string& title, const FileTypes& types,
                     ShellAnswer<std::vector<fs::path>> answer) override {
        asked.push_back(title);
        // True only for a panel limited to movies; one that also let in pictures or audio would
        // record false.
        moviesOnly.push_back(types.movies && !types.pictures && !types.audio);
        answer(videos);
    }
    void chooseFolder(const std::string& title, const std::string& prompt,
                      ShellAnswer<std::optional<fs::path>> answer) override {
        asked.push_back(title);
        prompts.push_back(prompt);
        answer(folder);
    }
};

class BatchPanels : public EditorTest {
protected:
    // The editor shares this shell with the test, so answers set after it is built still count.
    Editor& withShell() { return make(servicesWith(shell)); }
    std::shared_ptr<PanelShell> shell = std::make_shared<PanelShell>();
};

TEST_F(BatchPanels, cancellingEitherPanelEditsNothing) {
    Editor& e = withShell();
    e.automatic().batch();
    EXPECT_EQ(shell->asked, std::vector<std::string>{"Escolha os vídeos brutos"});
    EXPECT_EQ(shell->moviesOnly, std::vector<bool>{true});

    // The folder is still unset, so this run passes the first panel and is cancelled at the
    // second.
    shell->videos = {folder_ / "aula.mov"};
    e.automatic().batch();
    EXPECT_EQ(shell->asked.back(), "Onde salvar os vídeos editados");
    EXPECT_EQ(shell->prompts, std::vector<std::string>{"Exportar aqui"});
    // Nothing should have started; the wait gives stray work a chance to show before the three
    // checks.
    settle(50);
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.notice());
    EXPECT_FALSE(e.error());
}

TEST_F(BatchPanels, bothAnswersStartTheBatchOnTheChosenVideos) {
    Editor& e = withShell();
    shell->videos = {folder_ / "nao-existe.mov"};
    shell->folder = folder_;
    e.automatic().batch();
    EXPECT_EQ(e.busy(), "Lote…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // The chosen video was the one opened: it does not exist, so the batch ends there.
    ASSERT_TRUE(e.error());
    EXPECT_NE(e.error()->find("nao-existe.mov"), std::string::npos) << *e.error();
    EXPECT_FALSE(e.notice());
    EXPECT_TRUE(e.exports().jobs().empty());
}

}  // namespace
}  // namespace tovik::testing
