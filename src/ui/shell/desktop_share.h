#pragma once
// Handing finished files to other programs, the Linux way: the desktop
// portal's "open with" chooser, and the files on the clipboard for pasting
// into a chat, a browser's upload field or the file manager.
#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

class QMimeData;
class QWidget;

namespace tovik::ui {

// Asks the desktop portal to offer the applications that open `file`
// (org.freedesktop.portal.OpenURI.OpenFile with "ask"), without waiting for
// it. `failed` gets a sentence when there is no portal or it refuses.
void openWithChooser(const std::filesystem::path& file, QWidget* window,
                     std::function<void(const QString& sentence)> failed);

// The clipboard's form of `files`: text/uri-list (browsers, chats) and the
// file managers' "copy" form, so a paste brings the files themselves.
QMimeData* copiedFiles(const std::vector<std::filesystem::path>& files);

// Puts copiedFiles(files) on the clipboard.
void copyFiles(const std::vector<std::filesystem::path>& files);

}  // namespace tovik::ui
