// The inpainting model's installer against a peer on 127.0.0.1 serving
// archives the tests make, each holding a tiny network.
#include "document/tovik_error.h"
#include "fake_http_server.h"
#include "platform/archive/archive.h"
#include "platform/neural/inpaint_model.h"
#include "tiny_networks.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace tovik::testing {
namespace {

using neural::InpaintInstaller;
using neural::InpaintSettings;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// archive::sha256 reads a file, so the bytes pass through scratch, which each call overwrites. The
// unnamed stream closes at the end of its statement, so the bytes are on disk before they are
// hashed.
std::string digestOf(const std::string& bytes, const fs::path& scratch) {
    std::ofstream(scratch, std::ios::binary) << bytes;
    return archive::sha256(scratch);
}

class ModelInstall : public MediaFolder {
protected:
    // The base class goes first because the rest writes under folder_. The digest is that of the
    // zip as served, not of the network inside it, and the scratch files stay outside tmp so that
    // leftovers() does not count them.
    void SetUp() override {
        MediaFolder::SetUp();
        fs::create_directory(folder_ / "tmp");
        network_ = bytesOf(tinyNetwork(folder_ / "rede.onnx", {"inpaint"}));
        good_ = fake::zipOf({{"LaMa.onnx", network_}});
        goodDigest_ = digestOf(good_, folder_ / "digest");
    }
    // Only tmp exists beforehand; apoio/ia is not created here, so an installation has to make the
    // parent folders itself.
    InpaintInstaller::Options options() const { return {folder_ / "apoio/ia/LaMa.onnx", folder_ / "tmp"}; }
    fs::path installed() const { return options().installed; }
    // What the installer left in the temporary folder.
    std::size_t leftovers() const {
        return std::size_t(std::distance(fs::directory_iterator(folder_ / "tmp"), fs::directory_iterator()));
    }
    // An origin starting with "/" is served by this test's own server; anything else, such as a
    // full URL, is passed on untouched.
    InpaintSettings settings(std::vector<std::string> paths, std::string digest) const {
        InpaintSettings s;
        for (const auto& p : paths) s.origins.push_back(p.starts_with("/") ? server_.url() + p : p);
        s.digest = std::move(digest);
        return s;
    }
    static fake::Reply archiveReply(const std::string& bytes) { return {200, bytes, "application/zip"}; }

    fake::HttpServer server_;
    std::string network_, good_, goodDigest_;
};

TEST_F(ModelInstall, aMissingFirstOriginFallsToTheSecondWhichIsInstalledLoadedOnceAndRuns) {
    server_.always("/um/LaMa.onnx.zip", {404, "não há"});
    server_.always("/dois/LaMa.onnx.zip", archiveReply(good_));
    InpaintInstaller installer(options());
    std::vector<std::string> steps;
    auto step = [&](const std::string& text) { steps.push_back(text); };
    // The digest is compared as lower-case text whatever the setting's case.
    std::string upper = goodDigest_;
    // The cast keeps toupper within the range it is defined for, since a plain char may be
    // negative.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto chosen = settings({"/um/LaMa.onnx.zip", "/dois/LaMa.onnx.zip"}, upper);
    auto model = installer.model(chosen, step);

    EXPECT_EQ(steps, (std::vector<std::string>{neural::kDownloadStep, neural::kPrepareStep}));
    // One request to each origin: the 404 is not tried again, and moving to the second origin does
    // not announce the download step a second time.
    EXPECT_EQ(server_.requests("/um/LaMa.onnx.zip").size(), 1u);
    EXPECT_EQ(server_.requests("/dois/LaMa.onnx.zip").size(), 1u);
    EXPECT_EQ(bytesOf(installed()), network_);
    EXPECT_EQ(leftovers(), 0u) << "the working folder is removed";

    // The tiny network paints the hole mid grey and keeps the rest.
    Image picture(neural::kInpaintSide, neural::kInpaintSide);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            std::uint8_t* p = picture.row(y) + 4 * x;
            p[0] = 200, p[1] = 90, p[2] = 30, p[3] = 255;
        }
    // The hole covers x 100 to 399 and y 300 to 499. Its sides differ on purpose: with x and y
    // swapped, (250, 400) would fall outside it and the grey check below would fail.
    retouch::GreyPlane hole(neural::kInpaintSide, neural::kInpaintSide);
    for (int y = 300; y < 500; ++y)
        for (int x = 100; x < 400; ++x) hole.at(x, y) = 255;
    const Image filled = model->fill(picture, hole);
    ASSERT_EQ(filled.width(), neural::kInpaintSide);
    EXPECT_EQ(filled.pixel(250, 400), 0xFF808080u);
    // Bytes 200, 90, 30, 255 are blue, green, red and alpha, which pixel() returns as 0xFF1E5AC8.
    // The second point shares a row with the hole but lies to its right.
    EXPECT_EQ(filled.pixel(50, 50), 0xFF1E5AC8u);
    EXPECT_EQ(filled.pixel(450, 400), 0xFF1E5AC8u);

    // Later calls: the same model, no step, no download; a new process loads
    // the installed file without downloading.
    steps.clear();
    EXPECT_EQ(installer.model(chosen, step), model);
    InpaintInstaller again(options());
    EXPECT_NE(again.model(chosen, step), nullptr);
    EXPECT_TRUE(steps.empty());
    // Still the two requests of the first call, the 404 and the good archive.
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(ModelInstall, originsThatFailInEveryWayEndInTheDownloadSentenceAndLeaveNothing) {
    const std::string other = fake::zipOf({{"LaMa.onnx", "outra coisa"}});
    server_.always("/outro.zip", archiveReply(other));
    server_.always("/bom.zip", archiveReply(good_));
    server_.always("/erro.zip", {500, "falhou"});
    struct Case {
        const char* name;
        std::vector<std::string> origins;
        std::uintmax_t maxBytes;
        bool installs;
    };
    const std::uintmax_t big = std::uintmax_t(1) << 30;
    // Where both origins fail, the call must throw; where the second is good, it must install. In
    // the cap row the digest is right and the limit is one byte below the archive's size, so size
    // alone is the reason to refuse.
    const Case cases[] = {
        {"other digest on both", {"/outro.zip", "/outro.zip"}, big, false},
        {"server error then other digest", {"/erro.zip", "/outro.zip"}, big, false},
        {"larger than the cap", {"/bom.zip", "/bom.zip"}, good_.size() - 1, false},
        {"nothing listening", {"http://127.0.0.1:1/x.zip", "/erro.zip"}, big, false},
        {"plain http to another host, then a good one", {"http://exemplo.com/LaMa.onnx.zip", "/bom.zip"}, big, true},
        {"other digest, then the good one", {"/outro.zip", "/bom.zip"}, big, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the model installed by the fifth row would be found by the sixth, which
        // would then load it with no steps and fail the count of two.
        fs::remove_all(folder_ / "apoio");
        auto opts = options();
        opts.maxBytes = c.maxBytes;
        opts.timeout = 20;
        InpaintInstaller installer(opts);
        std::vector<std::string> steps;
        try {
            auto model = installer.model(settings(c.origins, goodDigest_),
                                         [&](const std::string& text) { steps.push_back(text); });
            // Reached only when model() returned, so a row that should have failed is caught here.
            EXPECT_TRUE(c.installs);
            EXPECT_EQ(steps.size(), 2u);
        } catch (const TovikError& e) {
            EXPECT_FALSE(c.installs) << e.what() << " / " << e.detail();
            EXPECT_STREQ(e.what(), neural::kDownloadFailed);
            // The prepare step is missing even when an archive arrived in full with another
            // digest: the digest is settled before preparing is announced.
            EXPECT_EQ(steps, std::vector<std::string>{neural::kDownloadStep});
            EXPECT_FALSE(fs::exists(installed()));
        }
        EXPECT_EQ(leftovers(), 0u);
    }
}

TEST_F(ModelInstall, anEmptyOrMalformedDigestRefusesBeforeAnyDownload) {
    server_.always("/bom.zip", archiveReply(good_));
    // An empty digest has a sentence of its own. The other two break one rule each: 63 digits is
    // too short, and 64 characters ending in "g" has the length but is not hexadecimal.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Falta o resumo SHA-256 da IA de remoção nas configurações; sem ele a IA não é instalada."},
        {goodDigest_.substr(1), "O resumo SHA-256 da IA de remoção nas configurações precisa de 64 dígitos hexadecimais."},
        {goodDigest_.substr(1) + "g", "O resumo SHA-256 da IA de remoção nas configurações precisa de 64 dígitos hexadecimais."},
    };
    for (const auto& [digest, sentence] : cases) {
        InpaintInstaller installer(options());
        bool stepped = false;
        try {
            installer.model(settings({"/bom.zip"}, digest), [&](const std::string&) { stepped = true; });
            ADD_FAILURE() << "installed with digest '" << digest << "'";
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), sentence);
        }
        EXPECT_FALSE(stepped);
    }
    // Counted after the loop, so it covers the three cases together.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_EQ(leftovers(), 0u);
}

TEST_F(ModelInstall, aPackageThatClimbsOutOrLacksTheModelIsRefusedWithNothingLeft) {
    struct Case {
        const char* name;
        std::string archive;
        std::string sentence;
    };
    // A sound LaMa.onnx does not save a package with a bad path beside it, and a link is refused
    // even under the expected name. The fourth row unpacks well and fails only when the network is
    // loaded.
    const Case cases[] = {
        {"zip slip", fake::zipOf({{"LaMa.onnx", network_}, {"../../fora.onnx", network_}}),
         "O pacote da IA de remoção tem um caminho recusado."},
        {"link", fake::zipOf({{"LaMa.onnx", "/etc/passwd", fake::ZipEntry::symlink}}),
         "O pacote da IA de remoção tem um caminho recusado."},
        {"no model", fake::zipOf({{"leia-me.txt", "nada"}}), "O pacote da IA de remoção veio sem o modelo."},
        {"not a network", fake::zipOf({{"LaMa.onnx", "não é rede"}}), "Não deu para carregar a IA de remoção"},
        {"not a zip", "PK não", "O pacote da IA de remoção não abre."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.always("/pacote.zip", archiveReply(c.archive));
        InpaintInstaller installer(options());
        try {
            // The digest is computed from the very archive served, so the digest check passes and
            // the refusal has to come from opening, unpacking or loading.
            installer.model(settings({"/pacote.zip"}, digestOf(c.archive, folder_ / "digest")));
            ADD_FAILURE() << "installed";
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), c.sentence) << e.detail();
        }
        EXPECT_FALSE(fs::exists(installed()));
        // From a working folder directly under tmp, "../../fora.onnx" would land here; one level
        // deeper it would land in tmp and show up in leftovers().
        EXPECT_FALSE(fs::exists(folder_ / "fora.onnx"));
        EXPECT_EQ(leftovers(), 0u);
    }
}

TEST_F(ModelInstall, anInstalledModelThatFailsIsSetAsideAndTheNextCallInstallsAgain) {
    server_.always("/bom.zip", archiveReply(good_));
    const auto chosen = settings({"/bom.zip"}, goodDigest_);
    // An installed file that does not load.
    fs::create_directories(installed().parent_path());
    // The installer does not exist yet, so it meets this file as if left by an earlier run.
    std::ofstream(installed()) << "estragado";
    InpaintInstaller installer(options());
    try {
        installer.model(chosen);
        ADD_FAILURE() << "loaded";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A IA de remoção instalada não carregou; ela será baixada de novo na próxima vez.");
    }
    EXPECT_FALSE(fs::exists(installed()));
    // The broken file is moved and not deleted, so its bytes can still be read at the set-aside
    // path. The failing call stops there; the download belongs to the next one.
    EXPECT_EQ(bytesOf(installer.setAsidePath()), "estragado");
    EXPECT_TRUE(server_.requests().empty()) << "no download in the failing call";

    auto model = installer.model(chosen);
    EXPECT_EQ(server_.requests().size(), 1u);
    // A model that broke while running: forgotten and set aside.
    installer.setAside(model);
    EXPECT_FALSE(fs::exists(installed()));
    // The test still holds the old model, so its address cannot be reused and a different pointer
    // proves a fresh load. With the installed file gone, that load costs a second download.
    EXPECT_NE(installer.model(chosen), model);
    EXPECT_EQ(server_.requests().size(), 2u);
    EXPECT_TRUE(fs::exists(installed()));
}

TEST_F(ModelInstall, overlappingFirstUsesShareOneInstallation) {
    server_.always("/bom.zip", {200, good_, "application/zip", 200});
    InpaintInstaller installer(options());
    const auto chosen = settings({"/bom.zip"}, goodDigest_);
    // Each thread writes only its own pointer, and both are read after the joins, so they need no
    // lock. Equal pointers and a single request show that the later caller got the first one's
    // result.
    std::shared_ptr<neural::InpaintModel> a, b;
    std::thread first([&] { a = installer.model(chosen); });
    std::thread second([&] { b = installer.model(chosen); });
    first.join();
    second.join();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(server_.requests("/bom.zip").size(), 1u);
}

TEST_F(ModelInstall, aNetworkWithTheWrongAnswerIsAClearError) {
    const fs::path wrong = tinyNetwork(folder_ / "mascara.onnx", {"inpaint-mask"});
    // Loading succeeds although the network gives the wrong kind of answer; the mismatch surfaces
    // only in fill(). A file that does not exist, checked last, already fails in load().
    auto model = neural::InpaintModel::load(wrong);
    Image picture(neural::kInpaintSide, neural::kInpaintSide);
    retouch::GreyPlane hole(neural::kInpaintSide, neural::kInpaintSide);
    try {
        model->fill(picture, hole);
        ADD_FAILURE() << "filled";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A IA de remoção não devolveu a imagem") << e.detail();
    }
    EXPECT_THROW(neural::InpaintModel::load(folder_ / "nenhum.onnx"), TovikError);
}

}  // namespace
}  // namespace tovik::testing
