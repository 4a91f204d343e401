#pragma once
// The speech settings as the settings window changes them: the language of
// projects that name none ("fala/idioma"), the transcription server
// ("fala/url", "fala/servidor") with a check that it answers, and which
// languages this computer hears and through what. Environment variables
// that override a setting for a session are told apart, so the window can
// say which value counts.
#include <QObject>

#include <atomic>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

class SpeechSettings {
public:
    // `settings`: an INI file of its own; none: the user's settings.
    explicit SpeechSettings(std::optional<std::filesystem::path> settings = std::nullopt);

    // The language of projects that name none, as stored ("pt-BR" when unset).
    std::string defaultLanguage() const;
    void setDefaultLanguage(const std::string& code) const;

    // The server's address as stored, and the variable's when one overrides it.
    std::optional<std::string> storedAddress() const;
    std::optional<std::string> addressOverride() const;
    static const char* addressVariable();
    // Stores the address (empty: removes it, so only the computer hears).
    // Throws TovikError for an address that is not http(s)://host….
    void setAddress(const std::string& address) const;

    // The server speaks the OpenAI-compatible form rather than whisper.cpp's.
    bool openAI() const;
    void setOpenAI(bool on) const;

    enum class Heard { computer, server, none };
    struct Language {
        std::string code, name;
        Heard by = Heard::none;
    };
    // The languages of the project pickers and who hears each one now.
    std::vector<Language> languages() const;

    // Sends a second of silence to the server on a worker: `done(true, a
    // sentence that it answered)` or `done(false, the failure's sentence)`,
    // on the main thread while `context` lives.
    void check(QObject* context, std::function<void(bool, std::string)> done) const;

    // The in-process recogniser: whether its model is on this computer, and
    // the size of its download ("141 MB").
    bool recogniserInstalled() const;
    std::string recogniserSize() const;
    // Downloads it on a worker: `progress(step, fraction)` (the step says
    // when it goes on from a part kept) and then `done(true,
    // sentence)` or `done(false, the failure's sentence)`, on the main
    // thread while `context` lives. Setting `cancel` stops it; what came
    // stays for the next try.
    void downloadRecogniser(QObject* context, std::shared_ptr<std::atomic<bool>> cancel,
                            std::function<void(std::string, double)> progress,
                            std::function<void(bool, std::string)> done) const;

    // A download address of one's own for the recogniser
    // ("fala/whisper/origem1") and the SHA-256 of the file there
    // ("fala/whisper/sha256"), as stored; empty when unset.
    std::string recogniserOrigin() const;
    std::string recogniserDigest() const;
    // Stores both (the digest in lower case). An empty address goes back to
    // the published model and its digest. Throws TovikError, storing
    // nothing, for an address that is not https (or http to 127.0.0.1) and
    // for an address without a digest of 64 hexadecimal digits, which the
    // download would refuse (`recogniserDigestNeeded`).
    void setRecogniserOrigin(const std::string& address, const std::string& digest) const;
    static const char* recogniserDigestNeeded();

private:
    std::optional<std::filesystem::path> settings_;
};

}  // namespace tovik
