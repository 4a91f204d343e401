// Every mode that writes a file from its inputs refuses an output that is
// one of them (the same path, a link to it, a relative against an absolute
// name) or a saved project that is the output or an input: status 1, its
// sentence, and nothing written.
#include "app/media/mervex_run.h"
#include "document/project.h"
#include "document/project_file.h"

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

}  // namespace
}  // namespace tovik::testing
