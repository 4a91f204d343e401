/*
 * Runs the template and project file commands against real files in a test folder, with a shell
 * that answers the panels. Templates are saved from one project and applied to another, and the
 * checks look at the file on disk, the notice or error shown, and the number of undo steps.
 * Project files are listed, duplicated and renamed through static functions, which report failure
 * by throwing, while the editor's commands turn failure into an error text. Names pass through a
 * cleaning step before they become paths.
 */
#include "answering_shell.h"
#include "editor/templates.h"
#include "editor/project_files.h"
#include "editor_fixture.h"

#include "document/json_coding.h"
#include "document/template.h"

namespace tovik::testing {
namespace {

class TemplateFiles : public EditorTest {
protected:
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();

    void SetUp() override {
        // The base set-up comes first because the folder and the media fake used below belong to
        // it.
        EditorTest::SetUp();
        writeText(folder_ / "Aula.mov", "vídeo");
        // The file holds plain text, not a video, so its length has to come from the media fake,
        // which is keyed by file name.
        media->durations["Aula.mov"] = 30;
    }

    Editor& editing(Project p) { return opened(std::move(p), servicesWith(shell)); }

    // A project with a font, music and a text anchored 2 s in.
    Project styled() {
        Project p = withClips({30}, (folder_ / "Aula.mov").string());
        p.font = "Bebas Neue";
        Overlay o;
        o.sourceStart = 2;
        o.duration = 3;
        o.text = "Inscreva-se";
        p.overlays = {o};
        return p;
    }
};

TEST_F(TemplateFiles, aTemplateIsSavedUnderItsCleanedNameAndReplacesOneOfThatName) {
    Project p = styled();
    Editor& e = editing(p);
    // A name made only of spaces and tabs is dropped silently: there is no message, and not even
    // the folder is created.
    e.templates().saveTemplate("  \t ");
    EXPECT_FALSE(e.notice());
    EXPECT_FALSE(e.error());
    EXPECT_FALSE(fs::exists(tovik::Templates::templatesFolder()));

    e.templates().saveTemplate(" Aula/Vendas: 1 ");
    // Outer spaces go, while the slash and the colon each become a hyphen: " Aula/Vendas: 1 " ends
    // as "Aula-Vendas- 1", with its inner space kept.
    fs::path file = tovik::Templates::templatesFolder() / "Aula-Vendas- 1.tovikmodelo";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(e.notice(), "Modelo \"Aula-Vendas- 1\" guardado");
    EXPECT_EQ(decode<Template>(readText(file)), Template(p));

    e.setProject(withClips({30}));
    // The name lacks the outer spaces this time but cleans to the same file, so the newer template
    // replaces the older one and the folder still holds one.
    e.templates().saveTemplate("Aula/Vendas: 1");
    EXPECT_EQ(decode<Template>(readText(file)), Template(withClips({30})));
    EXPECT_EQ(tovik::Templates::files().size(), 1u);
}

TEST_F(TemplateFiles, aTemplateThatCannotBeWrittenIsReported) {
    Editor& e = editing(styled());
    // A plain file where the folder should be makes creating the folder fail, which gives a write
    // error without touching permissions.
    writeText(tovik::Templates::templatesFolder(), "um arquivo no lugar da pasta");
    e.templates().saveTemplate("Aula");
    EXPECT_EQ(e.error(), "Não deu para criar a pasta Modelos.");
    EXPECT_FALSE(e.notice());
}

TEST_F(TemplateFiles, theListHoldsOnlyTemplateFilesUpperCaseFirst) {
    EXPECT_TRUE(tovik::Templates::files().empty());  // no folder yet
    // Only the exact extension counts, so the .json file and the unfinished .partial one are left
    // out.
    for (const char* name : {"aa.tovikmodelo", "Aula.json", "Bb.tovikmodelo", "c.tovikmodelo.partial"})
        writeText(tovik::Templates::templatesFolder() / name, "{}");
    auto list = tovik::Templates::files();
    ASSERT_EQ(list.size(), 2u);
    // The order compares raw characters, where every capital comes before the small letters, so
    // "Bb" precedes "aa".
    EXPECT_EQ(list[0].filename(), "Bb.tovikmodelo");
    EXPECT_EQ(list[1].filename(), "aa.tovikmodelo");
}

TEST_F(TemplateFiles, applyingIsOneStepThatUndoGivesBackExactly) {
    Editor& source = editing(styled());
    source.templates().saveTemplate("Vendas");
    Project plain = withClips({20}, (folder_ / "Aula.mov").string());
    Editor& e = editing(plain);
    // Taken before the command, because the check is on growth by exactly one step and not on a
    // fixed length.
    auto steps = e.history().size();
    e.templates().applyTemplate(tovik::Templates::templatesFolder() / "Vendas.tovikmodelo");
    EXPECT_EQ(e.project().font, "Bebas Neue");
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].text, "Inscreva-se");
    EXPECT_EQ(e.history().size(), steps + 1);
    EXPECT_EQ(e.notice(), "Modelo aplicado (Ctrl+Z desfaz)");
    e.undo();
    EXPECT_EQ(e.project(), plain);
}

TEST_F(TemplateFiles, aDamagedMissingOrRemoteTemplateChangesNothing) {
    Project remote = styled();
    remote.music = Music{*Url::parse("https://exemplo.com/trilha.mp3")};
    // This template is well formed and can be written; it is refused on reading because its music
    // points to a web address instead of a local file.
    writeText(folder_ / "remoto.tovikmodelo", encode(Template(remote)));
    writeText(folder_ / "ruim.tovikmodelo", "{");
    Project p = withClips({20}, (folder_ / "Aula.mov").string());
    Editor& e = editing(p);
    auto steps = e.history().size();
    for (const char* name : {"ruim.tovikmodelo", "sumiu.tovikmodelo", "remoto.tovikmodelo"}) {
        // Clears the last message so that each file has to produce an error of its own.
        e.setError(std::nullopt);
        e.templates().applyTemplate(folder_ / name);
        ASSERT_TRUE(e.error()) << name;
        // A search from the end limited to position 0 is a test for how the text starts. The size
        // check after it makes sure a reason follows the prefix.
        EXPECT_EQ(e.error()->rfind("Não deu para ler o modelo: ", 0), 0u) << *e.error();
        EXPECT_GT(e.error()->size(), std::string("Não deu para ler o modelo: ").size());
    }
    EXPECT_EQ(e.project(), p);
    // The failed tries must leave no undo step either, or the user would have to undo something
    // that never happened.
    EXPECT_EQ(e.history().size(), steps);
    EXPECT_FALSE(e.notice());
}

TEST_F(TemplateFiles, aNewProjectFromATemplateAsksForTheVideoAndAppliesIt) {
    Editor& source = editing(styled());
    source.templates().saveTemplate("Vendas");
    fs::path file = tovik::Templates::templatesFolder() / "Vendas.tovikmodelo";

    Editor& e = editing(Project());
    e.templates().newFromTemplate(file);  // cancelled
    ASSERT_EQ(shell->panelTitles.size(), 1u);
    EXPECT_EQ(shell->panelTitles[0], "Escolha o vídeo para o modelo \"Vendas\"");
    EXPECT_TRUE(shell->panelTypes[0].movies);
    // A template left pending after a cancel could be applied to the next video opened, so it has
    // to be empty here.
    EXPECT_FALSE(e.templates().pendingTemplate);
    EXPECT_FALSE(e.busy());

    shell->file = folder_ / "Aula.mov";
    e.templates().newFromTemplate(file);
    // The video loads in the background and the template is applied once it is there, so the
    // project can be checked only after the editor is idle.
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.project().source, Url::file((folder_ / "Aula.mov").string()));
    EXPECT_EQ(e.project().font, "Bebas Neue");
    EXPECT_FALSE(e.templates().pendingTemplate);

    // The template deleted meanwhile: the video still loads, without a word.
    fs::remove(file);
    e.templates().newFromTemplate(file);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.project().source, Url::file((folder_ / "Aula.mov").string()));
    // No font means that neither the deleted template nor the styled project from the step before
    // leaked into the new one.
    EXPECT_FALSE(e.project().font);
    EXPECT_FALSE(e.error());
}

TEST_F(TemplateFiles, recentsAreTheProjectFilesNewestFirst) {
    EXPECT_TRUE(tovik::ProjectFiles::recents().empty());  // no folder yet
    const fs::path dir = tovik::ProjectFiles::folder();
    auto now = fs::file_time_type::clock::now();
    struct File {
        const char* name;
        int hoursAgo;
    };
    // The two files at 0 hours are the newest of all, so they would head the list if their
    // extensions were let through.
    for (File f : {File{"Velho.kadrel", 48}, File{"Novo.darivuvazar", 1}, File{"Meio.darivuvazar", 5},
                   File{"notas.txt", 0}, File{"quase.darivuvazar.partial", 0}}) {
        writeText(dir / f.name, "{}");
        // The time is set after the write, since writing the file would bring it back to the
        // present.
        fs::last_write_time(dir / f.name, now - std::chrono::hours(f.hoursAgo));
    }
    // Stored versions and templates sit in folders below this one, so the list must not go down
    // into them.
    writeText(dir / ".versoes" / "Novo" / "2024-01-01 10.00.00.darivuvazar", "{}");
    writeText(dir / "Modelos" / "Vendas.tovikmodelo", "{}");
    // A folder with a project's extension is still a folder, so the name alone is not enough to be
    // listed.
    fs::create_directories(dir / "pasta.kadrel");

    auto list = tovik::ProjectFiles::recents();
    std::vector<std::string> names;
    for (const auto& r : list) names.push_back(r.url.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Novo.darivuvazar", "Meio.darivuvazar", "Velho.kadrel"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_GT(list[0].date, list[1].date);
    EXPECT_EQ(list[0].url.parent_path(), dir);
}

TEST_F(TemplateFiles, duplicatesTakeTheFirstFreeCopyName) {
    fs::path file = folder_ / "Aula.kadrel";
    writeText(file, "{\"clips\":[]}");
    fs::path first = tovik::ProjectFiles::duplicateProject(file);
    fs::path second = tovik::ProjectFiles::duplicateProject(file);
    EXPECT_EQ(first, folder_ / "Aula cópia.kadrel");
    // As with recordings, the first copy has no number and the second is number 2.
    EXPECT_EQ(second, folder_ / "Aula cópia 2.kadrel");
    EXPECT_EQ(readText(second), readText(file));
    fs::remove(first);
    // Removing the first copy frees its name, and the next duplicate takes it instead of going on
    // to 3.
    EXPECT_EQ(tovik::ProjectFiles::duplicateProject(file), first);
    EXPECT_THROW(tovik::ProjectFiles::duplicateProject(folder_ / "sumiu.kadrel"), TovikError);
}

TEST_F(TemplateFiles, renamingKeepsTheExtensionAndNeverReplacesAFile) {
    fs::path file = folder_ / "Aula.kadrel";
    writeText(file, "aula");
    writeText(folder_ / "Outra.kadrel", "outra");

    // Trimmed, the new name equals the current one. The file must not count as a clash with
    // itself, so the same path comes back.
    EXPECT_EQ(tovik::ProjectFiles::renameProject(file, "  Aula \n"), file);
    EXPECT_EQ(readText(file), "aula");

    struct Refusal {
        std::string name, sentence;
    };
    // The refused names cover a name held by another project and one that is empty once trimmed.
    // Each must throw its own sentence.
    for (const Refusal& r : {Refusal{"Outra", "Já existe um projeto com esse nome"},
                             Refusal{" \n\t ", "Escreva um nome"}}) {
        try {
            tovik::ProjectFiles::renameProject(file, r.name);
            // Reached only if the rename went through without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << r.name;
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), r.sentence);
        }
    }
    // Both files keep their content after the refusals, so the checks on the name come before
    // anything is moved.
    EXPECT_EQ(readText(file), "aula");
    EXPECT_EQ(readText(folder_ / "Outra.kadrel"), "outra");

    fs::path moved = tovik::ProjectFiles::renameProject(file, "  a/b:c \n");
    EXPECT_EQ(moved, folder_ / "a-b-c.kadrel");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readText(moved), "aula");
}

TEST_F(TemplateFiles, aProjectOpenInAWindowIsNotRenamed) {
    fs::path file = folder_ / "Aberto.darivuvazar";
    writeText(file, "{}");
    Editor& e = editing(Project());
    // The refusal depends on the path an open editor reports as its own, so setting it is enough;
    // the project need not be loaded from the file.
    e.files().setFileURL(Url::file(file.string()));
    try {
        tovik::ProjectFiles::renameProject(file, "Novo nome");
        ADD_FAILURE();
    } catch (const TovikError& error) {
        EXPECT_EQ(std::string(error.what()), "Esse projeto está aberto numa janela: feche-o antes de mudar o nome");
    }
    EXPECT_TRUE(fs::exists(file));
    // The editor stays open but no longer claims the file, and the same rename now works.
    e.files().setFileURL(std::nullopt);
    EXPECT_EQ(tovik::ProjectFiles::renameProject(file, "Novo nome"), folder_ / "Novo nome.darivuvazar");
}

}  // namespace
}  // namespace tovik::testing
