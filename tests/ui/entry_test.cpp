// What reaches the windows from outside: files and links sent to a window on
// the start screen, the messages of a later launch (read as untrusted input)
// over the local socket, and files dropped on a window.
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "online/conta.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"
#include "platform/secrets/secrets.h"
#include "ui/shell/entries.h"
#include "ui/shell/single_instance.h"

#include <QDropEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace tovik::testing {
namespace {

// Written in upper case. RequestLinks also passes the lower-case form, and each comes back in the
// case it was given.
constexpr const char* kId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Gives each test one video in its own folder and ways to build windows in either state. Instance
// and Drops build on it.
class Entries : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The file holds only the word "video", so its length has to come from this table, which
        // is keyed by the bare file name.
        media->durations["aula.mp4"] = 4;
        video_ = folder_ / "aula.mp4";
        writeText(video_, "video");
    }
    // Builds a new object for each call with a fixed answer to whether someone is signed in. That
    // answer is independent of the account the windows hold, so one test can try both.
    ui::Entradas entradas(bool signedIn = false) {
        return {.newWindow = [this] { return window(services()); }, .signedIn = [signedIn] { return signedIn; }};
    }
    ui::EditorWindow* studioWindow() {
        auto* w = window(services());
        // Setting a project takes the window off the start screen, so it no longer counts as a
        // place for a new file.
        w->editor().setProject(withClips({3}));
        QApplication::processEvents();
        return w;
    }
    fs::path video_;
};

TEST_F(Entries, AFileGoesToTheWindowOnTheStartScreenAndTheOtherEmptyWindowsClose) {
    auto* spare = window(services());
    auto* studio = studioWindow();
    auto* home = window(services());
    // A QPointer turns null when its widget is deleted, so the test can ask about the window later
    // without touching freed memory.
    QPointer<ui::EditorWindow> spareAlive = spare;
    // A copy taken beforehand, to prove that the window in the studio is left alone.
    const Project before = studio->editor().project();

    // Two windows are on the start screen, and the one opened last takes the file.
    EXPECT_EQ(entradas().take(video_.string()), home);
    // take() returns before the video is open, so the event loop has to turn until the studio
    // shows and the work is over.
    ASSERT_TRUE(spinUntil([&] { return home->showsStudio() && !home->editor().busy(); }));
    EXPECT_EQ(home->editor().project().source->path(), video_.string());
    EXPECT_EQ(studio->editor().project(), before);

    // The test moves the clock itself and does not wait in real time for the spare window to go.
    clock->advance(2000);
    // Deferred deletions are not carried out by a plain processEvents call here, so they are sent
    // explicitly. Without this the spare window could still exist at the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(spareAlive);
    // Of the three windows, the studio and the one that took the file remain.
    EXPECT_EQ(ui::EditorWindow::windows().size(), 2u);
}

TEST_F(Entries, WithEveryWindowInTheStudioAFileOpensANewWindow) {
    auto* studio = studioWindow();
    const Project before = studio->editor().project();
    ui::EditorWindow* taker = entradas().take(video_.string());
    // The only window already holds a project, so taking it over would replace someone's work.
    ASSERT_NE(taker, studio);
    EXPECT_EQ(ui::EditorWindow::windows().size(), 2u);
    ASSERT_TRUE(spinUntil([&] { return taker->showsStudio() && !taker->editor().busy(); }));
    EXPECT_EQ(studio->editor().project(), before);
}

TEST_F(Entries, ALaunchWithoutFilesBringsAStartScreenForwardOrOpensOne) {
    auto* studio = studioWindow();
    ui::EditorWindow* shown = entradas().show();
    EXPECT_NE(shown, studio);
    // The second call finds the start screen opened by the first and returns it, which keeps the
    // count at two.
    EXPECT_EQ(entradas().show(), shown);
    EXPECT_EQ(ui::EditorWindow::windows().size(), 2u);
}

TEST_F(Entries, RequestLinks) {
    const std::string id = kId;
    struct Case {
        std::string link;
        // Empty when the link is not a request link and is to be ignored. A value is only the text
        // found, not yet checked as an id.
        std::optional<std::string> pedido;
    };
    // The scheme and the host must match exactly, with the host in lower case and no user name.
    // The id is the first path segment. Further segments and the query are dropped, and an empty
    // first segment gives nothing.
    const std::vector<Case> cases = {
        {"darivuvazar://pedido/" + id, id},
        {"darivuvazar://pedido/" + id + "/mais/partes", id},
        {"darivuvazar://pedido/" + id + "?origem=hub", id},
        {"darivuvazar://pedido/0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"darivuvazar://pedido", std::nullopt},
        {"darivuvazar://pedido/", std::nullopt},
        {"darivuvazar://pedido//" + id, std::nullopt},
        {"darivuvazar://pedido/1234", "1234"},  // refused when opened, never in silence
        {"darivuvazar://outro/" + id, std::nullopt},
        {"darivuvazar://PEDIDO/" + id, std::nullopt},
        {"darivuvazar://user@pedido/" + id, std::nullopt},
        {"darivuvazar:pedido/" + id, std::nullopt},
        {"darivuvazar:///" + id, std::nullopt},
        {"https://pedido/" + id, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::pedidoOfLink(c.link), c.pedido) << c.link;
}

TEST_F(Entries, ARequestLinkOpensTheRequestWhenSignedInElseTheSignIn) {
    // A signed-in account whose backend knows no such request.
    fake::Hub hub([](const fake::HubRequest& r) -> fake::HubReply {
        // Answers the password sign-in, so entrar() below leaves the account signed in.
        if (r.target.find("grant_type=password") != std::string::npos)
            return {200, R"({"access_token":"A","refresh_token":"R"})"};
        // An empty list is how the backend says that no such request exists for this account.
        if (r.target.starts_with("/rest/v1/mervex_pedidos")) return {200, "[]"};
        return {200, "{}"};
    });
    online::Conta::Opcoes o = fake::accountOptions(hub);
    auto conta = std::make_shared<online::Conta>(o);
    conta->entrar("a@b.c", "x");
    auto s = services();
    // Only the start screen's services carry the account. The studio window is built from the
    // plain ones.
    s.conta = conta;
    auto* studio = studioWindow();
    auto* home = window(s);
    const std::string link = std::string("darivuvazar://pedido/") + kId;

    // The callback says signed out although the account itself is signed in. The window that takes
    // the link must ask for the sign-in and show no error.
    EXPECT_EQ(entradas(false).take(link), home);
    EXPECT_TRUE(home->editor().sheets().loginOpen());
    EXPECT_FALSE(home->editor().error());
    EXPECT_FALSE(studio->editor().sheets().loginOpen());
    // Closed by hand, so that the later checks see whether the next link opens it again.
    home->editor().sheets().setLoginOpen(false);

    // The backend is asked for the request, which is not there.
    EXPECT_EQ(entradas(true).take(link), home);
    // The answer comes back through the event loop, so the error appears some time after take()
    // has returned.
    ASSERT_TRUE(spinUntil([&] { return home->editor().error().has_value(); }));
    EXPECT_EQ(home->editor().error(), "Pedido não encontrado (ou é de outra conta).");
    EXPECT_FALSE(home->editor().sheets().loginOpen());
    EXPECT_FALSE(studio->editor().error());

    // A malformed id: the sign-in first when signed out, else its sentence,
    // and the backend is never asked.
    const std::string malformed = "darivuvazar://pedido/abc";
    // Clears the sentence of the previous link. The wait further down would otherwise end at once
    // on the old error.
    home->editor().setError(std::nullopt);
    EXPECT_EQ(entradas(false).take(malformed), home);
    EXPECT_TRUE(home->editor().sheets().loginOpen());
    EXPECT_FALSE(home->editor().error());
    home->editor().sheets().setLoginOpen(false);
    // Counted before the malformed id is opened and compared afterwards. Equal counts show that
    // the id was refused without a request.
    const std::size_t asked = hub.count("/rest/v1/mervex_pedidos");
    EXPECT_EQ(entradas(true).take(malformed), home);
    ASSERT_TRUE(spinUntil([&] { return home->editor().error().has_value(); }));
    EXPECT_EQ(home->editor().error(), "Pedido inválido.");
    EXPECT_EQ(hub.count("/rest/v1/mervex_pedidos"), asked);
}

TEST_F(Entries, IgnoredLinksChangeNothingAndOpenNoWindow) {
    // The only window is in the studio, so a usable entry would open a second one. That makes the
    // count of one below a real check.
    auto* studio = studioWindow();
    for (const std::string link : {"darivuvazar://pedido", "darivuvazar://outro/x", "darivuvazar://pedido/",
                                   "darivuvazar:qualquer", "arquivo-relativo.mp4"}) {
        // Signed in on purpose, so that a missing sign-in cannot be the reason nothing happens. A
        // null window means the entry was ignored.
        EXPECT_EQ(entradas(true).take(link), nullptr) << link;
    }
    EXPECT_EQ(ui::EditorWindow::windows().size(), 1u);
    EXPECT_FALSE(studio->editor().sheets().loginOpen());
    EXPECT_FALSE(studio->editor().error());
}

// --- Messages of a later launch ---

QByteArray raw(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

TEST_F(Entries, MessagesAreReadStrictly) {
    const std::string file = video_.string();
    const std::string link = std::string("darivuvazar://pedido/") + kId;
    // A message is this line followed by the entries, each ended by a zero byte. The hand-made
    // messages are built as std::string and passed on with their length, because a plain C string
    // would stop at the first zero.
    const std::string header = "MERVEX-ABRIR 1\n";
    fs::create_directories(folder_ / "pasta");
    struct Case {
        std::string name;
        QByteArray message;
        // No value means the whole message is refused. An empty list means a valid message with
        // nothing to open. The two must not be mixed up.
        std::optional<std::vector<std::string>> entries;
    };
    // A file that has gone or a folder only loses its own entry, and the link beside it still
    // comes through. A malformed entry, such as a relative path or another scheme, refuses the
    // whole message. The limits are inclusive: kMaxEntries links pass and one more does not. The
    // entry that is too long exceeds its limit by the 21 bytes of the link's prefix.
    const std::vector<Case> cases = {
        {"nothing to open", ui::encodeEntries({}), std::vector<std::string>{}},
        {"a file and a link", ui::encodeEntries({file, link}), std::vector<std::string>{file, link}},
        {"a file gone since", ui::encodeEntries({(folder_ / "foi.mp4").string(), link}), std::vector<std::string>{link}},
        {"a folder", ui::encodeEntries({(folder_ / "pasta").string()}), std::vector<std::string>{}},
        {"another version", raw("MERVEX-ABRIR 2\n" + file + '\0'), std::nullopt},
        {"no header", raw(file + '\0'), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"cut short", raw(header + file), std::nullopt},
        {"an empty entry", raw(header + file + '\0' + '\0'), std::nullopt},
        {"a relative path", ui::encodeEntries({"aula.mp4"}), std::nullopt},
        {"a path through ..", ui::encodeEntries({(folder_ / ".." / folder_.filename() / "aula.mp4").string()}),
         std::nullopt},
        {"another scheme", ui::encodeEntries({"https://exemplo.com/a.mp4"}), std::nullopt},
        {"a file URL", ui::encodeEntries({"file://" + file}), std::nullopt},
        {"a link with a line break", ui::encodeEntries({link + "\nfile:///etc/passwd"}), std::nullopt},
        {"not UTF-8", ui::encodeEntries({"/tmp/\xff\xfe.mp4"}), std::nullopt},
        {"an entry too long", ui::encodeEntries({"darivuvazar://pedido/" + std::string(ui::kMaxEntryBytes, 'a')}),
         std::nullopt},
        {"too many entries", ui::encodeEntries(std::vector<std::string>(ui::kMaxEntries + 1, link)), std::nullopt},
        {"the most entries", ui::encodeEntries(std::vector<std::string>(ui::kMaxEntries, link)),
         std::vector<std::string>(ui::kMaxEntries, link)},
        {"too big", raw(header + std::string(ui::kMaxMessageBytes, 'a') + '\0'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::decodeEntries(c.message), c.entries) << c.name;
}

TEST_F(Entries, ALaunchNamesExistingFilesFileUrlsAndLinks) {
    const std::string link = std::string("darivuvazar://pedido/") + kId;
    const fs::path here = fs::current_path();
    // Relative names are resolved against the current folder, which belongs to the whole process.
    // It is put back right after the call, before the results are checked.
    fs::current_path(folder_);
    const std::vector<std::string> entries = ui::launchEntries({
        "mervex", "aula.mp4", QUrl::fromLocalFile(QString::fromStdString(video_.string())).toString().toStdString(),
        link, "falta.mp4", "file://outra-maquina/aula.mp4", "https://exemplo.com/a.mp4", "",
    });
    fs::current_path(here);
    // Eight arguments give three entries. The program's name, the missing file, the file on
    // another machine, the web address and the empty text drop out. The relative name and the file
    // URL become the same absolute path, and the duplicate is kept in its place.
    EXPECT_EQ(entries, (std::vector<std::string>{video_.string(), video_.string(), link}));
    EXPECT_TRUE(ui::launchEntries({"mervex"}).empty());
}

// Puts the socket in the test's own folder, so a running program of the same user is not reached.
class Instance : public Entries {
protected:
    QString socketPath() const { return QString::fromStdString((folder_ / "s.socket").string()); }
    std::vector<std::vector<std::string>> received_;
    ui::SingleInstance::Receive receiver() {
        // Captures the fixture, which outlives the instances because they are locals of the test
        // bodies.
        return [this](const std::vector<std::string>& e) { received_.push_back(e); };
    }
};

TEST_F(Instance, ALaterLaunchHandsItsEntriesToTheRunningOne) {
    const std::string link = std::string("darivuvazar://pedido/") + kId;
    // With nobody listening the hand-over fails, which tells the caller to go on as the running
    // program.
    EXPECT_FALSE(ui::SingleInstance::handOver(socketPath(), {link}));
    // A socket file left by an ended program does not stop the next one.
    writeText(folder_ / "s.socket", "");
    ui::SingleInstance first(receiver());
    ASSERT_TRUE(first.listen(socketPath()));
    // Masks the bits of group and others and expects none set, so only the owner can reach the
    // socket.
    EXPECT_EQ(fs::status(folder_ / "s.socket").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    ui::SingleInstance second(receiver());
    // The result handedOver tells the second launch that its entries are with the first and it has
    // nothing to open itself.
    EXPECT_EQ(second.start(socketPath(), {video_.string(), link}), ui::SingleInstance::Start::handedOver);
    // The first instance reads from the event loop, so the message arrives only once the loop
    // turns.
    ASSERT_TRUE(spinUntil([&] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], (std::vector<std::string>{video_.string(), link}));
}

TEST_F(Instance, MalformedAndOversizedMessagesAreDropped) {
    ui::SingleInstance first(receiver());
    ASSERT_TRUE(first.listen(socketPath()));
    int arrived = 0;
    // Counts connections on the server object itself, because a dropped message leaves no trace in
    // received_.
    QObject::connect(first.findChild<QLocalServer*>(), &QLocalServer::newConnection, [&] { ++arrived; });
    // Uses blocking socket calls to send raw bytes, past the encoder and its format. A failed
    // ASSERT ends only this lambda, not the test.
    auto send = [&](const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    };
    send(raw("GET / HTTP/1.1\r\n\r\n"));
    // The header is right here, so only the size speaks against this message: the text alone is 10
    // bytes over the limit.
    send(raw("MERVEX-ABRIR 1\n" + std::string(ui::kMaxMessageBytes + 10, 'a') + '\0'));
    // A good message comes last, which shows that the bad ones did not stop the server from
    // listening.
    send(ui::encodeEntries({video_.string()}));
    // A negative check made exact: all three connections have arrived and
    // gone, so no message can still come.
    ASSERT_TRUE(spinUntil([&] { return arrived == 3 && first.findChildren<QLocalSocket*>().isEmpty(); }));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], std::vector<std::string>{video_.string()});
}

// Two homes of one account (a private home, a test's) never share a program,
// even when they share the runtime folder.
TEST_F(Instance, TheSocketIsPrivateToTheUserAndTheirSettingsFolder) {
    // The environment belongs to the whole process, so the old values are saved here and put back
    // before the checks.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const fs::path runtime = folder_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    // Sets the settings folder and asks for the path again. The path has to be worked out anew on
    // each call for the comparisons to mean something.
    auto pathWith = [&](const std::string& config) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder_ / config).string()));
        return ui::instanceSocketPath().toStdString();
    };
    // The same folder is asked twice to show that the path is stable, since two launches can only
    // meet if they compute the same one.
    const std::string first = pathWith("casa-a"), again = pathWith("casa-a"), other = pathWith("casa-b");
    // Opens the runtime folder to writing by others, the one thing that changes between the first
    // path and the shared one.
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::others_write);
    const std::string shared = pathWith("casa-a");
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    EXPECT_TRUE(first.starts_with(runtime.string() + "/mervex-")) << first;
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_FALSE(shared.starts_with(runtime.string())) << shared;  // a folder others may write into is never used
}

// --- Drops ---

class Drops : public Entries {
protected:
    // Drags `urls` over `w` and drops them; whether the window accepted the drop.
    bool drop(ui::EditorWindow* w, const QList<QUrl>& urls) {
        // Both events keep only a pointer to this data, so it has to live until the drop has been
        // handled.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        // Qt sends no drop to a widget that refused the drag, and the helper stops at the same
        // point.
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once and returns when the handler is done, so the event can live
        // on the stack and its accepted state can be read straight after.
        QApplication::sendEvent(w, &event);
        return event.isAccepted();
    }
    static QUrl local(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); }
};

TEST_F(Drops, TheFilesOfADropInDropOrder) {
    QMimeData data;
    data.setUrls({local(folder_ / "c.mp4"), QUrl("https://exemplo.com/x.mp4"), local(folder_ / "a.png"),
                  local(folder_ / "b.m4a")});
    // Four addresses give three files. The web address is left out, and the others keep the order
    // c, a, b and are not sorted. None of them exists on disk, so this step does not check for
    // that.
    EXPECT_EQ(ui::droppedFiles(data),
              (std::vector<Url>{Url::file((folder_ / "c.mp4").string()), Url::file((folder_ / "a.png").string()),
                                Url::file((folder_ / "b.m4a").string())}));
}

TEST_F(Drops, ThreeDroppedFilesOpenTheFirstOnTheStartScreen) {
    auto* w = window(services());
    // Only the first file has been written. The other two names are part of the drop but are not
    // opened on the start screen.
    EXPECT_TRUE(drop(w, {local(video_), local(folder_ / "b.png"), local(folder_ / "c.m4a")}));
    ASSERT_TRUE(spinUntil([&] { return w->showsStudio() && !w->editor().busy(); }));
    EXPECT_EQ(w->editor().project().source->path(), video_.string());
}

TEST_F(Drops, ADropWithoutFilesIsNotAccepted) {
    auto* w = window(services());
    EXPECT_FALSE(drop(w, {}));
    // An address that is not a local file counts the same as an empty drop and is refused while
    // still being dragged.
    EXPECT_FALSE(drop(w, {QUrl("https://exemplo.com/x.mp4")}));
    EXPECT_FALSE(w->editor().busy());
}

TEST_F(Drops, AFileThatIsNeitherProjectNorVideoIsIgnored) {
    auto* w = window(services());
    writeText(folder_ / "notas.txt", "texto");
    // The drop is accepted because it holds a local file. What kind of file it is gets judged only
    // afterwards.
    EXPECT_TRUE(drop(w, {local(folder_ / "notas.txt")}));
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().busy());
    EXPECT_FALSE(w->editor().error());
    EXPECT_FALSE(w->showsStudio());
    // Ignored means in silence: no work started, no error text, no message box, and the start
    // screen stays.
    EXPECT_FALSE(w->findChild<QMessageBox*>());
    snapshot(w, "entry-drop-not-a-video");
}

}  // namespace
}  // namespace tovik::testing
