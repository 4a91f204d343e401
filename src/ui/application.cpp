#include "ui/application.h"

#include "document/url.h"
#include "editor/editor.h"
#include "ui/editor_window.h"
#include "ui/look.h"
#include "ui/menu_table.h"
#include "ui/settings_window.h"

#include <QApplication>
#include <QKeyEvent>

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

    EditorWindow* first = openWindow();
    if (std::string file = launchFile(args); !file.empty())
        first->editor().load(Url::file(std::filesystem::absolute(file).string()));
    return app.exec();
}

}  // namespace tovik::ui
