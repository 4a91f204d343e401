// The studio's frame: top bar, tab rail, library frame, export status, the
// versions and shortcuts sheets, and the small shared controls.
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui/home/project_grid.h"
#include "ui_fixture.h"

#include "editor/exports.h"
#include "editor/keyboard_map.h"
#include "ui/kit/controls.h"
#include "ui/kit/small_controls.h"
#include "ui/library/library.h"
#include "ui/library/transcript_view.h"
#include "ui/shell/menu_table.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>

#include <string_view>

namespace tovik::testing {
namespace {

// Drives a real editor window from outside: each windowed test finds widgets by object name, sends
// clicks or keys or changes the Editor, lets Qt process the queue, then compares widgets with
// editor state. The helpers share that pattern, and studio() gives a window whose load is already
// committed, so later edits count as steps of their own. Events have to be processed between a
// change and the check on a widget that follows it through the queue. Layout arithmetic and card
// shades are also checked as plain functions, without a window.
class Studio : public WindowTest {
protected:
    // A window in the studio over a two-clip project, its load committed.
    ui::EditorWindow* studio(std::optional<fs::path> file = std::nullopt) {
        auto* w = window(services());
        // The file is set before the project, so the flush below commits with a destination in
        // place. The versions test relies on this: it expects the file on disk as soon as
        // studio(file) returns.
        if (file) w->editor().files().setFileURL(Url::file(file->string()));
        w->editor().setProject(withClips({4, 3}));
        w->editor().flushPendingCommit();
        QApplication::processEvents();
        return w;
    }
    template <class T = QWidget>
    T* find(QWidget* in, const char* name) {
        // A missing widget records a failure but still returns null, because a fatal assertion
        // needs a void function. A caller that dereferences the result at once would crash after
        // the message.
        T* found = in->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(QWidget* in, const char* name) {
        auto* label = in->findChild<QLabel*>(name);
        // A missing label gives a marker text instead of a crash, so the comparison fails with
        // something readable.
        return label ? label->text() : QString("<none>");
    }
    static void click(QWidget* w) {
        // The fatal assertion leaves only this helper; the calling test goes on after a null
        // widget.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    // Sends one editor flag's sheet up and hands it back.
    QDialog* sheet(ui::EditorWindow* w, const char* name) {
        // Callers raise the flag in the editor first. Processing events here lets the window react
        // to it before the dialog is asked for.
        QApplication::processEvents();
        return w->openSheet(name);
    }
};

TEST_F(Studio, TopBarNamesTheProjectAndItsSaveTime) {
    auto* w = studio();
    auto* bar = find(w, "barraDeCima");
    EXPECT_EQ(bar->height(), 48);
    EXPECT_EQ(text(bar, "nomeDoProjeto"), "Sem nome");
    EXPECT_FALSE(find<QLabel>(bar, "salvoAs")->isVisible());

    w->editor().files().setFileURL(Url::file((folder_ / "Aula.darivuvazar").string()));
    std::tm local{};
    // mktime reads these fields as local time, and -1 lets it work out daylight saving itself, so
    // 09:05 is expected whatever zone the machine is in.
    local.tm_year = 125, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 9, local.tm_min = 5, local.tm_isdst = -1;
    w->editor().files().setSavedAt(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    QApplication::processEvents();
    // The shown name is the file name without its folder or extension.
    EXPECT_EQ(text(bar, "nomeDoProjeto"), "Aula");
    auto* saved = find<QLabel>(bar, "salvoAs");
    EXPECT_TRUE(saved->isVisible());
    EXPECT_EQ(saved->text(), "salvo às 09:05");

    // Nothing of the row sits under the window's own buttons.
    QWidget* menu = nullptr;
    // The menu button is looked up by accessible name across the whole window, not just inside the
    // bar.
    for (auto* b : w->findChildren<ui::BotaoIcone*>())
        if (b->accessibleName() == "Menu") menu = b;
    ASSERT_NE(menu, nullptr);
    // The widgets may have different parents, so both sides are converted to window coordinates
    // before they are compared.
    const int menuRight = menu->mapTo(w, QPoint(menu->width(), 0)).x();
    for (const char* name : {"projetos", "nomeDoProjeto"})
        EXPECT_GT(find(bar, name)->mapTo(w, QPoint(0, 0)).x(), menuRight) << name;
    snapshot(w, "studio-top-bar");
}

TEST_F(Studio, UndoAndRedoFollowTheStacks) {
    auto* w = studio();
    Editor& ed = w->editor();
    auto* undo = find(w, "desfazer");
    auto* redo = find(w, "refazer");
    // Reads both buttons together after events have run, so one comparison covers the pair.
    auto state = [&] {
        QApplication::processEvents();
        return std::pair(undo->isEnabled(), redo->isEnabled());
    };
    // The load may or may not leave an undo step; the test takes what it finds and counts from
    // there.
    EXPECT_EQ(state(), std::pair(!ed.history().empty(), false));

    const std::size_t before = ed.history().size();
    Project p = ed.project();
    p.clips[0].speed = 2;
    ed.setProject(p);
    // Without the flush the edit would still be pending, and the step count below would not be
    // sure to include it.
    ed.flushPendingCommit();
    ASSERT_EQ(ed.history().size(), before + 1);
    EXPECT_EQ(state(), std::pair(true, false));
    click(undo);
    EXPECT_EQ(ed.history().size(), before);
    EXPECT_EQ(state(), std::pair(before > 0, true));
    click(redo);
    EXPECT_EQ(state(), std::pair(true, false));
    click(undo);
    // p is a copy the undo did not touch. Moving its speed from 2 to 3 makes a change that differs
    // from both the restored project and the undone one.
    p.clips[0].speed = 3;
    ed.setProject(p);
    ed.flushPendingCommit();
    EXPECT_EQ(state(), std::pair(true, false));  // a new change empties the redo stack
}

TEST_F(Studio, EmptyPartsOfTheBarLeaveThePressToTheWindow) {
    auto* w = studio();
    auto* bar = find(w, "barraDeCima");
    // Counts the presses that arrive at the window. Qt passes a mouse press on to the parent when
    // a widget ignores it, so a press on bare bar gets here while one accepted by a button does
    // not. Returning false lets the event carry on as usual.
    struct Watch : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            return false;
        }
    } watch;
    w->installEventFilter(&watch);
    // Between the save time and the undo button.
    const QPoint empty((find(bar, "nomeDoProjeto")->geometry().right() + find(bar, "desfazer")->x()) / 2, 24);
    QTest::mousePress(bar, Qt::LeftButton, {}, empty);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, empty);
    EXPECT_EQ(watch.presses, 1);
    click(find(bar, "desfazer"));
    EXPECT_EQ(watch.presses, 1);  // a control keeps its press
}

TEST_F(Studio, RailTogglesTheLibraryAndTheLibraryClosesItself) {
    auto* w = studio();
    Editor& ed = w->editor();
    auto* library = find<ui::Biblioteca>(w, "biblioteca");
    EXPECT_EQ(library->width(), 288);
    auto open = [&](const char* tab) { click(find(w, tab)); };
    // Gathers visibility, title and the checked tabs in one value. Comparing the whole list also
    // catches a second tab left checked after a switch.
    auto shown = [&] {
        QApplication::processEvents();
        std::vector<QString> checked;
        for (auto* b : find(w, "trilho")->findChildren<QAbstractButton*>())
            if (b->isChecked()) checked.push_back(b->accessibleName());
        return std::tuple(library->isVisible(), text(library, "titulo"), checked);
    };
    // Here the tab is set through the editor; the steps below click the rail, so both ways in are
    // covered.
    ed.setAba(Editor::Aba::midia);
    EXPECT_EQ(shown(), std::tuple(true, QString("Mídia"), std::vector<QString>{"Mídia"}));
    snapshot(w, "studio-library-midia");

    open("aba-modelos");  // one click switches
    EXPECT_EQ(shown(), std::tuple(true, QString("Modelos e edições prontas"), std::vector<QString>{"Modelos e edições prontas"}));
    open("aba-modelos");  // the open tab closes the panel
    EXPECT_FALSE(ed.aba());
    EXPECT_FALSE(library->isVisible());
    EXPECT_TRUE(std::get<2>(shown()).empty());
    open("aba-modelos");
    EXPECT_EQ(ed.aba(), Editor::Aba::modelos);

    // Rail label and panel title differ for the filters.
    open("aba-filtros");
    EXPECT_EQ(find<QAbstractButton>(w, "aba-filtros")->text(), "Filtros");
    EXPECT_EQ(text(library, "titulo"), "Filtros e cor");
    // A section of the panel scrolls under the fixed header; the three
    // panels of their own do not use the panel's scroll area.
    EXPECT_NE(library->findChild<QScrollArea*>("secaoFiltros"), nullptr);
    for (const char* own : {"aba-legendas", "aba-fala", "aba-ia"}) {
        open(own);
        // findChild also finds hidden widgets, so the filters section has to be gone from the
        // library's tree, not just out of sight.
        EXPECT_EQ(library->findChild<QScrollArea*>("secaoFiltros"), nullptr) << own;
        if (std::string_view(own) == "aba-fala") {
            EXPECT_NE(library->findChild<ui::TranscriptView*>("transcricao"), nullptr);
        } else if (std::string_view(own) == "aba-legendas") {
            EXPECT_NE(library->findChild<QScrollArea*>("painelLegendas"), nullptr);
        } else {
            EXPECT_NE(library->findChild<QScrollArea*>("painelIA"), nullptr);
        }
    }
    snapshot(w, "studio-library-ia");

    click(find(library, "fecharBiblioteca"));
    EXPECT_FALSE(ed.aba());
    EXPECT_FALSE(library->isVisible());
    snapshot(w, "studio-library-closed");
}

TEST_F(Studio, SharedLibraryStateLastsWhileThePanelIsOnScreen) {
    auto* w = studio();
    Editor& ed = w->editor();
    auto* library = find<ui::Biblioteca>(w, "biblioteca");
    ed.setAba(Editor::Aba::modelos);
    // These fields live on the library rather than on a section, which is why they can outlast a
    // change of tab.
    library->pedido = "vinheta de podcast";
    // The ready-made section fetches its own frame (none in this project),
    // so the frame is set while another tab is open.
    ed.setAba(Editor::Aba::texto);
    library->quadro = QImage(8, 8, QImage::Format_RGB32);
    ed.setAba(Editor::Aba::efeitos);
    EXPECT_TRUE(library->quadro);
    ed.setAba(Editor::Aba::modelos);
    // The text has come through texto and efeitos and back to modelos, with the panel open all the
    // way.
    EXPECT_EQ(library->pedido, "vinheta de podcast");
    ed.setAba(Editor::Aba::texto);
    library->quadro = QImage(8, 8, QImage::Format_RGB32);
    // Closing the panel ends the shared state. No events are processed before the checks, so the
    // reset may not depend on a later turn of the event loop.
    ed.setAba(std::nullopt);
    ed.setAba(Editor::Aba::texto);
    EXPECT_EQ(library->pedido, "");
    EXPECT_FALSE(library->quadro);
    library->pedido = "abertura";
    // The big preview takes the panel off screen without changing the tab, and that counts as
    // leaving too.
    ed.timeline().setBigPreview(true);
    ed.timeline().setBigPreview(false);
    EXPECT_EQ(library->pedido, "");

    EXPECT_EQ(library->narrador(), "");
    library->setNarrador("pt-br-1");
    EXPECT_EQ(library->narrador(), "pt-br-1");
}

TEST_F(Studio, BigPreviewHidesRailAndLibraryAndBringsThemBackOnTheSameTab) {
    auto* w = studio();
    Editor& ed = w->editor();
    ed.setAba(Editor::Aba::audio);
    QApplication::processEvents();
    auto* rail = find(w, "trilho");
    auto* library = find(w, "biblioteca");
    ed.timeline().setBigPreview(true);
    QApplication::processEvents();
    EXPECT_FALSE(rail->isVisible());
    EXPECT_FALSE(library->isVisible());
    EXPECT_TRUE(find(w, "barraDeCima")->isVisible());
    // The tab was not set again, so the title below shows that the editor kept it while the panel
    // was hidden.
    ed.timeline().setBigPreview(false);
    QApplication::processEvents();
    EXPECT_TRUE(rail->isVisible());
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(text(library, "titulo"), "Áudio");
}

TEST_F(Studio, VersionsSheetListsSnapshotsAndRestoresOne) {
    fs::path file = folder_ / "Aula.darivuvazar";
    auto* w = studio(file);
    Editor& ed = w->editor();
    ASSERT_TRUE(fs::exists(file));
    Project first = ed.project();
    // One reading of the fixture's clock is the base for all three ages, so the labels do not
    // depend on how long the test runs.
    const TimePoint now = clock->now();
    // The first two versions are kept before the speed changes, so they hold the original project.
    // The third, after the flush, is 20 seconds old and reads as "agora".
    tovik::ProjectFiles::keepVersion(file, 30, now - std::chrono::hours(24 * 3));
    tovik::ProjectFiles::keepVersion(file, 30, now - std::chrono::minutes(5));
    Project p = ed.project();
    p.clips[0].speed = 2;
    ed.setProject(p);
    ed.flushPendingCommit();
    tovik::ProjectFiles::keepVersion(file, 30, now - std::chrono::seconds(20));

    ed.sheets().setVersionsOpen(true);
    QDialog* dialog = sheet(w, "versions");
    ASSERT_NE(dialog, nullptr);
    // Saving keeps versions of its own too: the list is the folder's, newest first.
    auto rows = dialog->findChildren<QWidget*>("versao");
    ASSERT_EQ(rows.size(), qsizetype(tovik::ProjectFiles::versions(file).size()));
    ASSERT_GE(rows.size(), 3);
    // Rows are counted from the old end, because versions kept by saving can add newer rows at the
    // front.
    EXPECT_EQ(text(rows.back(), "quando"), "há 3 dias");
    EXPECT_EQ(text(rows[rows.size() - 2], "quando"), "há 5 minutos");
    EXPECT_EQ(text(rows[rows.size() - 3], "quando"), "agora");
    EXPECT_EQ(dialog->width(), 540);
    snapshot(dialog, "studio-versions");

    // Back to the oldest: one undoable step, and the sheet closes.
    const std::size_t steps = ed.history().size();
    // The button is searched for inside the last row, since the name alone would not tell which
    // version it restores.
    click(rows.back()->findChild<QAbstractButton*>("voltar"));
    EXPECT_EQ(ed.project().clips[0].speed, first.clips[0].speed);
    // The restore adds a step instead of rewinding the history, so the undo below gets the speed
    // of 2 back.
    EXPECT_EQ(ed.history().size(), steps + 1);
    EXPECT_FALSE(ed.sheets().versionsOpen());
    ed.undo();
    EXPECT_EQ(ed.project().clips[0].speed, 2);
}

TEST_F(Studio, VersionsSheetOfAnUnsavedProjectSaysThereAreNone) {
    auto* w = studio();
    w->editor().sheets().setVersionsOpen(true);
    QDialog* dialog = sheet(w, "versions");
    ASSERT_NE(dialog, nullptr);
    // Without a file URL there is no folder of versions to list.
    EXPECT_TRUE(dialog->findChildren<QWidget*>("versao").isEmpty());
    EXPECT_TRUE(text(dialog, "semVersoes").startsWith("Ainda não há versões guardadas"));
    auto buttons = dialog->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Fechar");
    snapshot(dialog, "studio-versions-empty");
    // Return closes it.
    QTest::keyClick(dialog, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().sheets().versionsOpen());
}

// The keys of a shortcuts row as the window's bindings name them.
QString portable(const QString& keys) {
    // Translates the sheet's Portuguese names and arrow signs into Qt's portable names. Other
    // texts pass through unchanged, so "Ctrl+/" has to match as written; a new localized key name
    // in the sheet needs a line here.
    if (keys == "Espaço") return "Space";
    if (keys == "Delete") return "Del";
    if (keys == "←") return "Left";
    if (keys == "→") return "Right";
    if (keys == "↑") return "Up";
    if (keys == "↓") return "Down";
    return keys;
}

TEST_F(Studio, ShortcutsSheetListsTheKeysTheWindowReallyHandles) {
    auto* w = studio();
    w->editor().sheets().setShortcutsOpen(true);
    QDialog* dialog = sheet(w, "shortcuts");
    ASSERT_NE(dialog, nullptr);
    auto keys = dialog->findChildren<QLabel*>("teclas");
    auto texts = dialog->findChildren<QLabel*>("descricao");
    // Keys and descriptions are parallel lists, one of each per row. A row added to or removed
    // from the sheet changes both counts.
    ASSERT_EQ(keys.size(), 24);
    ASSERT_EQ(texts.size(), 24);
    EXPECT_EQ(keys.front()->text(), "Espaço");
    EXPECT_EQ(texts.front()->text(), "Tocar / pausar");
    EXPECT_EQ(keys.back()->text(), "Ctrl+/");
    EXPECT_EQ(texts.back()->text(), "Esta lista");
    EXPECT_EQ(dialog->width(), 520);
    snapshot(dialog, "studio-shortcuts");

    // Every key written there is bound: the keyboard map, the menus or the
    // window's own close. Mouse gestures are not keys.
    std::set<QString> bound;
    for (const KeyBinding& b : KeyboardMap::table())
        bound.insert(QKeySequence(int(b.key) | int(b.modifiers)).toString(QKeySequence::PortableText));
    // A std::function rather than auto, because the lambda calls itself to go down into submenus.
    std::function<void(const std::vector<ui::MenuItem>&)> walk = [&](const std::vector<ui::MenuItem>& items) {
        for (const auto& item : items) {
            // Menu shortcuts go in as they are written, so they match only if the table already
            // spells them in the portable form.
            if (!item.shortcut.empty()) bound.insert(QString::fromStdString(item.shortcut));
            walk(item.items);
        }
    };
    for (const ui::Menu& menu : ui::menuTable()) walk(menu.items);
    for (QAction* a : w->actions()) bound.insert(a->shortcut().toString(QKeySequence::PortableText));
    for (QLabel* label : keys)
        for (const QString& key : label->text().split("  ")) {
            if (key.endsWith("clique")) continue;
            EXPECT_TRUE(bound.count(portable(key))) << key.toStdString();
        }

    QTest::keyClick(dialog, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().sheets().shortcutsOpen());
}

// Progress is a fraction from 0 to 1. The name matters where a test reads the tooltip or the
// clipboard.
ExportJob job(ExportJob::State state, double progress = 0, const std::string& name = "video.mp4") {
    ExportJob j;
    j.url = Url::file("/tmp/exportados/" + name);
    j.state = std::move(state);
    j.progress = progress;
    return j;
}

TEST_F(Studio, ExportStatusFollowsTheQueue) {
    auto* w = studio();
    Editor& ed = w->editor();
    auto* view = find(w, "exportacoes");
    auto* bar = find(w, "barraDeCima");
    struct Case {
        const char* name;
        std::vector<ExportJob> jobs;
        // progress also decides the clear button, which is expected exactly when the progress bar
        // is hidden. reveal covers both the show and the share button.
        bool shown, progress;
        QString summary;
        bool reveal;
    };
    // The percentage is cut, not rounded: 0.456 gives 45% and 0.999 gives 99%. The position counts
    // the job under way, so one done and one running of three reads "2 de 3". Reveal needs at
    // least one done file and nothing left to run: it is off in "running" despite the finished
    // job, and off when all failed.
    const std::vector<Case> cases = {
        {"empty", {}, false, false, "", false},
        {"running", {job(ExportJob::Done{}), job(ExportJob::Running{}, 0.456), job(ExportJob::Waiting{})}, true, true,
         "Exportando 2 de 3 · 45%", false},
        {"almost", {job(ExportJob::Running{}, 0.999)}, true, true, "Exportando 1 de 1 · 99%", false},
        {"waiting", {job(ExportJob::Waiting{})}, true, true, "Exportando 1 de 1 · 0%", false},
        {"done-one", {job(ExportJob::Done{})}, true, false, "✓ 1 exportado", true},
        {"done-three", {job(ExportJob::Done{}), job(ExportJob::Done{}), job(ExportJob::Done{})}, true, false,
         "✓ 3 exportados", true},
        {"failed", {job(ExportJob::Done{}), job(ExportJob::Failed{"Sem espaço no disco"}, 0.3, "b.mp4"), job(ExportJob::Done{})},
         true, false, "2 exportado(s), 1 com erro", true},
        {"all-failed", {job(ExportJob::Failed{"x"}), job(ExportJob::Failed{"y"})}, true, false, "0 exportado(s), 2 com erro",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the same window in order, so each also checks the change from the one
        // before, such as the progress bar going away between "waiting" and "done-one".
        ed.exports().setJobs(c.jobs);
        QApplication::processEvents();
        EXPECT_EQ(view->isVisible(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(find(view, "progresso")->isVisible(), c.progress);
        EXPECT_EQ(text(view, "resumo"), c.summary);
        EXPECT_EQ(find(view, "mostrar")->isVisible(), c.reveal);
        EXPECT_EQ(find(view, "compartilhar")->isVisible(), c.reveal);
        EXPECT_EQ(find(view, "limpar")->isVisible(), !c.progress);
        // The bar counts in thousandths, finer than the label: 0.456 is 456 here and 45% in the
        // text.
        if (std::string(c.name) == "running") { EXPECT_EQ(find<QProgressBar>(view, "progresso")->value(), 456); }
        if (std::string(c.name) == "failed") {
            EXPECT_TRUE(find(view, "resumo")->toolTip().contains("b.mp4: Sem espaço no disco"));
        }
        snapshot(bar, std::string("studio-exports-") + c.name);
    }
    // Sharing: the done files (only) go to the clipboard as files, for a
    // chat, a browser or the file manager to paste.
    ed.exports().setJobs({job(ExportJob::Done{}, 1, "a.mp4"), job(ExportJob::Failed{"x"}, 0, "b.mp4"),
                          job(ExportJob::Done{}, 1, "c.mp4")});
    QApplication::processEvents();
    auto* share = find<QMenu>(view, "menuCompartilhar");
    ASSERT_TRUE(share);
    // Emits the signal Qt sends before a menu opens, so entries filled in at that moment exist
    // without a popup on screen.
    emit share->aboutToShow();
    QAction* copy = share->findChild<QAction*>("copiarArquivo");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Copiar os arquivos");
    // Two done files give two of these actions; the failed one gets none.
    EXPECT_EQ(share->findChildren<QAction*>("abrirCom").size(), 2);
    copy->trigger();
    // The clipboard owns this object, so the test only reads it and does not delete it.
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->urls(), (QList<QUrl>{QUrl("file:///tmp/exportados/a.mp4"), QUrl("file:///tmp/exportados/c.mp4")}));
    // File managers of the GNOME family read this format: the verb on the first line, then one URL
    // per line, here with no line break at the end.
    EXPECT_EQ(pasted->data("x-special/gnome-copied-files"),
              "copy\nfile:///tmp/exportados/a.mp4\nfile:///tmp/exportados/c.mp4");
    EXPECT_EQ(ed.notice().value_or(""), "Vídeos copiados: cole numa conversa, no navegador ou numa pasta.");

    // "Limpar" takes every entry away, failed ones too.
    click(find(view, "limpar"));
    EXPECT_TRUE(ed.exports().jobs().empty());
    EXPECT_FALSE(view->isVisible());
}

TEST(Flow, ArrangesRowsByTheStrictWidthTest) {
    using ui::Flow;
    EXPECT_TRUE(Flow::arrange({}, 8, std::nullopt).empty());
    // 40 + 8 + 40 = 88 fits in 100; a third item would need 136 and starts a new row. The first
    // row is as tall as its tallest item, 20, so the second starts at 20 + 8 = 28.
    auto rows = Flow::arrange({{40, 10}, {40, 20}, {40, 12}}, 8, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].indices, (std::vector<int>{0, 1}));
    EXPECT_EQ(rows[0].offsets, (std::vector<int>{0, 48}));
    EXPECT_EQ(rows[0].width, 88);
    EXPECT_EQ(rows[0].height, 20);
    EXPECT_EQ(rows[1].y, 28);
    EXPECT_EQ(rows[1].offsets, (std::vector<int>{0}));
    // Exactly as wide as the room left stays on the row; wider than the
    // whole width sits alone at 0.
    EXPECT_EQ(Flow::arrange({{40, 10}, {52, 10}}, 8, 100).size(), 1u);
    // The 150 does not fit after the 40 and takes its own row past the limit; the 10 cannot follow
    // it either, which makes three rows.
    auto wide = Flow::arrange({{40, 10}, {150, 10}, {10, 10}}, 8, 100);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[1].offsets, (std::vector<int>{0}));
    EXPECT_EQ(wide[1].width, 150);
    // No width: one row.
    EXPECT_EQ(Flow::arrange({{40, 10}, {150, 10}, {10, 10}}, 8, std::nullopt).size(), 1u);
}

TEST_F(Studio, FlowPlacesWidgetsAndMeasuresTheirHeight) {
    QWidget box;
    auto* flow = new ui::Flow(8, &box);
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
    EXPECT_EQ(flow->heightForWidth(100), 0);
    std::vector<QWidget*> chips;
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QWidget(&box);
        chip->setFixedSize(40, 20);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    // Two chips take 88 of the 100 and the third wraps, so the height is 20 + 8 + 20 = 48.
    EXPECT_EQ(flow->heightForWidth(100), 48);
    flow->setGeometry(QRect(5, 5, 100, 48));
    // Positions include the rectangle's origin: 5 + 40 + 8 = 53 across, and 5 + 20 + 8 = 33 down
    // for the second row.
    EXPECT_EQ(chips[1]->pos(), QPoint(53, 5));
    EXPECT_EQ(chips[2]->pos(), QPoint(5, 33));
}

TEST_F(Studio, CommitFieldHandsOverOnlyFinishedChangedText) {
    std::vector<QString> commits;
    auto holder = std::make_unique<QWidget>();
    // Declared before it is built, so that the callback can capture the variable and reach the
    // finished field.
    ui::CommitField* field = nullptr;
    field = new ui::CommitField("Título", "Aula", [&](const QString& t) {
        commits.push_back(t);
        // Storing the value tells the field what is committed. The loss of focus below then finds
        // nothing changed.
        field->setValue(t);  // the owner stores it
    }, holder.get());
    holder->show();
    field->setFocus();
    EXPECT_EQ(field->placeholderText(), "Título");
    QTest::keyClicks(field, " 1");
    EXPECT_TRUE(commits.empty());  // nothing while typing
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commits, std::vector<QString>{"Aula 1"});
    field->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(commits.size(), 1u);  // unchanged text is never committed

    // The owner's new value wins over an edit in progress.
    QTest::keyClicks(field, "x");
    field->setValue("Outra");
    EXPECT_EQ(field->text(), "Outra");
    EXPECT_EQ(commits.size(), 1u);

    // Closing the panel hands over what was typed.
    QTest::keyClicks(field, "!");
    // No events are processed before the check, so the text has to be handed over during the hide
    // itself.
    holder->hide();
    EXPECT_EQ(commits.back(), "Outra!");
    EXPECT_EQ(commits.size(), 2u);
}

TEST(EstiloCartao, PressedIsDarkerThanRestingEvenWhileHovered) {
    using ui::EstiloCartao::brilho;
    // The arguments are pressed, then hovered. Zero is the resting shade, a positive result is
    // brighter and a negative one darker; once pressed, hovering makes no difference.
    EXPECT_DOUBLE_EQ(brilho(false, false), 0);
    EXPECT_DOUBLE_EQ(brilho(false, true), 0.06);
    EXPECT_DOUBLE_EQ(brilho(true, true), -0.05);
    EXPECT_DOUBLE_EQ(brilho(true, false), -0.05);
}

TEST_F(Studio, TheProjectCardBrightensUnderThePointerAndDarkensWhilePressed) {
    QWidget box;
    box.resize(170, 300);
    auto* card = new ui::ProjectCard("/tmp/aula.darivuvazar", "Aula de violão", "há 5 minutos", &box);
    card->setGeometry(10, 10, 140, ui::ProjectCard::heightFor(140));
    box.show();
    auto grey = [&] {
        QApplication::processEvents();
        // Reduces one pixel to a single grey level, so the shades can be compared as numbers.
        return qGray(card->grab().toImage().pixel(12, 16));  // the placeholder's fill
    };
    const int rest = grey();
    QEvent enter(QEvent::Enter);
    // The event is sent directly, so the real pointer's position plays no part.
    QApplication::sendEvent(card, &enter);
    auto* ease = card->findChild<QVariantAnimation*>();  // the 0.12 s ease
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->duration(), 120);
    // A sample taken during the ease would be an in-between shade, and the last comparison needs
    // the final one.
    ASSERT_TRUE(spinUntil([&] { return ease->state() == QAbstractAnimation::Stopped; }));
    const int hovered = grey();
    EXPECT_GT(hovered, rest);
    snapshot(&box, "project-card-hover");
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
    // There is no wait here, so the darker shade has to show right after the press instead of
    // easing in.
    EXPECT_LT(grey(), rest);  // pressed wins over the pointer
    snapshot(&box, "project-card-pressed");
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
    // No leave event was sent, so the card goes back to the hovered shade, not the resting one.
    EXPECT_EQ(grey(), hovered);
}

}  // namespace
}  // namespace tovik::testing
