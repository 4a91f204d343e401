// The person segmenter over a configured network: a tiny network that calls
// red things the person stands in for a real one.
#include "document/tovik_error.h"
#include "tiny_networks.h"
#include "platform/folders/folders.h"
#include "platform/media/picture_file.h"
#include "platform/neural/person_model.h"
#include "tools/backdrop.h"
#include "tools/prepared_media.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

namespace tovik::testing {
namespace {

namespace bd = tools::backdrop;

// 320 × 240 blue, with a red block over x 80–240, y 60–180 when `red`.
Image scene(bool red) {
    Image frame(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = red && x >= 80 && x < 240 && y >= 60 && y < 180;
            std::uint8_t* p = frame.row(y) + 4 * x;
            p[0] = inside ? 0 : 255, p[1] = 0, p[2] = inside ? 255 : 0, p[3] = 255;
        }
    return frame;
}

using BackdropNetwork = MediaFolder;

TEST_F(BackdropNetwork, theNetworkFindsThePersonOrNothing) {
    auto segmenter = bd::networkSegmenter(tinyNetwork(folder_ / "pessoa.onnx", {"person", "64"}), 64);
    const auto mask = segmenter->next(scene(true));
    ASSERT_TRUE(mask.has_value());
    ASSERT_EQ(mask->width, 64);
    ASSERT_EQ(mask->height, 64);
    EXPECT_EQ(mask->at(32, 32), 255);  // the block's middle
    EXPECT_EQ(mask->at(3, 3), 0);      // a corner
    EXPECT_EQ(mask->at(60, 32), 0);    // right of the block
    EXPECT_FALSE(segmenter->next(scene(false)).has_value());
}

TEST_F(BackdropNetwork, theSettingChoosesTheNetworkAndABrokenOneIsAClearError) {
    // With no network configured the classical segmenter finds no face here.
    EXPECT_FALSE(bd::configuredSegmenter()->next(scene(true)).has_value());
    const fs::path network = tinyNetwork(folder_ / "pessoa.onnx", {"person", "64"});
    ::setenv("MERVEX_PERSON_MODEL", network.c_str(), 1);
    ::setenv("MERVEX_PERSON_SIDE", "64", 1);
    EXPECT_TRUE(bd::configuredSegmenter()->next(scene(true)).has_value());

    std::ofstream(folder_ / "quebrado.onnx") << "não é rede";
    const std::pair<fs::path, std::string> broken[] = {
        {folder_ / "nenhum.onnx", "Não deu para carregar o modelo de pessoas nenhum.onnx"},
        {folder_ / "quebrado.onnx", "Não deu para carregar o modelo de pessoas quebrado.onnx"},
    };
    for (const auto& [file, sentence] : broken) {
        ::setenv("MERVEX_PERSON_MODEL", file.c_str(), 1);
        try {
            bd::configuredSegmenter();
            ADD_FAILURE() << "loaded " << file;
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), sentence);
        }
    }
    ::unsetenv("MERVEX_PERSON_MODEL");
    ::unsetenv("MERVEX_PERSON_SIDE");
}

// A media overlay's person cut-out: made by the configured network, told
// as left out while there is none.
TEST_F(BackdropNetwork, aPersonCutOutIsMadeByTheConfiguredNetwork) {
    const fs::path picture = folder_ / "cena.png";
    media::writePicture(scene(true), picture);
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.media = Url::file(picture.string());
    o.cutPerson = true;
    ::unsetenv("MERVEX_PERSON_MODEL");
    // The installer's network, where this machine has it, is a network too.
    EXPECT_EQ(tools::leftOutOf(o).has_value(), !bd::personNetwork());
    if (tools::leftOutOf(o)) {
        EXPECT_NE(tools::leftOutOf(o)->find("nenhum modelo de pessoas"), std::string::npos);
    }

    const fs::path network = tinyNetwork(folder_ / "pessoa.onnx", {"person", "64"});
    ::setenv("MERVEX_PERSON_MODEL", network.c_str(), 1);
    ::setenv("MERVEX_PERSON_SIDE", "64", 1);
    EXPECT_FALSE(tools::leftOutOf(o));
    const auto copy = tools::prepareFor(o, folder_ / "chroma");
    ASSERT_TRUE(copy);
    const Image cut = media::readPicture(copy->file);
    ASSERT_EQ(cut.width(), 320);
    EXPECT_GT(cut.row(120)[4 * 160 + 3], 230);  // the "person" stays
    EXPECT_LT(cut.row(10)[4 * 10 + 3], 25);     // the rest is clear
    ::unsetenv("MERVEX_PERSON_MODEL");
    ::unsetenv("MERVEX_PERSON_SIDE");
}

// The cut-out of a media overlay and the background replacement find their
// network in one place: the user's own first, then the installer's.
TEST_F(BackdropNetwork, theCutOutAndTheBackgroundLookForTheSameNetwork) {
    ::unsetenv("MERVEX_PERSON_MODEL");
    ::unsetenv("MERVEX_PERSON_SIDE");
    ::setenv("XDG_DATA_HOME", (folder_ / "dados").c_str(), 1);
    const std::optional<fs::path> system = neural::shippedPersonModel();
    const fs::path picture = folder_ / "cena.png";
    media::writePicture(scene(true), picture);
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.media = Url::file(picture.string());
    o.cutPerson = true;

    // A shipped file in the user's own data folder comes first; this one is
    // damaged, and both refuse it in their own way.
    const fs::path own = folders::appData() / "ia" / neural::kShippedPersonModel;
    fs::create_directories(own.parent_path());
    std::ofstream(own) << "não é rede";
    ASSERT_TRUE(bd::personNetwork());
    EXPECT_EQ(bd::personNetwork()->file, own);
    EXPECT_TRUE(bd::personNetwork()->shipped);
    EXPECT_FALSE(tools::leftOutOf(o));
    try {
        tools::prepareFor(o, folder_ / "recortes");
        ADD_FAILURE() << "a damaged network cut the person out";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para carregar o modelo de pessoas selfie_segmentation.tflite");
    }
    EXPECT_FALSE(bd::configuredSegmenter()->next(scene(true)).has_value());  // the classical one, no face here

    // The user's own network wins over it.
    const fs::path network = tinyNetwork(folder_ / "pessoa.onnx", {"person", "64"});
    ::setenv("MERVEX_PERSON_MODEL", network.c_str(), 1);
    ::setenv("MERVEX_PERSON_SIDE", "64", 1);
    EXPECT_EQ(bd::personNetwork()->file, network);
    EXPECT_FALSE(bd::personNetwork()->shipped);
    EXPECT_EQ(bd::personNetwork()->side, 64);
    EXPECT_TRUE(tools::prepareFor(o, folder_ / "recortes"));
    ::unsetenv("MERVEX_PERSON_MODEL");
    ::unsetenv("MERVEX_PERSON_SIDE");

    // Without either, the system's place is next.
    fs::remove(own);
    EXPECT_EQ(bd::personNetwork() ? std::optional(bd::personNetwork()->file) : std::nullopt, system);
    EXPECT_EQ(tools::leftOutOf(o).has_value(), !system);
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tovik::testing
