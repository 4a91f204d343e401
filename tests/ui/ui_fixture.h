#pragma once
// Windows for tests: a QApplication on the offscreen platform with the
// application's look, the user's folders private to the process (as the
// editor tests have them), editors over fake media and a quick preview
// build, and PNG snapshots of every screen a test drives, written into the
// build folder for people to look at.
#include "editor/editor_fixture.h"
#include "editor/worker.h"
#include "ui/kit/brand.h"
#include "ui/kit/look.h"
#include "ui/shell/application.h"
#include "ui/shell/editor_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovik::testing {

inline QApplication& guiApp() {
    static QApplication* instance = [] {
        home();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The screens show the shipped word mark, as the program does.
        ::setenv("MERVEX_RESOURCES", MERVEX_SOURCE_DIR "/resources", 0);
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        ui::applyLook(*app);
        ui::installKeyboardMap();
        app->setQuitOnLastWindowClosed(false);
        return app;
    }();
    return *instance;
}

// The child of `w` of type T named `name`; a failure of the test when absent.
template <class T = QWidget>
T* part(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Whether no work runs off the main thread: the editor's and the screens'
// jobs run on the program's pools. What a finished job hands back is already
// posted, and the next turn of the event loop delivers it.
inline bool workersIdle() {
    return workPool().activeThreadCount() == 0 && waitingPool().activeThreadCount() == 0 &&
           QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Every busy text the Editor shows while this lives. A job whose worker ends
// before the coroutine that started it waits goes on at once, inside the
// click that started it: its busy text came and went, and only this saw it.
class BusySeen {
public:
    explicit BusySeen(Editor& e) {
        QObject::connect(&e, &Editor::busyChanged, &scope_, [this, &e] {
            if (e.busy()) texts_.push_back(*e.busy());
        });
    }
    bool saw(const std::string& text) const { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); }

private:
    std::vector<std::string> texts_;
    QObject scope_;
};

// Writes `widget` as "<name>.png" into the snapshot folder.
inline void snapshot(QWidget* widget, const std::string& name) {
    const char* folder = std::getenv("MERVEX_SNAPSHOTS");
    fs::path dir = folder && *folder ? fs::path(folder) : fs::temp_directory_path() / "mervex-snapshots";
    fs::create_directories(dir);
    // A change deep in a panel climbs one layout per turn of the event loop
    // (events posted while posted events run wait for the next turn); the
    // running program settles within a few turns, so the picture waits too.
    for (int turn = 0; turn < 12; ++turn) QApplication::processEvents();
    widget->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
}

// Whether the window shows the keyboard's focus ring around `control`: the
// ring stands around it, and its stroke in the accent colour is in the
// window's picture on each of the four sides.
inline bool focusRingAround(QWidget* control) {
    QWidget* top = control->window();
    auto* ring = top->findChild<QWidget*>("anelDeFoco");
    if (!ring || !ring->isVisible()) return false;
    const QRect around = ring->geometry();
    const QRect inside(control->mapTo(top, QPoint(0, 0)), control->size());
    if (!around.intersects(inside) || !around.adjusted(-4, -4, 4, 4).contains(inside.center())) return false;
    const QImage picture = top->grab(around).toImage();
    const auto accent = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return std::abs(c.red() - ui::Marca::cor.red()) + std::abs(c.green() - ui::Marca::cor.green()) +
                   std::abs(c.blue() - ui::Marca::cor.blue()) < 90;
    };
    // Across the stroke at the middle of each side.
    const int w = picture.width(), h = picture.height();
    const auto side = [&](auto at) {
        for (int d = 0; d < 4; ++d)
            if (at(d)) return true;
        return false;
    };
    return w > 8 && h > 8 && side([&](int d) { return accent(w / 2, d); }) &&
           side([&](int d) { return accent(w / 2, h - 1 - d); }) && side([&](int d) { return accent(d, h / 2); }) &&
           side([&](int d) { return accent(w - 1 - d, h / 2); });
}

class WindowTest : public EditorTest {
protected:
    void SetUp() override {
        guiApp();
        EditorTest::SetUp();
    }
    void TearDown() override {
        for (ui::EditorWindow* w : ui::EditorWindow::windows()) delete w;
        settle(10);
        EditorTest::TearDown();
    }
    // A shown window over the test's services, at the usual first size
    // whatever the size of the offscreen screen.
    ui::EditorWindow* window(EditorServices s) {
        auto* w = new ui::EditorWindow(std::move(s));
        w->resize(ui::EditorWindow::usualFirst);
        w->show();
        QApplication::processEvents();
        return w;
    }
};

}  // namespace tovik::testing
