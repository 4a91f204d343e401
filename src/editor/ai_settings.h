#pragma once
// The AI settings as the settings window changes them: the Claude key in
// the desktop's keychain (a file never holds it), its connection test on a
// worker, and the local model's address in the user's settings.
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::secrets {
class Store;
}

namespace tovik {

// The process's one notice that the AI settings changed (the key, the
// "usarClaude" switch, the local model's address), so every editor reads
// its provider again. Main thread only.
class AiSettingsChanges : public QObject {
    Q_OBJECT
public:
    static AiSettingsChanges& instance();
    void announce() { emit changed(); }

signals:
    void changed();
};

class AiSettings {
public:
    AiSettings(std::shared_ptr<secrets::Store> secrets, std::optional<std::filesystem::path> settings,
               std::string endpoint);

    static std::string_view defaultEndpoint();
    static std::string_view model();
    // The settings key of the local model's address, and the environment
    // variable that overrides it for a session.
    static std::string_view localURLKey();
    static const char* localURLVariable();

    std::optional<std::string> key() const;
    // Stores the key (none: deletes it) and announces the change. Throws
    // TovikError.
    void save(const std::optional<std::string>& key) const;
    // Asks Claude for a short answer on a worker: `done(true, its text)` or
    // `done(false, the failure's sentence)`, on the main thread while
    // `context` lives.
    void ping(QObject* context, std::function<void(bool, std::string)> done) const;

private:
    std::shared_ptr<secrets::Store> secrets_;
    std::optional<std::filesystem::path> settings_;
    std::string endpoint_;
};

}  // namespace tovik
