/*
 * Hands files to other programs in two ways: a D-Bus call to the desktop portal, sent without
 * waiting for its reply, and clipboard data that carries one list of files in two formats. A file
 * that cannot be opened is reported before openWithChooser returns, while an error from the portal
 * arrives later through the event loop. The pending call belongs to the application object, so
 * closing the window that asked does not drop it.
 */
#include "ui/shell/desktop_share.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

namespace tovik::ui {

namespace {

constexpr const char* kNoChooser =
    "Este computador não ofereceu a escolha de aplicativos; use \"Copiar o arquivo\" e cole onde quiser.";

// The portal names the window it should stay above: "x11:<id>" on X11.
QString parentHandle(QWidget* window) {
    // Off X11 the empty handle means there is no parent window to name; on X11 the id is written
    // in hexadecimal, so window 255 becomes "x11:ff".
    if (!window || QGuiApplication::platformName() != "xcb") return {};
    return "x11:" + QString::number(quintptr(window->window()->winId()), 16);
}

}  // namespace

void openWithChooser(const std::filesystem::path& file, QWidget* window,
                     std::function<void(const QString& sentence)> failed) {
    // The portal takes the file as an open descriptor, so a sandboxed
    // application is handed exactly this file and nothing else.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failed("Não deu para abrir " + QString::fromStdString(file.filename().string()) + ".");
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.OpenURI", "OpenFile");
    QVariantMap options;
    options.insert("ask", true);
    call << parentHandle(window) << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
    ::close(fd);  // the message keeps its own copy
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), QCoreApplication::instance());
    // `failed` may run after `window` is gone, so what it captures must outlive the window or be
    // checked when it runs.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
                     [failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         if (done->isError()) failed(kNoChooser);
                     });
}

QMimeData* copiedFiles(const std::vector<std::filesystem::path>& files) {
    QList<QUrl> urls;
    // Two files give "copy", a newline, the first URL, a newline and the second URL, with no
    // newline at the end.
    QByteArray gnome = "copy";
    for (const auto& f : files) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(f.string()));
        urls << url;
        gnome += "\n" + url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);  // text/uri-list
    data->setData("x-special/gnome-copied-files", gnome);
    return data;
}

void copyFiles(const std::vector<std::filesystem::path>& files) {
    // An empty list leaves the clipboard's present content in place.
    if (files.empty()) return;
    QGuiApplication::clipboard()->setMimeData(copiedFiles(files));
}

}  // namespace tovik::ui
