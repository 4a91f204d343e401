#pragma once
// Transcription: the speech of a file's first audio track as timed, scored
// words, through the speech engine the settings choose for the language.
// Words come in the order the engine gives them; only `text`, `start`,
// `end` and `confidence` are set (the caller sets `file`). A failure returns
// no words at all; audio without speech gives an empty list.
//
// The audio goes from the decoder to the engine in memory, so transcription
// leaves no file behind on any path. One pass measures its levels; it is cut
// into pieces inside the pauses they show (never inside speech while a pause
// is near), the pieces are recognised several at once by the engine, each
// decoded again only when it is heard (`SpeechAudio`), and their words are
// joined in order with the file's own times; progress counts pieces done.
// Memory holds the engine and the pieces being heard, however long the file.
#include "document/word.h"
#include "platform/media/temporary_file.h"
#include "platform/speech/speech.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::Transcribe {

struct Options {
    std::optional<speech::Settings> settings;  // absent: the user's settings
    speech::Progress progress;                 // called on the calling thread only
    const std::atomic<bool>* cancel = nullptr;
};

// Starts loading, in the background, what the engine for `locale` loads to
// hear about `seconds` of audio (pocketsphinx's decoders, one per piece it
// would hear at once), so a transcription that follows starts hearing
// sooner. Returns at once; nothing when no engine serves the language or
// the engine loads nothing. Never throws.
void prepare(double seconds, std::string_view locale, const speech::Settings& settings);

// The words of `file` in `locale` ("pt-BR"). Throws TovikError: "Este
// computador não reconhece fala em " + locale + what to set up (checked
// before any audio is read), "O vídeo não tem áudio", the media layer's
// and the engine's errors unchanged, "Transcrição cancelada.".
std::vector<Word> words(const std::filesystem::path& file, std::string_view locale, const Options& options = {});

// Where mono `samples` at `speech::sampleRate` are cut for recognition:
// consecutive pieces covering every sample, each cut in the middle of a pause
// of the speech ranges (`Silence::speech` with 0.25 s pauses), as near after
// `target` seconds as a pause allows and never past `longest`. A stretch with
// no pause in `longest` seconds is cut in its quietest 0.2 s
// (`speech::utterances`). With `leavePausesOut` the inside of every pause of
// 0.6 s or more is left out, its first and last 0.2 s kept: pieces are apart
// there and touch elsewhere. Pure.
//
//   speech   ▇▇▇▇  ▇▇▇▇▇▇   ▇▇▇  ▇▇▇▇▇▇▇   ▇▇
//   pieces  [0 ········ a)[a ·········· b)[b ··· end)   a, b: middles of pauses
//
//   speech   ▇▇▇▇  ▇▇▇▇▇▇          ▇▇▇  ▇▇▇▇
//   leaving [0 ········ a)        [b ······ end)   a, b: 0.2 s into the long pause
std::vector<speech::Piece> pieces(std::span<const float> samples, double target, double longest,
                                  bool leavePausesOut = false);
// The same from the samples' levels (`Silence::LevelMeter`), reading back only
// the stretches where no pause is in reach.
std::vector<speech::Piece> pieces(const std::vector<float>& levels, const speech::Samples& samples, double target,
                                  double longest, bool leavePausesOut = false);

// The piece length aimed at for `seconds` of audio on an engine that takes
// `parallel` pieces at once and `longest` seconds a piece: two pieces per
// worker, none shorter than 8 s nor longer than `longest`.
double pieceTarget(double seconds, int parallel, double longest);

// The audio of `file` as a private temporary mono 32-bit float ".caf" file
// at `rate` samples per second (16,000 for speech, 48,000 for the voice
// treatment). The returned object owns the file and removes it when it goes
// away; nothing is left after a failure. Throws "O vídeo não tem áudio",
// "Não deu para ler o áudio" (also for a rate outside 1,000–384,000 Hz) and
// the media layer's errors.
media::TemporaryFile extractAudio(const std::filesystem::path& file, double rate);

// The language to transcribe a project in: its own, or the configured
// default ("pt-BR" unless set).
std::string language(const std::optional<std::string>& projectLanguage, const speech::Settings& settings);
std::string language(const std::optional<std::string>& projectLanguage);

}  // namespace tovik::Transcribe
