#pragma once
// Our texts are UTF-8 std::strings; Qt's are QStrings. One conversion for
// every screen.
//
// Text from a file, a peer or the user is shown as it is written: Qt would
// otherwise guess that one which looks like markup is rich text and draw a
// heading, a link or a picture from it. One filter on the application makes
// every label plain unless it was made rich on purpose (`setTextFormat
// (Qt::RichText)` for our own links); tooltips and message boxes go through
// the helpers below.
#include <QString>

#include <string>
#include <string_view>

class QApplication;
class QMessageBox;
class QWidget;

namespace tovik::ui {

inline QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Installs the filter once per process (applyLook does it).
void installPlainText(QApplication& app);

// A tooltip that shows `text` as it is written, lines and all.
QString plainTip(const QString& text);

// A window-modal warning of plain text, cut to a readable length, that
// deletes itself when closed; the caller adds buttons and opens it.
QMessageBox* plainWarning(const QString& title, const std::string& text, QWidget* parent);
// The text of such a box, changed while it shows.
void setPlainWarningText(QMessageBox* box, const std::string& text);

}  // namespace tovik::ui
