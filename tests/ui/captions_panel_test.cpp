// The captions tab over a project with words: the scope and its lock, the
// style rows through the real widgets (stored forms at their edges, one undo
// step per drag), the preset gallery and its ring, the caption's text, and
// what the panel does with values it cannot show.
#include "ui_fixture.h"

#include "compose/fonts.h"
#include "compose/style_galleries.h"
#include "editor/caption_editing.h"
#include "ui/captions/style_gallery.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>

namespace tovik::testing {
namespace {

// Drives a real editor window through widgets found by object name, and checks both sides of an
// action: what the project stores and what the panel shows. A panel test hands a project to
// captionsTab, acts through click, slide, choose or pickColour, and reads the result with text,
// visible, enabled or stored. The acting helpers process events before they return, because the
// panel is read straight afterwards. A test that calls the editor directly has to process events
// itself before it looks at a widget. Tests that count undo steps also advance a clock by hand,
// since commits depend on elapsed time.
class CaptionsPanelUi : public WindowTest {
protected:
    // Nine words in three captions from 0 to 3.6 s; nothing is said from
    // 3.6 s to the end at 6 s.
    static Project spoken() {
        Project p = withClips({6});
        const char* said[] = {"um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
        // Word i runs from 0.4 * i to 0.4 * i + 0.4, so words 3 to 5 fill 1.2 s to 2.4 s and word
        // 8 ends at 3.6 s. The playhead times used in the tests rely on these numbers.
        for (int i = 0; i < 9; ++i) {
            Word w;
            w.text = said[i];
            w.start = 0.4 * i;
            w.end = 0.4 * i + 0.4;
            p.words.push_back(w);
        }
        return p;
    }

    // The window on the captions tab over `p`, its load committed.
    ui::EditorWindow* captionsTab(Project p) {
        auto* w = window(services());
        w->resize(1280, 900);
        Editor& e = w->editor();
        e.setProject(std::move(p));
        // Commits the load at once, so that it is not still pending when a test starts to count
        // undo steps.
        e.flushPendingCommit();
        e.setAba(Aba::legendas);
        QApplication::processEvents();
        return w;
    }

    // The panel's whole column, for snapshots that show every section.
    static QWidget* column(ui::EditorWindow* w) {
        auto* panel = w->findChild<QScrollArea*>("painelLegendas");
        return panel ? panel->widget() : w;
    }

    static QString text(QWidget* w, const char* name) {
        auto* label = w->findChild<QLabel*>(name);
        return label ? label->text() : QString("<none>");
    }
    // A missing widget counts as hidden, and so does one whose parent is hidden, because
    // isVisible() takes the ancestors into account.
    static bool visible(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    // isEnabled() is also false when an ancestor is disabled, so this sees a lock placed on a
    // whole section as well as one on the widget itself.
    static bool enabled(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        return found && found->isEnabled();
    }
    static void click(QWidget* w, const char* name) {
        auto* button = part<QAbstractButton>(w, name);
        if (!button) return;
        // A real mouse press and release rather than click(), so that a disabled or covered layout
        // is not bypassed by calling the button's slot.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    // Moves a slider to the tick of `value`, as a key or a wheel step would.
    static void slide(QWidget* w, const char* name, double value, double minimum, double step) {
        auto* slider = part<QSlider>(w, name);
        if (!slider) return;
        // The slider counts whole ticks from its minimum: 0.7 with minimum 0.05 and step 0.001 is
        // tick 650. Rounding matters because the division can land just under a whole number,
        // which int() alone would cut to the tick below.
        slider->setValue(int(std::lround((value - minimum) / step)));
        QApplication::processEvents();
    }
    static void choose(QWidget* w, const char* name, const QString& entry) {
        auto* combo = part<QComboBox>(w, name);
        if (!combo) return;
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so it is emitted here by hand.
        emit combo->activated(index);
        QApplication::processEvents();
    }
    // Picks `colour` in the dialog the well opens.
    static void pickColour(QWidget* w, const char* well, const QColor& colour) {
        click(w, well);
        auto* dialog = w->findChild<QColorDialog*>("seletorDeCor");
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
        dialog->setCurrentColor(colour);
        dialog->accept();
        QApplication::processEvents();
        // processEvents() can leave deferred deletions waiting, so they are delivered explicitly.
        // A dialog discarded with deleteLater() would otherwise still be found by its name at the
        // next pick.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives an empty style when the project has none, so a test can read a field without checking
    // first. That fallback is static because a reference to it is returned. Read the result afresh
    // after each edit, as it otherwise refers into the project's own style.
    const CaptionStyle& stored(ui::EditorWindow* w) {
        static CaptionStyle none;
        const auto& s = w->editor().project().captionStyle;
        return s ? *s : none;
    }
};

TEST_F(CaptionsPanelUi, aProjectWithoutWordsShowsOnlyTheEmptyState) {
    auto* w = captionsTab(withClips({6}));
    EXPECT_TRUE(visible(w, "semLegenda"));
    // Here even "todasAsLegendas" is hidden, though it stays usable when the scope merely has no
    // caption under the playhead.
    for (const char* section : {"escopo", "textoDaLegenda", "estilo", "coresEEfeitos", "animacao", "tamanhoELugar",
                                "todasAsLegendas"})
        EXPECT_FALSE(visible(w, section)) << section;
    EXPECT_EQ(text(w, "notaSemLegenda"),
              "O app escuta a fala e escreve a legenda (no computador, sem internet). Depois é só escolher o estilo "
              "aqui.");
    snapshot(column(w), "legendas-vazio");
}

TEST_F(CaptionsPanelUi, soEstaWithNothingUnderThePlayheadLocksTheLookButNotTheWholeProject) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();
    EXPECT_TRUE(visible(w, "estilo"));
    EXPECT_EQ(text(w, "estiloAtual"), "Estilo: Destaque");
    // No style is stored yet, but the first tile is already ringed: a project without a style is
    // shown as having the first preset.
    EXPECT_TRUE(part<ui::PresetTile>(w, "estilo0")->current());
    snapshot(column(w), "legendas-todas");

    // 5 s lies after the last word's end at 3.6 s, so the narrowed scope has no caption to act on.
    e.setTime(5);
    click(w, "soEsta");
    EXPECT_EQ(e.captionEditing().captionScope(), CaptionScope::current);
    EXPECT_TRUE(visible(w, "dicaSemLegenda"));
    EXPECT_EQ(text(w, "dicaSemLegenda"),
              "Clique numa legenda (laranja) na timeline ou leve a linha vermelha até uma.");
    for (const char* section : {"estilo", "coresEEfeitos", "animacao", "tamanhoELugar"})
        EXPECT_FALSE(enabled(w, section)) << section;
    // What applies to the whole project does not depend on the playhead, so it must stay usable
    // while the look is locked.
    EXPECT_TRUE(enabled(w, "todasAsLegendas"));
    EXPECT_TRUE(enabled(w, "palavrasPorTela"));
    snapshot(column(w), "legendas-so-esta");

    // The playhead reaching a caption unlocks the look and quotes that caption.
    e.setTime(1.5);
    // setTime() was called on the editor and not through a helper, so the panel needs this turn of
    // events to follow. 1.5 s falls in word 3, whose caption holds words 3 to 5.
    QApplication::processEvents();
    EXPECT_FALSE(visible(w, "dicaSemLegenda"));
    EXPECT_TRUE(enabled(w, "coresEEfeitos"));
    EXPECT_EQ(text(w, "legendaAlvo"), QString("“quatro cinco seis”"));
    EXPECT_FALSE(visible(w, "voltarAoEstilo"));

    // A colour picked now is that caption's alone.
    pickColour(w, "corDasLetras", QColor(255, 0, 0));
    // The project's own style must stay absent: the colour goes to the words of the caption, each
    // of the three carrying the look.
    EXPECT_FALSE(e.project().captionStyle);
    for (int i = 3; i < 6; ++i) {
        ASSERT_TRUE(e.project().words[size_t(i)].look) << i;
        EXPECT_EQ(e.project().words[size_t(i)].look->style.text, "#FF0000");
    }
    EXPECT_FALSE(e.project().words[0].look);
    EXPECT_TRUE(visible(w, "voltarAoEstilo"));
    snapshot(column(w), "legendas-so-esta-alvo");

    // Back to every caption: one has its own look, and the note says so.
    click(w, "todas");
    // Three words carry the look, yet the note counts one, because it counts captions and not
    // words.
    EXPECT_EQ(text(w, "notaEstiloProprio"), "1 legenda tem estilo próprio e não muda com \"todas\".");
    click(w, "deixarIguais");
    EXPECT_FALSE(visible(w, "notaEstiloProprio"));
}

TEST_F(CaptionsPanelUi, ownLooksNoteTakesThePluralPieces) {
    Project p = spoken();
    CaptionStyle own;
    own.color = "#00FF00";
    // Words 0 and 3 each begin a caption of three, so a look on these two words makes two captions
    // with their own style.
    p.words[0].look = CaptionLook{own, std::nullopt};
    p.words[3].look = CaptionLook{own, std::nullopt};
    auto* w = captionsTab(p);
    EXPECT_EQ(text(w, "notaEstiloProprio"), "2 legendas têm estilo próprio e não mudam com \"todas\".");
}

TEST_F(CaptionsPanelUi, aSliderDraggedInSeveralMovesIsOneUndoStep) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();
    stepsFromHere(e);
    auto* slider = part<QSlider>(w, "tamanho");
    ASSERT_TRUE(slider);
    // Scrolls the slider into view first, since the test then works with real positions on it.
    w->findChild<QScrollArea*>("painelLegendas")->ensureWidgetVisible(slider);
    QApplication::processEvents();

    // A press on the handle, moves of 20 px each, a release: every move is written.
    QStyleOptionSlider option;
    // Where the handle sits depends on the widget style, so the style is asked for its rectangle.
    // The option is filled by hand from the slider's range and value, and the press must land on
    // the handle to start a drag.
    option.initFrom(slider);
    option.minimum = slider->minimum(), option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = Qt::Horizontal;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    std::vector<double> sizes;
    for (int move = 0; move < 4; ++move) {
        at.rx() += 20;
        // A move has no button of its own, hence NoButton, but reports the left one as still held,
        // as it would in a real drag.
        QMouseEvent drag(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &drag);
        QApplication::processEvents();
        sizes.push_back(e.project().style().size);
        clock->advance(40);  // quicker than the editor's pause
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // Strict growth shows that each move reached the project, not just the final position at
    // release.
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_GT(sizes[i], sizes[i - 1]);
    // A slider replaced in mid-drag would lose the press, and later moves would have nothing to
    // drag.
    EXPECT_EQ(part<QSlider>(w, "tamanho"), slider);  // updated in place, never rebuilt
    EXPECT_EQ(steps(e), 1);  // recorded when the slider is let go
    // Letting the pause run out after the release must not record the same drag a second time.
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(e), 1);
    e.undo();
    // 80 is the size from before the press, so one undo passes over all four intermediate sizes.
    EXPECT_EQ(e.project().style().size, 80);
}

TEST_F(CaptionsPanelUi, edgeValuesAreStoredInTheirFormThroughTheRealWidgets) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();

    // Palavras por tela on a project without a style stores the whole default style.
    ASSERT_FALSE(e.project().captionStyle);
    part<QSpinBox>(w, "palavrasPorTela")->setValue(4);
    QApplication::processEvents();
    CaptionStyle expected;
    expected.words = 4;
    ASSERT_TRUE(e.project().captionStyle);
    EXPECT_EQ(*e.project().captionStyle, expected);

    // One row per slider move: where to put the slider, which optional field it writes, and what
    // must be stored there. The pointer to member lets a single loop check different fields, and
    // an empty `stored` means the field must be absent.
    struct Edge {
        const char* slider;
        double minimum, value;
        std::optional<double> CaptionStyle::*field;
        std::optional<double> stored;
    };
    // Values close to what an absent field stands for are stored as absent: 5.005 clears the
    // outline while 5.02 is kept. An outline of 0 is a real value and must be stored as 0, not
    // dropped. The outline rows end on 0, which the check of the outline's colour after the loop
    // relies on.
    const Edge edges[] = {
        {"contorno", 0, 5.005, &CaptionStyle::outline, std::nullopt},
        {"contorno", 0, 5.02, &CaptionStyle::outline, 5.02},
        {"contorno", 0, 0, &CaptionStyle::outline, 0.0},
        {"espacoEntreLetras", -0.05, 0.004, &CaptionStyle::spacing, std::nullopt},
        {"espacoEntreLetras", -0.05, 0.1, &CaptionStyle::spacing, 0.1},
        {"lado", 0.05, 0.505, &CaptionStyle::x, std::nullopt},
        {"lado", 0.05, 0.7, &CaptionStyle::x, 0.7},
    };
    for (const Edge& edge : edges) {
        slide(w, edge.slider, edge.value, edge.minimum, 0.001);
        const auto& got = stored(w).*edge.field;
        ASSERT_EQ(got.has_value(), edge.stored.has_value()) << edge.slider << " " << edge.value;
        // The value comes from tick times step, so it is compared with a tolerance and not for
        // equality.
        if (got) { EXPECT_NEAR(*got, *edge.stored, 1e-9) << edge.slider; }
    }
    // "Cor do contorno" goes with no outline and comes back with one.
    EXPECT_FALSE(visible(w, "corDoContorno"));
    slide(w, "contorno", 5.5, 0, 0.001);
    EXPECT_TRUE(visible(w, "corDoContorno"));

    choose(w, "espessura", "Negrito");
    EXPECT_EQ(stored(w).weight, 9);
    // "Pesada" is the weight an absent field stands for, so choosing it has to clear the 9 stored
    // just before.
    choose(w, "espessura", "Pesada");
    EXPECT_FALSE(stored(w).weight);

    // Switches whose absence means off store no false.
    for (const char* name : {"sombra", "brilhoNeon", "palavraPorPalavra"}) {
        // The first click turns the switch on and the second off again, so the field has been
        // written before its absence is checked.
        click(w, name);
        click(w, name);
    }
    EXPECT_FALSE(stored(w).shadow);
    EXPECT_FALSE(stored(w).glow);
    EXPECT_FALSE(stored(w).reveal);

    // Word by word disables the entrance and keeps its value.
    choose(w, "entrada", "Subir");
    EXPECT_EQ(stored(w).entrance, TextAnimation::rise);
    click(w, "palavraPorPalavra");
    EXPECT_FALSE(enabled(w, "entrada"));
    // The disabled box goes on showing the entrance that was chosen.
    EXPECT_EQ(part<QComboBox>(w, "entrada")->currentText(), "Subir");
    auto* entrance = part<QComboBox>(w, "entrada");
    EXPECT_EQ(entrance->itemText(0), "Nenhuma");
    EXPECT_EQ(entrance->findText("Máquina de escrever"), -1);
    // "Seca" is the exit that absence stands for, so picking it stores nothing.
    choose(w, "saida", "Seca");
    EXPECT_FALSE(stored(w).exit);

    EXPECT_FALSE(visible(w, "corDoFundo"));
    click(w, "fundo");
    EXPECT_TRUE(visible(w, "corDoFundo"));
    // White is what an absent text colour means, so it is not stored. Another colour is written as
    // upper-case hex, whatever the case it was given in.
    pickColour(w, "corDasLetras", QColor("#ffffff"));
    EXPECT_FALSE(stored(w).text);
    pickColour(w, "corDasLetras", QColor("#12ab34"));
    EXPECT_EQ(stored(w).text, "#12AB34");
}

TEST_F(CaptionsPanelUi, aPresetTileRingsAndAColourChangeMakesTheStyleOwnUntilUndone) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();
    const auto& presets = CaptionStyle::presets();
    ASSERT_EQ(presets.size(), 23u);
    // A preset no earlier preset equals.
    int chosen = 5;
    // currentPreset() has to return the preset's own index; for one that equals an earlier preset
    // it could name the earlier, and the ring would appear on another tile. Starting at 5 also
    // keeps the choice away from tile 0, which is expected to lose its ring.
    for (; chosen < int(presets.size()); ++chosen)
        if (CaptionEditing::currentPreset({presets[size_t(chosen)].style, CaptionEditing::presetFont(chosen)}) ==
            chosen)
            break;
    ASSERT_LT(chosen, int(presets.size()));
    const std::string tile = "estilo" + std::to_string(chosen);
    auto* shown = part<ui::PresetTile>(w, tile.c_str());
    EXPECT_EQ(shown->text(), QString::fromStdString(presets[size_t(chosen)].name));
    EXPECT_TRUE(shown->toolTip().startsWith("Legenda no estilo " + shown->text() + " (Ctrl+Z desfaz)."));
    click(w, tile.c_str());
    EXPECT_EQ(text(w, "estiloAtual"), "Estilo: " + shown->text());
    EXPECT_TRUE(shown->current());
    EXPECT_FALSE(part<ui::PresetTile>(w, "estilo0")->current());

    // Counting starts after the preset was applied, so only the colour change is measured.
    stepsFromHere(e);
    pickColour(w, "corDasLetras", QColor(1, 2, 3));
    EXPECT_EQ(text(w, "estiloAtual"), "Estilo próprio (você mudou algo)");
    EXPECT_FALSE(shown->current());
    // Lets the editor's pause run out so that the colour becomes a recorded step. The undo then
    // returns to the chosen preset and not to the style before it.
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(e), 1);
    e.undo();
    QApplication::processEvents();
    EXPECT_EQ(text(w, "estiloAtual"), "Estilo: " + shown->text());
    EXPECT_TRUE(shown->current());
}

TEST_F(CaptionsPanelUi, theSelectedCaptionsTextIsRetypedOrRemoved) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();
    EXPECT_FALSE(visible(w, "textoDaLegenda"));
    auto* panel = w->findChild<QScrollArea*>("painelLegendas");
    e.select(std::nullopt, 3);  // the caption that begins at word 3
    QApplication::processEvents();
    ASSERT_TRUE(visible(w, "textoDaLegenda"));
    auto* field = part<QLineEdit>(w, "legenda");
    EXPECT_EQ(field->text(), "quatro cinco seis");
    field->selectAll();
    QTest::keyClicks(field, "4 5 6");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    // Three words were typed over three, so each word takes its new text in place and the total
    // stays at nine.
    EXPECT_EQ(e.project().words[3].text, "4");
    EXPECT_EQ(e.project().words.size(), 9u);

    click(w, "apagarLegenda");
    // Removing the caption takes its three words out of the project, 9 - 3 = 6, and clears the
    // selection that pointed at it.
    EXPECT_EQ(e.project().words.size(), 6u);
    EXPECT_FALSE(e.selectedCaption());
    EXPECT_FALSE(visible(w, "textoDaLegenda"));
    EXPECT_EQ(w->findChild<QScrollArea*>("painelLegendas"), panel);  // the same panel all along
}

TEST_F(CaptionsPanelUi, wordsReplacedInThePanelOrTheInspectorShowInTheOther) {
    auto* w = captionsTab(spoken());
    Editor& e = w->editor();
    e.select(std::nullopt, 3);
    QApplication::processEvents();
    auto* panel = w->findChild<QScrollArea*>("painelLegendas");
    // Panel and inspector both name their field "legenda". The panel's is found by searching below
    // the panel, and the inspector's is the other visible one.
    QLineEdit* inPanel = panel->findChild<QLineEdit*>("legenda");
    QLineEdit* inInspector = nullptr;
    for (QLineEdit* field : w->findChildren<QLineEdit*>("legenda"))
        if (field != inPanel && field->isVisible()) inInspector = field;
    ASSERT_TRUE(inPanel && inInspector);
    // Climbs from the field until an ancestor contains a "trocarTexto" button. The nearest such
    // ancestor is taken, so each field gets the button beside it and not the other's.
    auto swapNear = [](QLineEdit* field) {
        for (QWidget* up = field->parentWidget(); up; up = up->parentWidget())
            if (auto* button = up->findChild<QAbstractButton*>("trocarTexto")) return button;
        return static_cast<QAbstractButton*>(nullptr);
    };
    EXPECT_EQ(inInspector->text(), "quatro cinco seis");

    // As many words as before: the same words, their text replaced.
    inPanel->selectAll();
    QTest::keyClicks(inPanel, "4 5 6");
    swapNear(inPanel)->click();
    QApplication::processEvents();
    EXPECT_EQ(inInspector->text(), "4 5 6");
    // The inspector's button writes whatever its field holds. Had that field kept "quatro cinco
    // seis", this click would undo the replacement made in the panel.
    swapNear(inInspector)->click();  // puts nothing old back
    QApplication::processEvents();
    EXPECT_EQ(e.project().words[3].text, "4");

    inInspector->selectAll();
    QTest::keyClicks(inInspector, "IV V VI");
    QTest::keyClick(inInspector, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(inPanel->text(), "IV V VI");
    snapshot(w, "legenda-trocada-nos-dois");
}

TEST_F(CaptionsPanelUi, valuesThePanelCannotShowAreKeptUntilTheUserPicks) {
    Project p = spoken();
    CaptionStyle style;
    style.text = "amarelo";  // not a colour text
    p.captionStyle = style;
    p.font = "Fonte Que Ninguém Tem";
    auto* w = captionsTab(p);
    Editor& e = w->editor();
    // Index -1 means nothing is selected, as the font is not in the list. Showing the panel must
    // not write a substitute font or colour into the project.
    EXPECT_EQ(part<QComboBox>(w, "fonte")->currentIndex(), -1);
    EXPECT_EQ(e.project().font, "Fonte Que Ninguém Tem");
    EXPECT_EQ(stored(w).text, "amarelo");
    // The well shows the fallback; the dialog opens on it.
    click(w, "corDasLetras");
    auto* dialog = w->findChild<QColorDialog*>("seletorDeCor");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentColor(), QColor("#FFFFFF"));
    // Cancelling must leave the unreadable text as it was, although the dialog was showing white.
    dialog->reject();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored(w).text, "amarelo");
}

TEST_F(CaptionsPanelUi, aSavedStylesSampleIsDrawnOnceByItsId) {
    // No window is opened in this test, and Qt needs an application object before it can draw
    // text.
    guiApp();
    SavedTextStyle mine;
    mine.look = TextGallery::sampleOverlay();
    const QImage first = ui::savedStyleSample(mine);
    ASSERT_FALSE(first.isNull());
    // The picture holds two pixels for each logical one, so its size() is twice the size at which
    // it is shown.
    EXPECT_EQ(first.devicePixelRatio(), 2);
    mine.look.text = "Outro texto bem mais comprido";  // the same id keeps its picture
    EXPECT_EQ(ui::savedStyleSample(mine).size(), first.size());
    // The copy has the same long text as `mine` and differs only by its id, so a different size
    // shows that a new id leads to a new drawing.
    SavedTextStyle other = mine;
    other.id = Uuid::random();
    EXPECT_NE(ui::savedStyleSample(other).size(), first.size());
    SavedTextStyle empty;
    empty.look.text = "";
    EXPECT_TRUE(ui::savedStyleSample(empty).isNull());
}

}  // namespace
}  // namespace tovik::testing
