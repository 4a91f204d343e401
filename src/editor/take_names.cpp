/*
 * Builds recording names from a moment in local time, and finds a path for a name by numbering it
 * until no existing file is in the way.
 */
#include "editor/take_names.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <system_error>

namespace tovik {

namespace {

QDateTime takeLocalTime(TimePoint when) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

}  // namespace

std::string takeFileName(TimePoint when) {
    return "Gravação " + takeLocalTime(when).toString("yyyy-MM-dd HH.mm.ss").toStdString() + ".mov";
}

std::string voiceOverFileName(TimePoint when) {
    QString shown = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(takeLocalTime(when), "dd/MM, HH:mm:ss");
    // A "/" left in the name would be read as a folder separator once it is joined to a path.
    shown.replace('/', '-').replace(':', 'h');
    return "Gravação " + shown.toStdString() + ".m4a";
}

std::filesystem::path freePath(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::path first = folder / name;
    // When existence cannot be determined, exists() returns false, so that path is returned as
    // free and the trouble shows when the file is written.
    std::error_code ignored;
    if (!std::filesystem::exists(first, ignored)) return first;
    // The stem ends at the last dot, so "09.05.07.mov" is followed by "09.05.07 2.mov".
    const std::string stem = first.stem().string(), extension = first.extension().string();
    for (int n = 2;; ++n) {
        std::filesystem::path next = folder / (stem + " " + std::to_string(n) + extension);
        if (!std::filesystem::exists(next, ignored)) return next;
    }
}

}  // namespace tovik
