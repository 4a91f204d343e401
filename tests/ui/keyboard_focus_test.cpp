// The studio from the keyboard: Tab and Shift+Tab move a visible ring
// through its areas in reading order, Space and Return press the control the
// keyboard moved to, and the single-key shortcuts keep working while the
// preview or the timeline has the focus.
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "ui/player/player_view.h"
#include "ui/timeline/timeline_view.h"

#include <QAbstractButton>
#include <QDialog>

#include <array>

namespace tovik::testing {
namespace {

// The studio's areas in reading order, by the names of their containers.
constexpr std::array<const char*, 6> kAreas = {"barraDeCima", "trilho", "biblioteca", "palco|transporte",
                                               "areaDoInspetor", "areaDaTimeline"};

class KeyboardFocus : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w_ = window(services());
        w_->editor().setProject(withClips({4, 3}));
        w_->editor().flushPendingCommit();
        w_->activateWindow();
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(w_->windowHandle(), Qt::Key(k), modifiers);
        QApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // The index in kAreas of the area holding `w`; -1 outside them.
    int area(QWidget* w) const {
        for (int i = 0; i < int(kAreas.size()); ++i)
            for (const QString& name : QString(kAreas[size_t(i)]).split('|'))
                if (auto* box = w_->findChild<QWidget*>(name); box && (box == w || box->isAncestorOf(w))) return i;
        return -1;
    }
    // The ring over the window, when shown.
    QWidget* ring() const {
        auto* r = w_->findChild<QWidget*>("anelDeFoco");
        return r && r->isVisible() ? r : nullptr;
    }
    ui::EditorWindow* w_ = nullptr;
};

TEST_F(KeyboardFocus, TabWalksTheAreasInReadingOrderWithARing) {
    ASSERT_EQ(focused(), w_) << "the studio opens with the focus on the window";
    EXPECT_EQ(ring(), nullptr);
    std::vector<QWidget*> visited;
    std::vector<int> areas;
    for (int press = 0; press < 600; ++press) {
        key(Qt::Key_Tab);
        QWidget* now = focused();
        ASSERT_NE(now, nullptr);
        if (!visited.empty() && now == visited.front()) break;
        visited.push_back(now);
        areas.push_back(area(now));
        ASSERT_TRUE(focusRingAround(now)) << press << " " << now->metaObject()->className() << " " << now->objectName().toStdString();
        if (areas.size() == 1 || areas.back() != areas[areas.size() - 2])
            snapshot(w_, "focus-area-" + std::to_string(areas.back()));
    }
    ASSERT_FALSE(visited.empty());
    ASSERT_EQ(focused(), visited.front()) << "the walk comes back to its start";
    EXPECT_TRUE(std::is_sorted(areas.begin(), areas.end())) << "the areas in reading order";
    for (int i = 0; i < int(kAreas.size()); ++i)
        EXPECT_NE(std::find(areas.begin(), areas.end(), i), areas.end()) << kAreas[size_t(i)];
    EXPECT_NE(std::find_if(visited.begin(), visited.end(), [](QWidget* v) { return qobject_cast<ui::PlayerView*>(v); }),
              visited.end());
    EXPECT_NE(std::find_if(visited.begin(), visited.end(), [](QWidget* v) { return qobject_cast<ui::TimelineView*>(v); }),
              visited.end());

    // Shift+Tab steps back the same way.
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), visited[1]);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), visited[0]);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), visited.back());
    EXPECT_TRUE(focusRingAround(visited.back()));

    // A click ends the keyboard's walk: no ring.
    QTest::mouseClick(w_->findChild<QWidget*>("areaDaTimeline"), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(ring(), nullptr);
}

TEST_F(KeyboardFocus, SpaceAndReturnPressTheFocusedControlAndTheShortcutsStayOnThePreviewAndTimeline) {
    Editor& ed = w_->editor();
    auto tabTo = [&](const std::function<bool(QWidget*)>& wanted) {
        for (int press = 0; press < 600 && !(focused() && wanted(focused())); ++press) key(Qt::Key_Tab);
        return focused() && wanted(focused());
    };
    auto named = [](const char* name) { return [name](QWidget* v) { return v->objectName() == name; }; };

    ASSERT_TRUE(tabTo(named("aba-texto")));
    const double time = ed.time();
    key(Qt::Key_Space);
    EXPECT_EQ(ed.aba(), Aba::texto) << "Space pressed the tab";
    EXPECT_EQ(ed.player().rate(), 0) << "and did not play";
    snapshot(w_, "focus-tab-pressed");
    ASSERT_TRUE(tabTo(named("aba-audio")));
    key(Qt::Key_Return);
    EXPECT_EQ(ed.aba(), Aba::audio) << "Return pressed the tab";
    EXPECT_EQ(ed.time(), time);

    // Space opens a drop-down the walk reached; closed again, it keeps the ring.
    ASSERT_TRUE(tabTo(named("visualPronto")));
    QWidget* menu = focused();
    key(Qt::Key_Space);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the list opened";
    EXPECT_EQ(ed.player().rate(), 0);
    snapshot(w_, "focus-drop-down-open");
    QTest::keyClick(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(focused(), menu);
    EXPECT_TRUE(focusRingAround(menu));

    // The preview and the timeline keep the single keys.
    ASSERT_TRUE(tabTo([](QWidget* v) { return qobject_cast<ui::PlayerView*>(v) != nullptr; }));
    key(Qt::Key_Space);
    EXPECT_NE(ed.player().rate(), 0) << "Space plays on the preview";
    key(Qt::Key_K);
    EXPECT_EQ(ed.player().rate(), 0);
    ASSERT_TRUE(tabTo([](QWidget* v) { return qobject_cast<ui::TimelineView*>(v) != nullptr; }));
    ed.setTime(1.5);
    key(Qt::Key_I);
    EXPECT_EQ(ed.timeline().markIn(), 1.5) << "I marks on the timeline";
    snapshot(w_, "focus-timeline");

    // A button given the focus by a click leaves Space to the shortcuts.
    auto* tab = w_->findChild<QAbstractButton*>("aba-texto");
    ASSERT_NE(tab, nullptr);
    tab->setFocusPolicy(Qt::StrongFocus);  // as a clicked control that takes the focus
    QTest::mouseClick(tab, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(focused(), tab);
    key(Qt::Key_Space);
    EXPECT_NE(ed.player().rate(), 0) << "Space played";
    EXPECT_EQ(ring(), nullptr);

    // When the control the walk reached hides, Qt hands the focus on with the
    // Tab reason: that focus is the program's, so no ring and Space plays.
    key(Qt::Key_K);
    ASSERT_TRUE(tabTo(named("fecharBiblioteca")));
    QWidget* closer = focused();
    closer->hide();
    QApplication::processEvents();
    ASSERT_NE(focused(), nullptr);
    ASSERT_NE(focused(), closer);
    EXPECT_EQ(ring(), nullptr);
    key(Qt::Key_Space);
    EXPECT_NE(ed.player().rate(), 0) << "Space played, " << focused()->metaObject()->className();
}

// Every panel of the rail: each control the walk reaches in it (rows of a
// list, cards, fields, drop-downs, sliders) shows the ring.
TEST_F(KeyboardFocus, EveryControlOfEachPanelShowsTheRing) {
    for (const auto& c : kAbaCases) {
        SCOPED_TRACE(std::string(c.raw));
        w_->editor().setAba(c.value);
        w_->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        int stops = 0;
        for (int press = 0; press < 600; ++press) {
            key(Qt::Key_Tab);
            QWidget* now = focused();
            ASSERT_NE(now, nullptr);
            if (area(now) < 2) continue;
            if (area(now) > 2) break;
            ++stops;
            ASSERT_TRUE(focusRingAround(now)) << now->metaObject()->className() << " " << now->objectName().toStdString();
            if (stops == 3) snapshot(w_, "focus-panel-" + std::string(c.raw));
        }
        EXPECT_GE(stops, 1) << "the walk goes into the panel";
    }
}

// A row of choices is one stop of the walk: the arrows choose within it, the
// ring going along, and the preview's frame step waits for the walk to leave.
TEST_F(KeyboardFocus, TheArrowsChooseWithinAFocusedRowOfChoices) {
    Editor& ed = w_->editor();
    auto* formats = w_->findChild<QWidget*>("areaDoInspetor")->findChild<QWidget*>("formato");
    ASSERT_NE(formats, nullptr);
    for (int press = 0; press < 600 && !(focused() && formats->isAncestorOf(focused())); ++press) key(Qt::Key_Tab);
    ASSERT_TRUE(focused() && formats->isAncestorOf(focused()));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focused())->text(), "9:16") << "the walk stops at the chosen one";
    const double time = ed.time();
    key(Qt::Key_Right);
    EXPECT_EQ(ed.project().format, Format::square);
    EXPECT_EQ(ed.time(), time) << "no frame step";
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(focused())->text(), "1:1");
    EXPECT_TRUE(focusRingAround(focused()));
    snapshot(w_, "focus-format-chosen");
}

// The keyboard never loses its place: a control that greys the window for
// its work, or opens a sheet, has the focus back with its ring when the work
// ends or the sheet closes, and the next Tab goes on from there; the sheet's
// own first control shows the ring meanwhile.
TEST_F(KeyboardFocus, TheFocusComesBackToTheControlThatWorkedOrOpenedASheet) {
    Editor& ed = w_->editor();
    auto tabTo = [&](const char* name) {
        for (int press = 0; press < 600 && !(focused() && focused()->objectName() == name); ++press) key(Qt::Key_Tab);
        return focused() && focused()->objectName() == name;
    };
    auto* legendar = w_->findChild<QAbstractButton*>("legendar");
    ASSERT_NE(legendar, nullptr);
    for (int press = 0; press < 600 && focused() != legendar; ++press) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), legendar);
    // Legendar first asks to fetch the speech model: the question's button
    // shows the ring, and Esc gives the focus back to Legendar.
    key(Qt::Key_Return);
    QWidget* question = QApplication::activeModalWidget();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(question));
    QApplication::processEvents();
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(focusRingAround(focused())) << "the question's focused button shows the ring";
    snapshot(question, "focus-legendar-question");
    QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
    // Declined, the fetch is said not done in an alert; Esc closes that too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ed.error() && QApplication::activeModalWidget() != question; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    QWidget* alert = QApplication::activeModalWidget();
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
    QTest::keyClick(alert->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ed.error() && !QApplication::activeModalWidget(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_));
    QApplication::processEvents();
    EXPECT_EQ(focused(), legendar) << "the focus is back on Legendar";
    EXPECT_TRUE(focusRingAround(legendar));
    // Work greys the window and takes the focus; when it ends, the control
    // that started it has it back.
    ed.setBusy("Legendando…");
    QApplication::processEvents();
    EXPECT_NE(focused(), legendar);
    ed.setBusy(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(focused(), legendar) << "the focus stays on Legendar";
    EXPECT_TRUE(focusRingAround(legendar));
    snapshot(w_, "focus-after-legendar");
    key(Qt::Key_Tab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(w_->findChild<QWidget*>("areaDaTimeline")->isAncestorOf(focused())) << "the walk goes on from Legendar";

    // Return on Exportar opens the sheet with a ring on its focused control;
    // Esc closes it and Exportar has the focus and the ring again.
    ASSERT_TRUE(tabTo("exportar"));
    QWidget* exportar = focused();
    key(Qt::Key_Return);
    QDialog* sheet = w_->openSheet("exportar");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QApplication::processEvents();
    QWidget* inSheet = QApplication::focusWidget();
    ASSERT_NE(inSheet, nullptr);
    ASSERT_EQ(inSheet->window(), sheet);
    EXPECT_TRUE(focusRingAround(inSheet)) << inSheet->metaObject()->className();
    snapshot(sheet, "focus-export-sheet");
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w_->openSheet("exportar"); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_)) << "the window under the sheet takes the keys back";
    QApplication::processEvents();
    EXPECT_FALSE(ed.sheets().exportarOpen());
    EXPECT_EQ(focused(), exportar) << "the sheet gives the focus back to its opener";
    EXPECT_TRUE(focusRingAround(exportar));
    snapshot(w_, "focus-after-export-sheet");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(area(focused()), 0) << "Shift+Tab goes back within the top bar";
}

// A gallery of tiles is one stop: Tab lands on its chosen tile and leaves
// it in one press, the arrows move between the tiles by their places, and
// Return applies the tile reached.
TEST_F(KeyboardFocus, AGalleryIsOneStopAndTheArrowsMoveInIt) {
    Editor& ed = w_->editor();
    ed.editProject([](Project& p) {
        for (const char* said : {"um", "dois", "três", "quatro"}) {
            Word w;
            w.text = said;
            w.start = 0.4 * double(p.words.size());
            w.end = w.start + 0.4;
            p.words.push_back(w);
        }
    });
    ed.flushPendingCommit();
    ed.setAba(Aba::legendas);
    QApplication::processEvents();
    auto* gallery = w_->findChild<QWidget*>("galeriaDeLegendas");
    ASSERT_NE(gallery, nullptr);
    auto inGallery = [&](QWidget* v) { return v && gallery->isAncestorOf(v); };
    for (int press = 0; press < 600 && !inGallery(focused()); ++press) key(Qt::Key_Tab);
    ASSERT_TRUE(inGallery(focused()));
    QWidget* entry = focused();
    key(Qt::Key_Tab);
    EXPECT_FALSE(inGallery(focused())) << "one Tab leaves the gallery, not one per tile";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), entry);

    const auto at = [&] { return focused()->objectName().mid(QString("estilo").size()).toInt(); };
    const int first = at();
    const double time = ed.time();
    key(Qt::Key_Right);
    ASSERT_TRUE(inGallery(focused()));
    EXPECT_EQ(at(), first + 1);
    key(Qt::Key_Down);
    EXPECT_EQ(at(), first + 3) << "Down goes to the tile under, two to a row";
    key(Qt::Key_Left);
    EXPECT_EQ(at(), first + 2);
    key(Qt::Key_Up);
    EXPECT_EQ(at(), first);
    key(Qt::Key_Down);
    EXPECT_EQ(ed.time(), time) << "the arrows moved no frame";
    EXPECT_TRUE(focusRingAround(focused()));
    snapshot(w_, "focus-gallery-arrows");
    const int chosen = at();
    key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused()->objectName(), QString("estilo%1").arg(chosen)) << "the focus stays on the tile pressed";
    EXPECT_TRUE(focused()->property("escolhido").toBool()) << "Return applied its style";

    // Away and back, Tab lands on the chosen tile.
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused()->objectName(), QString("estilo%1").arg(chosen));
}

// Esc takes the selection away, as a click on an empty place does.
TEST_F(KeyboardFocus, EscapeDeselects) {
    Editor& ed = w_->editor();
    Overlay text;
    text.kind = Overlay::Kind::text;
    text.text = "Olá";
    text.sourceStart = 1;
    text.duration = 2;
    ed.editProject([&](Project& p) { p.overlays.push_back(text); });
    ed.flushPendingCommit();
    ed.select(text.id, std::nullopt);
    QApplication::processEvents();
    snapshot(w_, "focus-text-selected");
    key(Qt::Key_Escape);
    EXPECT_FALSE(ed.selection()) << "Esc deselected the text";
    snapshot(w_, "focus-text-deselected");
}

}  // namespace
}  // namespace tovik::testing
