// The window as a whole: start screen or studio, title, close rule, busy
// card, the "Ops" alert, sheets bound to editor flags, the menu table and
// the keyboard map of each window.
#include "document/project_file.h"
#include "editor/caption_editing.h"
#include "editor/export_fixture.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "editor/keyboard_map.h"
#include "ui/kit/brand.h"
#include "ui/kit/preferences.h"
#include "ui/shell/application.h"
#include "ui/shell/key_positions.h"
#include "ui/shell/menu_table.h"
#include "ui/shell/window_shell.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QThreadPool>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tovik::testing {
namespace {

// The action titled `path` ("Arquivo/Exportar…") of a window's menu.
QAction* menuAction(ui::EditorWindow* w, const std::vector<QString>& path) {
    QMenu* menu = w->appMenu();
    for (std::size_t i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path[i]) found = a;
        if (!found) return nullptr;
        if (i + 1 == path.size()) return found;
        menu = found->menu();
        if (!menu) return nullptr;
    }
    return nullptr;
}

class WindowScreens : public WindowTest {};

TEST_F(WindowScreens, StartScreenUntilTheProjectHasAVideoThenTheStudio) {
    auto* w = window(services());
    EXPECT_EQ(w->windowTitle(), "TOVIK Mervex");
    EXPECT_FALSE(w->showsStudio());
    EXPECT_EQ(w->barra(), 38);
    EXPECT_EQ(w->minimumSize(), QSize(1080, 680));
    snapshot(w, "window-home");

    Project p = withClips({4, 3});
    p.format = Format::vertical;
    w->editor().files().setFileURL(Url::file((folder_ / "Aula de violão.darivuvazar").string()));
    w->editor().setProject(p);
    QApplication::processEvents();
    EXPECT_TRUE(w->showsStudio());
    EXPECT_EQ(w->barra(), 48);
    EXPECT_EQ(w->windowTitle(), "Aula de violão");
    snapshot(w, "window-studio");

    w->editor().timeline().setBigPreview(true);
    QApplication::processEvents();
    snapshot(w, "window-studio-big-preview");
}

TEST_F(WindowScreens, CloseInTheStudioClosesTheProjectAndKeepsTheWindow) {
    auto* w = window(services());
    w->editor().setProject(withClips({2}));
    QApplication::processEvents();
    QPointer<ui::EditorWindow> alive = w;
    w->close();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w->showsStudio());
    EXPECT_FALSE(w->editor().project().source);
    w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(WindowScreens, CloseWritesAnEditStillWaitingOutItsPause) {
    fs::path file = folder_ / "aula.darivuvazar";
    auto* w = window(services());
    w->editor().files().setFileURL(Url::file(file.string()));
    w->editor().setProject(withClips({2, 2}));
    w->editor().flushPendingCommit();
    Project edited = w->editor().project();
    edited.name = "editado";
    w->editor().setProject(edited);  // still inside the 150 ms pause
    ASSERT_TRUE(w->editor().commitPending());
    w->close();
    QApplication::processEvents();
    EXPECT_NE(readText(file).find("editado"), std::string::npos);
}

TEST_F(WindowScreens, SairInTheStudioQuitsTheProgramAndWritesTheWaitingEdit) {
    fs::path file = folder_ / "aula.darivuvazar";
    auto* w = window(services());
    w->editor().files().setFileURL(Url::file(file.string()));
    w->editor().setProject(withClips({2, 2}));
    w->editor().flushPendingCommit();
    Project edited = w->editor().project();
    edited.name = "editado";
    w->editor().setProject(edited);
    ASSERT_TRUE(w->editor().commitPending());
    ui::setAppCommands({.openSettings = {}, .quit = ui::quitProgram});
    QAction* sair = menuAction(w, {"Arquivo", "Sair"});
    ASSERT_TRUE(sair);
    EXPECT_EQ(sair->shortcut(), QKeySequence("Ctrl+Q"));

    // Sair runs inside the program's event loop, which it must end.
    QTimer::singleShot(0, w, [sair] { sair->trigger(); });
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    hang.start(20000);
    QPointer<ui::EditorWindow> alive = w;
    bool home = false;  // sent back to the start screen on the way out
    QObject::connect(&w->editor(), &Editor::projectChanged, w,
                     [&home, w] { home = home || !w->editor().project().source; });
    const int status = QCoreApplication::exec();
    ui::setAppCommands({});
    EXPECT_EQ(status, 0) << "the event loop was still running";
    EXPECT_FALSE(home);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);  // the window closed with the program
    EXPECT_NE(readText(file).find("editado"), std::string::npos);
}

// Sair while an export runs, an undo just before: the window waits under
// its card (Cancelar keeps it open and the export running), and goes with
// the program once the export ends, the undone state written.
TEST_F(WindowScreens, SairDuringAnExportWaitsUnderTheCardAndWritesTheNewestState) {
    const fs::path file = folder_ / "aula.darivuvazar";
    const fs::path movie = folder_ / "aula.mp4";
    auto* w = window(services());
    Editor& e = w->editor();
    e.files().setFileURL(Url::file(file.string()));
    Project p = withClips({2, 2});
    p.words = {{"Oi", 0.2, 0.5}, {"gente", 0.6, 0.9}};
    e.setProject(p);
    e.flushPendingCommit();
    e.captionEditing().clearCaptions();
    ASSERT_EQ(e.notice(), "1 legenda tirada (Ctrl+Z desfaz)");
    e.undo();
    ASSERT_EQ(e.project().words.size(), 2u);
    QApplication::processEvents();  // the turn of the command and its undo ends
    EXPECT_FALSE(e.notice()) << "the notice went with the state it spoke of";

    StandInExporter exporter;
    exporter.hold();
    e.exports().exporter = exporter.function();
    e.exports().revealsExports = false;
    e.exports().enqueue(e.project(), Url::file(movie.string()), std::nullopt, std::nullopt, false);
    ui::setAppCommands({.openSettings = {}, .quit = ui::quitProgram});
    QAction* sair = menuAction(w, {"Arquivo", "Sair"});
    ASSERT_TRUE(sair);

    const std::string waiting = "Exportando… sair quando terminar";
    QPointer<ui::EditorWindow> alive = w;
    int stage = 0;  // 0: first Sair, 1: cancelled, 2: second Sair, 3: released
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* cancel = alive ? alive->findChild<QAbstractButton*>("cancelarTrabalho") : nullptr;
        const bool carded = e.busy() == waiting && cancel && cancel->isVisible();
        if (stage == 0 && carded) {
            auto* aviso = alive->findChild<QWidget*>("aviso");
            EXPECT_TRUE(aviso && !aviso->isVisible()) << "no notice under the card";
            snapshot(w, "window-quit-waits-for-export");
            cancel->click();  // stays: the window keeps its project, the export goes on
            stage = 1;
        } else if (stage == 1 && !e.busy()) {
            EXPECT_TRUE(alive && alive->isVisible());
            EXPECT_TRUE(e.exports().exporting());
            sair->trigger();
            stage = 2;
        } else if (stage == 2 && carded) {
            exporter.release();
            stage = 3;
        }
    });
    driver.start(20);
    QTimer::singleShot(0, w, [sair] { sair->trigger(); });
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    hang.start(20000);
    const int status = QCoreApplication::exec();
    driver.stop();
    exporter.release();
    ui::setAppCommands({});
    EXPECT_EQ(status, 0) << "the program did not quit once the export ended";
    EXPECT_EQ(stage, 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(readText(movie), "aula.mp4") << "the export ran to its end";
    EXPECT_EQ(readProjectFile(readText(file)).words.size(), 2u) << "the undone state is the one written";
}

TEST_F(WindowScreens, TheFirstSizeKeepsToTheScreenAndToTheMinimum) {
    struct Case {
        QSize available, first;
    };
    for (const Case& c : {Case{{2560, 1400}, {1440, 900}}, Case{{1280, 696}, {1280, 696}},
                          Case{{1366, 768}, {1366, 768}}, Case{{800, 600}, {1080, 680}}, Case{{}, {1440, 900}}})
        EXPECT_EQ(ui::EditorWindow::firstSize(c.available), c.first) << c.available.width() << "x"
                                                                      << c.available.height();
    // A real window on the offscreen screen, smaller than the usual size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(area.width(), 1440);
    auto* w = new ui::EditorWindow(services());
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->size(), ui::EditorWindow::firstSize(area.size()));
    EXPECT_EQ(w->pos(), area.topLeft());
    snapshot(w, "window-first-size-small-screen");
}

TEST_F(WindowScreens, BusyDisablesTheContentAndShowsTheCard) {
    auto* w = window(services());
    w->editor().setBusy("Abrindo…");
    QApplication::processEvents();
    auto* content = w->findChild<QStackedWidget*>();
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->isEnabled());
    snapshot(w, "window-busy");
    w->editor().setBusy(std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(content->isEnabled());
}

// This thread (and the threads it starts) on one processor, with Qt's global
// pool as one processor sizes it; both restored at the end.
class OnOneProcessor {
public:
    OnOneProcessor() {
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        ::sched_setaffinity(0, sizeof one, &one);
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    ~OnOneProcessor() {
        QThreadPool::globalInstance()->setMaxThreadCount(threads_);
        ::sched_setaffinity(0, sizeof before_, &before_);
    }

private:
    cpu_set_t before_{};
    int threads_ = QThreadPool::globalInstance()->maxThreadCount();
};

// Qt's painter hands parts of a large scaled picture to its global pool and
// waits for them: a long job on that pool froze the window on one processor.
TEST_F(WindowScreens, ALongJobOnOneProcessorLeavesThePaintingAndTheClicksFree) {
    OnOneProcessor pinned;
    auto* w = window(services());
    Editor& e = w->editor();
    // The long job runs where every job runs and holds its thread until
    // "Cancelar" is answered (or the test ends).
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    struct Release {
        std::shared_ptr<std::atomic<bool>> cancel;
        ~Release() { *cancel = true; }
    } release{cancel};
    e.work(
        "Gerando legendas…",
        [cancel, started]() -> QCoro::Task<> {
            auto job = [cancel, started] {
                *started = true;
                while (!*cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            };
            co_await onWorker(std::move(job));
        },
        cancel);
    auto* stop = part<QAbstractButton>(w, "cancelarTrabalho");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(spinUntil([&] { return stop->parentWidget()->isVisible(); }, 300));
    ASSERT_TRUE(spinUntil([&] { return started->load(); }));
    ASSERT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "the painter's pool holds the long job";

    // Painting that takes the painter's pool ends while the job runs.
    QImage large(2400, 2400, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::darkCyan);
    EXPECT_EQ(large.scaled(900, 900, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).width(), 900);
    snapshot(w, "window-busy-long-job");

    // A click on the card is answered: the window is free at once.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(cancel->load());
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(stop->parentWidget()->isVisible());
    EXPECT_TRUE(spinUntil(workersIdle));
}

// A picture handed to the window (as the program's argument or a drop) is
// refused: the start screen stays and the alert says why.
TEST_F(WindowScreens, APictureIsRefusedAndTheStartScreenStays) {
    const fs::path picture = folder_ / "foto.png";
    QImage(64, 64, QImage::Format_RGB32).save(QString::fromStdString(picture.string()));
    EditorServices s = services();
    s.media = std::make_shared<StandardMedia>();
    auto* w = window(std::move(s));
    w->editor().files().load(Url::file(picture.string()));
    ASSERT_TRUE(spinUntil([&] { return !w->editor().busy() && w->findChild<QMessageBox*>(); }, 20000));
    auto* alert = w->findChild<QMessageBox*>();
    EXPECT_EQ(alert->text(), "Não deu para abrir foto.png: é uma imagem, não um vídeo.");
    EXPECT_FALSE(w->showsStudio());
    EXPECT_FALSE(w->editor().files().fileURL());
    snapshot(w, "window-picture-refused");
    snapshot(alert, "window-picture-refused-alert");
}

TEST_F(WindowScreens, TheOpsAlertShowsTheErrorAndDismissingItClearsIt) {
    auto* w = window(services());
    w->editor().setError("Não deu para abrir aula.mov");
    QApplication::processEvents();
    auto* alert = w->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Ops");
    EXPECT_EQ(alert->text(), "Não deu para abrir aula.mov");
    snapshot(alert, "window-ops");
    alert->accept();
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().error());
    w->editor().setError("De novo");
    QApplication::processEvents();
    EXPECT_TRUE(w->findChild<QMessageBox*>());
}

// A file's name is shown as the text it is, and a name of any length keeps
// the alert within the screen.
TEST_F(WindowScreens, TheOpsAlertShowsAnOutsideNameAsTextAndWithinTheScreen) {
    auto* w = window(services());
    const std::string name = R"(<h1 style="font-size:200px;color:red">Sumiu</h1><a href="https://exemplo.invalid">aqui</a>.mp4)";
    const std::string sentence = "O vídeo deste projeto não está mais em /home/ana/" + name;
    w->editor().setError(sentence);
    QApplication::processEvents();
    auto* alert = w->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->text().toStdString(), sentence);
    auto* label = alert->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    snapshot(alert, "window-ops-markup");

    w->editor().setError("O vídeo deste projeto não está mais em /home/ana/" + std::string(30000, 'a') + ".mp4");
    QApplication::processEvents();
    alert = w->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_LT(alert->text().size(), 300);
    EXPECT_TRUE(alert->text().contains(QString::fromUtf8("…")));
    alert->adjustSize();
    EXPECT_LE(alert->width(), alert->screen()->availableGeometry().width());
    snapshot(alert, "window-ops-long-name");
}

// A project whose recording and music were moved away: one list of what is
// missing, "Procurar…" on each row, "Abrir sem eles" only once the
// recording is back, a refused file's reason on its row; "Cancelar" leaves
// the start screen as it was.
TEST_F(WindowScreens, AProjectWithMissingFilesShowsTheirListUntilCancelled) {
    writeText(folder_ / "Outra.mov", "outra gravação");
    media->durations["Outra.mov"] = 12;
    media->size = Size{1080, 1920};
    Project p = withClips({3, 4}, (folder_ / "gravações" / "Aula de violão.mov").string());
    p.music = Music{Url::file((folder_ / "gravações" / "trilha <b>forte<b>.m4a").string()), 0.3};
    const fs::path file = folder_ / "Projetos" / "Aula de violão.darivuvazar";
    fs::create_directories(file.parent_path());
    writeText(file, ProjectFiles::withPrints(projectFileText(p, file), p, {{p.source->path(), 30, 1080, 1920}}, file));

    auto* w = window(services());
    Editor& e = w->editor();
    e.files().load(Url::file(file.string()));
    ASSERT_TRUE(spinUntil([&] { return !e.busy() && e.files().missing(); }));
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("faltando");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(w->showsStudio());
    const auto rows = sheet->findChildren<QWidget*>("linhaFaltando");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(part<QLabel>(rows[0], "nome")->text(), "Gravação · Aula de violão.mov");
    EXPECT_EQ(part<QLabel>(rows[1], "nome")->text(), "Música · trilha <b>forte<b>.m4a");
    EXPECT_EQ(part<QLabel>(rows[1], "nome")->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->findChildren<QAbstractButton*>("procurar").size(), 2);
    EXPECT_FALSE(part<QAbstractButton>(sheet, "abrirSem")->isEnabled());
    snapshot(w, "window-missing-files");

    e.files().takeMissing(0, folder_ / "Outra.mov");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w->openSheet("faltando"), sheet);
    auto* refused = part<QLabel>(sheet->findChildren<QWidget*>("linhaFaltando").at(0), "recusado");
    EXPECT_EQ(refused->text().toStdString(),
              "Este não é o mesmo arquivo: Aula de violão.mov tinha 0:30,0 e 1080 × 1920; o escolhido tem 0:12,0 e "
              "1080 × 1920.");
    snapshot(sheet, "window-missing-files-refused");

    QTest::mouseClick(part<QAbstractButton>(sheet, "cancelar"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(e.files().missing());
    EXPECT_FALSE(w->showsStudio());
    EXPECT_EQ(e.project(), Project());
}

TEST_F(WindowScreens, ASheetShowsWhileItsFlagIsSetAndClosingItClearsTheFlag) {
    auto* w = window(services());
    w->editor().sheets().setShortcutsOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("shortcuts");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().sheets().shortcutsOpen());

    // Sheets stay usable while a long operation runs.
    w->editor().setBusy("Exportando…");
    w->editor().sheets().setVersionsOpen(true);
    QApplication::processEvents();
    ASSERT_TRUE(w->openSheet("versions"));
    EXPECT_TRUE(w->openSheet("versions")->isEnabled());
    w->editor().sheets().setVersionsOpen(false);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->openSheet("versions"));
}

TEST(MenuTable, TimelineZoomSteps) {
    struct Case {
        double zoom, duration, in;
    } cases[] = {{40, 60, 50}, {40, 300, 60}, {140, 300, 150}, {150, 300, 150}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ui::zoomedIn(c.zoom, c.duration), c.in) << c.zoom << " " << c.duration;
    EXPECT_DOUBLE_EQ(ui::zoomedOut(1.2), 1);
    EXPECT_DOUBLE_EQ(ui::zoomedOut(1), 1);
    EXPECT_DOUBLE_EQ(ui::zoomedOut(3), 2);
}

TEST_F(WindowScreens, MenuItemsActOnTheirWindowsEditorOnly) {
    auto* a = window(services());
    auto* b = window(services());
    a->editor().setProject(withClips({5}));
    QApplication::processEvents();

    // The source guard: no video, no export sheet.
    menuAction(b, {"Arquivo", "Exportar…"})->trigger();
    EXPECT_FALSE(b->editor().sheets().exportarOpen());
    menuAction(a, {"Arquivo", "Exportar…"})->trigger();
    EXPECT_TRUE(a->editor().sheets().exportarOpen());
    EXPECT_FALSE(b->editor().sheets().exportarOpen());
    a->editor().sheets().setExportarOpen(false);

    // Tab toggle: open, switch, close.
    QAction* legendas = menuAction(a, {"Visualizar", "Legendas"});
    ASSERT_TRUE(legendas);
    EXPECT_EQ(legendas->shortcut(), QKeySequence("Ctrl+3"));
    a->editor().setAba(Aba::midia);
    legendas->trigger();
    EXPECT_EQ(a->editor().aba(), Aba::legendas);
    legendas->trigger();
    EXPECT_FALSE(a->editor().aba());
    EXPECT_TRUE(menuAction(a, {"Visualizar", "Elementos"})->shortcut().isEmpty());
    EXPECT_EQ(b->editor().aba(), Aba::modelos);

    // A command that cannot run here (no microphone) tells its own window only.
    menuAction(a, {"Inserir", "Gravar narração (microfone)"})->trigger();
    EXPECT_TRUE(a->editor().error());
    EXPECT_FALSE(b->editor().error());
}

TEST_F(WindowScreens, TheSafeAreaItemNeedsNoEditorAndShowsInEveryWindow) {
    auto* a = window(services());
    auto* b = window(services());
    const bool before = ui::Preferences::shared().areaSegura();
    menuAction(a, {"Visualizar", "Área segura (9:16)"})->trigger();
    EXPECT_EQ(ui::Preferences::shared().areaSegura(), !before);
    EXPECT_EQ(menuAction(b, {"Visualizar", "Área segura (9:16)"})->isChecked(), !before);
    ui::Preferences::shared().setAreaSegura(before);
}

TEST_F(WindowScreens, TheKeyboardMapActsOnTheWindowThatGetsTheKey) {
    auto* a = window(services());
    auto* b = window(services());
    a->editor().setProject(withClips({5}));
    b->editor().setProject(withClips({5}));
    a->editor().setTime(2);
    b->editor().setTime(3);
    QApplication::processEvents();
    // Through the window object, as the system hands presses over.
    QTest::keyClick(a->windowHandle(), Qt::Key_I);
    EXPECT_EQ(a->editor().timeline().markIn(), 2);
    EXPECT_FALSE(b->editor().timeline().markIn());
    QTest::keyClick(b->windowHandle(), Qt::Key_O);
    EXPECT_EQ(b->editor().timeline().markOut(), 3);
    EXPECT_FALSE(a->editor().timeline().markOut());
}

TEST_F(WindowScreens, EachPressThroughTheWindowIsDecidedOnce) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setProject(withClips({5}));
    ed.player().seek(2);
    QApplication::processEvents();
    QWindow* system = w->windowHandle();
    // Whatever holds the focus, a button or nothing at all.
    for (bool onButton : {false, true}) {
        if (onButton) w->findChild<QAbstractButton*>()->setFocus();
        QTest::keyClick(system, Qt::Key_Space);
        EXPECT_EQ(ed.player().rate(), 1) << onButton;
        QTest::keyClick(system, Qt::Key_Space);
        EXPECT_EQ(ed.player().rate(), 0) << onButton;
    }
    const size_t seeks = playerOf(ed).seeks().size();
    QTest::keyClick(system, Qt::Key_Right);
    ASSERT_EQ(playerOf(ed).seeks().size(), seeks + 1);
    EXPECT_NEAR(playerOf(ed).seeks().back(), 2 + KeyboardMap::frameStep, 1e-9);
    ed.setTime(playerOf(ed).seeks().back());
    QTest::keyClick(system, Qt::Key_T);
    EXPECT_EQ(ed.project().overlays.size(), 1u);
    // A press that goes on (Escape with no big preview) is not handled twice
    // either: nothing happens and nothing breaks.
    QTest::keyClick(system, Qt::Key_Escape);
    EXPECT_FALSE(ed.timeline().bigPreview());
    // A sheet is its own window and keeps its keys.
    ed.sheets().setShortcutsOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("shortcuts");
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_I);
    EXPECT_FALSE(ed.timeline().markIn());
}

// What counts as typing: a field the user can type into that has the focus.
TEST_F(WindowScreens, OnlyAFieldThatTakesTypingHoldsTheKeys) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setProject(withClips({5}));
    ed.setTime(1);
    QApplication::processEvents();
    for (bool readOnly : {false, true}) {
        auto* field = new QLineEdit(w);
        field->setReadOnly(readOnly);
        field->show();
        field->setFocus();
        ed.timeline().setMarkIn(std::nullopt);
        QTest::keyClick(w->windowHandle(), Qt::Key_I);
        EXPECT_EQ(ed.timeline().markIn().has_value(), readOnly);
        EXPECT_EQ(field->text(), readOnly ? "" : "i");
        delete field;
    }
}

TEST(KeyPositions, NativeCodesReadAsTheUSLayoutsKeys) {
    // AZERTY's A sits where US has Q (code 24); QWERTZ's Y where US has Z (52).
    EXPECT_EQ(ui::usKeyAt(24, Qt::Key_A), Qt::Key_Q);
    EXPECT_EQ(ui::usKeyAt(52, Qt::Key_Y), Qt::Key_Z);
    EXPECT_EQ(ui::usKeyAt(25, Qt::Key_Z), Qt::Key_W);
    EXPECT_EQ(ui::usKeyAt(0, Qt::Key_Q), Qt::Key_Q);  // synthesized: its own key
    EXPECT_EQ(ui::usKeyAt(65, Qt::Key_Space), Qt::Key_Space);
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

TEST(WordMark, PictureWhenItReadsElseTheBoldName) {
    guiApp();
    // The screens of the tests after this one find the pictures where the
    // run put them, as the program does.
    struct Restore {
        std::optional<std::string> was;
        ~Restore() {
            if (was) ::setenv("MERVEX_RESOURCES", was->c_str(), 1);
            else ::unsetenv("MERVEX_RESOURCES");
        }
    } restore;
    if (const char* set = std::getenv("MERVEX_RESOURCES")) restore.was = set;
    fs::path dir = home() / "marca";
    fs::create_directories(dir);
    ::setenv("MERVEX_RESOURCES", dir.c_str(), 1);
    // Missing, then present but not a picture: the text at 1.1 × the height.
    for (bool broken : {false, true}) {
        if (broken) writeText(dir / "marca-palavra-escuro.png", "não é png");
        std::unique_ptr<QWidget> mark(ui::Marca::palavra(true, 14));
        auto* label = qobject_cast<QLabel*>(mark.get());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "TOVIK Mervex");
        EXPECT_TRUE(label->font().bold());
        EXPECT_NEAR(label->font().pointSizeF() * 96 / 72, 15.4, 0.01);
    }
    // The two pictures: different artwork, the same height, no text.
    fs::path shipped = fs::path(MERVEX_SOURCE_DIR) / "resources";
    ::setenv("MERVEX_RESOURCES", shipped.c_str(), 1);
    std::unique_ptr<QWidget> dark(ui::Marca::palavra(true, 14)), light(ui::Marca::palavra(false, 14));
    auto* d = qobject_cast<QLabel*>(dark.get());
    auto* l = qobject_cast<QLabel*>(light.get());
    EXPECT_TRUE(d->text().isEmpty());
    EXPECT_EQ(d->height(), 14);
    EXPECT_EQ(l->height(), 14);
    EXPECT_NE(d->pixmap().toImage(), l->pixmap().toImage());
}

TEST(Palette, HexValuesAndBordersDarkerThanFields) {
    EXPECT_EQ(ui::Marca::fundo.name(), "#0a0a0b");
    EXPECT_EQ(ui::Marca::bordaForte.name(), "#3a3a3f");
    EXPECT_EQ(ui::Marca::blocoMusica.name(), "#2f4a3a");
    EXPECT_EQ(ui::Marca::cor, QColor(59, 130, 245));  // 0.23, 0.51, 0.96 rounded
    EXPECT_LT(ui::Marca::borda.lightness(), ui::Marca::campo.lightness());
}


// The save panel of an export: a file the project reads is refused before
// any question to replace it, and the panel stays open for another name; an
// ordinary file that exists is replaced only when asked.
class SavePanel : public EditorTest {
protected:
    void SetUp() override {
        guiApp();
        EditorTest::SetUp();
        for (const char* name : {"fala.mp4", "antigo.mp4"}) std::ofstream(folder_ / name) << "video";
    }

    // Types `name` into the panel and presses its save button.
    static void save(QFileDialog* panel, const QString& name) {
        auto* typed = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(typed, nullptr);
        // The field never holds the keyboard offscreen, so the panel keeps
        // the list's earlier pick, which it reads before the typed name; a
        // person's typing drops it.
        if (auto* list = panel->findChild<QAbstractItemView*>("listView")) list->clearSelection();
        typed->selectAll();
        QTest::keyClicks(typed, name);
        auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    static QMessageBox* shownBox(QFileDialog* panel, const char* name) {
        auto* box = panel->findChild<QMessageBox*>(name);
        return box && box->isVisible() ? box : nullptr;
    }
    static void press(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
};

TEST_F(SavePanel, AFileTheProjectReadsIsRefusedBeforeAnyQuestionToReplaceIt) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    Editor& e = opened(withClips({4}, (folder_ / "fala.mp4").string()),
                       servicesWith(std::make_shared<ui::WindowShell>(&window)));
    e.exports().revealsExports = false;
    std::vector<fs::path> written;
    e.exports().exporter = [&written](const ExportJob& job, const ProgressFn&) { written.push_back(job.url.path()); };

    e.exports().exportVideo();
    QApplication::processEvents();
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(folder_.string()));

    // The video being edited: refused at once, the panel stays for another name.
    QPointer<QFileDialog> alive(panel);
    save(panel, "fala.mp4");
    ASSERT_TRUE(alive);
    QMessageBox* refusal = shownBox(panel, "recusa");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(shownBox(panel, "substituir"), nullptr);
    EXPECT_TRUE(refusal->text().contains("fala.mp4")) << refusal->text().toStdString();
    snapshot(refusal, "painel-salvar-recusa");
    press(refusal, "OK");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(e.exports().jobs().empty());

    // Another file that exists: asked first; "Cancelar" keeps the panel.
    save(panel, "antigo.mp4");
    QMessageBox* question = shownBox(panel, "substituir");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text().contains("antigo.mp4"));
    snapshot(question, "painel-salvar-substituir");
    press(question, "Cancelar");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(e.exports().jobs().empty());

    save(panel, "antigo.mp4");
    question = shownBox(panel, "substituir");
    ASSERT_NE(question, nullptr);
    press(question, "Substituir");
    ASSERT_TRUE(spinUntil([&] { return !e.exports().exporting(); }));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filename(), "antigo.mp4");
    EXPECT_FALSE(e.error());
}

}  // namespace
}  // namespace tovik::testing
