#pragma once
// Transcription: the speech of a file's first audio track as timed, scored
// words, through the speech engine the settings choose for the language.
// Words come in the order the engine gives them; only `text`, `start`,
// `end` and `confidence` are set (the caller sets `file`). A failure returns
// no words at all; audio without speech gives an empty list.
//
// The audio goes from the decoder to the engine in memory, so transcription
// leaves no file behind on any path.
#include "document/word.h"
#include "platform/media/temporary_file.h"
#include "platform/speech/speech.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::Transcribe {

struct Options {
    std::optional<speech::Settings> settings;  // absent: the user's settings
    speech::Progress progress;                 // called on the calling thread only
    const std::atomic<bool>* cancel = nullptr;
};

// The words of `file` in `locale` ("pt-BR"). Throws TovikError: "Este
// computador não reconhece fala em " + locale + what to set up (checked
// before any audio is read), "O vídeo não tem áudio", the media layer's
// and the engine's errors unchanged, "Transcrição cancelada.".
std::vector<Word> words(const std::filesystem::path& file, std::string_view locale, const Options& options = {});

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
