// A transcription server's answer. Every word that comes out has text and
// a time range in order, and a confidence within 0–1 when it has one.
#include "harnesses.h"

#include "document/tovik_error.h"
#include "platform/speech/server_engine.h"

#include <cmath>

namespace tovik::fuzz {

int fuzzSpeechAnswer(const uint8_t* data, size_t size) {
    std::vector<speech::Word> words;
    try {
        words = speech::serverWords(text(data, size));
    } catch (const TovikError&) {
        return 0;
    }
    for (const speech::Word& w : words) {
        require(!w.text.empty(), "a word has text");
        require(std::isfinite(w.start) && w.start >= 0 && w.end >= w.start, "a word's times are in order");
        require(!w.confidence || (*w.confidence >= 0 && *w.confidence <= 1), "a confidence is within 0-1");
    }
    return 0;
}

}  // namespace tovik::fuzz
