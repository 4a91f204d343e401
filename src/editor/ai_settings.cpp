/*
 * Reads, stores and tests the Claude key, building a new Claude client over the same secret store
 * and settings for each call. A successful save is announced through one process-wide object,
 * which makes listening agents ask for their provider again. The connection test runs on a worker
 * and hands its result to a callback.
 */
#include "editor/ai_settings.h"

#include "ai/claude.h"
#include "ai/providers.h"
#include "editor/reported.h"
#include "editor/worker.h"

#include <QPointer>

namespace tovik {

namespace {

struct Ping {
    bool ok = false;
    std::string text;
    std::exception_ptr error;
};

QCoro::Task<> pingLater(Claude claude, QPointer<QObject> context, std::function<void(bool, std::string)> done) {
    auto job = [claude] {
        try {
            return Ping{true, claude.ping(), nullptr};
        } catch (...) {
            // The failure travels back as a value, so the waiting side can check the context first
            // and only then turn it into a sentence.
            return Ping{false, {}, std::current_exception()};
        }
    };
    Ping result = co_await onWorker(std::move(job));
    // Neither outcome is reported once the context is gone, since the callback may refer to it.
    if (!context) co_return;
    if (result.ok) {
        done(true, std::move(result.text));
        co_return;
    }
    done(false, reported(result.error));
}

}  // namespace

AiSettings::AiSettings(std::shared_ptr<secrets::Store> secrets, std::optional<std::filesystem::path> settings,
                       std::string endpoint)
    : secrets_(std::move(secrets)), settings_(std::move(settings)), endpoint_(std::move(endpoint)) {}

std::string_view AiSettings::defaultEndpoint() { return Claude::defaultEndpoint; }
std::string_view AiSettings::model() { return Claude::defaultModel; }
std::string_view AiSettings::localURLKey() { return AI::localURLKey; }
const char* AiSettings::localURLVariable() { return AI::localURLVariable; }

std::optional<std::string> AiSettings::key() const { return Claude(secrets_, settings_).key(); }

void AiSettings::save(const std::optional<std::string>& key) const {
    Claude(secrets_, settings_).save(key);
    // Reached only if the save didn't throw, so listeners never hear of a key that wasn't stored.
    AiSettingsChanges::instance().announce();
}

AiSettingsChanges& AiSettingsChanges::instance() {
    static auto* changes = new AiSettingsChanges;  // lives as long as the process
    return *changes;
}

void AiSettings::ping(QObject* context, std::function<void(bool, std::string)> done) const {
    pingLater(Claude(secrets_, settings_, endpoint_), QPointer<QObject>(context), std::move(done));
}

}  // namespace tovik
