// Answers of outside servers read by field lists: the lenient rules, the one
// error path and the peer limits.
#include "document/json_coding.h"
#include "document/json_limits.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik {
namespace {

// The three members stand for the three degrees of strictness: `id` must be there, `name` may be
// absent or null but must otherwise be a text, and `size` counts as absent when its type is wrong.
struct AnswerRow {
    std::string id;
    std::optional<std::string> name;
    coding::IfFits<double> size;
    static constexpr auto fields() {
        return std::tuple{coding::field("id", &AnswerRow::id), coding::field("name", &AnswerRow::name), coding::field("size", &AnswerRow::size)};
    }
};

const char* const kAnswerSentence = "O servidor mandou uma lista que não dá para ler.";

TEST(AnswerCoding, readsLenientlyAndFailsWithTheReadersSentenceAndPath) {
    auto rows = decodeAnswer<std::vector<AnswerRow>>(
        R"([{"id":"a","extra":{"x":[1]},"size":"big"},{"id":"b","name":null,"size":12.5},{"name":"c","id":"c"}])",
        kAnswerSentence);
    // Unknown members such as "extra" are passed over, and the order of members does not matter.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, std::nullopt);
    EXPECT_EQ(rows[0].size.value, std::nullopt) << "a bonus of another type is absent";
    EXPECT_EQ(rows[1].size.value, 12.5);
    EXPECT_EQ(rows[2].name, "c");

    struct Case {
        const char* body;
        const char* detail;  // empty: only the sentence is checked
    };
    // The path names the list index and then the member, and a fault at the top level is called
    // "answer". The last two bodies are not JSON, so there is no path to compare.
    for (const Case& c : {Case{R"([{"id":"a"},{"name":"b"}])", "[1].id: falta o campo obrigatório"},
                          Case{R"([{"id":"a","name":3}])", "[0].name: esperava um texto"},
                          Case{R"({"id":"a"})", "answer: esperava uma lista"},
                          Case{"<html>502</html>", ""},
                          Case{"[1,", ""}}) {
        try {
            (void)decodeAnswer<std::vector<AnswerRow>>(c.body, kAnswerSentence);
            ADD_FAILURE() << c.body;
        } catch (const TovikError& e) {
            // What the user reads is always the caller's sentence, and the place of the fault goes
            // into the detail alone.
            EXPECT_STREQ(e.what(), kAnswerSentence) << c.body;
            if (*c.detail) { EXPECT_EQ(e.detail(), c.detail) << c.body; }
        }
    }
    // The same kind of mismatch gives an empty result here instead of an exception.
    EXPECT_EQ(maybeFromAnswer<AnswerRow>(Json::array()), std::nullopt);
}

TEST(AnswerCoding, bodiesPastThePeerLimitsAreNotJson) {
    // The brackets are balanced and one level too deep, so nothing but the depth limit can reject
    // this text.
    const std::string deep = std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
    EXPECT_EQ(answerJson(deep), std::nullopt);
    EXPECT_THROW((void)parseAnswerText(deep, kAnswerSentence), TovikError);
    EXPECT_EQ(answerJson("nada"), std::nullopt);
    EXPECT_EQ(answerJson("[1]"), Json::array({1}));
}

TEST(AnswerCoding, aFailuresTextInEitherShapeAndToolMembersOfTheirType) {
    struct Case {
        const char* body;
        std::optional<std::string> said;
    };
    // The reason is either the value of "error" itself or the text in its "message". A "message"
    // beside "error" is not used, and a value of another type gives nothing.
    for (const Case& c : {Case{R"({"error":"Sem cota"})", "Sem cota"},
                          Case{R"({"error":{"message":"Chave errada","type":"x"}})", "Chave errada"},
                          Case{R"({"error":{"message":3}})", std::nullopt},
                          Case{R"({"error":null,"message":"x"})", std::nullopt},
                          Case{R"(["error"])", std::nullopt}})
        EXPECT_EQ(errorMessage(*answerJson(c.body)), c.said) << c.body;

    const Json input = *answerJson(R"({"n":2,"t":"oi","list":["a",1],"ok":true})");
    EXPECT_EQ(memberIfFits<double>(input, "n"), 2.0);
    EXPECT_EQ(memberIfFits<double>(input, "t"), std::nullopt);
    EXPECT_EQ(memberIfFits<std::string>(input, "t"), "oi");
    // One element of the wrong type makes the whole list absent, so a caller does not get a list
    // with entries left out.
    EXPECT_EQ(memberIfFits<std::vector<std::string>>(input, "list"), std::nullopt);
    EXPECT_EQ(memberIfFits<bool>(input, "ok"), true);
    EXPECT_EQ(memberIfFits<bool>(input, "none"), std::nullopt);
    // Asking an array for a member gives nothing and does not throw.
    EXPECT_EQ(memberIfFits<bool>(Json::array(), "ok"), std::nullopt);
}

}  // namespace
}  // namespace tovik
