// The shipped person network on a scene whose person is known: a portrait
// cut along drawn shapes (head, neck ring, suit and the helmet she holds)
// and laid over a striped, textured wall. The matte is measured against the
// shapes, and a contact sheet (before, matte, after) is written.
#include "document/tovik_error.h"
#include "platform/media/media_fixture.h"
#include "platform/media/picture_file.h"
#include "platform/neural/lite_network.h"
#include "platform/neural/person_model.h"
#include "platform/retouch/retouch.h"
#include "tools/backdrop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace tovik::tools::backdrop {
namespace {

namespace fs = std::filesystem;
using retouch::GreyPlane;

const fs::path kData = "/usr/lib/python3/dist-packages/skimage/data";

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// Inside a polygon, by the crossings of a ray to the right.
bool inPolygon(double x, double y, const std::vector<std::pair<double, double>>& p) {
    bool inside = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [xi, yi] = p[i];
        const auto [xj, yj] = p[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// The person of the 512 × 512 portrait, drawn inside her outline.
bool person(double x, double y) {
    static const std::vector<std::pair<double, double>> body = {
        {150, 170}, {300, 170}, {305, 260}, {335, 285}, {352, 330}, {362, 420}, {362, 512},
        {22, 512},  {22, 420},  {30, 330},  {50, 280},  {110, 250}, {118, 200}};
    return inEllipse(x, y, 226, 100, 68, 84) || inPolygon(x, y, body) || inEllipse(x, y, 392, 440, 112, 90);
}

// The face, well inside the head: no wall may show through here.
constexpr int kFaceX0 = 192, kFaceY0 = 60, kFaceX1 = 262, kFaceY1 = 152;

// Each test may run alone (the suite is split across processes), so each
// makes the sheets' folder it writes to.
fs::path sheet(const char* name) {
    fs::create_directories(MERVEX_SHEETS_DIR);
    return fs::path(MERVEX_SHEETS_DIR) / name;
}

struct Scene {
    Image picture;
    GreyPlane truth;
};

// The portrait's person over a brick wall with red and white bars, in the
// middle of a picture `width` wide and 512 high.
Scene scene(const Image& portrait, const Image& bricks, int width = 512) {
    Scene s{Image(width, 512), GreyPlane(width, 512)};
    const int left = (width - 512) / 2;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* o = s.picture.row(y) + 4 * x;
            const int px = x - left;
            if (px >= 0 && px < 512 && person(px + 0.5, y + 0.5)) {
                std::copy_n(portrait.row(y) + 4 * px, 4, o);
                s.truth.at(x, y) = 255;
                continue;
            }
            const int brick = bricks.row(y % bricks.height())[4 * (x % bricks.width()) + 1];
            const bool bar = (x + y / 3) / 28 % 2 == 0;
            o[0] = std::uint8_t(bar ? brick / 3 : brick * 3 / 4);
            o[1] = std::uint8_t(bar ? brick / 3 : brick * 3 / 4);
            o[2] = std::uint8_t(bar ? std::min(255, 90 + brick) : brick * 3 / 4);
            o[3] = 255;
        }
    return s;
}

// Alpha-weighted shares: the wall kept and the person lost. A band of four
// pixels along the drawn outline is the edge's own and not counted.
struct Shares {
    double wallKept = 0;
    double personLost = 0;
};
Shares shares(const GreyPlane& truth, const GreyPlane& matte) {
    const GreyPlane grown = retouch::grown(truth, 4);
    GreyPlane inverse(truth.width, truth.height);
    for (std::size_t i = 0; i < inverse.bytes.size(); ++i) inverse.bytes[i] = truth.bytes[i] ? 0 : 255;
    const GreyPlane wallGrown = retouch::grown(inverse, 4);
    Shares out;
    long wall = 0, body = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x) {
            const double a = matte.at(x, y) / 255.0;
            if (!grown.at(x, y)) out.wallKept += a, ++wall;
            if (!wallGrown.at(x, y)) out.personLost += 1 - a, ++body;
        }
    out.wallKept /= double(wall), out.personLost /= double(body);
    return out;
}

Image greyPicture(const GreyPlane& plane) {
    Image out(plane.width, plane.height);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            std::uint8_t* p = out.row(y) + 4 * x;
            p[0] = p[1] = p[2] = plane.at(x, y), p[3] = 255;
        }
    return out;
}

Image sideBySide(const std::vector<Image>& pictures) {
    int width = 0;
    for (const Image& p : pictures) width += p.width();
    Image sheet(width, pictures.front().height());
    int left = 0;
    for (const Image& p : pictures) {
        for (int y = 0; y < p.height(); ++y) std::copy_n(p.row(y), 4 * p.width(), sheet.row(y) + 4 * left);
        left += p.width();
    }
    return sheet;
}

class PersonNetwork : public testing::MediaFolder {
protected:
    void SetUp() override {
        if (!fs::exists(kData / "astronaut.png")) GTEST_SKIP() << "python3-skimage is not installed";
        shipped_ = neural::shippedPersonModel();
        if (!shipped_)
            GTEST_SKIP() << "the person network is not installed (scripts/setup puts it in "
                         << neural::personModelPlaces()[1] << ")";
        MediaFolder::SetUp();
    }
    std::optional<fs::path> shipped_;
};

TEST_F(PersonNetwork, TheMatteKeepsThePersonAndDropsTheWall) {
    const Scene s = scene(media::readPicture(kData / "astronaut.png"), media::readPicture(kData / "brick.png"));
    auto segmenter = shippedSegmenter(*shipped_);
    const auto mask = segmenter->next(s.picture);
    ASSERT_TRUE(mask);
    const GreyPlane matte = retouch::edgeAwareMatte(s.picture, *mask);
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    const Image after = composite(s.picture, *mask, backgroundPicture(green, 512, 512));

    const auto [wallKept, personLost] = shares(s.truth, matte);
    std::printf("wall kept %.4f, person lost %.4f\n", wallKept, personLost);
    EXPECT_LT(wallKept, 0.02);
    EXPECT_LT(personLost, 0.03);

    // The face is the picture itself, with no green mixed in.
    int greenest = 0;
    for (int y = kFaceY0; y < kFaceY1; ++y)
        for (int x = kFaceX0; x < kFaceX1; ++x) {
            EXPECT_GE(matte.at(x, y), 250) << x << "," << y;
            greenest = std::max(greenest, int(after.row(y)[4 * x + 1]) - int(s.picture.row(y)[4 * x + 1]));
        }
    std::printf("most green added in the face: %d\n", greenest);
    EXPECT_EQ(greenest, 0);
    // The helmet she holds stays hers, the wall's bars do not.
    EXPECT_EQ(matte.at(400, 440), 255);
    EXPECT_EQ(matte.at(60, 120), 0);
    EXPECT_EQ(matte.at(480, 200), 0);
    // The name badge on the suit, which the network doubts, is the suit's.
    for (int y = 348; y <= 362; y += 7)
        for (int x = 296; x <= 316; x += 10) EXPECT_GE(matte.at(x, y), 250) << x << "," << y;

    media::writePicture(sideBySide({s.picture, greyPicture(matte), after}), sheet("fundo_pessoa.png"));
}

// A wide picture goes to the landscape twin, which sees the person at her
// own proportions instead of squeezed into a square.
TEST_F(PersonNetwork, AWidePictureUsesTheLandscapeNetwork) {
    if (!neural::shippedLandscapeModel(*shipped_)) GTEST_SKIP() << "the landscape network is not installed";
    const Scene s = scene(media::readPicture(kData / "astronaut.png"), media::readPicture(kData / "brick.png"), 910);
    const auto mask = shippedSegmenter(*shipped_)->next(s.picture);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->width, 256);
    EXPECT_EQ(mask->height, 144);
    const GreyPlane matte = retouch::edgeAwareMatte(s.picture, *mask);
    const Shares wide = shares(s.truth, matte);
    const auto squareMask = networkSegmenter(*shipped_, 256)->next(s.picture);
    ASSERT_TRUE(squareMask);
    const Shares square = shares(s.truth, retouch::edgeAwareMatte(s.picture, *squareMask));
    std::printf("wide picture: wall kept %.4f, person lost %.4f (square network: %.4f, %.4f)\n", wide.wallKept,
                wide.personLost, square.wallKept, square.personLost);
    // Measured 1.2 % and 4.6 %; the square network loses 9.1 % of her here.
    EXPECT_LT(wide.wallKept, 0.02);
    EXPECT_LT(wide.personLost, 0.06);
    EXPECT_LT(wide.personLost, square.personLost * 0.75);
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    media::writePicture(sideBySide({s.picture, greyPicture(matte), composite(s.picture, *mask, backgroundPicture(green, 910, 512))}),
                        sheet("fundo_pessoa_largo.png"));
}

TEST_F(PersonNetwork, AWrongOrBrokenFileIsRefusedBeforeItRuns) {
    std::ifstream in(*shipped_, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // One byte changed: the digest refuses it.
    std::vector<std::uint8_t> changed = bytes;
    changed[changed.size() / 2] ^= 1;
    const fs::path copy = folder_ / neural::kShippedPersonModel;
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(changed.data()), std::streamsize(changed.size()));
    try {
        shippedSegmenter(copy);
        ADD_FAILURE() << "a changed file loaded";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para carregar o modelo de pessoas selfie_segmentation.tflite");
    }
    // The interpreter refuses cut and scrambled files with its sentence, never a crash.
    int refused = 0;
    for (std::size_t length : {std::size_t(0), std::size_t(7), std::size_t(64), bytes.size() / 3, bytes.size() - 1}) {
        try {
            neural::LiteNetwork network({bytes.data(), length});
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "O arquivo não é uma rede que o programa sabe rodar");
            ++refused;
        }
    }
    EXPECT_EQ(refused, 5);
    std::uint32_t state = 12345;
    for (int round = 0; round < 100; ++round) {
        std::vector<std::uint8_t> scrambled = bytes;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525u + 1013904223u;
            // Early bytes hold the tables and offsets; the weights come last.
            scrambled[(state >> 8) % 4096 % scrambled.size()] ^= std::uint8_t(state >> 24 | 1);
        }
        try {
            neural::LiteNetwork network(scrambled);
            network.run();
        } catch (const TovikError&) {
        }
    }
}

TEST_F(PersonNetwork, TheInterpreterRunsTheNetworkAtItsOwnSize) {
    std::ifstream in(*shipped_, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::optional<neural::LiteNetwork> loaded;
    try {
        loaded.emplace(bytes);
    } catch (const TovikError& e) {
        FAIL() << e.detail();
    }
    neural::LiteNetwork& network = *loaded;
    EXPECT_EQ(network.inputWidth(), 256);
    EXPECT_EQ(network.inputHeight(), 256);
    EXPECT_EQ(network.inputChannels(), 3);
    EXPECT_EQ(network.outputChannels(), 1);
    // A plain grey card holds no person.
    std::fill(network.input().begin(), network.input().end(), 0.5f);
    const auto out = network.run();
    ASSERT_EQ(out.size(), 256u * 256u);
    double sum = 0;
    for (float v : out) sum += v;
    EXPECT_LT(sum / double(out.size()), 0.1);
}

}  // namespace
}  // namespace tovik::tools::backdrop
