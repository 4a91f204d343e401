/*
 * Picks the recogniser for a language and wraps it as an `Engine`. `engine` canonicalises the
 * language and looks for an engine named in the settings; with none named it tries the server, the
 * in-process whisper model and pocketsphinx, in that order. The small factories copy the needed
 * settings into each engine's options, and a dead end leaves through `unserved`, so a caller gets
 * an engine or an exception, not a null pointer. `hearer` runs the same choice and reports only
 * which kind came out, so the two cannot disagree.
 */
#include "platform/speech/speech.h"

#include "document/tovik_error.h"
#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/server_engine.h"
#include "platform/speech/whisper_engine.h"

#include <cctype>
#include <map>

namespace tovik::speech {

namespace {

// MERVEX_SPEECH_ENGINE_PT_BR for "pt-BR".
std::string variable(std::string_view prefix, std::string_view language) {
    // The language is canonicalised first, so "pt_br" and "PT-BR" both end in PT_BR.
    std::string name(prefix);
    for (char c : canonicalLanguage(language)) name += c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The result points into `table`, so it is good only while the settings that own the map live and
// stay unchanged; null means that no entry serves the language.
template <class Value>
const Value* lookup(const std::map<std::string, Value>& table, std::string_view language) {
    // The most specific entry that serves the language: its own, then one
    // without a region ("pt" for "pt-BR"), then any other that serves it.
    const std::string canonical = canonicalLanguage(language);
    if (auto it = table.find(canonical); it != table.end()) return &it->second;
    // Without a "-" `find` gives npos and `substr` keeps the whole string, so for "pt" this second
    // search just repeats the first.
    const std::string primary = canonical.substr(0, canonical.find('-'));
    if (auto it = table.find(primary); it != table.end()) return &it->second;
    // Reached, for example, when "en" is asked and the table only has "en-US". With several
    // candidates the first in the map's key order wins.
    for (const auto& [key, value] : table)
        if (serves(key, canonical)) return &value;
    return nullptr;
}

// Being noreturn lets callers use it as a guard: the code after it may dereference what was just
// tested.
[[noreturn]] void unserved(std::string_view language, const std::string& remedy, const std::string& detail,
                           bool downloadable = false) {
    throw Unserved(std::string(language), remedy, detail, downloadable);
}

// "en" and "en-US" are pointed to the Debian package; a language that model does not serve needs a
// folder, named through its own variable.
std::string pocketsphinxRemedy(std::string_view language) {
    if (serves("en-US", language)) return "Instale o pacote pocketsphinx-en-us.";
    return "Instale um modelo do pocketsphinx para esse idioma e indique a pasta em " +
           variable("MERVEX_SPEECH_POCKETSPHINX_", language) + ".";
}

// The window's settings hold the server's address ("fala/url"); scripts may
// give it in MERVEX_SPEECH_URL instead.
const std::string serverRemedy = "Indique um servidor de transcrição em Configurações › Fala.";
// This sentence and `serverRemedy` must end in a one-byte full stop: `engine` cuts the last
// character off to add a second suggestion.
const std::string downloadRemedy = "Baixe o reconhecimento de fala em Configurações › Fala.";

// Precondition: `settings.whisperModel` is set. It is dereferenced unchecked, and both calls in
// `engine` test it first.
std::unique_ptr<Engine> whisperLocal(const Settings& settings, std::string_view language) {
    WhisperEngine::Options options;
    options.model = *settings.whisperModel;
    options.language = canonicalLanguage(language);
    options.niceness = settings.niceness;
    options.fallback = settings.whisperFallback;
    options.maxTokens = settings.whisperTokens;
    return std::make_unique<WhisperEngine>(std::move(options));
}

// Precondition: `settings.url` is set. `kind` is a parameter because an engine chosen for one
// language may differ from the general `settings.server`.
std::unique_ptr<Engine> server(const Settings& settings, EngineKind kind, std::string_view language) {
    ServerEngine::Options options;
    options.kind = kind;
    options.url = *settings.url;
    options.language = canonicalLanguage(language);
    options.model = settings.model;
    options.apiKey = settings.apiKey;
    options.timeout = settings.timeout;
    options.requests = settings.requests;
    return std::make_unique<ServerEngine>(std::move(options));
}

// `chosen` says that the settings name pocketsphinx for this language. Then every failure throws;
// otherwise null tells `engine` to go on to its own closing message.
std::unique_ptr<Engine> pocketsphinx(const Settings& settings, std::string_view language, bool chosen) {
    const auto* folder = lookup(settings.pocketsphinxModels, language);
    if (!folder) {
        if (chosen)
            unserved(language, pocketsphinxRemedy(language), "sem pasta de modelo do pocketsphinx para o idioma");
        return nullptr;
    }
    auto model = PocketsphinxEngine::Model::find(*folder);
    if (!model) {
        // A folder without a complete model throws for English even when nobody chose
        // pocketsphinx, because installing the package is a remedy worth naming at once.
        if (chosen || serves("en-US", language))
            unserved(language, pocketsphinxRemedy(language),
                     "nenhum modelo completo do pocketsphinx em " + folder->string());
        return nullptr;
    }
    return std::make_unique<PocketsphinxEngine>(std::move(*model), settings.threads, settings.niceness);
}

}  // namespace

// A named engine is final: if it cannot serve, this throws instead of trying another one. The
// error carries the language as the caller wrote it, while keys and variable names in the message
// use the canonical form.
std::unique_ptr<Engine> engine(const Settings& settings, std::string_view language) {
    if (canonicalLanguage(language).empty()) unserved(language, serverRemedy, "idioma vazio");

    if (const std::string* chosen = lookup(settings.engines, language)) {
        // Names are matched without regard to case, but an unknown one is quoted in the detail as
        // the user wrote it.
        std::string name;
        for (char c : *chosen) name += char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "pocketsphinx") return pocketsphinx(settings, language, true);
        if (name == "whisper-local") {
            // Tested before the model, so nobody is told to download one that would not know the
            // language.
            if (!whisperHears(language))
                unserved(language, "O whisper não conhece esse idioma; escolha outro motor em fala/motor/" +
                                       canonicalLanguage(language) + ".",
                         "o whisper não tem esse idioma");
            if (!settings.whisperModel) unserved(language, downloadRemedy, "whisper-local escolhido, sem modelo", true);
            return whisperLocal(settings, language);
        }
        // Here "whisper" means a whisper.cpp server; the in-process model is "whisper-local". The
        // name overrides `settings.server` for this language.
        if (name == "whisper" || name == "openai") {
            if (!settings.url)
                unserved(language, "Indique o endereço do servidor de transcrição em Configurações › Fala.",
                         "motor " + name + " escolhido sem endereço");
            return server(settings, name == "whisper" ? EngineKind::whisper : EngineKind::openai, language);
        }
        // "nenhum" and "none" end in the same exception as a misspelt name; only the detail tells
        // them apart.
        std::string detail = name == "nenhum" || name == "none" ? "fala desligada para o idioma"
                                                                : "motor desconhecido \"" + *chosen + "\"";
        unserved(language,
                 "Escolha pocketsphinx, whisper-local, whisper ou openai em " + variable("MERVEX_SPEECH_ENGINE_", language) +
                     " ou na chave fala/motor/" + canonicalLanguage(language) + " das configurações.",
                 detail);
    }

    // Nothing chosen: a configured server hears every language; then the
    // whisper model once it is downloaded; then a pocketsphinx model for the
    // language (Debian's English one needs no download).
    if (settings.url) return server(settings, settings.server, language);
    const bool whisperKnows = whisperHears(language);
    if (whisperKnows && settings.whisperModel) return whisperLocal(settings, language);
    // Null goes on to the messages below; an exception from here replaces them.
    if (auto local = pocketsphinx(settings, language, false)) return local;
    if (whisperKnows) {
        // For English the full stop is replaced: "… › Fala." becomes "… › Fala, ou instale o
        // pacote pocketsphinx-en-us." The final `true` marks the language as one a download would
        // serve.
        std::string remedy = downloadRemedy;
        if (serves("en-US", language))
            remedy = downloadRemedy.substr(0, downloadRemedy.size() - 1) + ", ou instale o pacote pocketsphinx-en-us.";
        unserved(language, remedy, "o modelo do whisper não foi baixado (fala/whisper)", true);
    }
    // Whisper does not know the language, so a download is not offered and the error stays not
    // downloadable.
    std::string remedy = serverRemedy;
    if (serves("en-US", language))
        remedy = serverRemedy.substr(0, serverRemedy.size() - 1) + ", ou instale o pacote pocketsphinx-en-us.";
    unserved(language, remedy, "nenhum motor configurado para o idioma (fala/url ou MERVEX_SPEECH_URL, fala/motor)");
}

std::string languageName(std::string_view language) {
    static const std::map<std::string, std::string, std::less<>> names{
        {"pt", "português"}, {"en", "inglês"},   {"es", "espanhol"}, {"fr", "francês"}, {"de", "alemão"},
        {"it", "italiano"},  {"ja", "japonês"},  {"zh", "chinês"},   {"ko", "coreano"}, {"ru", "russo"},
        {"nl", "holandês"},  {"ar", "árabe"},    {"hi", "híndi"},    {"pl", "polonês"}, {"tr", "turco"},
        {"uk", "ucraniano"}, {"sv", "sueco"},    {"ca", "catalão"},  {"gl", "galego"},  {"la", "latim"}};
    // Only the primary subtag is looked up: "pt-BR" gives "pt", then "português". A code outside
    // the table comes back exactly as passed in.
    const std::string primary = canonicalLanguage(language).substr(0, canonicalLanguage(language).find('-'));
    auto it = names.find(primary);
    return it == names.end() ? std::string(language) : it->second;
}

std::string wrongLanguageSentence(std::string_view heard, std::string_view asked) {
    auto name = [](std::string_view code) { return languageName(code); };
    return "A fala parece estar em " + name(heard) + ", não em " + name(asked) + ". Mudar o idioma do projeto?";
}

Hearer hearer(const Settings& settings, std::string_view language) {
    // Engines are light until they hear something: a pocketsphinx engine
    // loads its decoders on its first words.
    try {
        std::unique_ptr<Engine> chosen = engine(settings, language);
        // Every engine that is not a `ServerEngine` counts as the computer's own. The engine built
        // here is destroyed on return.
        return dynamic_cast<ServerEngine*>(chosen.get()) ? Hearer::server : Hearer::computer;
    } catch (const Unserved&) {
        // Only the lack of an engine becomes `none`; other exceptions reach the caller.
        return Hearer::none;
    }
}

}  // namespace tovik::speech
