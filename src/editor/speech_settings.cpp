/*
 * Reads and writes the speech keys of a settings store and runs two slow jobs, a server check and
 * a model download, away from the calling thread. Stored values are read again on each call, so
 * the object keeps no copy that could grow stale. Both jobs follow one path: settings are loaded
 * first, a coroutine hands the work to a worker, and a small result record carries success or the
 * exception back. The answer is then given through `done`, provided the `context` object still
 * exists.
 */
#include "editor/speech_settings.h"

#include "document/languages.h"
#include "document/tovik_error.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"
#include "platform/speech/server_engine.h"
#include "platform/speech/speech.h"
#include "platform/speech/whisper_download.h"

#include <QPointer>

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

namespace tovik {

namespace {

constexpr const char* kSpeechLanguageKey = "fala/idioma";
constexpr const char* kSpeechAddressKey = "fala/url";
constexpr const char* kSpeechServerKey = "fala/servidor";
constexpr const char* kSpeechAddressVariable = "MERVEX_SPEECH_URL";

// A second answers fast on any server that transcribes at all.
constexpr double kSpeechCheckSeconds = 1.0;
constexpr double kSpeechCheckTimeout = 20;

// Carries a worker's outcome back as a plain value. The exception is kept as a pointer, so the
// coroutine can turn it into a sentence after the worker has finished. Both the check and the
// download use it.
struct SpeechChecked {
    bool ok = false;
    std::exception_ptr error;
};

// Parameters are taken by value because the caller returns at the first suspension; references
// would dangle by the time the coroutine resumes.
QCoro::Task<> checkSpeechLater(speech::ServerEngine::Options options, QPointer<QObject> context,
                         std::function<void(bool, std::string)> done) {
    auto job = [options = std::move(options)] {
        try {
            speech::ServerEngine server(options);
            // One second at the engine's sample rate, all zeros, sent as a single piece that
            // covers the whole buffer. The returned words are dropped: an answer without an
            // exception is what counts as success.
            const std::vector<float> silence(std::size_t(kSpeechCheckSeconds * speech::sampleRate), 0.0f);
            const speech::Piece whole{0, silence.size()};
            server.words(silence, std::span<const speech::Piece>(&whole, 1));
            return SpeechChecked{true, nullptr};
        } catch (...) {
            return SpeechChecked{false, std::current_exception()};
        }
    };
    SpeechChecked result = co_await onWorker(std::move(job));
    // The QPointer turns null when the context is destroyed, and then `done` must not run, since
    // it may refer to objects that went with it.
    if (!context) co_return;
    if (result.ok) {
        done(true, "O servidor de transcrição respondeu.");
        co_return;
    }
    done(false, reported(result.error));
}

constexpr const char* kOriginKey = "fala/whisper/origem1";
constexpr const char* kSecondOriginKey = "fala/whisper/origem2";
constexpr const char* kDigestKey = "fala/whisper/sha256";

// The download takes https, and plain http only from this computer.
bool isDownloadAddress(const std::string& address) {
    for (std::string_view scheme : {"https://", "http://127.0.0.1:", "http://127.0.0.1/"})
        if (address.starts_with(scheme) && address.size() > scheme.size())
            return address.find_first_of(" \t\r\n") == std::string::npos;
    return false;
}

// Accepts both letter cases; setRecogniserOrigin lowers them before storing.
bool isDigest(const std::string& digest) {
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool isWebAddress(const std::string& address) {
    for (std::string_view scheme : {"http://", "https://"})
        if (address.starts_with(scheme) && address.size() > scheme.size() && address[scheme.size()] != '/')
            return address.find_first_of(" \t\r\n") == std::string::npos;
    return false;
}

}  // namespace

SpeechSettings::SpeechSettings(std::optional<std::filesystem::path> settings) : settings_(std::move(settings)) {}

namespace {
Defaults speechDefaults(const std::optional<std::filesystem::path>& file) { return file ? Defaults(*file) : Defaults(); }
}  // namespace

std::string SpeechSettings::defaultLanguage() const {
    // An empty stored text counts as unset, so callers get a usable code either way.
    auto stored = speechDefaults(settings_).text(kSpeechLanguageKey);
    return stored && !stored->empty() ? *stored : "pt-BR";
}

void SpeechSettings::setDefaultLanguage(const std::string& code) const {
    Defaults defaults = speechDefaults(settings_);
    // The built-in default is not written down, so it stays the default.
    if (code == "pt-BR") defaults.remove(kSpeechLanguageKey);
    else defaults.setText(kSpeechLanguageKey, code);
    defaults.sync();
}

std::optional<std::string> SpeechSettings::storedAddress() const {
    auto stored = speechDefaults(settings_).text(kSpeechAddressKey);
    return stored && !stored->empty() ? stored : std::nullopt;
}

std::optional<std::string> SpeechSettings::addressOverride() const { return environment(kSpeechAddressVariable); }

const char* SpeechSettings::addressVariable() { return kSpeechAddressVariable; }

void SpeechSettings::setAddress(const std::string& address) const {
    // The address is tested before the store is opened, so a refused one leaves the old value in
    // place. An empty address skips the test because it means removal.
    if (!address.empty() && !isWebAddress(address))
        throw TovikError("O endereço do servidor começa com http:// ou https://, como http://127.0.0.1:8080.",
                         "endereço do servidor de fala recusado: \"" + address + "\"");
    Defaults defaults = speechDefaults(settings_);
    if (address.empty()) defaults.remove(kSpeechAddressKey);
    else defaults.setText(kSpeechAddressKey, address);
    defaults.sync();
}

// Anything stored other than exactly "openai" reads as off, as does a missing key.
bool SpeechSettings::openAI() const { return speechDefaults(settings_).text(kSpeechServerKey).value_or("") == "openai"; }

void SpeechSettings::setOpenAI(bool on) const {
    Defaults defaults = speechDefaults(settings_);
    if (on) defaults.setText(kSpeechServerKey, "openai");
    else defaults.remove(kSpeechServerKey);  // whisper.cpp's form is the default
    defaults.sync();
}

std::string SpeechSettings::recogniserOrigin() const {
    return speechDefaults(settings_).text(kOriginKey).value_or("");
}

std::string SpeechSettings::recogniserDigest() const {
    return speechDefaults(settings_).text(kDigestKey).value_or("");
}

const char* SpeechSettings::recogniserDigestNeeded() {
    return "Um endereço próprio precisa do resumo SHA-256 do arquivo (64 dígitos hexadecimais): sem ele, o download "
           "é recusado.";
}

void SpeechSettings::setRecogniserOrigin(const std::string& address, const std::string& digest) const {
    Defaults defaults = speechDefaults(settings_);
    // The digest argument is ignored here. All three keys go together, so no digest of a custom
    // file is left to be held against the published model.
    if (address.empty()) {
        // The published model comes with its own digest.
        for (const char* key : {kOriginKey, kSecondOriginKey, kDigestKey}) defaults.remove(key);
        defaults.sync();
        return;
    }
    if (!isDownloadAddress(address))
        throw TovikError("O endereço do reconhecimento de fala começa com https:// (ou http://127.0.0.1 neste "
                         "computador).",
                         "endereço do reconhecimento recusado: \"" + address + "\"");
    // Both tests come before the first setText, so a throw cannot leave a new address beside the
    // old digest.
    if (!isDigest(digest)) throw TovikError(recogniserDigestNeeded(), "resumo: \"" + digest + "\"");
    std::string lower = digest;
    // std::tolower is undefined for negative values other than EOF, and char may be signed, hence
    // the cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    defaults.setText(kOriginKey, address);
    defaults.setText(kDigestKey, lower);
    defaults.sync();
}

std::vector<SpeechSettings::Language> SpeechSettings::languages() const {
    // Loaded once for the whole list, so all languages are judged by the same settings.
    const speech::Settings settings = speech::Settings::load(speechDefaults(settings_));
    std::vector<Language> out;
    for (const LanguageName& language : projectLanguages) {
        Heard by = Heard::none;
        // Translates the speech library's enum into this class's own, which keeps
        // platform/speech/speech.h out of the header.
        switch (speech::hearer(settings, language.code)) {
        case speech::Hearer::computer: by = Heard::computer; break;
        case speech::Hearer::server: by = Heard::server; break;
        case speech::Hearer::none: break;
        }
        out.push_back({std::string(language.code), std::string(language.name), by});
    }
    return out;
}

bool SpeechSettings::recogniserInstalled() const {
    // "Installed" means that loading the settings came up with a model; no download state is
    // consulted.
    return speech::Settings::load(speechDefaults(settings_)).whisperModel.has_value();
}

std::string SpeechSettings::recogniserSize() const {
    return speech::downloadSize(speech::WhisperSource::load(speechDefaults(settings_)).bytes);
}

namespace {

QCoro::Task<> downloadLater(speech::WhisperSource source, std::shared_ptr<std::atomic<bool>> cancel,
                            QPointer<QObject> context, std::function<void(std::string, double)> progress,
                            std::function<void(bool, std::string)> done) {
    // Runs on the worker and posts each report to the context's thread. The step is copied into a
    // std::string because the view may no longer be valid when the queued call runs, and the
    // context is tested again there because it may have gone in between.
    auto told = [context, progress](std::string_view step, double fraction) {
        QMetaObject::invokeMethod(context.data(), [context, progress, step = std::string(step), fraction] {
            if (context) progress(step, fraction);
        }, Qt::QueuedConnection);
    };
    // The job holds its own share of `cancel`, so the raw pointer given to install stays valid
    // until the download ends, even if the caller lets go of the flag.
    auto job = [source, cancel, told] {
        try {
            speech::WhisperDownload download({speech::installedWhisperModel(source.size)});
            download.install(source, told, cancel.get());
            return SpeechChecked{true, nullptr};
        } catch (...) {
            return SpeechChecked{false, std::current_exception()};
        }
    };
    SpeechChecked result = co_await onWorker(std::move(job));
    // Losing the context only silences the answer. Nothing here sets `cancel` on that account, so
    // a caller who wants the download stopped must set it.
    if (!context) co_return;
    if (!result.ok) done(false, reported(result.error));
    else done(true, "Reconhecimento de fala baixado: os idiomas marcados são reconhecidos no computador.");
}

}  // namespace

void SpeechSettings::downloadRecogniser(QObject* context, std::shared_ptr<std::atomic<bool>> cancel,
                                        std::function<void(std::string, double)> progress,
                                        std::function<void(bool, std::string)> done) const {
    // The source is read before the coroutine starts, so a later change of address does not touch
    // this download. The returned task is dropped on purpose of use: a QCoro task starts at once
    // and runs on without its handle.
    downloadLater(speech::WhisperSource::load(speechDefaults(settings_)), std::move(cancel), QPointer<QObject>(context),
                  std::move(progress), std::move(done));
}

void SpeechSettings::check(QObject* context, std::function<void(bool, std::string)> done) const {
    const speech::Settings settings = speech::Settings::load(speechDefaults(settings_));
    // With no server there is nothing to wait for: `done` is called before this method returns,
    // and `context` is not looked at. Callers must be ready for an answer during the call.
    if (!settings.url) {
        done(false, "Nenhum servidor de transcrição indicado.");
        return;
    }
    speech::ServerEngine::Options options;
    options.kind = settings.server;
    options.url = *settings.url;
    options.language = settings.language;
    options.model = settings.model;
    options.apiKey = settings.apiKey;
    options.timeout = kSpeechCheckTimeout;
    options.requests = 1;
    checkSpeechLater(std::move(options), QPointer<QObject>(context), std::move(done));
}

}  // namespace tovik
