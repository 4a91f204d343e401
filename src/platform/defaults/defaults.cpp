#include "platform/defaults/defaults.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdlib>

namespace tovik {

namespace {

constexpr const char* kName = "TOVIK Mervex";

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::optional<bool> parsedFlag(const std::string& text) {
    QString t = qt(text).trimmed().toLower();
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    return std::nullopt;
}

std::optional<double> parsedNumber(const std::string& text) {
    bool ok = false;
    double value = qt(text).trimmed().toDouble(&ok);  // C locale: a point, never a comma
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

struct Defaults::State {
    std::unique_ptr<QSettings> settings;
};

Defaults::Defaults() : state_(std::make_unique<State>()) {
    state_->settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kName, kName);
}

Defaults::Defaults(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
    state_->settings = std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat);
}

Defaults::~Defaults() = default;
Defaults::Defaults(Defaults&&) noexcept = default;
Defaults& Defaults::operator=(Defaults&&) noexcept = default;

std::optional<std::string> Defaults::text(std::string_view key, const char* variable) const {
    if (variable)
        if (auto value = environment(variable)) return value;
    QVariant value = state_->settings->value(qt(key));
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // A list or a map stored by hand under a text key is not a text.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantMap)
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<bool> Defaults::flag(std::string_view key, const char* variable) const {
    auto value = text(key, variable);
    return value ? parsedFlag(*value) : std::nullopt;
}

std::optional<double> Defaults::number(std::string_view key, const char* variable) const {
    auto value = text(key, variable);
    return value ? parsedNumber(*value) : std::nullopt;
}

void Defaults::setText(std::string_view key, std::string_view value) { state_->settings->setValue(qt(key), qt(value)); }

void Defaults::setFlag(std::string_view key, bool value) {
    state_->settings->setValue(qt(key), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Defaults::setNumber(std::string_view key, double value) {
    state_->settings->setValue(qt(key), QString::number(value, 'g', 17));
}

void Defaults::remove(std::string_view key) { state_->settings->remove(qt(key)); }

std::vector<std::string> Defaults::keys(std::string_view group) const {
    state_->settings->beginGroup(qt(group));
    QStringList names = state_->settings->childKeys();
    state_->settings->endGroup();
    std::vector<std::string> out;
    for (const QString& name : names) out.push_back(name.toStdString());
    return out;
}

void Defaults::sync() { state_->settings->sync(); }

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace tovik
