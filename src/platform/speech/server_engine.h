#pragma once
// Recognition by a transcription server over HTTP: a whisper.cpp server
// (POST /inference) or an OpenAI-compatible endpoint (POST
// /v1/audio/transcriptions with word timestamps). Audio goes up as 16-bit
// WAV in pieces of at most ten minutes, cut in pauses, a few requests in
// flight at once (`requests`); word times come back shifted to the whole
// audio's time, in piece order.
#include "platform/speech/speech.h"

#include <optional>
#include <string>

namespace tovik::speech {

class ServerEngine : public Engine {
public:
    struct Options {
        EngineKind kind = EngineKind::whisper;  // whisper or openai
        std::string url;                        // base ("http://127.0.0.1:8080") or the full endpoint
        std::string language;                   // sent as its language subtag ("pt")
        std::string model = "whisper-1";        // OpenAI-compatible servers only
        std::optional<std::string> apiKey;      // sent as a bearer token
        std::optional<double> timeout;          // per request; absent: 120 s + 3 × the piece's length
        double longest = 600;                   // seconds of audio per request
        int requests = 2;                       // requests in flight at once (at least 1)
    };

    explicit ServerEngine(Options options);

    std::vector<Word> words(std::span<const float> samples, const Progress& progress = {},
                            const std::atomic<bool>* cancel = nullptr) override;
    std::vector<Word> words(const Samples& samples, std::span<const Piece> pieces,
                            const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr) override;
    using Engine::words;
    double longestPiece() const override;
    int parallel() const override;

    // The endpoint a request goes to.
    std::string endpoint() const;

private:
    Options options_;
};

// The words of a verbose_json answer: top-level `words` (OpenAI form), else
// the `words` of each segment (whisper.cpp gives sub-word tokens there: a
// token that does not start with a space continues the word before it, so
// punctuation stays attached), else each segment's text as one run. Runs
// without times and bracketed marks ("[BLANK_AUDIO]") are left out. Throws
// TovikError when the text is not such an answer or carries an `error`.
std::vector<Word> serverWords(std::string_view answer);

// `samples` as a 16-bit mono WAV file.
std::string wavBytes(std::span<const float> samples, int rate);

}  // namespace tovik::speech
