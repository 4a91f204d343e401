// Removal through the inpainting model: the settings choose it, the patch
// is filled by it, and a model that fails while filling is set aside.
#include "document/tovik_error.h"
#include "fake_http_server.h"
#include "platform/archive/archive.h"
#include "platform/neural/inpaint_model.h"
#include "tiny_networks.h"
#include "tools/removal.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

namespace tovik::testing {
namespace {

namespace rm = tools::removal;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Image flat(int side, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    Image picture(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = picture.row(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return picture;
}

rm::GreyPlane square(int side, int from, int to) {
    rm::GreyPlane hole(side, side);
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x) hole.at(x, y) = 255;
    return hole;
}

class RemovalModel : public MediaFolder {
protected:
    // An archive of `network` served at /<name>.zip; its digest.
    std::string serve(const std::string& name, const std::vector<std::string>& network) {
        const std::string zip = fake::zipOf({{"LaMa.onnx", bytesOf(tinyNetwork(folder_ / (name + ".onnx"), network))}});
        server_.always("/" + name + ".zip", {200, zip, "application/zip"});
        std::ofstream(folder_ / (name + ".zip"), std::ios::binary) << zip;
        return archive::sha256(folder_ / (name + ".zip"));
    }
    fake::HttpServer server_;
};

TEST_F(RemovalModel, thePatchIsFilledByTheModelAndAFailingModelIsSetAside) {
    neural::InpaintInstaller installer({folder_ / "ia/LaMa.onnx", folder_});
    neural::InpaintSettings grey{{server_.url() + "/cinza.zip"}, serve("cinza", {"inpaint"})};
    auto filler = rm::modelInpainter(installer, grey);
    const Image filled = filler->fill(flat(rm::kModelSide, 200, 90, 30), square(rm::kModelSide, 300, 500));
    EXPECT_EQ(filled.pixel(400, 400), 0xFF808080u);
    EXPECT_EQ(filled.pixel(100, 100), 0xFF1E5AC8u);

    // The whole patch runs through it: a 1000² frame, a box in the middle.
    const Image frame = flat(1000, 200, 90, 30);
    const rm::Patch patch = rm::makePatch(frame, square(1000, 450, 550), {450, 450, 100, 100}, *filler);
    EXPECT_EQ(patch.rect, (rm::PixelBox{244, 244, 512, 512}));
    EXPECT_EQ(patch.picture.width(), 512);

    // A network that answers in the wrong shape fails the fill, and its file
    // is set aside so that the next use installs again.
    neural::InpaintInstaller other({folder_ / "outra/LaMa.onnx", folder_});
    neural::InpaintSettings wrong{{server_.url() + "/errada.zip"}, serve("errada", {"inpaint-mask"})};
    auto broken = rm::modelInpainter(other, wrong);
    EXPECT_THROW(broken->fill(flat(rm::kModelSide, 1, 2, 3), square(rm::kModelSide, 0, 10)), TovikError);
    EXPECT_FALSE(fs::exists(folder_ / "outra/LaMa.onnx"));
    EXPECT_TRUE(fs::exists(other.setAsidePath()));
    rm::modelInpainter(other, wrong);
    EXPECT_EQ(server_.requests("/errada.zip").size(), 2u);
}

// The user's settings choose the filler; the process's installer keeps the
// model under the application data folder.
TEST_F(RemovalModel, theSettingsChooseTheModelOrTheBuiltInFiller) {
    const std::string digest = serve("cinza", {"inpaint"});
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    const Image picture = flat(rm::kModelSide, 200, 90, 30);
    const rm::GreyPlane hole = square(rm::kModelSide, 300, 500);
    EXPECT_NE(rm::configuredInpainter()->fill(picture, hole).pixel(400, 400), 0xFF808080u) << "built-in filler";

    ::setenv("MERVEX_INPAINT_ORIGIN1", (server_.url() + "/nenhum.zip").c_str(), 1);
    ::setenv("MERVEX_INPAINT_ORIGIN2", (server_.url() + "/cinza.zip").c_str(), 1);
    std::vector<std::string> steps;
    auto step = [&](const std::string& text) { steps.push_back(text); };
    ::setenv("MERVEX_INPAINT_SHA256", std::string(64, '0').c_str(), 1);
    try {
        rm::configuredInpainter(step);
        ADD_FAILURE() << "installed";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), neural::kDownloadFailed);
    }
    ::setenv("MERVEX_INPAINT_SHA256", digest.c_str(), 1);
    steps.clear();
    auto filler = rm::configuredInpainter(step);
    EXPECT_EQ(steps, (std::vector<std::string>{neural::kDownloadStep, neural::kPrepareStep}));
    EXPECT_EQ(filler->fill(picture, hole).pixel(400, 400), 0xFF808080u);
    EXPECT_TRUE(fs::exists(folder_ / "TOVIK Mervex/ia/LaMa.onnx"));
    for (const char* name : {"MERVEX_INPAINT_ORIGIN1", "MERVEX_INPAINT_ORIGIN2", "MERVEX_INPAINT_SHA256", "XDG_DATA_HOME"})
        ::unsetenv(name);
}

}  // namespace
}  // namespace tovik::testing
