// Every mode that writes a file from its inputs refuses an output that is
// one of them (the same path, a link to it, a relative against an absolute
// name) or a saved project that is the output or an input: status 1, its
// sentence, and nothing written.
#include "app/media/mervex_run.h"
#include "document/project.h"
#include "document/project_file.h"

#include <sys/stat.h>

#include <fstream>
#include <map>

namespace tovik::testing {
namespace {

class Overwrites : public MervexRun {
protected:
    // Every file under the test's folder (the child's home left out) with its bytes.
    std::map<fs::path, std::string> files() const {
        std::map<fs::path, std::string> all;
        for (auto it = fs::recursive_directory_iterator(folder_); it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == home()) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().filename() == "stderr.txt" || it->is_symlink() || !it->is_regular_file()) continue;
            std::ifstream in(it->path(), std::ios::binary);
            all[it->path()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }
};

TEST_F(Overwrites, anOutputThatIsAnInputIsRefusedAndNothingIsWritten) {
    const fs::path rec = make("rec.mp4", {"testsrc2=size=160x284:rate=25:duration=1", "sine=frequency=440:duration=1"},
                              {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    Project p;
    p.source = Url::file(rec.string());
    Clip clip;
    clip.end = 1;
    p.clips = {clip};
    const fs::path project = folder_ / "p.darivuvazar";
    std::ofstream(project) << projectFileText(p);
    fs::create_symlink(rec, folder_ / "atalho.mp4");
    std::ofstream(folder_ / "roteiro.json") << "{}";
    workingDirectory = folder_;
    const std::string r = rec.string(), pr = project.string();

    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a project onto itself", {"--teste", pr, pr}},
        {"a project onto its video", {"--teste", pr, r}},
        {"a cover onto the project's video", {"--teste", pr, r, "--capa", "0.5"}},
        {"a recording onto itself", {"--teste", r, r}},
        {"a recording onto a link to it", {"--teste", r, "atalho.mp4"}},
        {"a relative name against an absolute one", {"--teste", "rec.mp4", r}},
        {"another spelling of the same path", {"--teste", r, "sub/../rec.mp4"}},
        {"onto the media laid over", {"--teste", r, "roteiro.json", "roteiro.json"}},
        {"--salvar onto the output", {"--salvar", "x.mp4", "--teste", r, "x.mp4"}},
        {"--salvar onto the input", {"--salvar", "rec.mp4", "--teste", r, "saida.mp4"}},
        {"a removal onto its video", {"--remover", r, "0.1", "0.1", "0.2", "0.2", "atalho.mp4"}},
        {"an explainer onto its script", {"--explicativo-video", "roteiro.json", r, "roteiro.json"}},
        {"a sample onto its script", {"--amostra-explicativo", "roteiro.json", "./roteiro.json"}},
    };
    fs::create_directories(folder_ / "sub");
    const auto before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Finished run = mervex(c.args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
        EXPECT_NE(run.out.find("o mesmo arquivo"), std::string::npos) << run.out;
        EXPECT_EQ(files(), before) << "something was written";
    }
}

// Only a regular file or a new name can be an output: a FIFO, a device
// (/dev/null through a link, judged by stat and never written) or a folder
// named as the output or the saved project is refused before any work,
// status 1, and each node stays what it was.
TEST_F(Overwrites, anOutputThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    const fs::path rec = make("rec.mp4", {"testsrc2=size=160x284:rate=25:duration=1"},
                              {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    Project p;
    p.source = Url::file(rec.string());
    Clip clip;
    clip.end = 1;
    p.clips = {clip};
    std::ofstream(folder_ / "p.darivuvazar") << projectFileText(p);
    ASSERT_EQ(::mkfifo((folder_ / "myfifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder_ / "mynull");
    fs::create_directories(folder_ / "pasta");
    workingDirectory = folder_;

    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {"a project onto a device", {"--teste", "p.darivuvazar", "mynull"}, "A saída mynull é um dispositivo"},
        {"a project onto a FIFO", {"--teste", "p.darivuvazar", "myfifo"}, "A saída myfifo é uma fila (FIFO)"},
        {"a recording onto a FIFO", {"--teste", "rec.mp4", "myfifo"}, "A saída myfifo é uma fila (FIFO)"},
        {"a recording onto a folder", {"--teste", "rec.mp4", "pasta"}, "A saída pasta é uma pasta"},
        {"--salvar onto a device", {"--salvar", "mynull", "--teste", "rec.mp4", "x.mp4"},
         "O projeto de --salvar mynull é um dispositivo"},
        {"a removal onto a FIFO", {"--remover", "rec.mp4", "0.1", "0.1", "0.2", "0.2", "myfifo"},
         "A saída myfifo é uma fila (FIFO)"},
        {"a sample sheet onto a device", {"--amostras-legenda", "mynull"}, "A imagem mynull é um dispositivo"},
    };
    const auto before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Finished run = mervex(c.args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_TRUE(run.out.starts_with(std::string("ERRO: ") + c.said)) << run.out;
        EXPECT_EQ(files(), before) << "something was written";
        EXPECT_TRUE(fs::is_fifo(folder_ / "myfifo"));
        EXPECT_TRUE(fs::is_symlink(folder_ / "mynull"));
        EXPECT_TRUE(fs::is_directory(folder_ / "pasta"));
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace tovik::testing
