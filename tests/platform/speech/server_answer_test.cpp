/*
 * Feeds literal JSON answers to speech::serverWords and checks the words, times and confidences
 * that come back, with no server involved. Timed words arrive either inside segments, as sub-word
 * tokens to be joined, or in a list at the top level, where each entry is already a word. Answers
 * that report an error or cannot be understood must end in a TovikError with a fixed sentence.
 */
#include "document/tovik_error.h"
#include "platform/speech/server_engine.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using speech::Word;

// Joins the texts with a bar, so one comparison checks the words, their order and where each one
// ends.
std::string texts(const std::vector<Word>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : "|") + w.text;
    return out;
}

TEST(SpeechServerAnswer, whisperTokensJoinIntoWordsWithTheirPunctuation) {
    // whisper.cpp's verbose_json: sub-word tokens, a space opening each word.
    auto words = speech::serverWords(R"({"text":" Olá, pessoal.","segments":[{"id":0,"text":" Olá, pessoal.",
        "start":0.0,"end":1.2,"words":[
          {"word":" Ol","start":0.10,"end":0.20,"probability":0.8},
          {"word":"á","start":0.20,"end":0.30,"probability":0.6},
          {"word":",","start":0.30,"end":0.32,"probability":1.0},
          {"word":" pessoal","start":0.40,"end":0.90,"probability":0.9},
          {"word":".","start":0.90,"end":0.95,"probability":0.5}]}]})");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Olá,");
    EXPECT_DOUBLE_EQ(words[0].start, 0.10);
    // A word ends where its last token does, here the comma at 0.32 and not the letter at 0.30.
    EXPECT_DOUBLE_EQ(words[0].end, 0.32);
    // (0.8 + 0.6 + 1.0) / 3 = 0.8: the comma counts as much as the letters, without which the mean
    // would be 0.7.
    EXPECT_NEAR(*words[0].confidence, 0.8, 1e-9);  // mean of its tokens
    EXPECT_EQ(words[1].text, "pessoal.");
    EXPECT_DOUBLE_EQ(words[1].end, 0.95);
}

TEST(SpeechServerAnswer, openAiWordsAreWordsAndCarryNoConfidence) {
    // Neither entry opens with a space, so the joining rule for tokens would make a single
    // "oigente" of them.
    auto words = speech::serverWords(R"({"text":"oi gente","words":[
        {"word":"oi","start":0.0,"end":0.3},{"word":"gente","start":0.3,"end":0.8}]})");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1], (Word{"gente", 0.3, 0.8, std::nullopt}));
}

TEST(SpeechServerAnswer, marksUntimedRunsAndEmptyRunsAreLeftOut) {
    // The mark is spread over three tokens and shows as one only when they are joined. "talvez"
    // has negative times, and the run after it is nothing but spaces.
    auto words = speech::serverWords(R"({"segments":[{"text":" [BLANK_AUDIO] sim","words":[
        {"word":" [","start":0.0,"end":0.1},{"word":"BL","start":0.1,"end":0.2},{"word":"ANK_AUDIO]","start":0.2,"end":0.3},
        {"word":" talvez","start":-0.01,"end":-0.01},
        {"word":"  ","start":0.5,"end":0.6},
        {"word":" sim","start":0.6,"end":0.9}]}]})");
    EXPECT_EQ(texts(words), "sim");
}

TEST(SpeechServerAnswer, aLetterSplitAcrossTokensIsTakenFromTheSegmentText) {
    // The two U+FFFD stand where the two UTF-8 bytes of "ã" were split, so the joined tokens
    // cannot spell the word.
    auto words = speech::serverWords(R"({"segments":[{"text":" não sei","words":[
        {"word":" n","start":0.0,"end":0.1},{"word":"\ufffd\ufffdo","start":0.1,"end":0.3},
        {"word":" sei","start":0.3,"end":0.6}]}]})");
    EXPECT_EQ(texts(words), "não|sei");
}

TEST(SpeechServerAnswer, aSegmentWithoutWordsIsOneRun) {
    auto words = speech::serverWords(R"({"segments":[{"text":" bom dia ","start":1.0,"end":2.0}]})");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], (Word{"bom dia", 1.0, 2.0, std::nullopt}));
    // An empty text is a valid answer with no words in it, unlike the answer below that has
    // neither text nor words.
    EXPECT_TRUE(speech::serverWords(R"({"text":""})").empty());
}

TEST(SpeechServerAnswer, errorsAndStrangeAnswersThrow) {
    struct Case {
        std::string answer;
        const char* sentence;
    };
    // An error nested 100,000 deep overflowed the stack when it was printed.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 1e400 is beyond the range of a double and makes the whole answer unreadable. The deep
    // nesting gets that same sentence, although it sits under "error".
    const Case cases[] = {
        {R"({"error":)" + deep + "}", "O servidor de transcrição deu uma resposta que não se entende."},
        {R"({"words":[{"word":"oi","start":0,"end":1e400}]})",
         "O servidor de transcrição deu uma resposta que não se entende."},
        {R"({"error":"failed to read WAV file"})", "O servidor de transcrição não conseguiu transcrever o áudio."},
        {"<html>bad gateway</html>", "O servidor de transcrição deu uma resposta que não se entende."},
        {R"([1,2])", "O servidor de transcrição deu uma resposta que não se entende."},
        {R"({"task":"transcribe"})", "O servidor de transcrição deu uma resposta que não se entende."},
    };
    for (const auto& c : cases) {
        try {
            speech::serverWords(c.answer);
            // Reached only when the call returned. It does not end the loop, so the other cases
            // still run, and substr keeps the 200,000 brackets out of the output.
            ADD_FAILURE() << "accepted " << c.answer.substr(0, 80);
        } catch (const TovikError& error) {
            EXPECT_STREQ(error.what(), c.sentence) << c.answer.substr(0, 80);
        }
    }
}

}  // namespace
}  // namespace tovik
