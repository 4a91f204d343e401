// A shell that answers after the command has returned, as the window does
// with its window-modal panels: the command ends in the answer, questions
// keep their order, and an answer for a closed editor goes nowhere.
#include "editor_fixture.h"
#include "editor/exports.h"
#include "editor/project_files.h"
#include "editor/auto_edit.h"

#include <utility>

namespace tovik::testing {
namespace {

// Keeps each answer until the test gives it.
class LaterShell : public HeadlessShell {
public:
    std::vector<std::string> asked;  // panel titles, or the proposed name of a save panel
    ShellAnswer<std::optional<fs::path>> pathAnswer;
    ShellAnswer<std::vector<fs::path>> filesAnswer;

    void chooseFiles(const std::string& title, const FileTypes&, ShellAnswer<std::vector<fs::path>> answer) override {
        asked.push_back(title);
        filesAnswer = std::move(answer);
    }
    void chooseFolder(const std::string& title, const std::string&,
                      ShellAnswer<std::optional<fs::path>> answer) override {
        asked.push_back(title);
        pathAnswer = std::move(answer);
    }
    void chooseSaveFile(const fs::path&, const std::string& proposed, const FileTypes&,
                        ShellAnswer<std::optional<fs::path>> answer) override {
        asked.push_back(proposed);
        pathAnswer = std::move(answer);
    }
    void answerPath(std::optional<fs::path> path) {
        ASSERT_TRUE(pathAnswer) << "nothing was asked";
        std::exchange(pathAnswer, nullptr)(std::move(path));
    }
};

class LateAnswers : public EditorTest {
protected:
    Editor& withShell() { return make(servicesWith(shell)); }
    // An editor with captions, so that it can write a SubRip file.
    Editor& captioned() {
        Editor& e = withShell();
        Project p = withClips({10}, "/tmp/mervex-nao-existe/gravacao.mov");
        p.words = {Word{"Olá", 0.5, 0.9}, Word{"mundo", 1.0, 1.4}};
        e.setProject(p);
        return e;
    }
    std::shared_ptr<LaterShell> shell = std::make_shared<LaterShell>();
};

TEST_F(LateAnswers, commandsEndWhenTheAnswerComes) {
    Editor& e = captioned();
    e.exports().exportSRT();
    EXPECT_EQ(shell->asked, std::vector<std::string>{"gravacao.srt"});
    EXPECT_FALSE(fs::exists(folder_ / "legendas.srt"));
    shell->answerPath(folder_ / "legendas.srt");
    EXPECT_EQ(readText(folder_ / "legendas.srt"), e.project().srt());

    e.files().saveAs();
    EXPECT_FALSE(e.files().fileURL());
    shell->answerPath(folder_ / "Nova.darivuvazar");
    EXPECT_EQ(e.files().fileURL()->path(), (folder_ / "Nova.darivuvazar").string());
    EXPECT_TRUE(fs::exists(folder_ / "Nova.darivuvazar"));

    // A late cancel ends the command with nothing done.
    e.files().saveAs();
    shell->answerPath(std::nullopt);
    EXPECT_EQ(e.files().fileURL()->path(), (folder_ / "Nova.darivuvazar").string());
    EXPECT_FALSE(e.error());
}

TEST_F(LateAnswers, theBatchAsksForItsFolderOnlyOnceTheVideosAreChosen) {
    Editor& e = withShell();
    e.automatic().batch();
    EXPECT_EQ(shell->asked, std::vector<std::string>{"Escolha os vídeos brutos"});
    EXPECT_FALSE(shell->pathAnswer);
    std::exchange(shell->filesAnswer, nullptr)({folder_ / "nao-existe.mov"});
    EXPECT_EQ(shell->asked.back(), "Onde salvar os vídeos editados");
    EXPECT_FALSE(e.busy());
    shell->answerPath(folder_);
    EXPECT_EQ(e.busy(), "Lote…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_TRUE(e.error());
    EXPECT_NE(e.error()->find("nao-existe.mov"), std::string::npos) << *e.error();
}

TEST_F(LateAnswers, anAnswerAfterTheEditorIsGoneDoesNothing) {
    captioned().exports().exportSRT();
    std::weak_ptr<Editor> gone = editors_.back();
    editors_.clear();
    ASSERT_TRUE(gone.expired());
    shell->answerPath(folder_ / "legendas.srt");
    EXPECT_FALSE(fs::exists(folder_ / "legendas.srt"));
}

}  // namespace
}  // namespace tovik::testing
