/*
 * Checks that font families match by exact name, letter case included; DejaVu Sans must be
 * installed.
 */
#include "platform/draw/fonts.h"

#include <gtest/gtest.h>

namespace tovik::draw {
namespace {

TEST(InstalledFonts, areComparedByExactName) {
    EXPECT_TRUE(hasFamily("DejaVu Sans"));
    EXPECT_FALSE(hasFamily("dejavu sans"));
    EXPECT_FALSE(hasFamily("Família Que Não Existe"));
    EXPECT_FALSE(installedFamilies().empty());
}

}  // namespace
}  // namespace tovik::draw
