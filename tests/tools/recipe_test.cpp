// Recipes, their cache names and the key cube.
#include "tools/recipe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::tools {
namespace {

TEST(Recipe, NamesAndEmptiness) {
    Overlay plain;
    plain.kind = Overlay::Kind::media;
    EXPECT_TRUE(recipeOf(plain).isEmpty());
    EXPECT_EQ(recipeOf(plain).name(), "-|0.15|-|-|-|0.025");

    Overlay window = plain;
    window.layout = MediaLayout::window;
    window.windowShape = WindowShape::circle;
    window.chroma = "#00FF00";
    window.borderColor = "#FFFFFF";
    window.feather = 0.5;
    EXPECT_EQ(recipeOf(window).name(), "#00FF00|0.15|-|circle|#FFFFFF|0.025|suave0.5");

    Overlay person = plain;
    person.cutPerson = true;
    EXPECT_EQ(recipeOf(person).name(), "-|0.15|pessoa|-|-|0.025");

    // Shape, border and feather belong to the window layout only.
    Overlay split = window;
    split.chroma.reset();
    split.layout = MediaLayout::split;
    split.borderWidth = 0.1;
    EXPECT_TRUE(recipeOf(split).isEmpty());
    EXPECT_EQ(recipeOf(split).borderWidth, 0.1);
    split.layout = MediaLayout::window;
    split.feather = 0.3;
    split.borderColor.reset();
    EXPECT_FALSE(recipeOf(split).isEmpty());

    Recipe negative;
    negative.feather = -1;
    EXPECT_FALSE(negative.isEmpty());
    EXPECT_EQ(negative.name(), "-|0.15|-|-|-|0.025");

    Recipe a, b;
    b.tolerance = 0.2;
    EXPECT_NE(a, b);
    EXPECT_NE(a.name(), b.name());
    EXPECT_TRUE(a.isEmpty() && b.isEmpty());
}

TEST(Recipe, NumberText) {
    EXPECT_EQ(numberText(0.15), "0.15");
    EXPECT_EQ(numberText(1), "1.0");
    EXPECT_EQ(numberText(0.025), "0.025");
}

// Alpha of the cube cell (r, g, b) given as grid indices.
float alphaAt(const std::vector<float>& cube, int n, int r, int g, int b) {
    return cube[4 * ((std::size_t(b) * n + g) * n + r) + 3];
}

TEST(KeyCube, GreenKeySamples) {
    const int n = 32;
    auto cube = keyCube("#00FF00", 0.15, n);
    ASSERT_EQ(cube.size(), std::size_t(n) * n * n * 4);
    EXPECT_NEAR(alphaAt(cube, n, 0, n - 1, 0), 0, 1e-6);          // pure green: gone
    EXPECT_NEAR(alphaAt(cube, n, n - 1, n - 1, n - 1), 1, 1e-6);  // white stays
    EXPECT_NEAR(alphaAt(cube, n, 0, 0, 0), 1, 1e-6);              // black stays
    EXPECT_NEAR(alphaAt(cube, n, n - 1, 0, 0), 1, 1e-6);          // red, far in hue
    // Premultiplied: a half-keyed cell's colour is at most its alpha.
    for (std::size_t i = 0; i < cube.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_LE(cube[i + c], cube[i + 3] + 1e-6);
}

TEST(KeyCube, SpillOnlyForGreenKeys) {
    // A greenish cell that ends half transparent: with a green key its green
    // is lowered to max(red, blue) before premultiplying; a blue key keeps it.
    const int n = 32;
    auto find = [&](const std::vector<float>& cube, bool& found) {
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const float* c = &cube[4 * ((std::size_t(b) * n + g) * n + r)];
                    if (c[3] > 0.2 && c[3] < 0.8 && g > r && g > b) {
                        found = true;
                        return std::tuple{r, g, b, c[1], c[3]};
                    }
                }
        return std::tuple{0, 0, 0, 0.0f, 0.0f};
    };
    bool found = false;
    auto [r, g, b, green, alpha] = find(keyCube("#00FF00", 0.15, n), found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(green, std::max(r, b) / double(n - 1) * alpha, 1e-5);
    auto blue = keyCube("#0000FF", 0.15, n);
    for (std::size_t i = 0; i < blue.size(); i += 4) {
        const std::size_t cell = i / 4;
        const double G = double((cell / n) % n) / (n - 1);
        ASSERT_NEAR(blue[i + 1], G * blue[i + 3], 1e-5);
    }
}

TEST(KeyCube, ApplyKeepsSubjectAndRemovesGreen) {
    Image picture(4, 1);
    const std::uint32_t pixels[] = {0xFF00FF00u, 0xFFFFFFFFu, 0xFFC08060u, 0xFF000000u};
    for (int x = 0; x < 4; ++x) reinterpret_cast<std::uint32_t*>(picture.row(0))[x] = pixels[x];
    applyKey(picture, keyTable("#00FF00", 0.15));
    EXPECT_LE(picture.row(0)[3], 2);
    EXPECT_EQ(picture.row(0)[4 + 3], 255);
    EXPECT_GE(picture.row(0)[8 + 3], 253);
    EXPECT_NEAR(picture.row(0)[8 + 2], 0xC0, 2);
    EXPECT_EQ(picture.row(0)[12 + 3], 255);
}

}  // namespace
}  // namespace tovik::tools
