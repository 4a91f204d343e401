/*
 * Pins the JSON form of a project in both directions: what encode writes, what decode accepts, and
 * how each refuses. Round trips compare both the project and its bytes, starting from the
 * fixture's full project. Refusals are checked by the path of the offending value, such as
 * clips[3].end, or by a word of the Portuguese sentence the error carries. Size is covered too,
 * with very deep nesting and an object of 300,000 keys. Answers from peers go through answerJson
 * and parseAnswerText, which treat repeated keys differently from decode.
 */
#include "document/json_coding.h"
#include "document/json_limits.h"
#include "document/project.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace tovik {
namespace {

// Gives the path a DecodeError carries. Success gives "(read)" and not an empty string, because an
// empty path is a real answer: it names the document's root, as for the text [].
std::string failurePath(std::string_view text) {
    try {
        decode<Project>(text);
    } catch (const DecodeError& e) {
        return e.path();
    }
    return "(read)";
}

constexpr const char* kClip = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1})";

// Puts three good clips before the one under test, so a fault in it must be reported at clips[3];
// a reader that lost count or named only the list would be caught. The three share one id, which
// decoding lets pass.
std::string withClips(const std::string& lastClip) {
    std::string clips;
    for (int i = 0; i < 3; ++i) clips += std::string(kClip) + ",";
    return R"({"clips":[)" + clips + lastClip + R"(],"words":[],"overlays":[]})";
}

TEST(ProjectJson, theEmptyProjectIsExactlyItsThreeLists) {
    EXPECT_EQ(encode(Project{}), R"({"clips":[],"words":[],"overlays":[]})");
    EXPECT_EQ(decode<Project>(R"({"clips":[],"words":[],"overlays":[]})"), Project{});
}

TEST(ProjectJson, everyFieldRoundTripsAndRewritesByteForByte) {
    Project full = fixture::fullProject();
    std::string first = encode(full);
    // Equality shows that no value was lost, and the second encode shows that key order and number
    // format are stable as well.
    Project read = decode<Project>(first);
    EXPECT_EQ(read, full);
    EXPECT_EQ(encode(read), first);
    // A field without a value is left out and not written as null. The search covers the whole
    // text, so no string in the fixture may contain this word.
    EXPECT_EQ(first.find("null"), std::string::npos);
}

TEST(ProjectJson, goldenFileReadsBackEqualAndIdentical) {
    // The random part of the name keeps two runs at the same time from overwriting each other's
    // file.
    auto path = std::filesystem::temp_directory_path() / ("golden-" + Uuid::random().text() + ".darivuvazar");
    Project full = fixture::fullProject();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line opens it. Binary mode keeps line ends untranslated, as the
    // comparison is by bytes.
    std::ofstream(path, std::ios::binary) << encode(full);
    std::ifstream in(path, std::ios::binary);
    std::string onDisk((std::istreambuf_iterator<char>(in)), {});
    // Removed before decoding, so a decode that throws leaves no file behind.
    std::filesystem::remove(path);
    Project read = decode<Project>(onDisk);
    EXPECT_EQ(read, full);
    EXPECT_EQ(encode(read), onDisk);
}

TEST(ProjectJson, extraKeysAreIgnoredAndDroppedOnTheNextWrite) {
    Project p = decode<Project>(R"({"clips":[],"words":[],"overlays":[],"novidade":{"a":1}})");
    EXPECT_EQ(p, Project{});
    EXPECT_EQ(encode(p).find("novidade"), std::string::npos);
}

TEST(ProjectJson, aBadFieldFailsTheWholeDocumentNamingItsPath) {
    // Paths join keys with dots and count list items from 0. A missing key is named as if it were
    // there (overlays, clips[3].end), and a value of the wrong type or an unknown name is reported
    // at its own key. Fields inside an optional object are still required once the object is
    // given: a look without a style fails at words[0].look.style.
    struct Case {
        std::string document;
        const char* path;
    } cases[] = {
        {R"({"clips":[],"words":[]})", "overlays"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"transition":"fadeOut"})"),
         "clips[3].transition"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0})"), "clips[3].end"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"turns":1.7})"), "clips[3].turns"},
        {withClips(R"({"id":"not-an-id","start":0,"end":1})"), "clips[3].id"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":"0","end":1})"), "clips[3].start"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"file":"a file.mov"})"),
         "clips[3].file"},
        {withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"ajuste":{"brilho":0,"contraste":1,"saturacao":1}})"),
         "clips[3].ajuste.exposicao"},
        {R"({"clips":[],"words":[{"text":"oi","start":null,"end":1}],"overlays":[]})", "words[0].start"},
        {R"({"clips":[],"words":[],"overlays":[],"background":{"kind":"video"}})", "background.kind"},
        {R"({"clips":[],"words":[],"overlays":[],"captionStyle":{"size":"grande"}})", "captionStyle.size"},
        {R"({"clips":[],"words":[],"overlays":[],"captionStyle":{"entrance":"Rise"}})", "captionStyle.entrance"},
        {R"({"clips":[],"words":[],"overlays":[],"color":{"brightness":0,"contrast":1,"saturation":1}})", "color.warmth"},
        {R"({"clips":[],"words":[{"text":"oi","start":0,"end":1,"look":{"font":"Impact"}}],"overlays":[]})",
         "words[0].look.style"},
        {R"({"clips":[],"words":[],"overlays":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","kind":"text","sourceStart":0,"duration":1,"text":"","y":0.5,"scale":1}]})",
         "overlays[0].mediaStart"},
        {R"({"clips":[],"words":[],"overlays":[],"pedido":{"id":"1","cliente_id":"2","titulo":"t","midias":[]}})",
         "pedido.status"},
        {R"({"clips":{},"words":[],"overlays":[]})", "clips"},
        {R"([])", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(failurePath(c.document), c.path) << c.document;
}

TEST(ProjectJson, damagedTextFailsWithASentenceAndNoProject) {
    std::string good = encode(fixture::fullProject());
    // Four kinds of damage: a document cut in half, bytes that are not UTF-8, no text at all, and
    // a string with an escape JSON does not have. The last is a raw literal, so the parser meets a
    // backslash followed by xC3, not the single byte.
    for (std::string text : {good.substr(0, good.size() / 2), std::string("\xFF\xFE{}"), std::string(""),
                             std::string(R"({"clips":[],"words":[{"text":"\xC3","start":0,"end":1}],"overlays":[]})")}) {
        try {
            decode<Project>(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("danificado"), std::string::npos);
        }
    }
}

TEST(ProjectJson, numbersTooLargeAndNestingTooDeepFailAsDamagedText) {
    // A double ends near 1.8e308, so 1e999 and 1e400 cannot be held. The 100,000 open brackets sit
    // under the unknown key x: the depth limit counts there too, although the value would be
    // dropped. A parser that recursed once per bracket could run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (std::string text : {std::string(R"({"clips":[],"words":[],"overlays":[],"version":1e999})"),
                             std::string(R"({"clips":[],"words":[],"overlays":[],"version":-1e999})"),
                             std::string(R"({"clips":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1e400}],"words":[],"overlays":[]})"),
                             R"({"clips":[],"words":[],"overlays":[],"x":)" + deep + "}"}) {
        try {
            decode<Project>(text);
            // Cut to 80 characters because the nested text is over 200,000 long.
            ADD_FAILURE() << "read: " << text.substr(0, 80);
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("danificado"), std::string::npos);
        }
    }
    // Nesting as deep as the limit still reads.
    EXPECT_NO_THROW(decode<Project>(R"({"clips":[],"words":[],"overlays":[],"x":)" +
                                    std::string(kJsonMaxDepth - 1, '[') + std::string(kJsonMaxDepth - 1, ']') + "}"));
}

// Which of two values of one key the writer meant is unknown: a document
// with a repeated key is refused, naming where, in small and large objects.
// A peer's answer keeps the last value, as peers' libraries do.
TEST(ProjectJson, aRepeatedKeyFailsTheDocumentNamingWhereAndAnAnswerKeepsTheLast) {
    // Writes members k0, k1 and so on, each with a leading comma, so the result can follow any
    // member already written; with 0 it adds nothing.
    auto many = [](int extra) {
        std::string keys;
        for (int i = 0; i < extra; ++i) keys += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
        return keys;
    };
    struct Case {
        std::string document, path;
    };
    // The path names the object that holds the repeated key, not the key: end given twice in the
    // fourth clip is reported at clips[3], and a repeat at the top level has an empty path. Rows
    // with 20 or 40 extra keys make the object large, with the two equal keys far apart.
    for (const Case& c : {
             Case{R"({"clips":[],"words":[],"overlays":[],"language":"a","language":"b"})", ""},
             Case{R"({"clips":[],"words":[],"overlays":[],"language":"a")" + many(40) + R"(,"language":"b"})", ""},
             Case{R"({"clips":[],"words":[],"overlays":[],"clips":[]})", ""},
             Case{withClips(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":0,"end":1,"end":9})"), "clips[3]"},
             Case{R"({"clips":[],"words":[],"overlays":[],"captionStyle":{"size":40)" + many(20) + R"(,"size":41}})",
                  "captionStyle"},
         }) {
        try {
            decode<Project>(c.document);
            ADD_FAILURE() << "read: " << c.document;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.path(), c.path) << c.document;
            EXPECT_NE(std::string(e.what()).find("duas vezes"), std::string::npos) << e.what();
        }
    }
    // Both readers of answers must give the second value, "b", with the repeated keys side by side
    // and with 40 others between them.
    for (int extra : {0, 40}) {
        const std::string answer = R"({"text":"a")" + many(extra) + R"(,"text":"b"})";
        EXPECT_EQ(answerJson(answer).value()["text"], "b") << extra;
        EXPECT_EQ(parseAnswerText(answer, "x")["text"], "b") << extra;
    }
}

// 300,000 keys took minutes when each new key was compared with every
// earlier one; the keys here also come out of stored order, so every field
// is looked up.
TEST(ProjectJson, anObjectWithHundredsOfThousandsOfKeysReads) {
    Project p = fixture::fullProject();
    Json j = toJson(p);
    Json reversed = Json::object();
    // Walks the written fields from last to first, so the new object holds them in the opposite
    // order.
    for (auto it = j.rbegin(); it != j.rend(); ++it) reversed[it.key()] = it.value();
    std::string text = jsonText(reversed);
    // Takes off the closing brace so the extra members can be appended as text; it is put back
    // after the loop.
    text.pop_back();
    for (int i = 0; i < 300000; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    EXPECT_EQ(decode<Project>(text), p);
}

TEST(ProjectJson, nullReadsAsAbsentForOptionalFields) {
    // Only optional fields take null this way; a null in a required one, such as a word's start,
    // fails at its path.
    Project p = decode<Project>(R"({"clips":[],"words":[],"overlays":[],"music":null,"markers":null})");
    EXPECT_EQ(p, Project{});
}

TEST(ProjectJson, anEmptyListIsNotAnAbsentOne) {
    Project withEmpty;
    // A list that is set but empty is written as [] and read back as set, while an unset one
    // leaves no key. Code that treated both as "no markers" would change the file on the next
    // write.
    withEmpty.markers = std::vector<Marker>{};
    EXPECT_NE(withEmpty, Project{});
    EXPECT_EQ(encode(withEmpty), R"({"clips":[],"words":[],"overlays":[],"markers":[]})");
    EXPECT_EQ(decode<Project>(encode(withEmpty)), withEmpty);
}

TEST(ProjectJson, identifiersAreWrittenUpperCaseAndReadInEitherCase) {
    Project p = decode<Project>(
        R"({"clips":[{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","start":0,"end":1}],"words":[],"overlays":[]})");
    // Ids compare by value, so the lower-case text equals the upper-case one once parsed.
    EXPECT_EQ(p.clips[0].id, *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_NE(encode(p).find("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::string::npos);
}

TEST(ProjectJson, integersAcceptWholeNumbersWrittenWithAFraction) {
    Project p = decode<Project>(R"({"version":25.0,"clips":[],"words":[],"overlays":[]})");
    // 25.0 has no fraction to lose. A real one is refused, as with turns set to 1.7 above.
    EXPECT_EQ(p.version, 25);
}

TEST(ProjectJson, aNonFiniteNumberFailsTheWrite) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Project p = fixture::fullProject();
        // Index 1 needs at least two words in the fixture, and lets the expected path show that
        // the index is the word's own.
        p.words[1].end = bad;
        try {
            encode(p);
            ADD_FAILURE() << "wrote " << bad;
        } catch (const TovikError& e) {
            // Here the path comes from detail(), as the failed write throws a TovikError.
            EXPECT_EQ(e.detail(), "words[1].end");
        }
    }
}

TEST(ProjectJson, aHandBuiltValueWithANumberThatIsNotFiniteIsNotWrittenAsNull) {
    // Values built outside the records (a file's upgrade steps) meet the same rule.
    for (double bad : {std::nan(""), -std::numeric_limits<double>::infinity()}) {
        Json json = parseJsonText(R"({"version":25,"clips":[{"start":1},{"start":2,"keys":[0.5,1]}]})");
        // Replaces the second key of the second clip, so the reported path must count through both
        // lists: clips[1].keys[1].
        json["clips"][1]["keys"][1] = bad;
        try {
            jsonText(json);
            ADD_FAILURE() << "wrote " << bad;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "Não deu para gravar o documento: ele tem um número que não é finito.");
            EXPECT_EQ(e.detail(), "clips[1].keys[1]");
        }
    }
    // A bare number with no object around it is refused as well.
    EXPECT_THROW(jsonText(Json(std::nan(""))), TovikError);
    EXPECT_EQ(jsonText(Json::array({0.5, 1, -2e300})), "[0.5,1,-2e+300]");
}

TEST(ProjectJson, filePathsSurviveAsEscapedFileUrls) {
    Project p;
    p.source = Url::file("/home/ana/Vídeos/minha fala #1.mov");
    // Í's small form is the two UTF-8 bytes C3 AD, hence %C3%AD. The # must become %23, since in a
    // URL a plain one starts the fragment and would cut the path short.
    EXPECT_EQ(p.source->text(), "file:///home/ana/V%C3%ADdeos/minha%20fala%20%231.mov");
    EXPECT_EQ(decode<Project>(encode(p)).source->path(), "/home/ana/Vídeos/minha fala #1.mov");
}

}  // namespace
}  // namespace tovik
