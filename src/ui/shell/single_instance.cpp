/*
 * Lets a later launch pass its files and links to the program already serving a socket.
 * launchEntries() filters the arguments; start() first tries to hand them over, packed by
 * encodeEntries(), and otherwise tries to listen itself. In the serving program accept() gathers
 * the bytes of each connection and calls receive_ once decodeEntries() has agreed to them. The
 * sender closing the connection marks the end of a message, so nothing is decoded before that. The
 * encoder and the decoder have to change together.
 */
#include "ui/shell/single_instance.h"

#include "platform/log/log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace tovik::ui {

namespace {

constexpr std::string_view kHeader = "MERVEX-ABRIR 1\n";
constexpr std::string_view kScheme = "darivuvazar:";
// A sender that neither finishes nor goes away is dropped after this long.
constexpr int kReadMs = 5000;

bool isLink(std::string_view text) { return text.starts_with(kScheme); }

bool existingFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool validUtf8(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, so the conversion to QString is what runs the decoder;
    // hasError() says nothing useful before it. Stateless makes a sequence cut off at the end
    // count as an error.
    QString ignored = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

bool hasControl(std::string_view text) {
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative, fall
    // below 0x20 and make accented letters look like control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

std::vector<std::string> launchEntries(const std::vector<std::string>& args) {
    std::vector<std::string> entries;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        if (isLink(arg)) {
            entries.push_back(arg);
            continue;
        }
        std::string path = arg;
        if (arg.starts_with("file:")) {
            QUrl url(QString::fromStdString(arg), QUrl::StrictMode);
            if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) continue;
            path = url.toLocalFile().toStdString();
        }
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        // Resolved here because the receiver may have another working folder, and normalized
        // because decodeEntries() refuses a path with dots to resolve: ./x/../a.mp4 launched from
        // /tmp becomes /tmp/a.mp4.
        entries.push_back(std::filesystem::absolute(path, error).lexically_normal().string());
    }
    return entries;
}

// One entry /a.mp4 makes 22 bytes: 15 of header, 6 of path and 1 NUL. The size limits are applied
// by the decoder, not here. An empty list leaves just the header, which decodes to an empty list
// again.
QByteArray encodeEntries(const std::vector<std::string>& entries) {
    QByteArray message(kHeader.data(), qsizetype(kHeader.size()));
    for (const std::string& entry : entries) {
        message.append(entry.data(), qsizetype(entry.size()));
        message.append('\0');
    }
    return message;
}

std::optional<std::vector<std::string>> decodeEntries(const QByteArray& message) {
    if (message.size() > kMaxMessageBytes) return std::nullopt;
    std::string_view rest(message.constData(), std::size_t(message.size()));
    if (!rest.starts_with(kHeader)) return std::nullopt;
    rest.remove_prefix(kHeader.size());
    if (!rest.empty() && rest.back() != '\0') return std::nullopt;  // cut short
    std::vector<std::string> entries;
    int count = 0;
    while (!rest.empty()) {
        // The last byte is known to be NUL, so find() always succeeds and end + 1 stays within
        // rest.
        const std::size_t end = rest.find('\0');
        std::string_view entry = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (++count > kMaxEntries) return std::nullopt;
        if (entry.empty() || entry.size() > std::size_t(kMaxEntryBytes) || !validUtf8(entry)) return std::nullopt;
        if (isLink(entry)) {
            if (hasControl(entry)) return std::nullopt;
            entries.emplace_back(entry);
        } else if (entry.front() == '/') {
            // Paths arrive absolute and plain: no "." or ".." to resolve.
            std::filesystem::path path{std::string(entry)};
            if (path.lexically_normal() != path) return std::nullopt;
            if (existingFile(path.string())) entries.emplace_back(entry);
        } else {
            return std::nullopt;
        }
    }
    return entries;
}

QString instanceSocketPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {};
    struct stat info {};
    const QByteArray native = QFile::encodeName(folder);
    // lstat looks at the folder entry itself, so a symbolic link fails the test below. Any
    // permission for group or others fails it too: 0700 passes, 0750 does not.
    if (::lstat(native.constData(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return {};
    // Named by the user and by the settings folder as well: two homes of one
    // account (a private home, a test's) are two programs, and Qt's stand-in
    // for a missing XDG_RUNTIME_DIR may be shared by them.
    const QByteArray settings =
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString home = QString::fromLatin1(QCryptographicHash::hash(settings, QCryptographicHash::Sha256).toHex().left(12));
    return folder + QString("/mervex-%1-%2.socket").arg(::geteuid()).arg(home);
}

SingleInstance::SingleInstance(Receive receive, QObject* parent) : QObject(parent), receive_(std::move(receive)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QString& path, const std::vector<std::string>& entries) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(encodeEntries(entries));
    if (!socket.waitForBytesWritten(3000)) return false;
    // Closing tells the receiver that the message is complete. The true below means the bytes were
    // written, not that they were accepted.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(3000);
    return true;
}

// Call it after handOver() has failed, as start() does: when the first try to listen fails, the
// socket file is removed, even one in use.
bool SingleInstance::listen(const QString& path) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    if (!server_->listen(path)) {
        // A socket file with nobody behind it is what an ended program leaves.
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            diagnosis::note("Não deu para receber arquivos de outras aberturas do programa.",
                            server_->errorString().toStdString());
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

SingleInstance::Start SingleInstance::start(const QString& path, const std::vector<std::string>& entries) {
    QLockFile lock(path + ".lock");
    // The lock is held until start() returns, so of two launches at once the second waits up to 3
    // seconds and then normally finds the first one listening.
    const bool locked = lock.tryLock(3000);
    if (handOver(path, entries)) return Start::handedOver;
    // Without the lock another launch may be setting up the socket, so this one leaves it
    // untouched and runs by itself.
    if (!locked) return Start::alone;
    return listen(path) ? Start::serving : Start::alone;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto* buffer = new QByteArray;
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] {
            socket->setProperty("refused", true);
            socket->abort();
        });
        // Started once and not restarted by arriving data, so it limits the time for the whole
        // message. The abort on timeout leads to the disconnected handler, which does the cleanup.
        timer->start(kReadMs);
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        auto read = [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                buffer->clear();
                socket->setProperty("refused", true);
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, read] {
            // Takes in bytes still unread at the close. The refused flag is looked at afterwards,
            // since this read can itself pass the size limit.
            read();
            const bool refused = socket->property("refused").toBool();
            const QByteArray message = std::move(*buffer);
            socket->deleteLater();
            if (refused) return;
            if (auto entries = decodeEntries(message))
                receive_(*entries);
            else
                diagnosis::note("Uma mensagem para abrir arquivos foi recusada.",
                                "malformed message of " + std::to_string(message.size()) + " bytes");
        });
        // Picks up bytes that came before readyRead was connected, which would otherwise wait for
        // a later signal.
        if (socket->bytesAvailable() > 0) read();
    }
}

}  // namespace tovik::ui
