#include "ui/application.h"

#include "document/url.h"
#include "editor/editor.h"
#include "ui/editor_window.h"
#include "ui/entries.h"
#include "ui/look.h"
#include "ui/menu_table.h"
#include "ui/screens.h"
#include "ui/settings_window.h"
#include "ui/single_instance.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tovik::ui {

namespace {

// Sees every key press before the focused widget does; a press the window's
// keyboard map handles goes no further. Dialogs keep their own keys.
class KeyRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A press travels up to the parents when ignored: decide it once.
        // Any other event in between means the next press is a new one.
        if (event->type() != QEvent::KeyPress) {
            last_ = nullptr;
            return false;
        }
        if (event == last_) return false;
        last_ = event;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* window = qobject_cast<EditorWindow*>(widget->window());
        if (!window) return false;
        return window->handleKey(static_cast<QKeyEvent*>(event));
    }

private:
    const QEvent* last_ = nullptr;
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

// The end-to-end check of the built program: once the launch file is open,
// runs the steps of MERVEX_SMOKE_SCRIPT ("@1.5" puts the playhead at 1.5 s,
// "Editar/Dividir no cursor" triggers that menu item), then closes every
// window, which writes the project.
void runSmokeScript(EditorWindow* w, const QString& script) {
    auto started = std::make_shared<bool>(false);
    auto check = [w, script, started] {
        Editor& ed = w->editor();
        if (*started || ed.busy()) return;
        if (!ed.project().source) {
            if (ed.error()) smokeFailed("the launch file did not open: " + *ed.error());
            return;
        }
        *started = true;
        for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
            if (step.startsWith('@')) {
                bool ok = false;
                const double t = step.mid(1).toDouble(&ok);
                if (!ok) return smokeFailed("bad time step " + step.toStdString());
                ed.seekClamped(t);
                ed.setTime(ed.player().currentTime());
            } else if (QAction* action = menuAction(w, step)) {
                action->trigger();
            } else {
                return smokeFailed("no menu item " + step.toStdString());
            }
            QCoreApplication::processEvents();
        }
        if (ed.error()) return smokeFailed("the script ended with an error: " + *ed.error());
        // The first close closes the project (and writes it), the second the window.
        QApplication::closeAllWindows();
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    };
    QObject::connect(&w->editor(), &Editor::busyChanged, w, [check] { QTimer::singleShot(0, check); });
}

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

void installKeyboardMap() {
    static KeyRouter* router = nullptr;
    if (router) return;
    router = new KeyRouter(qApp);
    qApp->installEventFilter(router);
}

int runWindows(int& argc, char** argv, const std::vector<std::string>& args) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("TOVIK Mervex");
    QApplication::setApplicationDisplayName("TOVIK Mervex");
    QApplication::setDesktopFileName("mervex");
    applyLook(app);
    installKeyboardMap();
    setAppCommands({
        .openSettings = [] { SettingsWindow::open(); },
        .quit = [] { QApplication::closeAllWindows(); },
    });
    // An edit still waiting out its pause is written before the process ends.
    QObject::connect(&app, &QApplication::aboutToQuit, [] {
        for (EditorWindow* window : EditorWindow::windows()) window->flush();
    });

    // Files and links go to the program already running, when there is one.
    const Entradas entradas{.newWindow = openWindow, .signedIn = [] { return false; }};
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
    if (const char* script = std::getenv("MERVEX_SMOKE_SCRIPT"); script && *script)
        runSmokeScript(first, QString::fromUtf8(script));
    if (std::string file = launchFile(args); !file.empty())
        first->editor().load(Url::file(std::filesystem::absolute(file).string()));
    else if (args.size() >= 2)
        // A link, or a file URL as the desktop passes it.
        for (const std::string& entry : launchEntries({args.front(), args.back()})) entradas.take(entry);
    return app.exec();
}

}  // namespace tovik::ui
