/*
 * Checks the limits put on JSON text before it is parsed: a bracket count that skips strings, and
 * a gate for peer answers that turns a breach into an error with the caller's own message.
 */
#include "document/json_limits.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Closing brackets with no opener must not lower the count below zero, or the last case could hide
// real depth behind them.
TEST(JsonLimits, countsNestingOutsideStringsOnly) {
    struct Case {
        std::string text;
        bool tooDeep;
    } cases[] = {
        {nested(kJsonMaxDepth), false},
        {nested(kJsonMaxDepth + 1), true},
        {R"({"error":)" + std::string(100000, '['), true},
        {R"({"a":")" + std::string(1000, '[') + R"("})", false},
        // An escaped quote does not end the string, so the brackets stay inside it.
        {R"({"a":"\")" + std::string(1000, '{') + R"("})", false},
        {R"({"a":"\\")" + std::string(1000, '{'), true},
        {std::string(1000, ']') + nested(3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonNestsDeeperThan(c.text), c.tooDeep) << c.text.substr(0, 40);
}

TEST(JsonLimits, aPeerAnswerTooDeepOrTooLargeIsTheCallersSentence) {
    EXPECT_NO_THROW(checkPeerJson(R"({"text":"ok"})", "Resposta estranha."));
    // The spaces nest nothing, so only the size limit can reject the second text.
    for (const std::string& text : {R"({"error":)" + std::string(200000, '['),
                                    std::string(kPeerJsonMaxBytes + 1, ' ')}) {
        try {
            checkPeerJson(text, "Resposta estranha.");
            ADD_FAILURE() << "accepted";
        } catch (const TovikError& e) {
            // The user reads the caller's sentence; the cause goes in the detail.
            EXPECT_STREQ(e.what(), "Resposta estranha.");
            EXPECT_FALSE(e.detail().empty());
        }
    }
}

}  // namespace
}  // namespace tovik
