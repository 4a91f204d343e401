#pragma once
// Which speech engine serves which language, and where the engines are.
// Read from the user's settings under "fala/…", each with an environment
// variable that overrides it for scripts:
//
//   fala/idioma               MERVEX_SPEECH_LANGUAGE     language when a project names none ("pt-BR")
//   fala/url                  MERVEX_SPEECH_URL          the transcription server
//   fala/servidor             MERVEX_SPEECH_SERVER       its kind: "whisper" (whisper.cpp) or "openai"
//   fala/modelo               MERVEX_SPEECH_MODEL        model name sent to an OpenAI-compatible server
//   fala/tempoLimite          MERVEX_SPEECH_TIMEOUT      seconds to wait for the server's answer
//   fala/pedidos              MERVEX_SPEECH_REQUESTS     requests in flight at once to the server (2)
//   fala/motor/<idioma>       MERVEX_SPEECH_ENGINE_<LANG>       "pocketsphinx", "whisper-local", "whisper", "openai" or "nenhum"
//   fala/whisper/modelo       MERVEX_SPEECH_WHISPER_MODEL       the in-process model: "base" (default) or "small"
//   fala/pocketsphinx/<idioma> MERVEX_SPEECH_POCKETSPHINX_<LANG> a pocketsphinx model folder
//
// <LANG> is the language upper-cased with "_" for "-" (PT_BR). A server key
// comes only from MERVEX_SPEECH_API_KEY and is never stored. Two variables,
// never stored either, make the in-process model decode briefly (models whose
// text means nothing, as the tests' are): MERVEX_SPEECH_WHISPER_FALLBACK=0
// decodes each window once, with no hotter second try, and
// MERVEX_SPEECH_WHISPER_TOKENS caps the tokens of a window.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {
class Defaults;
}

namespace tovik::speech {

enum class EngineKind { pocketsphinx, whisper, openai };

// The in-process whisper models offered for download.
enum class WhisperSize { base, small };

struct Settings {
    std::string language = "pt-BR";
    // Canonical language → engine name as written ("pocketsphinx", …).
    std::map<std::string, std::string> engines;
    // Canonical language → model folder; the packaged English model is
    // added by `load` when it is installed.
    std::map<std::string, std::filesystem::path> pocketsphinxModels;
    std::optional<std::string> url;
    EngineKind server = EngineKind::whisper;
    std::string model = "whisper-1";
    std::optional<std::string> apiKey;
    std::optional<double> timeout;  // absent: 120 s plus three times the audio's length
    int requests = 2;               // server requests in flight at once, 1–16
    int threads = 0;                // pocketsphinx decoders at once; 0 chooses
    WhisperSize whisperSize = WhisperSize::base;
    // The in-process whisper model file, once it is installed (`load` looks
    // in the application data folder); none: whisper-local serves nobody.
    std::optional<std::filesystem::path> whisperModel;
    bool whisperFallback = true;  // a window that reads wrong is decoded again, hotter
    int whisperTokens = 0;        // the most tokens of a window; 0: whisper's own limit
    // How much nicer than the caller the decoders' threads run: work that
    // should yield the processors to an export. Set by the caller, never stored.
    int niceness = 0;

    // The user's settings with the environment's overrides.
    static Settings load(const Defaults& defaults);
};

// The folder of Debian's pocketsphinx-en-us model.
inline const std::filesystem::path packagedEnglishModel = "/usr/share/pocketsphinx/model/en-us";

// Where the model of `size` is installed: the application data folder's
// "fala/ggml-base.bin" or "fala/ggml-small.bin".
std::filesystem::path installedWhisperModel(WhisperSize size);

// The language subtag, lower-cased: "pt" for "pt-BR" or "PT_br".
std::string primaryLanguage(std::string_view language);

// "pt_br", "PT-BR" → "pt-BR"; "zh-hant-tw" → "zh-Hant-TW". Empty stays empty.
std::string canonicalLanguage(std::string_view language);
// Whether a model made for `model` serves `asked`: the same language, and
// the same region unless one of them names none ("en" serves "en-US").
bool serves(std::string_view model, std::string_view asked);

}  // namespace tovik::speech
