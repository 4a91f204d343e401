#pragma once
// Speech recognition: mono 16 kHz float audio in, timed words out. One
// interface, several engines (pocketsphinx in process, a whisper.cpp server,
// an OpenAI-compatible transcription endpoint); the settings say which engine
// serves which language, and `engine` refuses a language that none serves
// with a sentence that says what to install or configure.
//
// An engine call is blocking. Any work it spreads over threads is finished
// (or stopped and joined) before it returns, and `progress` is called only on
// the calling thread, so no callback outlives the call. A failure returns no
// words at all.
#include "document/tovik_error.h"
#include "platform/speech/samples.h"
#include "platform/speech/settings.h"
#include "platform/speech/utterances.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::speech {

// The rate every engine takes.
inline constexpr int sampleRate = 16000;

// One recognised run of text with its place in the audio. `text` is trimmed
// and never empty; times are seconds from the first sample given.
struct Word {
    std::string text;
    double start = 0;
    double end = 0;
    std::optional<double> confidence;  // 0–1, when the engine gives one
    friend bool operator==(const Word&, const Word&) = default;
};

// A step text and a fraction 0–1.
using Progress = std::function<void(std::string_view step, double fraction)>;

class Engine {
public:
    virtual ~Engine() = default;
    // The words of `samples` (mono, `sampleRate`), in spoken order. Throws
    // TovikError; "Transcrição cancelada." once `cancel` is set.
    virtual std::vector<Word> words(std::span<const float> samples, const Progress& progress = {},
                                    const std::atomic<bool>* cancel = nullptr) = 0;

    // The words of each of `pieces` of `samples` (ordered, apart, inside the
    // samples, each at most `longestPiece()`), recognised on its own and
    // joined in piece order, times from the first sample. Pieces run
    // `parallel()` at a time; progress is the share of pieces done. A piece's
    // samples are read when it is heard and let go after it, one read at a
    // time in the order the pieces are taken; when `samples` reads best
    // forward, pieces are taken in order.
    virtual std::vector<Word> words(const Samples& samples, std::span<const Piece> pieces,
                                    const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr) = 0;
    // The same over samples in memory.
    std::vector<Word> words(std::span<const float> samples, std::span<const Piece> pieces,
                            const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr) {
        return words(SamplesInMemory(samples), pieces, progress, cancel);
    }

    // Seconds of audio one piece may hold.
    virtual double longestPiece() const = 0;
    // How many pieces are recognised at once.
    virtual int parallel() const = 0;
    // A piece costs as much as one of `longestPiece()`, however short (whisper
    // hears every piece as a whole 30 s window): pieces are best cut as long
    // as they may be. False by default.
    virtual bool piecesCostTheLongest() const { return false; }
    // A piece costs the audio it hears and little more, and the audio
    // between two pieces that do not touch is never heard: long pauses are
    // best left out of the pieces. False by default.
    virtual bool piecesCostTheirLength() const { return false; }

    // Starts loading, in the background, what a later call on `pieces`
    // pieces loads before it hears (pocketsphinx's decoders), so that call
    // starts hearing sooner. Returns at once; never throws. Nothing by default.
    virtual void prepare(std::size_t pieces) { (void)pieces; }
};

// No engine serves a language: the sentence names it as given and says what
// to install or configure. Callers that can do without speech catch this one
// apart from the failures of an engine that exists.
class Unserved : public TovikError {
public:
    Unserved(std::string language, std::string remedy, std::string detail, bool downloadable = false)
        : TovikError("Este computador não reconhece fala em " + language + ". " + remedy, std::move(detail)),
          language_(std::move(language)), remedy_(std::move(remedy)), downloadable_(downloadable) {}
    // The language as the caller gave it, and the sentence on what to do.
    const std::string& language() const noexcept { return language_; }
    const std::string& remedy() const noexcept { return remedy_; }
    // The in-process recogniser would hear the language once its model is
    // downloaded.
    bool downloadable() const noexcept { return downloadable_; }

private:
    std::string language_;
    std::string remedy_;
    bool downloadable_ = false;
};

// The speech is plainly in another language than the one asked for (the
// recogniser's own guess over its first 30 s): hearing it would give words
// nobody said. The sentence names both languages and asks to change the
// project's.
class WrongLanguage : public TovikError {
public:
    WrongLanguage(std::string heard, std::string asked, std::string sentence, std::string detail)
        : TovikError(std::move(sentence), std::move(detail)), heard_(std::move(heard)), asked_(std::move(asked)) {}
    // Language subtags: what was heard ("en") and what was asked ("pt").
    const std::string& heard() const noexcept { return heard_; }
    const std::string& asked() const noexcept { return asked_; }

private:
    std::string heard_;
    std::string asked_;
};

// "A fala parece estar em inglês, não em português. Mudar o idioma do
// projeto?" for "en" heard and "pt" asked; a language without a name of its
// own here is named by its code.
std::string wrongLanguageSentence(std::string_view heard, std::string_view asked);
// The language's name as a sentence says it ("pt-BR", "pt": "português");
// its code when it has no name here.
std::string languageName(std::string_view language);

// The engine that serves `language` ("pt-BR", "en_US", "en"). Throws
// Unserved "Este computador não reconhece fala em " + language + ". " +
// what to install or configure, naming the language as given.
std::unique_ptr<Engine> engine(const Settings& settings, std::string_view language);

// Frees what engines keep for later calls of the process (loaded pocketsphinx
// decoders, about 100 MB each, and the whisper model) and hands the memory back to the system; how
// many decoders it freed. A later call loads them again; a call running now
// keeps its own.
std::size_t releaseKept();

// Returns once the decoders loading ahead (for `Engine::prepare`, or for a
// call's workers) are loaded; at once when none is. Loads fault in about
// 100 MB each; work that can wait (a face search ahead of the words) waits,
// because anything beside them slowed every load, and the words wait for
// the first.
void waitForLoads();

// Who hears a language, without hearing anything: the computer's own model,
// the transcription server, or nobody.
enum class Hearer { computer, server, none };
Hearer hearer(const Settings& settings, std::string_view language);

}  // namespace tovik::speech
