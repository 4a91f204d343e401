// The transport bar under the preview, the clip speed panel and the export
// sheet, each driven over a real editor; behaviour of the commands they call
// is tested with the editor itself.
#include "document/color_adjust.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "editor/export_fixture.h"
#include "platform/media/media_fixture.h"
#include "editor/exports.h"
#include "editor/recording.h"
#include "ui/kit/controls.h"
#include "ui/kit/preferences.h"
#include "ui/kit/tabular.h"
#include "ui/player/transport.h"
#include "ui/sheets/export_sheet.h"
#include "ui/timeline/speed_panel.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>
#include <mutex>

namespace tovik::testing {
namespace {

// Titles must match exactly, including the "…" some entries end in. A title that is not in the
// menu gives null, so a caller that triggers the result directly relies on the entry being there.
QAction* item(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

class TransportBar : public WindowTest {
protected:
    // A studio window over `p`, its load committed.
    ui::EditorWindow* studio(Project p) {
        // The load is flushed before the test gets the window, so a history size read later counts
        // only what the test itself does. The events are processed last, once the project is in
        // place.
        auto* w = window(services());
        w->editor().setProject(std::move(p));
        w->editor().flushPendingCommit();
        QApplication::processEvents();
        return w;
    }
    static ui::Transporte* bar(ui::EditorWindow* w) { return w->findChild<ui::Transporte*>(); }
};

TEST_F(TransportBar, ReadsThePlayheadTheLengthAndTheMarkedIntervalInOrder) {
    auto* w = studio(withClips({4, 3}));
    Editor& ed = w->editor();
    ui::Transporte* t = bar(w);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->height(), 40);
    // The left figure is the playhead and the right one the clips' total, 4 + 3 = 7 s, both with
    // one decimal after a comma.
    ed.setTime(2.5);
    EXPECT_EQ(t->tempo()->texto().toStdString(), "0:02,5 / 0:07,0");

    // The marks go in backwards, in at 5.0 and out at 1.3. The label has to sort them, so it reads
    // 1,3 to 5,0 and not the order in which they were set.
    ed.timeline().setMarkIn(5.0);
    EXPECT_FALSE(t->intervalo()->isVisibleTo(t)) << "one mark alone shows no interval";
    ed.timeline().setMarkOut(1.3);  // set before the in mark
    EXPECT_TRUE(t->intervalo()->isVisibleTo(t));
    EXPECT_EQ(t->intervalo()->texto().toStdString(), "Intervalo 0:01,3–0:05,0");
    snapshot(t, "transport");
    snapshot(w, "transport-in-studio");

    // With no clips the length must read as zero, not as something left from the project before.
    // The playhead stood at 2.5, so it is moved back to 0 for the left figure.
    ed.setProject(withClips({}, "/tmp/mervex-nao-existe/vazio.mov"));
    ed.setTime(0);
    EXPECT_EQ(t->tempo()->texto().toStdString(), "0:00,0 / 0:00,0");
}

TEST_F(TransportBar, FormatPickerWritesOneStepAndStoresVerticalAsAbsent) {
    auto* w = studio(withClips({4, 3}));
    Editor& ed = w->editor();
    ui::Transporte* t = bar(w);
    ui::Preferences& prefs = ui::Preferences::shared();
    // The preferences are one shared object that outlives this window. The test sets the state it
    // needs here and switches it off again at the end, so that later tests do not inherit it.
    prefs.setAreaSegura(true);
    EXPECT_EQ(t->formato()->text(), "9:16");
    EXPECT_TRUE(t->areaSegura()->isEnabled());
    EXPECT_TRUE(t->areaSegura()->ativo());

    const std::size_t before = ed.history().size();
    item(t->menuDeFormato(), "16:9")->trigger();
    EXPECT_EQ(ed.project().format, Format::horizontal);
    EXPECT_EQ(ed.history().size(), before + 1);
    EXPECT_EQ(t->formato()->text(), "16:9");
    EXPECT_FALSE(t->areaSegura()->isEnabled()) << "the guide is for 9:16 only";
    // The icon marks the format in use, so exactly one of these two entries carries it and it
    // moves with the choice.
    EXPECT_FALSE(item(t->menuDeFormato(), "16:9")->icon().isNull());
    EXPECT_TRUE(item(t->menuDeFormato(), "9:16")->icon().isNull());
    snapshot(t, "transport-16x9");

    // Choosing 9:16 clears the optional instead of storing a vertical value, so code that reads
    // the format must take an absent one as 9:16. It still counts as an edit and records its own
    // step.
    item(t->menuDeFormato(), "9:16")->trigger();
    EXPECT_FALSE(ed.project().format.has_value());
    EXPECT_EQ(ed.history().size(), before + 2);
    EXPECT_EQ(t->formato()->text(), "9:16");
    EXPECT_FALSE(item(t->menuDeFormato(), "9:16")->icon().isNull());
    EXPECT_TRUE(t->areaSegura()->isEnabled());
    EXPECT_TRUE(t->areaSegura()->ativo()) << "back on 9:16 the switch keeps its state";

    // One undo takes the project from the absent format back to 16:9, which shows that clearing
    // the optional is undone like any other change.
    ed.undo();
    EXPECT_EQ(ed.project().format, Format::horizontal);
    prefs.setAreaSegura(false);
}

TEST_F(TransportBar, SwitchesActAtOnceWithoutUndoSteps) {
    auto* w = studio(withClips({4}));
    Editor& ed = w->editor();
    ui::Transporte* t = bar(w);
    // The baseline for the whole test: the guide, the big preview and playback are all toggled
    // before the size is compared again at the end.
    const std::size_t steps = ed.history().size();
    // The shared preference may hold either value by now; the first click must find it off for the
    // expectations below to hold.
    ui::Preferences::shared().setAreaSegura(false);

    QTest::mouseClick(t->areaSegura(), Qt::LeftButton);
    EXPECT_TRUE(ui::Preferences::shared().areaSegura());
    EXPECT_TRUE(t->areaSegura()->ativo());
    QTest::mouseClick(t->areaSegura(), Qt::LeftButton);
    EXPECT_FALSE(ui::Preferences::shared().areaSegura());

    QTest::mouseClick(t->previaGrande(), Qt::LeftButton);
    EXPECT_TRUE(ed.timeline().bigPreview());
    EXPECT_TRUE(t->previaGrande()->ativo());
    snapshot(w, "transport-big-preview");
    QTest::mouseClick(t->previaGrande(), Qt::LeftButton);
    EXPECT_FALSE(ed.timeline().bigPreview());
    EXPECT_FALSE(t->previaGrande()->ativo());

    EXPECT_EQ(t->tocar()->accessibleName(), "Tocar");
    // One button both starts and stops playback. The player's rate goes from 0 to 1 and back, and
    // the accessible name gives the action the next click will do.
    QTest::mouseClick(t->tocar(), Qt::LeftButton);
    EXPECT_EQ(ed.player().rate(), 1);
    EXPECT_EQ(t->tocar()->accessibleName(), "Pausar");
    QTest::mouseClick(t->tocar(), Qt::LeftButton);
    EXPECT_EQ(ed.player().rate(), 0);
    EXPECT_EQ(t->tocar()->accessibleName(), "Tocar");
    EXPECT_EQ(ed.history().size(), steps);
}

TEST_F(TransportBar, StopButtonCountsWholeSecondsOfTheRecording) {
    auto* w = studio(withClips({4}));
    Editor& ed = w->editor();
    ui::Transporte* t = bar(w);
    EXPECT_FALSE(t->pararVoz()->isVisibleTo(t));
    // The start is put 3.7 s in the past on the test's clock, so no real time has to pass. The
    // count drops the fraction: 3700 ms reads 3 s, and 400 ms more makes 4100 ms, which reads 4 s.
    ed.recording().setVoiceOverSince(clock->now() - std::chrono::milliseconds(3700));
    EXPECT_TRUE(t->pararVoz()->isVisibleTo(t));
    EXPECT_EQ(t->pararVoz()->text(), "Parar (3 s)");
    snapshot(t, "transport-voice-over");
    clock->advance(400);
    // The refresh is called by hand, so the new count does not depend on a timer firing during the
    // test.
    t->atualizar();
    EXPECT_EQ(t->pararVoz()->text(), "Parar (4 s)");
    ed.recording().setVoiceOverSince(std::nullopt);
    EXPECT_FALSE(t->pararVoz()->isVisibleTo(t));
}

// --- The clip speed panel ---

TEST(SpeedSlider, PositionsSnapNearOneAndRoundByRange) {
    // Each pair is a raw slider speed and the speed stored for it. Strictly between 0.95 and 1.05
    // it snaps to 1; the two ends do not, so 0.95 stays and 1.05 rounds to 1.1. Below 1 two
    // decimals are kept (0.123 gives 0.12), above 1 only one (2.34 gives 2.3). The result is held
    // within 0.1 to 10, and NaN falls to the lower end.
    const std::pair<double, double> cases[] = {
        {0.96, 1},  {1.049, 1},  {0.949, 0.95}, {0.95, 0.95}, {1.05, 1.1},  {2.34, 2.3},
        {0.123, 0.12}, {12, 10}, {10, 10},     {0.05, 0.1},  {std::nan(""), 0.1},
    };
    for (auto [s, stored] : cases) EXPECT_DOUBLE_EQ(ui::velocidadeDoControle(s), stored) << s;
    // The text uses a decimal comma and drops trailing zeros, so 1 reads "1×" and not "1,0×".
    EXPECT_EQ(ui::textoDaVelocidade(0.25), "0,25×");
    EXPECT_EQ(ui::textoDaVelocidade(1), "1×");
    EXPECT_EQ(ui::textoDaVelocidade(1.5), "1,5×");
}

class SpeedPanel : public WindowTest {
protected:
    Editor& withProject(std::vector<double> lengths) {
        Editor& e = opened(withClips(std::move(lengths)));
        return e;
    }
    // The clip is looked up again on each call, so an expectation written after an edit or an undo
    // reads the project as it is then.
    const Clip& clip(Editor& e, std::size_t i) { return e.project().clips[i]; }
    // One edit of the panel, committed: the steps it recorded.
    int commitSteps(Editor& e, const std::function<void()>& act) {
        // The order matters: the count starts before the action, and the pending edit is flushed
        // before the steps are read. Without the flush an edit still waiting to be committed could
        // be missed.
        stepsFromHere(e);
        act();
        e.flushPendingCommit();
        return steps(e);
    }
};

TEST_F(SpeedPanel, ConstantSpeedWritesOneStepPerChange) {
    Editor& e = withProject({12, 3});
    ui::VelocidadeDoTrecho panel(e, clip(e, 0).id);
    panel.setFixedWidth(292);
    panel.show();
    EXPECT_EQ(panel.cabecalho(), "1×");
    // Normal speed sits at half the slider's maximum, with 0.1× at the minimum and 10× at the
    // maximum, so each half covers a tenfold change.
    EXPECT_EQ(panel.slider()->value(), panel.slider()->maximum() / 2);
    // The shortcut buttons are addressed by position in this suite: index 2 is 1×, 3 is 1.5× and 4
    // is 2×. Adding or reordering a shortcut shifts these indexes.
    EXPECT_TRUE(panel.atalhos()[2]->ativo());
    EXPECT_TRUE(panel.controlesNormais()->isVisible());
    EXPECT_FALSE(panel.controlesDeCurva()->isVisible());

    EXPECT_EQ(commitSteps(e, [&] { panel.atalhos()[4]->click(); }), 1);  // 2×
    EXPECT_EQ(clip(e, 0).speed, 2.0);
    EXPECT_EQ(panel.cabecalho(), "2×");
    EXPECT_TRUE(panel.atalhos()[4]->ativo());
    // 12 s of source at 2× take 12 / 2 = 6 s on the timeline; the sentence gives both lengths.
    EXPECT_TRUE(panel.frase()->text().startsWith("0:12,0 do vídeo ficam 0:06,0 na timeline."));
    snapshot(&panel, "speed-panel");

    EXPECT_EQ(commitSteps(e, [&] { panel.atalhos()[2]->click(); }), 1);  // 1×
    // Normal speed is stored as no speed at all, not as 1.0, so a clip put back to 1× equals one
    // that was never changed.
    EXPECT_FALSE(clip(e, 0).speed.has_value());

    // Setting the value without pressing the handle is a complete change by itself, so each of
    // these two calls must give one step.
    EXPECT_EQ(commitSteps(e, [&] { panel.slider()->setValue(panel.slider()->maximum()); }), 1);
    EXPECT_EQ(clip(e, 0).speed, 10.0);
    EXPECT_EQ(commitSteps(e, [&] { panel.slider()->setValue(panel.slider()->minimum()); }), 1);
    EXPECT_EQ(clip(e, 0).speed, 0.1);
    EXPECT_EQ(panel.cabecalho(), "0,1×");
    EXPECT_FALSE(clip(e, 1).speed.has_value()) << "only the panel's clip changes";
}

TEST_F(SpeedPanel, CurvesReplaceTheSpeedAndTheModeOnlySwitchesTheView) {
    Editor& e = withProject({6, 3});
    // The clip starts at 2× and that edit is committed before the panel exists, so the mode switch
    // below can be shown to record nothing.
    e.editProject([](Project& p) { p.clips[0].speed = 2; });
    e.flushPendingCommit();
    ui::VelocidadeDoTrecho panel(e, clip(e, 0).id);
    panel.setFixedWidth(292);
    panel.show();

    EXPECT_EQ(commitSteps(e, [&] { panel.segmento(true)->click(); }), 0);
    EXPECT_TRUE(panel.controlesDeCurva()->isVisible());
    EXPECT_EQ(clip(e, 0).speed, 2.0) << "switching mode changes nothing";

    EXPECT_EQ(commitSteps(e, [&] { panel.curvas()[1]->click(); }), 1);  // hero
    EXPECT_EQ(clip(e, 0).curve, SpeedCurve::hero);
    // A clip holds either a constant speed or a curve. Picking the curve clears the 2× in the same
    // step, so a single undo would cover both.
    EXPECT_FALSE(clip(e, 0).speed.has_value());
    panel.adjustSize();
    snapshot(&panel, "speed-panel-curves");

    EXPECT_EQ(commitSteps(e, [&] { panel.curvas()[2]->click(); }), 1);  // bullet replaces it
    EXPECT_EQ(clip(e, 0).curve, SpeedCurve::bullet);
    // Clicking the active tile again leaves neither curve nor speed. The 2× from before the first
    // curve does not come back.
    EXPECT_EQ(commitSteps(e, [&] { panel.curvas()[2]->click(); }), 1);  // the same tile removes it
    EXPECT_FALSE(clip(e, 0).curve.has_value());
    EXPECT_FALSE(clip(e, 0).speed.has_value());

    e.editProject([](Project& p) { p.clips[0].curve = SpeedCurve::flashIn; });
    panel.segmento(false)->click();
    EXPECT_EQ(panel.cabecalho(), "Curva");
    // A clip with a curve has no constant speed to show, so the slider rests in the middle and no
    // shortcut is lit, not even 1×.
    EXPECT_EQ(panel.slider()->value(), panel.slider()->maximum() / 2);
    for (auto* a : panel.atalhos()) EXPECT_FALSE(a->ativo());
    EXPECT_EQ(clip(e, 0).curve, SpeedCurve::flashIn) << "Normal keeps the curve until a speed is chosen";
    // Choosing a constant speed is what finally drops the curve, the reverse of the exchange made
    // when a curve is picked.
    panel.atalhos()[3]->click();
    EXPECT_FALSE(clip(e, 0).curve.has_value());
    EXPECT_EQ(clip(e, 0).speed, 1.5);
}

TEST_F(SpeedPanel, CopyToEveryClipIsOneStepAndSkipsTheEndCard) {
    // Each clip covers one case: the first is the source with a curve, the second has a speed the
    // copy must replace, and the third is the card, whose 0.5× must survive.
    Project p = withClips({4, 3, 2});
    p.clips[0].curve = SpeedCurve::montage;
    p.clips[1].speed = 3;
    p.clips[2].card = true;
    p.clips[2].speed = 0.5;
    Editor& e = opened(p);
    ui::VelocidadeDoTrecho panel(e, clip(e, 0).id);
    panel.show();
    ASSERT_TRUE(panel.usarEmTodos()->isVisible());
    EXPECT_EQ(commitSteps(e, [&] { panel.usarEmTodos()->click(); }), 1);
    EXPECT_EQ(clip(e, 1).curve, SpeedCurve::montage);
    EXPECT_FALSE(clip(e, 1).speed.has_value());
    EXPECT_EQ(clip(e, 2).speed, 0.5);
    EXPECT_FALSE(clip(e, 2).curve.has_value());
    // A single undo gives the second clip its 3× back, so the cleared speed and the added curve
    // belong to the same step.
    e.undo();
    EXPECT_EQ(clip(e, 1).speed, 3.0);

    // A deleted clip leaves the panel empty; a single clip has no copy button.
    e.editProject([](Project& p) { p.clips.erase(p.clips.begin()); });
    // The clip this panel was made for is gone, so both groups of controls must be hidden. Asking
    // relative to the panel tests the controls' own state, whatever the panel's visibility.
    EXPECT_FALSE(panel.controlesNormais()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.controlesDeCurva()->isVisibleTo(&panel));
    Editor& single = withProject({5});
    ui::VelocidadeDoTrecho alone(single, single.project().clips[0].id);
    alone.show();
    EXPECT_FALSE(alone.usarEmTodos()->isVisible());
}

TEST_F(SpeedPanel, ASlowDragOfThePopoversSliderIsOneUndoStep) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setProject(withClips({4, 3}));
    ed.flushPendingCommit();
    QApplication::processEvents();
    // The clip is selected before the popover is opened, so the panel edits the first clip, the
    // one checked after the drag.
    ed.setSelection(ed.project().clips[0].id);
    ed.timeline().abrirVelocidade();
    QApplication::processEvents();
    QWidget* popover = ui::openSpeedPopover(ed);
    ASSERT_TRUE(popover);
    auto* panel = popover->findChild<ui::VelocidadeDoTrecho*>();
    ASSERT_TRUE(panel);
    QSlider* slider = panel->slider();
    QStyleOptionSlider option;
    // The style option is filled in by hand because a slider's own initialiser is protected. It is
    // needed to find the handle's rectangle: a press elsewhere on the track may page or jump
    // instead of starting a drag.
    option.initFrom(slider);
    option.minimum = slider->minimum(), option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = Qt::Horizontal;
    QPoint at = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();

    stepsFromHere(ed);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    for (int move = 0; move < 4; ++move) {
        // Four moves of 12 pixels take the pointer 48 pixels to the right of the middle, towards
        // the faster half. The position must keep growing so that each move changes the value.
        at.rx() += 12;
        QTest::mouseMove(slider, at);
        QApplication::processEvents();
        ed.flushPendingCommit();  // the hand rests: the pause that ends a burst of edits
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ed.flushPendingCommit();
    // This guards the step count below: it proves that the press caught the handle and the value
    // moved. An absent speed counts as 1×.
    EXPECT_GT(ed.project().clips[0].speed.value_or(1), 1.0) << "the drag sped the clip up";
    // Four commits were flushed with the button still down, yet they must fold into one step. A
    // drag is bounded by press and release, not by pauses.
    EXPECT_EQ(steps(ed), 1);
    snapshot(popover, "speed-popover-drag");
}

TEST_F(SpeedPanel, PopoverFollowsTheFlagAndTheSelectedClip) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setProject(withClips({4, 3}));
    ed.flushPendingCommit();
    QApplication::processEvents();
    // With clips of 4 and 3 s, 5 s falls in the second one, which runs from 4 to 7 s. That is why
    // the panel is expected to open on the second clip.
    ed.setTime(5);
    ed.timeline().abrirVelocidade();
    QApplication::processEvents();
    QWidget* popover = ui::openSpeedPopover(ed);
    ASSERT_TRUE(popover);
    auto* panel = popover->findChild<ui::VelocidadeDoTrecho*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->id(), ed.project().clips[1].id);
    snapshot(popover, "speed-popover");

    // The same panel object is checked again, so the open popover has to change clip in place and
    // not be replaced by a new one.
    ed.setSelection(ed.project().clips[0].id);
    EXPECT_EQ(panel->id(), ed.project().clips[0].id);
    // The flag and the popover follow each other both ways. Here closing the popover clears the
    // flag; further down, clearing the flag closes the popover.
    popover->close();
    QApplication::processEvents();
    EXPECT_FALSE(ed.sheets().velocidadeOpen()) << "closing the popover clears the flag";
    ed.timeline().abrirVelocidade();
    QApplication::processEvents();
    ASSERT_TRUE(ui::openSpeedPopover(ed));
    ed.sheets().setVelocidadeOpen(false);
    QApplication::processEvents();
    EXPECT_FALSE(ui::openSpeedPopover(ed));
}

// --- The export sheet ---

// Records each export job instead of encoding it.
struct JobLog {
    // The lock lets an export record its job from another thread while the test polls the list.
    std::mutex mutex;
    std::vector<ExportJob> jobs;
    // The returned function keeps a pointer to this log, so the log must outlive every export that
    // may still call it. The fixture's TearDown waits for that.
    Exports::Exporter function() {
        return [this](const ExportJob& job, const ProgressFn&) {
            std::lock_guard lock(mutex);
            jobs.push_back(job);
        };
    }
    // It returns a copy made under the lock, so the caller can index it freely while further jobs
    // arrive.
    std::vector<ExportJob> taken() {
        std::lock_guard lock(mutex);
        return jobs;
    }
};

// Answers at once and notes whether the sheet was still on screen when asked.
class WatchingShell : public ScriptedShell {
public:
    std::function<void()> onAsk;
    void chooseSaveFile(const fs::path& folder, const std::string& proposed, const FileTypes& types,
                        ShellAnswer<std::optional<fs::path>> answer) override {
        // The hook runs before the scripted answer is passed on, so it sees the screen as it is at
        // the moment of asking.
        if (onAsk) onAsk();
        ScriptedShell::chooseSaveFile(folder, proposed, types, std::move(answer));
    }
};

// Stills with a picture in them: an evening gradient, 9:16.
class ExportSheet : public WindowTest {
protected:
    void TearDown() override {
        // Running exports must end first. Their exporter points at the log, a member of this
        // fixture, and members of a derived class are destroyed before those of its base. Each
        // editor gets up to 10 s.
        for (auto& e : editors_) spinUntil([&] { return !e->exports().exporting(); }, 10000);
        WindowTest::TearDown();
    }
    Editor& exporting(Project p) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        // The recording exporter is installed before the test receives the editor, so no export it
        // starts can reach the real encoder.
        e.exports().exporter = log.function();
        return e;
    }
    // Clips of 4 and 3 s over a real movie: the cover is drawn by the
    // export's renderer, which reads it.
    Project filmed() {
        const fs::path movie = folder_ / "capa.mp4";
        if (!fs::exists(movie))
            run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "testsrc2=size=360x640:rate=30:duration=7", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                 "yuv420p", movie.string()});
        // The length given to the fake media matches the generated movie: 7 s, exactly what the
        // clips of 4 and 3 s use.
        media->durations[movie.filename().string()] = 7;
        return withClips({4, 3}, movie.string());
    }
    // The cover is drawn after the sheet opens and stays null until it is ready. If 30 s pass, the
    // failure is recorded but the test goes on with a null image.
    static QImage coverOf(ui::ExportarView& sheet) {
        EXPECT_TRUE(spinUntil([&] { return !sheet.capa().isNull(); }, 30000));
        return sheet.capa();
    }
    std::shared_ptr<WatchingShell> shell = std::make_shared<WatchingShell>();
    JobLog log;
};

TEST_F(ExportSheet, FactsFollowTheProjectFormat) {
    media->durations["fala.mov"] = 60;
    Editor& e = exporting(withClips({4, 3}));
    struct Case {
        std::optional<Format> format;
        const char* ratio;
        const char* size;
        int boxHeight;
    };
    // An absent format must read as 9:16. The cover box is always 124 wide and its height follows
    // the ratio, rounded: 124 × 16 / 9 = 220.4 gives 220, and 124 × 9 / 16 = 69.75 gives 70.
    for (const Case& c : {Case{std::nullopt, "9:16", "1080×1920", 220}, Case{Format::horizontal, "16:9", "1920×1080", 70},
                          Case{Format::portrait, "4:5", "1080×1350", 155}, Case{Format::square, "1:1", "1080×1080", 124}}) {
        e.editProject([&](Project& p) { p.format = c.format; });
        ui::ExportarView sheet(e);
        sheet.show();
        EXPECT_EQ(sheet.dado("Formato"), c.ratio);
        EXPECT_EQ(sheet.dado("Tamanho"), c.size);
        EXPECT_EQ(sheet.dado("Duração"), "0:07,0");
        EXPECT_EQ(sheet.capaBox()->size(), QSize(124, c.boxHeight)) << c.ratio;
        EXPECT_EQ(sheet.nome()->text(), "") << "never saved: no name";
        EXPECT_EQ(sheet.width(), 520);
    }
}

TEST_F(ExportSheet, ShowsTheCoverAndPersistsTheSmallFileSwitch) {
    Editor& e = exporting(filmed());
    e.files().setFileURL(Url::file((folder_ / "Aula de violão.darivuvazar").string()));
    ui::ExportarView sheet(e);
    sheet.show();
    // The name offered is the project's file name without its extension.
    EXPECT_EQ(sheet.nome()->text(), "Aula de violão");
    EXPECT_EQ(coverOf(sheet).width(), 480);

    EXPECT_FALSE(sheet.arquivoMenor()->isChecked());
    sheet.arquivoMenor()->click();
    EXPECT_TRUE(e.exports().smallFile());
    snapshot(&sheet, "export-sheet");
    // A second editor made while the sheet is still open already sees the choice, so it is saved
    // on the click and not when the sheet closes.
    Editor& later = make(services());
    EXPECT_TRUE(later.exports().smallFile()) << "kept in the user's settings";
    sheet.arquivoMenor()->click();
    EXPECT_FALSE(make(services()).exports().smallFile());

    // The high quality and the smaller file turn each other off.
    sheet.arquivoMenor()->click();
    sheet.altaQualidade()->click();
    EXPECT_TRUE(e.exports().highQuality());
    EXPECT_FALSE(sheet.arquivoMenor()->isChecked());
    EXPECT_TRUE(make(services()).exports().highQuality()) << "kept in the user's settings";
    EXPECT_FALSE(make(services()).exports().smallFile());
    sheet.arquivoMenor()->click();
    EXPECT_FALSE(sheet.altaQualidade()->isChecked());
    EXPECT_FALSE(e.exports().highQuality());
}

// The cover is the exported frame under the playhead as the sheet opened:
// its colour, and the caption spoken there.
TEST_F(ExportSheet, TheCoverIsTheExportedFrameWithItsColourAndCaption) {
    Project p = filmed();
    for (const ColorPreset& preset : ColorAdjust::presets())
        if (preset.name == "P&B") p.color = preset.adjust;
    // The preset is found by its name. If none matches, the test stops here instead of comparing a
    // cover in full colour.
    ASSERT_TRUE(p.color);
    Editor& grey = exporting(p);
    grey.setTime(1);
    ui::ExportarView sheet(grey);
    sheet.show();
    // The edit comes after the sheet has opened but before the cover is read. The cover must still
    // be grey, so it has to be drawn from the project as it was at opening.
    grey.editProject([](Project& q) { q.color.reset(); });  // too late for this opening
    const QImage plain = coverOf(sheet);
    const QColor mid = plain.pixelColor(plain.width() / 2, plain.height() / 4);
    // In a grey pixel the three channels are equal; the tolerance of 3 in 255 leaves room for
    // small differences from colour conversion.
    EXPECT_LE(std::abs(mid.red() - mid.blue()), 3) << "black and white, not the test picture's colours";
    EXPECT_LE(std::abs(mid.red() - mid.green()), 3);

    // The words run from 0.5 to 1.2 s and from 1.2 to 1.9 s, so the playhead at 1 s lies inside
    // the first.
    for (auto [text, start] : {std::pair{"LEGENDA", 0.5}, std::pair{"GRANDE", 1.2}}) {
        Word w;
        w.text = text;
        w.start = start, w.end = start + 0.7;
        p.words.push_back(w);
    }
    // The first editor worked on its own copy, so this project still has the grey preset. Both
    // covers show the same frame in the same colour, and the caption is the only intended
    // difference.
    Editor& spoken = exporting(p);
    spoken.setTime(1);
    ui::ExportarView captioned(spoken);
    captioned.show();
    const QImage withCaption = coverOf(captioned);
    // The loop below reads both images at the same coordinates, so different sizes must stop the
    // test here.
    ASSERT_EQ(withCaption.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QColor a = plain.pixelColor(x, y), b = withCaption.pixelColor(x, y);
            // The comparison is evaluated before the addition, so each pixel adds 1 when its three
            // channel differences sum to more than 60, and otherwise 0. Slight noise between the
            // two renders is not counted.
            changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
        }
    EXPECT_GT(changed, 500) << "the caption is drawn on the cover";
    snapshot(&captioned, "export-sheet-captioned-cover");
}

TEST_F(ExportSheet, SaveClosesTheSheetBeforeThePanelAndQueuesTheMovie) {
    Editor& e = exporting(withClips({4, 3}));
    e.exports().setSmallFile(true);
    shell->saveAnswer = folder_ / "aula.mp4";
    auto* sheet = new ui::ExportarView(e);
    // The sheet deletes itself when closed, so it has to live on the heap. The guarded pointer
    // below turns null at that moment, which lets the hook ask about the sheet without touching
    // freed memory.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QPointer<QDialog> alive = sheet;
    // It starts as true so that the test also fails if the shell is never asked.
    bool shownWhenAsked = true;
    shell->onAsk = [&] { shownWhenAsked = alive && alive->isVisible(); };
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key event is sent straight to the sheet, so the test does not depend on which widget or
    // window has the focus.
    QApplication::sendEvent(sheet, &enter);
    EXPECT_FALSE(shownWhenAsked);
    ASSERT_EQ(shell->saves.size(), 1u);
    // Both conditions are needed: the job is logged while the export is still running, and the
    // test goes on only when the export has ended too.
    ASSERT_TRUE(spinUntil([&] { return log.taken().size() == 1 && !e.exports().exporting(); }));
    EXPECT_EQ(log.taken()[0].url.lastComponent(), "aula.mp4");
    EXPECT_TRUE(log.taken()[0].small);
    // The switch is a saved setting, so it is turned back off once the job has been checked.
    e.exports().setSmallFile(false);
}

TEST_F(ExportSheet, OtherExportsAndAbsentServicesRunAfterClosing) {
    Editor& e = exporting(withClips({4, 3}));
    shell->folderAnswer = folder_;
    shell->saveAnswer = folder_ / "som.m4a";
    // Each export gets a fresh sheet that must be hidden as soon as its menu entry is triggered. A
    // missing entry only records a failure, hence the check before the trigger.
    auto run = [&](const QString& title) {
        ui::ExportarView sheet(e);
        sheet.show();
        QAction* a = item(sheet.menuOutros(), title);
        EXPECT_TRUE(a) << title.toStdString();
        if (a) a->trigger();
        EXPECT_FALSE(sheet.isVisible()) << title.toStdString();
    };
    run("Nos 4 formatos…");
    // The log is never emptied, so the counts add up: four formats make 4 jobs, the audio makes
    // the fifth, and that one is found at index 4.
    ASSERT_TRUE(spinUntil([&] { return log.taken().size() == 4 && !e.exports().exporting(); }));
    run("Só o áudio (.m4a)…");
    ASSERT_TRUE(spinUntil([&] { return log.taken().size() == 5 && !e.exports().exporting(); }));
    EXPECT_TRUE(log.taken()[4].audioOnly);

    // The hooks come from the captions, which this video lacks.
    run("3 versões de gancho…");
    // The refusal is awaited through the editor's busy state, since no job will arrive to wait
    // for. The count must still be 5 afterwards.
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "Gere as legendas antes (Legendar, em cima da timeline)");
    EXPECT_EQ(log.taken().size(), 5u);
    e.setError(std::nullopt);

    // One sheet serves the remaining cases. It lives on the stack and is only hidden on closing,
    // so it can be shown again for each.
    ui::ExportarView sheet(e);
    sheet.show();
    sheet.box()->click();
    EXPECT_FALSE(sheet.isVisible());
    // Signed out (no account in these services), the box asks for the account.
    EXPECT_TRUE(e.sheets().loginOpen());
    e.sheets().setLoginOpen(false);
    sheet.show();
    sheet.instagram()->click();
    EXPECT_TRUE(e.sheets().instagramOpen());
    sheet.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&sheet, &escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(log.taken().size(), 5u) << "Escape exports nothing";
}

TEST_F(ExportSheet, WindowOpensItForTheFlagAndClearsTheFlagOnCancel) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setProject(withClips({4, 3}));
    QApplication::processEvents();
    ed.sheets().setExportarOpen(true);
    QApplication::processEvents();
    // The cast gives null both when no sheet is open under that key and when it is of another
    // type, so the assertion covers the two cases.
    auto* sheet = qobject_cast<ui::ExportarView*>(w->openSheet("exportar"));
    ASSERT_TRUE(sheet);
    snapshot(sheet, "export-sheet-in-window");
    // Cancelling has to reach the editor's flag as well as the dialog, because the flag is what
    // opened the sheet.
    sheet->cancelar()->click();
    QApplication::processEvents();
    EXPECT_FALSE(ed.sheets().exportarOpen());
}

}  // namespace
}  // namespace tovik::testing
