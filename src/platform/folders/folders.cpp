/*
 * Turns Qt's standard locations into the program's own folder paths, all ending in the same name.
 * The four getters only compute a path; `created` makes the folder on disk and hands the same path
 * back, so the calls can nest, as in created(cache()).
 */
#include "platform/folders/folders.h"

#include "document/tovik_error.h"

#include <QStandardPaths>
#include <QString>

#include <system_error>

namespace tovik::folders {

namespace {

constexpr const char* kFolderName = "TOVIK Mervex";

std::filesystem::path under(QStandardPaths::StandardLocation location) {
    QString base = QStandardPaths::writableLocation(location);
    return std::filesystem::path(base.toStdString()) / kFolderName;
}

}  // namespace

std::filesystem::path projects() { return under(QStandardPaths::MoviesLocation); }
std::filesystem::path appData() { return under(QStandardPaths::GenericDataLocation); }
std::filesystem::path cache() { return under(QStandardPaths::GenericCacheLocation); }
std::filesystem::path config() { return under(QStandardPaths::GenericConfigLocation); }

std::filesystem::path created(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is no error here, so repeated calls are fine.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw TovikError("Não deu para criar a pasta " + folder.filename().string() + ".",
                         folder.string() + ": " + error.message());
    return folder;
}

}  // namespace tovik::folders
