/*
 * Checks the set of styling fields that can be lifted from one project and put on another. A Look
 * is built from a project, applied to a target or passed through JSON, and equality of whole
 * projects shows that nothing else moved.
 */
#include "document/json_coding.h"
#include "document/look.h"
#include "document/project.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(Look, takenAndAppliedBackLeavesTheProjectAsItWas) {
    // The empty project shows that absent fields come back absent, not filled with defaults.
    for (Project p : {fixture::fullProject(), Project{}}) {
        const Project before = p;
        Look(p).apply(p);
        EXPECT_EQ(p, before);
    }
}

TEST(Look, copiesTheFourteenFieldsAbsentOnesIncluded) {
    Project p = fixture::fullProject();
    Look look(p);
    EXPECT_EQ(look.captionStyle, p.captionStyle);
    EXPECT_EQ(look.color, p.color);
    EXPECT_EQ(look.logo, p.logo);
    EXPECT_EQ(look.format, Format::portrait);
    EXPECT_EQ(look.role, "Médica");
    EXPECT_EQ(Look(Project{}), Look{});
    EXPECT_EQ(Look(Project{}).captionStyle, std::nullopt);  // not the default style
}

TEST(Look, anAbsentFieldClearsTheTargetAndNothingElseChanges) {
    const Project original = fixture::fullProject();
    Project target = original;
    Project plain;
    plain.handle = "@outra";
    Look(plain).apply(target);

    EXPECT_EQ(target.captionStyle, std::nullopt);
    EXPECT_EQ(target.font, std::nullopt);
    EXPECT_EQ(target.logo, std::nullopt);
    EXPECT_EQ(target.format, std::nullopt);
    EXPECT_EQ(target.handle, "@outra");
    EXPECT_EQ(Look(target), Look(plain));

    // Everything outside the look is untouched.
    Look(original).apply(target);
    // Works as a check on the rest because the first apply changed only look fields, so putting
    // the original's look back must restore full equality.
    EXPECT_EQ(target, original);
}

TEST(Look, jsonWritesOnlyPresentKeysInFieldOrder) {
    EXPECT_EQ(encode(Look{}), "{}");
    EXPECT_EQ(decode<Look>(R"({"font":null,"logo":null,"extra":1})"), Look{});

    Look look;
    look.format = Format::square, look.fades = true, look.handle = "@tovik", look.font = "Impact";
    // Keys follow the field order, not the order of assignment above: font was set last but is
    // written first.
    EXPECT_EQ(encode(look), R"({"font":"Impact","format":"1:1","handle":"@tovik","fades":true})");

    Look full(fixture::fullProject());
    EXPECT_EQ(decode<Look>(encode(full)), full);
    EXPECT_THROW(decode<Look>(R"({"format":"3:4"})"), DecodeError);
    EXPECT_THROW(decode<Look>(R"({"blur":"sim"})"), DecodeError);
    // A color object with only some of its keys is an error, unlike the caption style below.
    EXPECT_THROW(decode<Look>(R"({"color":{"brightness":0}})"), DecodeError);
    // A caption style reads leniently inside a look too.
    EXPECT_EQ(decode<Look>(R"({"captionStyle":{}})").captionStyle, CaptionStyle{});
}

}  // namespace
}  // namespace tovik
