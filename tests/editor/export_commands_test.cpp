// The export commands and the suggested-clip exports: the names they propose
// or write, what they queue, and when they do nothing or ask for marks.
#include "editor/agent.h"
#include "editor/timeline.h"
#include "editor/export_fixture.h"
#include "editor/exports.h"
#include "editor/project_files.h"

namespace tovik::testing {
namespace {

// Puts editors on a project whose video need not exist. `shell` stands in for the panels: it
// records each one asked for and returns the answer the test has set, and a save, folder or text
// answer left unset counts as cancelled. The tests compare those records with the queue, and
// `exporter` keeps the ranges that were really run.
class ExportCommands : public ExportTest {
protected:
    // An editor on a project of `gravacao.mov`, saved as Aula when `saved`.
    Editor& editorOn(bool saved, std::optional<Format> format = std::nullopt) {
        Editor& e = makeExporting();
        e.exports().revealsExports = false;
        Project p = withClips({10, 10}, "/tmp/mervex-nao-existe/gravacao.mov");
        p.format = format;
        e.setProject(p);
        if (saved) e.files().setFileURL(Url::file((folder_ / "Aula.darivuvazar").string()));
        return e;
    }
    // Names are kept in queue order, so comparing the lists checks the order of the jobs as well.
    std::vector<std::string> queuedNames(const Editor& e) {
        std::vector<std::string> names;
        for (const auto& job : e.exports().jobs()) names.push_back(job.url.lastComponent());
        return names;
    }
    // Start and end are passed on as given, without sorting them, so that a test can describe a
    // clip that ends before it starts.
    static AI::Cut cut(std::string title, double start, double end) {
        AI::Cut c;
        c.title = std::move(title), c.start = start, c.end = end;
        return c;
    }
};

TEST_F(ExportCommands, namesComeFromTheSourceOrTheSavedDocumentAndTheFormat) {
    Editor& saved = editorOn(true);
    saved.exports().exportVideo();  // cancelled: nothing queued
    ASSERT_EQ(shell->saves.size(), 1u);
    // The single movie export proposes the source's name even when the document is saved, while
    // the batch exports below use the document's name, Aula. A project without a format is named
    // as 9x16.
    EXPECT_EQ(shell->saves[0].proposed, "gravacao-9x16.mp4");
    EXPECT_TRUE(shell->saves[0].types.movies);
    EXPECT_TRUE(saved.exports().jobs().empty());

    shell->folderAnswer = folder_;
    saved.exports().exportAll();
    EXPECT_EQ(shell->folderPrompts, std::vector<std::string>{"Exportar aqui"});
    EXPECT_EQ(queuedNames(saved),
              (std::vector<std::string>{"Aula-9x16.mp4", "Aula-1x1.mp4", "Aula-4x5.mp4", "Aula-16x9.mp4"}));
    // The project has no format of its own, so each job must carry a copy with the format its name
    // announces; names and formats are compared in the same order.
    std::vector<std::optional<Format>> formats;
    for (const auto& job : saved.exports().jobs()) formats.push_back(job.project.format);
    EXPECT_EQ(formats, (std::vector<std::optional<Format>>{Format::vertical, Format::square, Format::portrait,
                                                           Format::horizontal}));
    EXPECT_EQ(saved.project().format, std::nullopt);  // the copies changed, not the project

    // The four jobs of exportAll would otherwise stand in front of the ones checked next.
    saved.exports().setJobs({});
    saved.exports().exportVisuals();
    EXPECT_EQ(queuedNames(saved),
              (std::vector<std::string>{"Aula - Clássico.mp4", "Aula - Limpo.mp4", "Aula - Impacto.mp4"}));
    // Of the three looks only the last, Impacto, turns the progress bar on; the other two leave it
    // unset. The project itself must stay without one.
    std::vector<std::optional<bool>> bars;
    for (const auto& job : saved.exports().jobs()) bars.push_back(job.project.progressBar);
    EXPECT_EQ(bars, (std::vector<std::optional<bool>>{std::nullopt, std::nullopt, true}));
    EXPECT_FALSE(saved.project().progressBar);

    Editor& unsaved = editorOn(false, Format::square);
    unsaved.exports().exportAudio();
    unsaved.exports().exportVideo();
    // The batch exports asked for a folder and added no save panel, so the records of this second
    // editor follow directly after index 0. The sound's name carries no format, while the square
    // movie's ends in 1x1.
    EXPECT_EQ(shell->saves[1].proposed, "gravacao.m4a");
    EXPECT_TRUE(shell->saves[1].types.audio);
    EXPECT_EQ(shell->saves[2].proposed, "gravacao-1x1.mp4");
}

TEST_F(ExportCommands, theMovieExportCarriesTheAIPostAndTheAudioExportIsAudioOnly) {
    Editor& e = editorOn(false);
    e.agent().setPost(AI::Post{"T", "C", {"x"}});
    shell->saveAnswer = folder_ / "escolhido.mp4";
    e.exports().exportVideo();
    // The answer is read when a command opens its panel, so changing it between the two calls
    // gives each job its own target.
    shell->saveAnswer = folder_ / "som.m4a";
    e.exports().exportAudio();
    ASSERT_EQ(e.exports().jobs().size(), 2u);
    EXPECT_EQ(e.exports().jobs()[0].post, e.agent().post());
    EXPECT_FALSE(e.exports().jobs()[0].audioOnly);
    EXPECT_FALSE(e.exports().jobs()[1].post);
    EXPECT_TRUE(e.exports().jobs()[1].audioOnly);
    // The text of the post is written beside the movie under the same name, escolhido.mp4 giving
    // escolhido.txt, and is looked for only once the exporter has finished.
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));
    EXPECT_TRUE(fs::exists(folder_ / "escolhido.txt"));
}

TEST_F(ExportCommands, withoutASourceVideoTheExportsDoNothingAtAll) {
    Editor& e = makeExporting();
    // Both panels would answer and there is a clip to export, so the missing source is the only
    // thing that can stop the commands. They stop without a message too, as the last check shows.
    shell->saveAnswer = folder_ / "x.mp4";
    shell->folderAnswer = folder_;
    e.agent().setCuts({cut("Um", 1, 2)});
    e.exports().exportVideo(), e.exports().exportAll(), e.exports().exportVisuals(), e.exports().exportAudio(),
        e.exports().exportCover(false);
    e.exports().exportCut(e.agent().cuts()[0]);
    e.exports().exportAllCuts();
    EXPECT_TRUE(shell->saves.empty());
    EXPECT_TRUE(shell->folderPrompts.empty());
    EXPECT_TRUE(e.exports().jobs().empty());
    EXPECT_FALSE(e.error());
}

TEST_F(ExportCommands, theRangeRunsBetweenTheMarksInEitherOrderOrAsksForThem) {
    struct Case {
        std::optional<double> in, out;
        std::optional<std::pair<double, double>> range;  // start, duration; nothing: the message
    };
    // The earlier mark is the start whichever way they were set: 12 and 5.5 give start 5.5 and
    // duration 12 - 5.5 = 6.5. Marks only 0.2 s or 0.125 s apart are refused just like a missing
    // one.
    const std::vector<Case> cases{{12.0, 5.5, std::pair{5.5, 6.5}},
                                  {5.5, 12.0, std::pair{5.5, 6.5}},
                                  {0.0, 0.2, std::nullopt},
                                  {2.0, 2.125, std::nullopt},
                                  {3.0, std::nullopt, std::nullopt}};
    Editor& e = editorOn(true);
    shell->saveAnswer = folder_ / "trecho.mp4";
    for (const Case& c : cases) {
        // One editor serves all the cases, so the jobs and the message of the round before are
        // cleared. The shell's records are not, which is why `asked` is taken for comparison.
        e.exports().setJobs({});
        e.setError(std::nullopt);
        size_t asked = shell->saves.size();
        e.timeline().setMarkIn(c.in);
        e.timeline().setMarkOut(c.out);
        e.exports().exportRange();
        if (!c.range) {
            EXPECT_EQ(e.error(), "Marque a entrada (I) e a saída (O) antes");
            EXPECT_EQ(shell->saves.size(), asked);  // no panel
            continue;
        }
        EXPECT_EQ(shell->saves.back().proposed, "Aula-trecho.mp4");
        ASSERT_EQ(e.exports().jobs().size(), 1u);
        EXPECT_EQ(e.exports().jobs()[0].range, c.range);
        // The job has to end within its round, because the next one empties the queue.
        ASSERT_TRUE(spinUntil([&] { return idle(e); }));
    }
}

TEST_F(ExportCommands, cleanedTextForFileNames) {
    struct Case {
        std::string text, cleaned;
    };
    std::string seventy = "Uma frase longa que passa de sessenta letras no total, com sobra aqui.";
    // 55 letters and five blanks fill the first 60 characters. The cut comes before the trimming,
    // so only the letters remain; trimmed first, the text would keep the five blanks at its end.
    std::string blanksAt60 = std::string(55, 'a') + "     " + "bbbbbbbbbb";
    for (const Case& c : std::vector<Case>{{"Dica: use 1/2 copo?", "Dica- use 1-2 copo-"},
                                           {"a\\b*c\"d<e>f|g", "a-b-c-d-e-f-g"},
                                           {seventy, seventy.substr(0, 60)},
                                           {blanksAt60, std::string(55, 'a')},
                                           {std::string(70, 'e') , std::string(60, 'e')},
                                           {"   \t ", ""},
                                           {"\tÉ é 😀 ", "É é 😀"}})
        EXPECT_EQ(Exports::safe(c.text), c.cleaned) << c.text;
    // Characters as the user sees them: 61 accented letters keep 60.
    std::string accents;
    for (int i = 0; i < 61; ++i) accents += "é";
    // Each é takes two bytes in UTF-8, so 60 letters are 120 bytes. A limit counted in bytes would
    // leave 30 letters and could split a character elsewhere.
    EXPECT_EQ(Exports::safe(accents).size(), 120u);
}

TEST_F(ExportCommands, subRipIsWrittenAtOnceOrAsksForCaptions) {
    Editor& none = makeExporting();
    Project words = withClips({10});
    words.words = {Word{"Olá", 0.5, 0.9}, Word{"mundo", 1.0, 1.4}};
    // The words are there, but without a source they do not count as captions. Unlike the movie
    // exports, which stay silent without a source, this command says what is needed.
    words.source.reset();
    none.setProject(words);
    none.exports().exportSRT();
    EXPECT_EQ(none.error(), "Gere as legendas antes");
    EXPECT_TRUE(shell->saves.empty());

    Editor& e = editorOn(false);
    Project p = e.project();
    p.words = words.words;
    e.setProject(p);
    shell->saveAnswer = folder_ / "legendas.srt";
    e.exports().exportSRT();
    EXPECT_EQ(shell->saves.back().proposed, "gravacao.srt");
    // Read straight after the command, with no turn of the loop between: the file is written
    // within the call, and no job appears in the queue.
    EXPECT_EQ(readText(folder_ / "legendas.srt"), e.project().srt());
    EXPECT_FALSE(e.error());
    EXPECT_TRUE(e.exports().jobs().empty());

    // The folder does not exist, so the write fails; the failure must reach the user as the
    // editor's error and not leave the command as an exception.
    shell->saveAnswer = folder_ / "nao-existe" / "legendas.srt";
    e.exports().exportSRT();
    EXPECT_TRUE(e.error());
}

// A target that is one of the project's own files (its video, through a
// link or another spelling, a picture it shows, the project file) is
// refused with the sentence, and nothing is queued or written.
TEST_F(ExportCommands, aTargetThatIsOneOfTheProjectsFilesIsRefused) {
    // The video has the very name that exportAll gives its first job for a document called Aula,
    // so exporting the four formats into this folder runs into it.
    const fs::path video = folder_ / "Aula-9x16.mp4", logo = folder_ / "logo.png";
    writeText(video, "vídeo");
    writeText(logo, "logo");
    fs::create_symlink(video, folder_ / "atalho.mp4");
    Editor& e = editorOn(true);
    Project p = withClips({10, 10}, video.string());
    // Without words the captions command would stop at its own message and never come to check the
    // target.
    p.words = {Word{"Olá", 0.5, 0.9}};
    Overlay picture;
    picture.kind = Overlay::Kind::media;
    picture.sourceStart = 1;
    picture.duration = 2;
    picture.media = Url::file(logo.string());
    p.overlays = {picture};
    e.setProject(p);
    const fs::path projectFile = folder_ / "Aula.darivuvazar";
    writeText(projectFile, "projeto");

    struct Case {
        const char* what;
        fs::path answer;
        std::function<void()> command;
    };
    // The path that goes through `sub` names the video without matching it as text, and the link
    // has a different name altogether, so comparing the paths as written would miss both.
    const Case cases[] = {
        {"the video", video, [&] { e.exports().exportVideo(); }},
        {"a link to it", folder_ / "atalho.mp4", [&] { e.exports().exportVideo(); }},
        {"another spelling", folder_ / "sub" / ".." / "Aula-9x16.mp4", [&] { e.exports().exportRange(); }},
        {"the four formats beside it", folder_, [&] { e.exports().exportAll(); }},
        {"the sound over the picture", logo, [&] { e.exports().exportAudio(); }},
        {"the captions over the project file", projectFile, [&] { e.exports().exportSRT(); }},
        {"the cover over the picture", logo, [&] { e.exports().exportCover(false); }},
    };
    // `sub` has to exist, since the system resolves "sub/.." only through a real folder.
    fs::create_directories(folder_ / "sub");
    // The marks let exportRange pass its own check; unset, it would give the message about marks
    // and not the refusal tested here.
    e.timeline().setMarkIn(1);
    e.timeline().setMarkOut(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.setError(std::nullopt);
        shell->saveAnswer = c.answer;
        // The same answer goes to both kinds of panel, so the table need not say which one a
        // command opens.
        shell->folderAnswer = c.answer;
        c.command();
        // Gives the loop time to deliver an error or a job that does not come within the call,
        // before both are checked.
        settle(50);
        ASSERT_TRUE(e.error());
        EXPECT_TRUE(e.error()->starts_with("Não dá para exportar para ")) << *e.error();
        EXPECT_NE(e.error()->find("é um dos arquivos do projeto"), std::string::npos) << *e.error();
        // In the case of the four formats only the 9x16 name collides, yet none of the other three
        // is queued either.
        EXPECT_TRUE(e.exports().jobs().empty());
    }
    EXPECT_EQ(readText(video), "vídeo");
    EXPECT_EQ(readText(logo), "logo");
    EXPECT_EQ(readText(projectFile), "projeto");

    // Save As over the video is refused the same way; another name is not.
    e.setError(std::nullopt);
    shell->saveAnswer = video;
    e.files().saveAs();
    ASSERT_TRUE(e.error());
    EXPECT_EQ(*e.error(), "Não dá para salvar o projeto em Aula-9x16.mp4: é um dos arquivos do projeto, e ele se "
                          "perderia. Escolha outro nome.");
    EXPECT_EQ(readText(video), "vídeo");
    // The editor that refused all those targets takes a free name at once, so the refusal depends
    // on the target and leaves nothing blocked behind.
    shell->saveAnswer = folder_ / "saida.mp4";
    e.exports().exportVideo();
    EXPECT_EQ(queuedNames(e), std::vector<std::string>{"saida.mp4"});
}

TEST_F(ExportCommands, suggestedClipsAreNamedByTitleAndNumberAndExportTheirRange) {
    Editor& e = editorOn(true);
    // The first two share a title on purpose, the second ends before it starts, and the third has
    // a line break in its title.
    e.agent().setCuts({cut("O segredo: menos é mais?", 2, 6), cut("O segredo: menos é mais?", 9, 7),
               cut("linha\nquebrada", 1, 3)});
    shell->saveAnswer = folder_ / "um.mp4";
    e.exports().exportCut(e.agent().cuts()[0]);
    EXPECT_EQ(shell->saves.back().proposed, "Aula - O segredo- menos é mais-.mp4");
    e.exports().exportCut(e.agent().cuts()[1]);
    EXPECT_EQ(shell->saves.back().proposed, "Aula - O segredo- menos é mais-.mp4");
    // The first two jobs must be done before the next command, as the list checked after it holds
    // only the three new names.
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));

    shell->folderAnswer = folder_;
    e.exports().exportAllCuts();
    // The number keeps clips with equal titles apart; without it the second file would take the
    // name of the first. The line break becomes a blank.
    EXPECT_EQ(queuedNames(e), (std::vector<std::string>{"Aula 1 - O segredo- menos é mais-.mp4",
                                                        "Aula 2 - O segredo- menos é mais-.mp4",
                                                        "Aula 3 - linha quebrada.mp4"}));
    ASSERT_TRUE(spinUntil([&] { return idle(e); }));
    auto ranges = exporter.ranges();
    // Two single exports and three from the batch. A range is start and duration: 2 to 6 gives {2,
    // 4}, and 9 to 7 is turned round into {7, 2}.
    ASSERT_EQ(ranges.size(), 5u);
    EXPECT_EQ(ranges[0], (std::pair{2.0, 4.0}));
    EXPECT_EQ(ranges[1], (std::pair{7.0, 2.0}));  // an end before the start still exports between them
    for (const auto& job : e.exports().jobs()) EXPECT_FALSE(job.post);

    e.agent().setCuts({});
    size_t prompts = shell->folderPrompts.size();
    e.exports().exportAllCuts();
    EXPECT_EQ(shell->folderPrompts.size(), prompts);  // nothing suggested: no panel
}

TEST_F(ExportCommands, selectingAClipMarksItAndSeeksWithinTheProject) {
    Editor& e = editorOn(false);
    e.exports().selectCut(cut("a", 3, 8));
    EXPECT_EQ(e.timeline().markIn(), 3.0);
    EXPECT_EQ(e.timeline().markOut(), 8.0);
    EXPECT_EQ(playerOf(e).seeks().back(), 3.0);
    e.exports().selectCut(cut("b", 45, 50));
    // The project is 10 + 10 = 20 s long, so the seek to 45 stops at 20. The mark is not limited
    // and keeps the 45 the clip asked for.
    EXPECT_EQ(playerOf(e).seeks().back(), 20.0);
    EXPECT_EQ(e.timeline().markIn(), 45.0);
}

TEST_F(ExportCommands, theCoverTitleStartsFromThePostAndAnEmptyTitleStopsTheCover) {
    Editor& e = editorOn(true);
    shell->textAnswer = "";
    e.exports().exportCover(true);
    EXPECT_EQ(shell->textInitials, std::vector<std::string>{""});
    EXPECT_TRUE(shell->saves.empty());  // no panel after an emptied field

    e.agent().setPost(AI::Post{"Três dicas", "C", {}});
    // An unset answer is a cancelled alert, different from the emptied field above; either one
    // ends the command before the save panel. The field had been filled with the post's title.
    shell->textAnswer.reset();  // cancelled
    e.exports().exportCover(true);
    EXPECT_EQ(shell->textInitials.back(), "Três dicas");
    EXPECT_TRUE(shell->saves.empty());

    e.exports().exportCover(false);  // no alert, straight to the panel
    // Still the two alerts from before: passing false skips the question, and the save panel
    // recorded next is the first of this test.
    EXPECT_EQ(shell->textInitials.size(), 2u);
    ASSERT_EQ(shell->saves.size(), 1u);
    EXPECT_EQ(shell->saves[0].proposed, "Aula-capa.png");
    EXPECT_FALSE(e.busy());  // the panel was cancelled
}

}  // namespace
}  // namespace tovik::testing
