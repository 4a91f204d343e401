#pragma once
// Recognition in process with whisper.cpp, CPU only. The model (a ggml file,
// base or small, multilingual) is read through by `checkWhisperModel` and
// loaded once per process; each worker hears its pieces with a state of its
// own over the shared weights, so memory is the model plus one piece's state
// per worker. Words and their times come from whisper's token timestamps,
// each piece heard on its own (no text carried from the piece before), in
// the project's language.
#include "platform/speech/speech.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::speech {

class WhisperModel;

class WhisperEngine : public Engine {
public:
    struct Options {
        std::filesystem::path model;  // the ggml file
        std::string language;         // sent as its language subtag ("pt")
        int workers = 0;              // pieces heard at once; 0: half the processors, at most two
        int threads = 0;              // processors in all; 0: those this process may use
        int niceness = 0;             // how much nicer than the caller the workers run
        // Decoding again hotter when a piece's text looks wrong (repeats, low
        // likelihood), as whisper's own tools do. Benchmarks of random weights
        // turn it off: every piece of theirs looks wrong.
        bool fallback = true;
        // The most tokens written for one window of a piece; 0: whisper's
        // own limit (half its text context). Random weights, which may go on
        // to that limit at every window, are kept short with it.
        int maxTokens = 0;
        // Before hearing, the language of the first 30 s is guessed; when
        // the guess is sure and another than `language`, the call throws
        // WrongLanguage instead of writing words in the wrong language.
        bool checkLanguage = true;
    };

    explicit WhisperEngine(Options options);

    std::vector<Word> words(std::span<const float> samples, const Progress& progress = {},
                            const std::atomic<bool>* cancel = nullptr) override;
    std::vector<Word> words(const Samples& samples, std::span<const Piece> pieces,
                            const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr) override;
    using Engine::words;
    // Under whisper's 30 s window, so a piece is heard in one pass.
    double longestPiece() const override;
    int parallel() const override;
    bool piecesCostTheLongest() const override { return true; }

private:
    Options options_;
    int workers_;
    int threadsEach_;
};

// The language whisper hears in the first 30 s of `samples` (mono,
// `sampleRate`), as its code ("pt", "en"), with its probability 0–1.
struct HeardLanguage {
    std::string code;
    double probability = 0;
};
// Throws TovikError as loading the model does.
HeardLanguage whisperLanguage(const std::filesystem::path& model, std::span<const float> samples, int threads = 0);

// Whether whisper knows `language` ("pt-BR": its subtag "pt").
bool whisperHears(std::string_view language);

// Frees the model kept for later calls; whether one was kept.
bool releaseWhisperModel();

}  // namespace tovik::speech
