// A valid video of 16000 × 16000 (two frames), once gigabytes as the
// recording or for a removal, is refused when it is first opened: status 1,
// its sentence, and the run stays far below 600 MB.
#include "app/media/mervex_run.h"

namespace tovik::testing {
namespace {

using LargeFrames = MervexRun;

TEST_F(LargeFrames, aFrameBeyondTheBoundIsRefusedWhereverItIsUsed) {
    const fs::path big = make("enorme.mkv", {"nullsrc=size=16000x16000:rate=25,format=monob"},
                              {"-frames:v", "2", "-c:v", "png", "-pred", "none", "-compression_level", "1"});
    workingDirectory = folder_;
    const std::string sentence =
        "ERRO: Não deu para abrir enorme.mkv: o quadro tem 16000 × 16000 pixels, mais que os 8192 × 4320 (8K) que o "
        "app lê.";
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"as the recording", {"--teste", big.string(), "saida.mp4"}},
        {"for a removal", {"--remover", big.string(), "0.1", "0.1", "0.2", "0.2", "saida.mp4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished run = mervex(c.args);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(sentence), std::string::npos) << run.out;
        EXPECT_LT(run.peakMB, 600);
        EXPECT_FALSE(fs::exists(folder_ / "saida.mp4"));
    }
}

}  // namespace
}  // namespace tovik::testing
