#pragma once
// One running program per user. The first launch serves a local socket in
// the user's runtime folder; a later launch hands its files and links to it
// and ends. What arrives on the socket is untrusted: a message is small,
// framed exactly, and names only existing local files and links of the
// program's own scheme.
//
// A message: the line "MERVEX-ABRIR 1\n", then each entry ended by a NUL
// byte. An entry is an absolute path or a "darivuvazar:" link.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace tovik::ui {

inline constexpr int kMaxMessageBytes = 64 * 1024;
inline constexpr int kMaxEntries = 64;
inline constexpr int kMaxEntryBytes = 4096;

// The entries a launch names: each argument after the program's path that is
// a link of the program's scheme, a file URL of an existing local file, or a
// path of something that exists (made absolute). Other arguments are dropped.
std::vector<std::string> launchEntries(const std::vector<std::string>& args);

QByteArray encodeEntries(const std::vector<std::string>& entries);
// The entries of a message; nothing when it is malformed as a whole. A path
// that no longer names a file is dropped alone (it may have gone since).
std::optional<std::vector<std::string>> decodeEntries(const QByteArray& message);

// The socket's path in the user's runtime folder, named by the user and the
// settings folder; empty when that folder is missing or others could write
// into it.
QString instanceSocketPath();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Receive = std::function<void(const std::vector<std::string>&)>;
    explicit SingleInstance(Receive receive, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `entries` to the program serving `path`; false when none does.
    static bool handOver(const QString& path, const std::vector<std::string>& entries);
    // Serves `path` (a socket left by an ended program is replaced); false
    // when it cannot.
    bool listen(const QString& path);

    enum class Start { handedOver, serving, alone };
    // Hands `entries` to the program serving `path`, or serves it when none
    // does. Two launches at once agree through a lock file beside it.
    Start start(const QString& path, const std::vector<std::string>& entries);

private:
    void accept();

    Receive receive_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tovik::ui
