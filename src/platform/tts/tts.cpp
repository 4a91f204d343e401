/*
 * Lists espeak-ng's voices, spells words in IPA and speaks text. The library keeps its voice, rate
 * and callback as global state, so each function that reaches it holds one lock for its whole call
 * and starts the library before anything else. In speak, the chosen voice and rate are set first,
 * then the samples flow from the library through synthCallback to the caller's function, and an
 * empty span marks the end.
 */
#include "platform/tts/tts.h"

#include "document/tovik_error.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>

namespace tovik::tts {

namespace {

std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

// Started once, under the lock; the sample rate of every voice.
int startedLibrary() {
    static int rate = 0;
    if (rate > 0) return rate;
    // The option at the end makes the library return an error instead of exiting the process.
    // After a failure the rate stays 0, so the next call tries again.
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        rate = 0;
        throw TovikError("Não deu para usar a voz do computador", "espeak_Initialize falhou");
    }
    return rate;
}

// Voices of the mbrola family speak only with their database installed.
bool speaksHere(const espeak_VOICE& v) {
    std::string id = v.identifier ? v.identifier : "";
    if (id.rfind("mb/", 0) != 0) return true;
    // The database name follows the first dash, or the "mb/" when there is none: "mb/mb-br1" looks
    // for /usr/share/mbrola/br1.
    std::string database = id.substr(id.find('-') == std::string::npos ? 3 : id.find('-') + 1);
    std::error_code ignored;
    return std::filesystem::exists("/usr/share/mbrola/" + database, ignored);
}

Voice voiceOf(const espeak_VOICE& v) {
    Voice out;
    out.id = v.identifier ? v.identifier : "";
    out.name = v.name ? v.name : out.id;
    std::replace(out.name.begin(), out.name.end(), '_', ' ');
    // The first language of the list is the voice's own; it follows one
    // priority byte.
    if (v.languages && v.languages[0]) out.language = languageTag(v.languages + 1);
    return out;
}

std::vector<Voice> listed() {
    startedLibrary();
    std::vector<Voice> out;
    // The array ends with a null pointer. Voices without an identifier are left out, as they could
    // not be chosen later.
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v)
        if ((*v)->identifier && speaksHere(**v)) out.push_back(voiceOf(**v));
    return out;
}

// Lives on speak's stack and reaches the callback as the library's user data. `stopped` is set
// both when `take` returns false and when it throws.
struct Listener {
    const std::function<bool(std::span<const std::int16_t>, int)>* take;
    int sampleRate;
    bool stopped = false;
    std::exception_ptr failure;  // what `take` threw, handed back after the call
};

int synthCallback(short* wav, int count, espeak_EVENT* events) {
    auto* listener = events ? static_cast<Listener*>(events->user_data) : nullptr;
    // Returning 1 tells the library to give up the synthesis, 0 to go on.
    if (!listener || listener->stopped) return 1;
    if (!wav) return 0;  // the end comes once, after the call returns
    if (count <= 0) return 0;
    try {
        if ((*listener->take)(std::span<const std::int16_t>(wav, std::size_t(count)), listener->sampleRate)) return 0;
    } catch (...) {
        // An exception must not unwind through the library's C frames, so it is kept here and
        // speak rethrows it.
        listener->failure = std::current_exception();
    }
    listener->stopped = true;
    return 1;
}

}  // namespace

// Raises what follows the first dash only when it is exactly two characters long: "pt-br" becomes
// "pt-BR", while "es-419" and "en-gb-scotland" stay as they are.
std::string languageTag(const std::string& espeakLanguage) {
    std::string out;
    std::size_t dash = espeakLanguage.find('-');
    for (std::size_t i = 0; i < espeakLanguage.size(); ++i) {
        char c = espeakLanguage[i];
        out += dash != std::string::npos && i > dash && espeakLanguage.size() - dash - 1 == 2
                   ? char(std::toupper(static_cast<unsigned char>(c)))
                   : c;
    }
    return out;
}

// A rate of 0.5 is the library's normal 175 words per minute and 1.0 gives 350; 0.1 would give 35
// and is raised to the minimum of 80. NaN and infinities count as 0.5.
int wordsPerMinute(double rate) {
    if (!std::isfinite(rate)) rate = 0.5;
    int wpm = int(std::lround(espeakRATE_NORMAL * rate / 0.5));
    return std::clamp(wpm, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

std::vector<Voice> installedVoices() {
    std::lock_guard hold(libraryLock());
    return listed();
}

std::optional<Voice> installedVoice(const std::string& id) {
    std::lock_guard hold(libraryLock());
    // Goes through listed, not installedVoices, which would take the same non-recursive lock
    // again.
    for (Voice& v : listed())
        if (v.id == id) return v;
    return std::nullopt;
}

namespace {

// The voice of `language` (a tag), else English. Under the lock.
bool chooseLanguage(std::string language) {
    // Tags made by languageTag carry an upper-case region, while the library's own language names
    // are lower-case.
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    espeak_VOICE wanted;
    // Fields left at zero put no condition on the choice, so the language alone decides.
    std::memset(&wanted, 0, sizeof wanted);
    wanted.languages = language.c_str();
    return espeak_SetVoiceByProperties(&wanted) == EE_OK;
}

}  // namespace

std::vector<std::string> pronunciations(const std::vector<std::string>& words, const std::string& language) {
    std::lock_guard hold(libraryLock());
    startedLibrary();
    if (!chooseLanguage(language) && espeak_SetVoiceByName("en") != EE_OK)
        throw TovikError("Não deu para usar a voz do computador", "nenhuma voz do espeak-ng carrega");
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const std::string& word : words) {
        // Each word on its own: joined, the library may run words together.
        std::string ipa;
        const void* text = word.c_str();
        // Each call handles one clause and moves `text` past it; the library sets it to null at
        // the end.
        while (text) {
            // IPA (bit 1), phonemes apart by "_" so two letters of two sounds never read as one.
            const char* clause = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, 0x02 | ('_' << 8));
            if (!clause) break;
            if (!ipa.empty() && *clause) ipa += ' ';
            ipa += clause;
        }
        // A word without phonemes still adds an empty string, so results match `words` by index.
        out.push_back(std::move(ipa));
    }
    return out;
}

// `take` runs with the library lock held, so it must not call back into a function here that takes
// it.
void speak(const Request& request, const std::function<bool(std::span<const std::int16_t>, int)>& take) {
    std::lock_guard hold(libraryLock());
    const int sampleRate = startedLibrary();
    bool chosen = false;
    if (request.voice && !request.voice->empty()) {
        // Only voices that listed returns are tried, so one whose mbrola database is absent falls
        // back to the language, and that in turn to English.
        for (const Voice& v : listed())
            if (v.id == *request.voice) chosen = espeak_SetVoiceByName(v.id.c_str()) == EE_OK;
    }
    if (!chosen) chosen = chooseLanguage(request.language);
    if (!chosen && espeak_SetVoiceByName("en") != EE_OK)
        throw TovikError("Não deu para usar a voz do computador", "nenhuma voz do espeak-ng carrega");
    espeak_SetParameter(espeakRATE, wordsPerMinute(request.rate), 0);

    Listener listener{&take, sampleRate};
    espeak_SetSynthCallback(synthCallback);
    // The size counts the terminating zero.
    espeak_ERROR result = espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0,
                                       espeakCHARS_UTF8, nullptr, &listener);
    // An error after the listener stopped is no failure of the library.
    if (result != EE_OK && !listener.stopped)
        throw TovikError("Não deu para usar a voz do computador", "espeak_Synth falhou");
    // Waits until the library is done, as it must not use `listener` once this function returns.
    espeak_Synchronize();
    if (listener.failure) std::rethrow_exception(listener.failure);
    if (!listener.stopped) take({}, sampleRate);
}

}  // namespace tovik::tts
