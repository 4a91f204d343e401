/*
 * Gathers the speech settings from stored defaults, environment variables and the model files
 * found on disk, and holds the language tag rules they depend on. Loading starts from the values a
 * Settings is built with and replaces one only when a usable value turns up. Per-language entries
 * are filed under the canonical form of their tag, so a stored key and a variable that spell a
 * language differently meet in the same entry. Later writes win there, which makes the order of
 * the loading steps matter.
 */
#include "platform/speech/settings.h"

#include "platform/defaults/defaults.h"
#include "platform/defaults/number_ranges.h"
#include "platform/folders/folders.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

// The whole environment is walked because the per-language variables end in a tag that is not
// known beforehand, so they cannot be asked for by name.
extern char** environ;

namespace tovik::speech {

namespace {

// Starts with one empty entry, so the result always has an element 0, even for empty text. "pt_BR"
// gives "pt" and "BR".
std::vector<std::string> subtags(std::string_view language) {
    std::vector<std::string> out(1);
    for (char c : language) {
        if (c == '-' || c == '_') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// PT_BR → pt-BR, for the per-language variables.
std::string languageOfVariable(std::string_view suffix) { return canonicalLanguage(suffix); }

// An unknown name gives nothing, and loading then leaves the server kind as it was.
std::optional<EngineKind> serverKind(const std::string& name) {
    auto n = lower(name);
    if (n == "whisper") return EngineKind::whisper;
    if (n == "openai") return EngineKind::openai;
    return std::nullopt;
}

// Per-language values: the settings group first, then every variable with
// the prefix, which wins.
template <class Value>
void readPerLanguage(const Defaults& defaults, std::string_view group, std::string_view prefix,
                     std::map<std::string, Value>& into) {
    for (const std::string& key : defaults.keys(group))
        if (auto value = defaults.text(std::string(group) + "/" + key); value && !value->empty())
            into[canonicalLanguage(key)] = Value(*value);
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view line(*entry);
        auto equals = line.find('=');
        // The prefix contains no '=', so in a line that starts with it the '=' lies at or after
        // the prefix's end and the subtraction below cannot wrap.
        if (equals == std::string_view::npos || !line.starts_with(prefix)) continue;
        auto language = line.substr(prefix.size(), equals - prefix.size());
        auto value = line.substr(equals + 1);
        // MERVEX_SPEECH_ENGINE_PT_BR fills the entry "pt-BR". An empty value is skipped, so it
        // does not erase a stored setting.
        if (!language.empty() && !value.empty()) into[languageOfVariable(language)] = Value(std::string(value));
    }
}

}  // namespace

std::string primaryLanguage(std::string_view language) {
    std::string out;
    for (char c : language) {
        if (c == '-' || c == '_') break;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Case depends on position and length: after the first subtag, two letters become upper case and
// four get a capital, while the rest stay lower. "ZH_hant_tw" gives "zh-Hant-TW", and "PT" alone
// gives "pt".
std::string canonicalLanguage(std::string_view language) {
    auto parts = subtags(language);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = lower(parts[i]);
        if (i > 0 && part.size() == 2) {
            for (char& c : part) c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (i > 0 && part.size() == 4 && !part.empty()) {
            part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
        }
        if (i > 0) out += '-';
        out += part;
    }
    return out;
}

// The languages must match, but regions only count when both tags name one: "pt" serves "pt-BR",
// while "pt-PT" does not. An empty model tag serves nothing.
bool serves(std::string_view model, std::string_view asked) {
    auto m = subtags(canonicalLanguage(model));
    auto a = subtags(canonicalLanguage(asked));
    if (m[0].empty() || m[0] != a[0]) return false;
    // Takes the first subtag shaped like a region, two characters or three starting with a digit,
    // so the script in "zh-Hant-TW" is passed over.
    auto region = [](const std::vector<std::string>& tags) -> std::string {
        for (size_t i = 1; i < tags.size(); ++i)
            if (tags[i].size() == 2 || (tags[i].size() == 3 && std::isdigit(static_cast<unsigned char>(tags[i][0]))))
                return tags[i];
        return {};
    };
    auto mr = region(m), ar = region(a);
    return mr.empty() || ar.empty() || mr == ar;
}

// Only builds the path; whether the file exists is for the caller to check.
std::filesystem::path installedWhisperModel(WhisperSize size) {
    return folders::appData() / "fala" / (size == WhisperSize::small ? "ggml-small.bin" : "ggml-base.bin");
}

Settings Settings::load(const Defaults& defaults) {
    Settings s;
    if (auto language = defaults.text("fala/idioma", "MERVEX_SPEECH_LANGUAGE"); language && !language->empty())
        s.language = *language;
    s.url = defaults.text("fala/url", "MERVEX_SPEECH_URL");
    // An empty address counts as none.
    if (s.url && s.url->empty()) s.url.reset();
    if (auto kind = defaults.text("fala/servidor", "MERVEX_SPEECH_SERVER"))
        if (auto parsed = serverKind(*kind)) s.server = *parsed;
    if (auto model = defaults.text("fala/modelo", "MERVEX_SPEECH_MODEL"); model && !model->empty()) s.model = *model;
    if (auto timeout = defaults.number("fala/tempoLimite", "MERVEX_SPEECH_TIMEOUT"); timeout && *timeout > 0)
        s.timeout = withinRange("fala/tempoLimite", *timeout);
    if (auto requests = defaults.number("fala/pedidos", "MERVEX_SPEECH_REQUESTS"))
        s.requests = int(std::lround(withinRange("fala/pedidos", *requests)));
    s.apiKey = environment("MERVEX_SPEECH_API_KEY");
    // Handed over as soon as it is read, before any request can carry it.
    if (s.apiKey) diagnosis::keepSecret(*s.apiKey);

    // The error_code form keeps a failed lookup from throwing; the model is then simply not
    // offered. The same holds for the whisper file below.
    if (std::error_code error; std::filesystem::is_directory(packagedEnglishModel, error))
        s.pocketsphinxModels["en-US"] = packagedEnglishModel;
    // Must come before the file check, which looks for the model of the chosen size.
    if (auto size = defaults.text("fala/whisper/modelo", "MERVEX_SPEECH_WHISPER_MODEL"); size && lower(*size) == "small")
        s.whisperSize = WhisperSize::small;
    if (std::error_code error; std::filesystem::is_regular_file(installedWhisperModel(s.whisperSize), error))
        s.whisperModel = installedWhisperModel(s.whisperSize);
    // Only the exact text "0" turns this off; "false" would turn it on.
    if (auto fallback = environment("MERVEX_SPEECH_WHISPER_FALLBACK")) s.whisperFallback = *fallback != "0";
    // Text that is not a number reads as 0, and 1000 is cut to 448.
    if (auto tokens = environment("MERVEX_SPEECH_WHISPER_TOKENS"))
        s.whisperTokens = std::clamp(std::atoi(tokens->c_str()), 0, 448);
    readPerLanguage(defaults, "fala/motor", "MERVEX_SPEECH_ENGINE_", s.engines);
    // Runs after the packaged model was entered, so a user's own en-US folder replaces it.
    readPerLanguage(defaults, "fala/pocketsphinx", "MERVEX_SPEECH_POCKETSPHINX_", s.pocketsphinxModels);
    return s;
}

}  // namespace tovik::speech
