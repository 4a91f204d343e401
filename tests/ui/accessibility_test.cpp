// A screen reader can name every control: the accessibility tree of each
// screen (start, studio with each rail tab, the inspector for each kind of
// selection, every sheet, Configurações) has a title for the screen and a
// name for every control a person works: button, tab, tile, slider, field,
// drop-down, list row, and anything else Tab stops at.
#include "ui_fixture.h"

#include "platform/capture/devices.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "platform/secrets/secrets.h"
#include "styles/referencia.h"
#include "ui/sheets/settings_window.h"

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScrollArea>

#include <functional>

namespace tovik::testing {
namespace {

// Tells which roles need a name whatever their focus policy. A role that answers false here can
// still be checked: `unnamed` also takes in any enabled widget that Tab stops at.
bool worked(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
    case QAccessible::ToolBar: return role != QAccessible::ToolBar;
    default: return false;
    }
}

// Climbs from the object to its parents, putting each in front, so the path reads from the outside
// in, such as "QDialog > QSlider#volume". The length is tested before each step, so the text can
// pass 300 by one entry and a deep tree loses its outermost parents. An item with no QObject
// behind it, as list rows and cells can be, shows as "(item)".
std::string describe(QAccessibleInterface* a) {
    std::string path;
    for (QObject* o = a->object(); o && path.size() < 300; o = o->parent())
        path = std::string(o->metaObject()->className()) +
               (o->objectName().isEmpty() ? "" : "#" + o->objectName().toStdString()) + (path.empty() ? "" : " > ") + path;
    return "role " + std::to_string(int(a->role())) + " at " + (path.empty() ? "(item)" : path);
}

// The controls of `top` with no accessible name, and whether the screen has
// a title; `controls` counts the controls walked.
std::vector<std::string> unnamed(QWidget* top, int* controls = nullptr) {
    // Holds the missing title as well as the controls, so its size is not purely a count of
    // controls. `controls` is added to and never reset here, so the caller starts it at zero.
    std::vector<std::string> found;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(top);
    // Reported as a finding, since an empty list would read as a screen with every name in place.
    if (!root) return {"no accessible interface for the window"};
    if (root->text(QAccessible::Name).trimmed().isEmpty()) found.push_back("the screen has no title");
    int seen = 0;
    // A std::function rather than `auto`, because the lambda has to call itself by name.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
        // Bounds the walk against very deep or endless trees: depth 80 is still visited and 81 is
        // not. Interfaces past either limit are dropped without a finding.
        if (!a || depth > 80 || ++seen > 20000) return;
        // Leaves out the whole subtree, so controls on a hidden page count neither as found nor as
        // unnamed.
        if (a->state().invisible) return;
        auto* widget = qobject_cast<QWidget*>(a->object());
        // Catches custom widgets whose role says nothing about being worked. A scroll area takes
        // focus only to scroll, and a widget with a focus proxy hands its focus to another widget.
        // A disabled button is still checked, through its role.
        const bool tabStop = widget && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
                             !qobject_cast<QScrollArea*>(widget) && !widget->focusProxy();
        if (worked(a->role()) || tabStop) {
            if (controls) ++*controls;
            // Trimmed, so a name made only of spaces counts as missing.
            if (a->text(QAccessible::Name).trimmed().isEmpty()) found.push_back(describe(a));
        }
        // Goes on below a named control too, since a named list can hold unnamed rows.
        for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
    };
    walk(root, 0);
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += "\n  " + l;
    return all;
}

class Accessibility : public WindowTest {
protected:
    // Also runs after a failed assertion, so a settings window left open does not reach the next
    // test. It goes before the base teardown because it was opened with the fixture's `settings_`;
    // deleting null does nothing.
    void TearDown() override {
        delete ui::SettingsWindow::current();
        WindowTest::TearDown();
    }
    // Every kind of item the inspector shows, one of each.
    static Project everyKind() {
        Project p = withClips({4, 3});
        for (const char* said : {"um", "dois", "três", "quatro"}) {
            Word w;
            w.text = said;
            // Uses the count before the push, so the words run end to end: 0 to 0.4, 0.4 to 0.8,
            // 0.8 to 1.2 and 1.2 to 1.6.
            w.start = 0.4 * double(p.words.size());
            w.end = w.start + 0.4;
            p.words.push_back(w);
        }
        const Overlay::Kind kinds[] = {Overlay::Kind::text,  Overlay::Kind::zoom,  Overlay::Kind::media, Overlay::Kind::shape,
                                       Overlay::Kind::card,  Overlay::Kind::sound, Overlay::Kind::motion};
        for (Overlay::Kind kind : kinds) {
            Overlay o;
            o.kind = kind;
            o.text = "Olá";
            o.sourceStart = 1;
            o.duration = 2;
            p.overlays.push_back(o);
        }
        return p;
    }
    static void expectNamed(QWidget* screen, const std::string& what) {
        // Several turns, because handling one event can post others, such as a layout after a
        // change of selection.
        for (int turn = 0; turn < 6; ++turn) QApplication::processEvents();
        int controls = 0;
        const auto missing = unnamed(screen, &controls);
        EXPECT_TRUE(missing.empty()) << what << ":" << joined(missing);
        // Without this, a blank or wholly hidden screen would pass, having nothing unnamed.
        EXPECT_GE(controls, 1) << what << ": the walk reached its controls";
    }
};

// The walk finds a control with nothing to name it by; a symbol button or a
// slider takes its tooltip as plain text, and a field its placeholder.
TEST_F(Accessibility, AControlWithNoTextTakesItsTooltipOrPlaceholderAsItsName) {
    guiApp();
    QDialog sheet;
    sheet.setWindowTitle("Folha");
    auto* slider = new QSlider(Qt::Horizontal, &sheet);
    auto* symbol = new QToolButton(&sheet);
    auto* field = new QLineEdit(&sheet);
    auto* layout = new QVBoxLayout(&sheet);
    for (QWidget* w : {static_cast<QWidget*>(slider), static_cast<QWidget*>(symbol), static_cast<QWidget*>(field)})
        layout->addWidget(w);
    field->setPlaceholderText("Nome do projeto");
    // Shown before the walk, which skips invisible widgets and would otherwise find nothing to
    // report.
    sheet.show();
    QApplication::processEvents();
    // The two are the slider and the symbol button. The window title and the field's placeholder
    // already count as names.
    EXPECT_EQ(unnamed(&sheet).size(), 2u) << joined(unnamed(&sheet));
    // Markup on purpose: the name must come out as the bare words, since a screen reader would
    // speak the tags.
    slider->setToolTip("<p>Volume da <b>música</b></p>");
    symbol->setToolTip("Desfazer");
    QApplication::processEvents();
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(slider), "Volume da música");
    EXPECT_EQ(name(symbol), "Desfazer");
    EXPECT_EQ(name(field), "Nome do projeto");
    EXPECT_TRUE(unnamed(&sheet).empty()) << joined(unnamed(&sheet));
}

TEST_F(Accessibility, TheStartScreenNamesEveryControl) {
    auto* w = window(services());
    expectNamed(w, "start screen");
    snapshot(w, "a11y-start");
}

TEST_F(Accessibility, TheStudioNamesEveryControlOnEachTabAndForEachSelection) {
    EditorServices s = services();
    auto* w = window(s);
    Editor& ed = w->editor();
    ed.setProject(everyKind());
    ed.flushPendingCommit();
    QApplication::processEvents();
    for (const auto& c : kAbaCases) {
        ed.setAba(c.value);
        expectNamed(w, "studio, tab " + std::string(c.raw));
    }
    ed.setAba(std::nullopt);
    expectNamed(w, "studio, side panel closed");

    // The first argument picks a clip or an overlay by id, the second a caption by index. With
    // neither, the inspector shows the whole video.
    ed.select(std::nullopt, std::nullopt);
    expectNamed(w, "inspector, whole video");
    ed.select(ed.project().clips[0].id, std::nullopt);
    expectNamed(w, "inspector, clip");
    for (const Overlay& o : ed.project().overlays) {
        ed.select(o.id, std::nullopt);
        expectNamed(w, "inspector, overlay of kind " + std::to_string(int(o.kind)));
    }
    // Index 0 is valid because `everyKind` gives the project words.
    ed.select(std::nullopt, 0);
    expectNamed(w, "inspector, caption");
    snapshot(w, "a11y-studio-caption");
}

TEST_F(Accessibility, EverySheetHasATitleAndNamesEveryControl) {
    EditorServices s = services();
    // Two empty lists, set before the window is made from `s`, so the recorder sheet does not
    // depend on the devices of the machine running the test.
    s.devices = std::make_shared<capture::GraphDevices>(std::vector<std::string>{}, std::vector<std::string>{});
    auto* w = window(s);
    Editor& ed = w->editor();
    ed.setProject(withClips({4, 3}));
    ed.flushPendingCommit();
    QApplication::processEvents();
    Sheets& sheets = ed.sheets();
    struct Case {
        const char* name;
        // A pointer to member lets one loop open and close sheets that each have their own setter.
        void (Sheets::*open)(bool);
    };
    const Case cases[] = {{"narration", &Sheets::setNarrationOpen},     {"explicativo", &Sheets::setExplicativoOpen},
                          {"shortcuts", &Sheets::setShortcutsOpen},     {"versions", &Sheets::setVersionsOpen},
                          {"login", &Sheets::setLoginOpen},             {"instagram", &Sheets::setInstagramOpen},
                          {"referencias", &Sheets::setReferenciasOpen}, {"box", &Sheets::setBoxOpen},
                          {"exportar", &Sheets::setExportarOpen},       {"remover", &Sheets::setRemoverOpen},
                          {"recorder", &Sheets::setRecorderOpen}};
    for (const Case& c : cases) {
        (sheets.*c.open)(true);
        QApplication::processEvents();
        QDialog* sheet = w->openSheet(c.name);
        // Stops the test here, as the steps below would use the null pointer.
        ASSERT_NE(sheet, nullptr) << c.name;
        expectNamed(sheet, std::string("sheet ") + c.name);
        snapshot(sheet, std::string("a11y-sheet-") + c.name);
        (sheets.*c.open)(false);
        // Lets the closing take effect before the next sheet opens.
        QApplication::processEvents();
    }

    // This sheet has no open/close setter in the table: setting a reference brings it up, and the
    // null one afterwards withdraws it.
    Referencia r;
    r.nome = "Pão caseiro";
    r.duracao = 30;
    ed.templates().setReferencia(std::make_shared<const Referencia>(r));
    QApplication::processEvents();
    ASSERT_NE(w->openSheet("referencia"), nullptr);
    expectNamed(w->openSheet("referencia"), "sheet referencia");
    ed.templates().setReferencia(nullptr);
    QApplication::processEvents();

    // Opened on its own rather than through `openSheet`, and left open at the end for `TearDown`
    // to delete.
    auto* settings = ui::SettingsWindow::open(
        ui::SettingsServices{std::make_shared<secrets::MemorySecrets>(), settings_, "http://127.0.0.1:9"});
    QApplication::processEvents();
    expectNamed(settings, "Configurações");
    snapshot(settings, "a11y-settings");
}

}  // namespace
}  // namespace tovik::testing
