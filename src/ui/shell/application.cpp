#include "ui/shell/application.h"
#include "editor/exports.h"
#include "editor/timeline.h"
#include "platform/log/system_reason.h"

#include "document/url.h"
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/kit/brand.h"
#include "ui/kit/look.h"
#include "ui/screens.h"
#include "ui/sheets/settings_window.h"
#include "ui/shell/editor_window.h"
#include "ui/shell/entries.h"
#include "ui/shell/menu_table.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/test_probe.h"
#include "ui/shell/window_shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <variant>

namespace tovik::ui {

namespace {

// Sees every key press before the focused widget does; a press the window's
// keyboard map handles goes no further. The system hands each press to the
// window object first and the window passes that same event on to its focused
// widget and up its parents: deciding at that first delivery decides each
// press exactly once. Dialogs and menus are windows of their own and keep
// their keys.
class KeyRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
        auto* focused = qobject_cast<QWidget*>(static_cast<QWindow*>(watched)->focusObject());
        if (!focused) return false;
        auto* window = qobject_cast<EditorWindow*>(focused->window());
        if (!window) return false;
        auto* press = static_cast<QKeyEvent*>(event);
        const bool handled = window->handleKey(press);
        probe::keyDecided(*press, handled);
        return handled;
    }
};

// The action at `path` ("Editar/Dividir no cursor") of a window's menu.
QAction* menuAction(EditorWindow* w, const QString& path) {
    QMenu* menu = w->appMenu();
    const QStringList names = path.split('/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == names[i]) found = a;
        if (!found) return nullptr;
        if (i + 1 == names.size()) return found;
        if (!(menu = found->menu())) return nullptr;
    }
    return nullptr;
}

void smokeFailed(const std::string& why) {
    std::fprintf(stderr, "mervex: %s\n", why.c_str());
    QCoreApplication::exit(1);
}

// The action `path` ("Cortes/Cortar silêncios") of a button's own menu, or
// the button itself for a single name, among the window's controls.
QAction* buttonAction(EditorWindow* w, const QString& path) {
    const QStringList names = path.split('/');
    if (names.size() > 2) return nullptr;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (button->text() != names[0] && button->accessibleName() != names[0]) continue;
        if (!button->isVisible() || !button->isEnabled()) continue;
        if (names.size() == 1) {
            auto* click = new QAction(button);
            QObject::connect(click, &QAction::triggered, button, &QAbstractButton::click);
            return click;
        }
        for (QMenu* menu : button->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            for (QAction* a : menu->actions())
                if (a->text() == names[1]) return a;
    }
    return nullptr;
}

// A shown, enabled button named `name` in any window or sheet.
QAbstractButton* shownButton(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
            if ((button->text() == name || button->accessibleName() == name) && button->isVisible() && button->isEnabled())
                return button;
    }
    return nullptr;
}

// The end-to-end check of the built program: once the launch file is open,
// runs the steps of MERVEX_SMOKE_SCRIPT one by one, each after the editor is
// no longer busy, then closes every window, which writes the project. Steps:
//   "@1.5"                       puts the playhead at 1.5 s;
//   "Editar/Dividir no cursor"   a menu item (or "Cortes/Cortar silêncios",
//                                an item of a button's own menu);
//   "play:1"                     plays until the player's time has moved 1 s;
//   "clicar:Salvar no computador…"  clicks that button once a window shows it;
//   "esperar:exportações"        waits until every queued export ended well.
// A step that cannot finish within two minutes fails the run.
class SmokeScript : public QObject {
public:
    SmokeScript(EditorWindow* w, const QString& script) : QObject(w), w_(w), steps_(script.split(';', Qt::SkipEmptyParts)) {
        w->editor().exports().revealsExports = false;  // no file manager to open
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(50);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kStepLimit{120};

    void fail(const std::string& why) {
        timer_.stop();
        smokeFailed(why);
    }

    void poll() {
        Editor& ed = w_->editor();
        if (!opened_) {
            if (ed.busy()) return;
            if (!ed.project().source) {
                if (ed.error()) fail("o arquivo de abertura não abriu: " + *ed.error());
                return;
            }
            if (!ed.player().hasItem()) return;  // the preview's first build
            opened_ = true;
        }
        if (ed.busy() || (until_ && !until_())) {
            if (Clock::now() - since_ > kStepLimit)
                fail("o passo " + steps_[next_ - 1].toStdString() + " não terminou");
            return;
        }
        until_ = nullptr;
        if (ed.error()) return fail("o roteiro terminou com erro: " + *ed.error());
        if (next_ == steps_.size()) {
            timer_.stop();
            // The first close closes the project (and writes it), the second the window.
            QApplication::closeAllWindows();
            QApplication::closeAllWindows();
            QCoreApplication::quit();
            return;
        }
        since_ = Clock::now();
        run(steps_[next_++]);
    }

    void run(const QString& step) {
        Editor& ed = w_->editor();
        if (step.startsWith('@')) {
            bool ok = false;
            const double t = step.mid(1).toDouble(&ok);
            if (!ok) return fail("passo de tempo inválido " + step.toStdString());
            ed.timeline().seekClamped(t);
            ed.setTime(ed.player().currentTime());
        } else if (step.startsWith("play:")) {
            bool ok = false;
            const double seconds = step.mid(5).toDouble(&ok);
            if (!ok) return fail("passo de reprodução inválido " + step.toStdString());
            const double from = ed.player().currentTime();
            until_ = [&ed, from, seconds] {
                // A new build of the preview stops the player: play on.
                if (ed.player().rate() == 0 && ed.player().currentTime() < from + seconds) ed.timeline().playPause();
                if (ed.player().currentTime() < from + seconds) return false;
                ed.timeline().playPause();
                return true;
            };
        } else if (step.startsWith("clicar:")) {
            const QString name = step.mid(7);
            until_ = [name] {
                QAbstractButton* button = shownButton(name);
                if (button) button->click();
                return button != nullptr;
            };
        } else if (step == "esperar:exportações") {
            until_ = [this, &ed] {
                if (ed.exports().jobs().empty()) return false;
                for (const ExportJob& job : ed.exports().jobs()) {
                    if (auto* failed = std::get_if<ExportJob::Failed>(&job.state)) {
                        fail("a exportação falhou: " + failed->message);
                        return false;
                    }
                    if (!std::holds_alternative<ExportJob::Done>(job.state)) return false;
                }
                return true;
            };
        } else if (QAction* action = menuAction(w_, step)) {
            action->trigger();
        } else if (QAction* action = buttonAction(w_, step)) {
            action->trigger();
        } else {
            fail("nenhum item de menu " + step.toStdString());
        }
    }

    EditorWindow* w_;
    QStringList steps_;
    qsizetype next_ = 0;
    bool opened_ = false;
    std::function<bool()> until_;  // the running step's end, when it takes time
    Clock::time_point since_;
    QTimer timer_;
};

}  // namespace

std::string launchFile(const std::vector<std::string>& args) {
    if (args.size() < 2) return {};
    std::error_code error;
    if (!std::filesystem::exists(args.back(), error)) return {};
    return args.back();
}

EditorWindow* openWindow() {
    auto* window = new EditorWindow;
    window->show();
    return window;
}

void quitProgram() {
    for (EditorWindow* window : EditorWindow::windows()) window->flush();
    // Quitting closes every window first, and a window that refuses keeps
    // the program running: a studio window must close, not just its project.
    EditorWindow::setQuitting(true);
    QCoreApplication::quit();
    EditorWindow::setQuitting(false);
}

void installKeyboardMap() {
    static KeyRouter* router = nullptr;
    if (router) return;
    router = new KeyRouter(qApp);
    qApp->installEventFilter(router);
}

bool installQtTranslations() {
    static QTranslator* qt = nullptr;
    if (qt) return true;
    auto* loaded = new QTranslator(qApp);
    if (!loaded->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    qt = loaded;
    return true;
}

int runWindows(int& argc, char** argv, const std::vector<std::string>& args) {
    QApplication app(argc, argv);
    // Qt takes the desktop's locale for C too; numbers for FFmpeg, files and
    // prompts keep the point (FFmpeg reads "0.5" with strtod).
    std::setlocale(LC_NUMERIC, "C");
    installQtTranslations();
    QApplication::setApplicationName("TOVIK Mervex");
    QApplication::setApplicationDisplayName("TOVIK Mervex");
    QApplication::setDesktopFileName("mervex");
    // The installed theme's icon; a build's own copy where none is installed.
    QApplication::setWindowIcon(
        QIcon::fromTheme("mervex", QIcon(QString::fromStdString((Marca::resources() / "mervex.png").string()))));
    applyLook(app);
    installKeyboardMap();
    probe::startFromEnvironment();
    setAppCommands({
        .openSettings = [] { SettingsWindow::open(); },
        .quit = quitProgram,
    });
    // An edit still waiting out its pause is written before the process ends.
    QObject::connect(&app, &QApplication::aboutToQuit, [] {
        for (EditorWindow* window : EditorWindow::windows()) window->flush();
    });

    // Files and links go to the program already running, when there is one.
    const Entradas entradas{.newWindow = openWindow, .signedIn = [] { return AccountLink::signedInNow(); }};
    auto* instance = new SingleInstance(
        [entradas](const std::vector<std::string>& entries) {
            if (entries.empty()) entradas.show();
            for (const std::string& entry : entries) entradas.take(entry);
        },
        &app);
    if (const QString path = instanceSocketPath(); !path.isEmpty()) {
        if (instance->start(path, launchEntries(args)) == SingleInstance::Start::handedOver) return 0;
    }

    EditorWindow* first = openWindow();
    if (const char* script = std::getenv("MERVEX_SMOKE_SCRIPT"); script && *script) {
        new SmokeScript(first, QString::fromUtf8(script));
        if (const char* saveTo = std::getenv("MERVEX_SMOKE_SAVE_TO"); saveTo && *saveTo)
            WindowShell::answerSavePanelsWith(saveTo);
    }
    if (std::string file = launchFile(args); !file.empty())
        first->editor().files().load(Url::file(std::filesystem::absolute(file).lexically_normal().string()));
    else if (args.size() >= 2) {
        // A link, or a file URL as the desktop passes it; anything else names
        // a file that is not there, which the start screen says.
        const std::vector<std::string> entries = launchEntries({args.front(), args.back()});
        if (entries.empty())
            first->editor().setError("Não deu para abrir " + std::filesystem::path(args.back()).filename().string() +
                                     ": " + readingReason(ENOENT) + ".");
        for (const std::string& entry : entries) entradas.take(entry);
    }
    return app.exec();
}

}  // namespace tovik::ui
