// Stopping long work from the window: an export started from its sheet and
// stopped by the top bar's Cancelar or by Esc, and a job stopped from the
// busy card. Each leaves no file, partial or final, and the project as it was.
#include "document/project_file.h"
#include "editor/exports.h"
#include "editor/media_processing.h"
#include "editor/previews.h"
#include "tools/backdrop.h"
#include "ui_fixture.h"

#include "compose/build.h"
#include "platform/media/media_fixture.h"
#include "ui/player/preview_player.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QWindow>

#include <functional>
#include <set>

namespace tovik::testing {
namespace {

class CancelInWindow : public WindowTest {
protected:
    static bool waitFor(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    Editor& ed() { return w_->editor(); }

    // A window on a made talking-head stand-in, long enough that its export
    // and its background take seconds.
    void open(double seconds) {
        for (ui::EditorWindow* w : ui::EditorWindow::windows()) delete w;
        const fs::path video = folder_ / "fala.mp4";
        if (!fs::exists(video))
            run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "testsrc2=size=360x640:rate=30:duration=" + std::to_string(seconds), "-f", "lavfi", "-i",
                 "sine=frequency=220:duration=" + std::to_string(seconds), "-shortest", "-pix_fmt", "yuv420p",
                 video.string()});
        EditorServices s = services();
        s.player = std::make_shared<ui::PreviewPlayer>(ui::PreviewPlayer::Options{.workers = 1, .scale = 0.5, .sound = false});
        s.media = std::make_shared<StandardMedia>();
        s.build = [](const Project& p) { return Composer::build(p); };
        w_ = window(s);
        w_->resize(1280, 900);
        ed().exports().revealsExports = false;
        ed().setProject(withClips({seconds}, video.string()));
        ed().flushPendingCommit();
        ASSERT_TRUE(waitFor([&] { return ed().previews().preview() != nullptr && !ed().previews().building(); }));
    }
    // A click at the middle of `control`, sent to the window it sits in.
    static void click(QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        QWidget* top = control->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
        QApplication::processEvents();
    }
    // The shown dialog that has a button reading `text`.
    static QAbstractButton* buttonInADialog(const QString& text) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QDialog*>(top))
                for (auto* b : top->findChildren<QAbstractButton*>())
                    if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }
    // Exportar › Salvar no computador…, answered with `target` in the save panel.
    void startExport(const fs::path& target) {
        click(part<QAbstractButton>(w_, "exportar"));
        ASSERT_TRUE(waitFor([] { return buttonInADialog("Salvar no computador…") != nullptr; }, 10000));
        snapshot(buttonInADialog("Salvar no computador…")->window(), "cancel-export-sheet");
        click(buttonInADialog("Salvar no computador…"));
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(waitFor([&] { return (panel = w_->findChild<QFileDialog*>()) && panel->isVisible(); }, 10000));
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(target.string()));
        static_cast<QDialog*>(panel)->done(QDialog::Accepted);
        QApplication::processEvents();
    }
    // Files in `folder` now, by name.
    static std::set<std::string> namesIn(const fs::path& folder) {
        std::set<std::string> names;
        std::error_code ec;
        if (fs::exists(folder, ec))
            for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
                names.insert(fs::relative(entry.path(), folder).string());
        return names;
    }

    ui::EditorWindow* w_ = nullptr;
};

TEST_F(CancelInWindow, anExportStoppedByItsCancelarOrByEscLeavesNoFileAndTheProjectAsItWas) {
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancelar");
        open(20);
        const fs::path out = folder_ / "saida";
        fs::create_directories(out);
        const fs::path target = out / (byEsc ? "esc.mp4" : "cancelar.mp4");
        const std::string before = projectFileText(ed().project());
        startExport(target);
        ASSERT_EQ(ed().exports().jobs().size(), 1u);
        // Frames on their way: the writer is well into the file.
        ASSERT_TRUE(waitFor([&] {
            const auto& jobs = ed().exports().jobs();
            return !jobs.empty() && std::holds_alternative<ExportJob::Running>(jobs.front().state) &&
                   jobs.front().progress > 0.02;
        }));
        auto* strip = part<QWidget>(w_, "exportacoes");
        auto* cancelar = strip->findChild<QAbstractButton*>("cancelar");
        ASSERT_NE(cancelar, nullptr);
        EXPECT_TRUE(cancelar->isVisible());
        snapshot(w_, byEsc ? "cancel-export-running-esc" : "cancel-export-running");
        if (byEsc)
            QTest::keyClick(w_->windowHandle(), Qt::Key_Escape);
        else
            click(cancelar);
        ASSERT_TRUE(waitFor([&] { return ed().exports().jobs().empty() && !ed().exports().exporting(); }, 10000))
            << "the export went on after its cancel";
        EXPECT_EQ(namesIn(out), std::set<std::string>{}) << "a file was left";
        EXPECT_FALSE(ed().error()) << *ed().error();
        EXPECT_EQ(ed().notice(), "Exportação cancelada");
        EXPECT_EQ(projectFileText(ed().project()), before);
        EXPECT_FALSE(strip->isVisible());
        snapshot(w_, byEsc ? "cancel-export-stopped-esc" : "cancel-export-stopped");
    }
}

// "Fundo atrás da pessoa › Desfocar" stopped from the busy card: the window
// is free at once, the masks stop within a second, nothing is committed and
// no partial file is left in its cache.
TEST_F(CancelInWindow, aBackgroundStoppedFromTheBusyCardCommitsNothing) {
    open(20);
    const std::string before = projectFileText(ed().project());
    const std::size_t steps = ed().history().size();
    Background blur;
    blur.kind = Background::Kind::blur;
    ed().processing().setBackground(blur);
    auto* cancelar = part<QAbstractButton>(w_, "cancelarTrabalho");
    ASSERT_TRUE(waitFor([&] { return ed().busy() && ed().busy()->find('%') != std::string::npos; }));
    ASSERT_TRUE(cancelar->isVisible());
    snapshot(w_, "cancel-background-running");
    click(cancelar);
    EXPECT_FALSE(ed().busy()) << "the window is free at once";
    ASSERT_TRUE(waitFor([&] { return ed().working() == 0; }, 10000)) << "the masks went on after the cancel";
    ed().flushPendingCommit();
    EXPECT_EQ(projectFileText(ed().project()), before);
    EXPECT_EQ(ed().history().size(), steps);
    EXPECT_FALSE(ed().error()) << *ed().error();
    for (const std::string& name : namesIn(tools::backdrop::defaultFolder()))
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    snapshot(w_, "cancel-background-stopped");
}

}  // namespace
}  // namespace tovik::testing
