#include "platform/defaults/defaults.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <cctype>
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

// A value as Qt will read it, for the check below: escapes of one character
// (\x40, \u0040, \100) decoded; others left, which is enough to see a tag.
QByteArray unescaped(const QByteArray& value) {
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const char kind = value[i + 1];
        qsizetype end = i + 2;
        int base = 16;
        if (kind == 'x' || kind == 'u') {
            while (end < value.size() && std::isxdigit(static_cast<unsigned char>(value[end])) && end < i + 6) ++end;
        } else if (kind >= '0' && kind <= '7') {
            base = 8;
            end = i + 1;
            while (end < value.size() && value[end] >= '0' && value[end] <= '7' && end < i + 4) ++end;
        }
        bool ok = false;
        const int code = value.mid(kind == 'x' || kind == 'u' ? i + 2 : i + 1, end - (kind == 'x' || kind == 'u' ? i + 2 : i + 1)).toInt(&ok, base);
        if (ok && code > 0 && code < 128) {
            out += char(code);
            i = end - 1;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Whether Qt would decode part of `value` as a serialized value: a text, or
// an item of a comma-separated list, that starts with "@Variant(" (quotes
// and spaces aside; "@@" is an escaped "@", a plain text).
bool readsAsSerialized(const QByteArray& value) {
    for (qsizetype at = value.indexOf("@Variant("); at >= 0; at = value.indexOf("@Variant(", at + 1)) {
        if (at > 0 && value[at - 1] == '@') continue;
        qsizetype before = at - 1;
        while (before >= 0 && (value[before] == ' ' || value[before] == '\t' || value[before] == '"')) --before;
        if (before < 0 || value[before] == ',') return true;
    }
    return false;
}

// Qt reads an "@Variant(…)" value through QDataStream, which takes the
// lengths inside it at their word: a damaged file can ask for gigabytes.
// These settings only ever hold texts, so such a value is never ours; its
// entry (with the lines a trailing backslash joins to it) is dropped from
// the file before Qt reads it, the rest kept as it was.
void dropSerializedValues(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    in.close();
    if (!bytes.contains("ariant(")) return;
    QByteArray kept;
    bool dropped = false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size();) {
        QByteArray entry = lines[i++];
        while (entry.endsWith('\\') && i < lines.size()) entry += '\n' + lines[i++];
        const qsizetype equals = entry.indexOf('=');
        if (equals >= 0 && readsAsSerialized(unescaped(entry.mid(equals + 1)))) {
            dropped = true;
            continue;
        }
        kept += entry + '\n';
    }
    if (!dropped) return;
    kept.chop(1);
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size()) out.commit();
}

}  // namespace

struct Defaults::State {
    std::unique_ptr<QSettings> settings;
};

Defaults::Defaults() : state_(std::make_unique<State>()) {
    // Where QSettings keeps a user's native settings on Linux.
    dropSerializedValues(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + kName + "/" +
                         kName + ".conf");
    state_->settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kName, kName);
}

Defaults::Defaults(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
    dropSerializedValues(QString::fromStdString(file.string()));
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
