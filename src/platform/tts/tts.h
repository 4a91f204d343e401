#pragma once
// The computer's own voices, spoken through espeak-ng. The library keeps one
// global synthesiser, so every call here takes one process-wide lock: calls
// from several threads run one after the other. Any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovik::tts {

// One installed voice. `id` is its file within the voices folder
// ("roa/pt-BR"); `language` is written as a language tag ("pt-BR", "en-US").
struct Voice {
    enum class Quality { normal, enhanced, premium };
    std::string id;
    std::string name;
    std::string language;
    Quality quality = Quality::normal;
};

// Every installed voice that can speak here, in the library's order. Voices
// that need a missing external database are left out.
std::vector<Voice> installedVoices();

// The voice `id` when it is installed.
std::optional<Voice> installedVoice(const std::string& id);

// Speaks `text` with the voice `id` when it is installed, else with the
// default voice of `language` (a language tag), else the library's default.
// `rate` is on the scale where 0.5 is normal speech. Each block of 16-bit
// mono samples at `sampleRate` goes to `take` in order; `take` returns false
// to stop the speech early. Ends with one empty block unless stopped.
// Throws TovikError "Não deu para usar a voz do computador" when the
// library does not start.
struct Request {
    std::string text;
    std::optional<std::string> voice;
    double rate = 0.5;
    std::string language = "pt-BR";
};
void speak(const Request& request, const std::function<bool(std::span<const std::int16_t>, int sampleRate)>& take);

// How each of `words` sounds in `language` (a tag), in IPA as the library
// writes it ("olá" → "olˈa"); empty for a word with no sound (a dash).
// Throws TovikError "Não deu para usar a voz do computador".
std::vector<std::string> pronunciations(const std::vector<std::string>& words, const std::string& language);

// The library's words per minute for a rate on the 0–1 scale (0.5 is
// normal speech), kept within what the library accepts.
int wordsPerMinute(double rate);

// "pt-br" → "pt-BR", "en-us" → "en-US", "pt" → "pt".
std::string languageTag(const std::string& espeakLanguage);

}  // namespace tovik::tts
