// `mervex --lote` as a user runs it: the built program as a child process,
// in a private home, on a video with English speech and pauses.
#include "app/media/mervex_run.h"
#include "known_talk.h"
#include "spoken_video.h"

#include <fstream>
#include <utility>

namespace tovik::testing {
namespace {

class LoteMode : public MervexRun {
protected:
    // A file named like a video that holds text, and an empty export folder.
    std::pair<fs::path, fs::path> notAVideo() const {
        fs::path fake = folder_ / "nota.mp4";
        std::ofstream(fake) << "isto não é um vídeo\n";
        fs::path out = folder_ / "editados";
        fs::create_directories(out);
        return {fake, out};
    }
};

TEST_F(LoteMode, editsAndExportsASpokenVideoWithoutItsPauses) {
    fs::path video = spokenVideo(folder_, "fala.mp4", 1500);
    fs::path out = folder_ / "editados";
    fs::create_directories(out);

    Finished run = mervex({"--lote", out.string(), video.string()});
    EXPECT_EQ(run.out, "Lote: 1 vídeo editado; 1 exportado.\n  fala-9x16.mp4: exportado\n");
    EXPECT_EQ(run.status, 0);

    fs::path exported = out / "fala-9x16.mp4";
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(probed(exported, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(exported, "v:0", "width"), "1080");
    EXPECT_EQ(probed(exported, "v:0", "height"), "1920");
    EXPECT_EQ(probed(exported, "a:0", "codec_name"), "aac");
    // Two pauses of 1.5 s, each kept only as its padding.
    EXPECT_LT(probedDuration(exported), probedDuration(video) - 2.0);
    EXPECT_FALSE(fs::exists(out / "fala-9x16.txt"));  // the batch writes no post text
    EXPECT_TRUE(fs::exists(folder_ / "home" / "Videos" / "TOVIK Mervex" / "fala.darivuvazar"));
    // The hook step asked the test's own peer, never this machine's default
    // address, where any model would add a hook and lengthen the video.
    EXPECT_FALSE(peer.requests("/v1/models").empty());
}

// The queue forgets a finished export when the next one is queued; the
// summary still names every export the batch made.
TEST_F(LoteMode, theSummaryNamesEveryExportOfTheBatch) {
    fs::path first = spokenVideo(folder_, "um.mp4", 600, "270x480", {"Hello there."});
    fs::path second = spokenVideo(folder_, "dois.mp4", 600, "270x480", {"Good morning."});
    fs::path out = folder_ / "editados";
    fs::create_directories(out);

    Finished run = mervex({"--lote", out.string(), first.string(), second.string()});
    EXPECT_EQ(run.out, "Lote: 2 vídeos editados; 2 exportados.\n  um-9x16.mp4: exportado\n  dois-9x16.mp4: exportado\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::exists(out / "um-9x16.mp4"));
    EXPECT_TRUE(fs::exists(out / "dois-9x16.mp4"));
}

// Portuguese without the recogniser downloaded: the pauses are still cut and
// the video exported, and its line says what the edit left out and how to
// get it, as the window's notice does.
TEST_F(LoteMode, aVideoInALanguageNoEngineHearsSaysOnItsLineWhatItsEditLeftOut) {
    extraEnvironment = {"MERVEX_SPEECH_LANGUAGE=pt-BR", "MERVEX_SPEECH_ENGINE_PT_BR=whisper-local"};
    const KnownTalk talk = knownTalk(folder_, "fala.mp4", "pt-br", {"Olá a todos.", "Até logo."});
    fs::path out = folder_ / "editados";
    fs::create_directories(out);

    Finished run = mervex({"--lote", out.string(), talk.file.string()});
    EXPECT_EQ(run.out, "Lote: 1 vídeo editado; 1 exportado.\n  fala-9x16.mp4: exportado. Sem legenda, vícios, "
                       "repetições e gancho: baixe o reconhecimento de fala em Configurações › Fala (este computador "
                       "não reconhece fala em pt-BR).\n");
    EXPECT_EQ(run.status, 0);
    // The pause between the two sentences went all the same.
    EXPECT_LT(probedDuration(out / "fala-9x16.mp4"), talk.length - 1.5);
}

TEST_F(LoteMode, aFailedExportIsListedAndEndsWithAnErrorLineAndStatusOne) {
    fs::path video = spokenVideo(folder_, "fala.mp4", 600, "270x480", {"Hello there."});
    fs::path out = folder_ / "editados";
    fs::create_directories(out / "fala-9x16.mp4");
    std::ofstream(out / "fala-9x16.mp4" / "ocupado") << "x";

    Finished run = mervex({"--lote", out.string(), video.string()});
    EXPECT_EQ(run.status, 1);
    const std::string summary = "Lote: 1 vídeo editado; 0 exportados, 1 falhou.\n  fala-9x16.mp4: falhou: ";
    EXPECT_TRUE(run.out.starts_with(summary)) << run.out;
    auto second = run.out.find("\nERRO: fala-9x16.mp4: ");
    EXPECT_NE(second, std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(out / "fala-9x16.mp4" / "ocupado"));
}

TEST_F(LoteMode, aFileThatIsNotAVideoEndsWithAnErrorLineAndStatusOne) {
    auto [fake, out] = notAVideo();

    Finished run = mervex({"--lote", out.string(), fake.string()});
    EXPECT_EQ(run.status, 1);
    auto newline = run.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(run.out.substr(0, newline), "Lote: nenhum vídeo editado.");
    EXPECT_TRUE(run.out.substr(newline + 1).starts_with("ERRO: ")) << run.out;
    EXPECT_TRUE(fs::is_empty(out));

    // An empty argument names neither a folder nor a video.
    const Finished noFolder = mervex({"--lote", "", fake.string()});
    EXPECT_EQ(noFolder.out, "ERRO: A pasta de --lote está vazia: escreva o caminho de uma pasta.\n");
    EXPECT_EQ(noFolder.status, 1);
    const Finished noVideo = mervex({"--lote", out.string(), fake.string(), ""});
    EXPECT_EQ(noVideo.out, "ERRO: O vídeo 2 de --lote está vazio: escreva o caminho de um arquivo.\n");
    EXPECT_EQ(noVideo.status, 1);
}

// The saved look of the batch asks for a photo-effect colour look: it is
// drawn, so standard error tells of nothing left out and standard output
// stays the summary alone.
TEST_F(LoteMode, aDrawableSavedLookLeavesStandardErrorQuiet) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile())
        << "[General]\nvisual=\"{\\\"color\\\":{\\\"brightness\\\":0,\\\"contrast\\\":1,\\\"saturation\\\":1,"
           "\\\"warmth\\\":0,\\\"look\\\":\\\"noir\\\"}}\"\n";
    fs::path video = spokenVideo(folder_, "fala.mp4", 600, "270x480", {"Hello there."});
    fs::path out = folder_ / "editados";
    fs::create_directories(out);

    Finished run = mervex({"--lote", out.string(), video.string()});
    EXPECT_EQ(run.out, "Lote: 1 vídeo editado; 1 exportado.\n  fala-9x16.mp4: exportado\n");
    EXPECT_EQ(run.err.find("nesta versão"), std::string::npos) << run.err;
}

// A saved text style with a number no double holds once ended the editor's
// constructor in an exception that left the process idle for ever.
TEST_F(LoteMode, aDamagedSavedStylesSettingStillEndsWithALineAndAStatus) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << "[General]\nestilosDeTexto=\"[1e400]\"\n";
    auto [fake, out] = notAVideo();

    Finished run = mervex({"--lote", out.string(), fake.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\nERRO: "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tovik::testing
