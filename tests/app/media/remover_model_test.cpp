// `mervex --remover` with the inpainting model configured: the download's
// steps are printed once, the model is installed in the user's data folder,
// and a model that no address serves ends in the download sentence.
#include "app/media/mervex_run.h"
#include "platform/archive/archive.h"
#include "tiny_networks.h"
#include "zip_writer.h"

namespace tovik::testing {
namespace {

// The fixture adds nothing to its base. The one test runs the mode three times against the same
// home folder and the same peer (a refused download, an install, a reuse), so the order of the
// runs matters: each one starts from what the run before left on disk.
class RemoverModel : public MervexRun {};

TEST_F(RemoverModel, theStepsOfTheFirstUseArePrintedAndTheModelStays) {
    const fs::path video = make("curto.mp4", {"testsrc2=s=320x240:d=1:r=10"}, {"-pix_fmt", "yuv420p"});
    // The peer serves a tiny network zipped under the name LaMa.onnx, the file name looked for
    // later in the data folder.
    std::ifstream network(tinyNetwork(folder_ / "rede.onnx", {"inpaint"}), std::ios::binary);
    const std::string zip = fake::zipOf({{"LaMa.onnx", std::string(std::istreambuf_iterator<char>(network), {})}});
    std::ofstream(folder_ / "lama.zip", std::ios::binary) << zip;
    peer.always("/lama.zip", {200, zip, "application/zip"});
    // Each call replaces the whole extra environment. Nothing here sets an answer for
    // /ausente.zip, so a successful run has to get past the first origin to the second.
    const auto withDigest = [&](const std::string& digest) {
        extraEnvironment = {"MERVEX_INPAINT_ORIGIN1=" + peer.url() + "/ausente.zip",
                            "MERVEX_INPAINT_ORIGIN2=" + peer.url() + "/lama.zip", "MERVEX_INPAINT_SHA256=" + digest};
    };
    const std::vector<std::string> args{"--remover", video.string(), "0.4", "0.4", "0.2", "0.2",
                                        (folder_ / "sem.mp4").string(), "0.5"};
    const fs::path installed = home() / ".local/share/TOVIK Mervex/ia/LaMa.onnx";

    // Sixty-four letters have the length of a SHA-256 in hex but do not match the zip, so the
    // archive is served and still refused.
    withDigest(std::string(64, 'a'));
    Finished failed = mervex(args);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "Baixando a IA de remoção (196 MB, só na 1ª vez)…\n"
                          "ERRO: Não consegui baixar a IA de remoção. Confira a internet e tente de novo.\n");
    EXPECT_FALSE(fs::exists(installed));

    withDigest(archive::sha256(folder_ / "lama.zip"));
    Finished first = mervex(args);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(first.out.starts_with("Baixando a IA de remoção (196 MB, só na 1ª vez)…\nPreparando a IA de remoção…\n"
                                      "Reconstruindo o fundo…\nremendo em "))
        << first.out;
    EXPECT_TRUE(fs::exists(installed));
    Finished again = mervex(args);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(again.out.starts_with("Reconstruindo o fundo…\nremendo em ")) << again.out;
    // One request came from the refused run and one from the installing run. A third would mean
    // that the last run downloaded again instead of using the installed model.
    EXPECT_EQ(peer.requests("/lama.zip").size(), 2u);
}

}  // namespace
}  // namespace tovik::testing
