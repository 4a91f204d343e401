// The "Visual", "Formato e enquadramento" and "Legendas" groups and the
// quick guide, built straight over an editor as the inspector builds them
// when a group opens: the ready looks and their undo, the default look, the
// template menu and a template that cannot be read, the blurred fill and the
// podcast switches against the video's shape, the speed of all clips, the
// caption style note, and rows updated in place.
#include "ui_fixture.h"

#include "document/json_coding.h"
#include "document/template.h"
#include "editor/caption_editing.h"
#include "editor/templates.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_look_values.h"
#include "ui/kit/brand.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAbstractItemView>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace tovik::testing {
namespace {

// Each test opens an editor, builds one group over it with show(), works the widgets through the
// static helpers and then compares the project, the undo steps and the notice. One host lives at a
// time, so a second show() destroys the group shown before it and every pointer taken from that
// group.
class InspectorLookUi : public WindowTest {
protected:
    void TearDown() override {
        // The widgets were built over the editor, so they are destroyed before the base class
        // takes its own state down.
        host_.reset();
        WindowTest::TearDown();
    }

    // `content` shown alone in a 288 px column on the inspector's surface.
    QWidget* show(QWidget* content) {
        host_ = std::make_unique<QWidget>();
        host_->setFixedWidth(288);
        host_->setAutoFillBackground(true);
        QPalette palette = host_->palette();
        // The palette here is a copy, so the colour takes effect only once it is set back on the
        // host below.
        palette.setColor(QPalette::Window, ui::Marca::superficie);
        host_->setPalette(palette);
        auto* column = new QVBoxLayout(host_.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The host owns the group from here on, which keeps the returned pointer valid until the
        // next show() or TearDown().
        content->setParent(host_.get());
        column->addWidget(content);
        // The stretch takes up spare height, so the group stays at the top instead of spreading
        // its rows.
        column->addStretch(1);
        host_->show();
        fit();
        return content;
    }
    // As tall as its wrapped lines need at 288 px.
    void fit() {
        // Pending layout and text changes must land first, or the height would be measured from
        // the old rows.
        QApplication::processEvents();
        const int height = host_->heightForWidth(288);
        // heightForWidth gives -1 when the layout does not depend on its width; the size hint
        // serves then.
        host_->resize(288, height > 0 ? height : host_->sizeHint().height());
        QApplication::processEvents();
    }
    void snap(const std::string& name) {
        fit();
        snapshot(host_.get(), name);
    }

    static QString labelText(QWidget* w, const char* name) {
        auto* label = w->findChild<QLabel*>(name);
        // A missing label gives a text that no expectation uses, so the comparison fails with
        // something readable instead of a crash.
        return label ? label->text() : QString("<none>");
    }
    static bool visible(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        // isVisible also needs every ancestor shown, so this only means something after show(). A
        // name that is not found counts as not visible, the same as a hidden row.
        return found && found->isVisible();
    }
    static bool enabled(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        // Also false when a parent is disabled, because Qt passes the disabled state down to
        // children.
        return found && found->isEnabled();
    }
    static void click(QAbstractButton* button) {
        // ASSERT leaves this helper only; the calling test goes on with the failure recorded.
        ASSERT_NE(button, nullptr);
        // A real press and release at the centre, so a disabled button ignores it as it would for
        // the user.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    static void click(QWidget* w, const char* name) { click(part<QAbstractButton>(w, name)); }
    // Picks the entry reading `text`, as a click in the open list does.
    static void choose(QComboBox* menu, const QString& text) {
        ASSERT_NE(menu, nullptr);
        // The match is exact and minds the case, so "aa" and "Aa" would be different entries.
        const int index = menu->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        menu->setCurrentIndex(index);
        // setCurrentIndex never emits activated, which Qt keeps for the user's own choice, so it
        // is emitted by hand. It also goes out when the index did not change, as when an entry is
        // picked again.
        emit menu->activated(index);
        QApplication::processEvents();
    }
    // The segment of the format picker reading `text`.
    static QAbstractButton* segment(QWidget* w, const QString& text) {
        for (auto* b : part<QWidget>(w, "formato")->findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        // No segment with that text gives null, which click() reports as a failure.
        return nullptr;
    }

    static Project spoken(std::vector<double> clips = {2, 2, 2}) {
        Project p = withClips(std::move(clips));
        const char* said[] = {"um", "dois", "três", "quatro"};
        // Word i runs from 0.5·i to 0.5·i + 0.4: "um" from 0 to 0.4 and "quatro" from 1.5 to 1.9.
        // They all fall in the first two seconds, whatever clips were asked for.
        for (int i = 0; i < 4; ++i) p.words.push_back({said[i], 0.5 * i, 0.5 * i + 0.4});
        return p;
    }

    static void writeTemplate(const std::string& name, const std::string& bytes) {
        // The file's name without its extension is what the template menu lists. The bytes go in
        // as given, so a test can write a broken template too.
        writeText(Templates::templatesFolder() / (name + ".tovikmodelo"), bytes);
    }

    // Null until show(); owns the column and, through Qt's parent chain, the group inside it.
    std::unique_ptr<QWidget> host_;
};

// --- "Visual" ---

TEST_F(InspectorLookUi, impactoGivesItsLookInOneStepThatOneUndoTakesBack) {
    Editor& e = opened(spoken());
    // A copy, to compare with the whole project after the undo.
    const Project before = e.project();
    QWidget* g = show(ui::makeVisualGroup(e, nullptr));
    auto* menu = part<QComboBox>(g, "visualPronto");
    EXPECT_EQ(menu->currentText(), QString::fromUtf8("Escolher…"));

    choose(menu, "Impacto");
    const Project& p = e.project();
    EXPECT_EQ(ui::look::projectPreset(p), std::optional<std::string>("Pop"));
    EXPECT_EQ(p.sfx, true);
    EXPECT_EQ(p.progressBar, true);
    // The alternating zoom leaves the first clip plain and scales the second.
    EXPECT_FALSE(p.clips[0].scale);
    EXPECT_TRUE(p.clips[1].scale);
    // Caption style, sounds, bar and zoom all change, yet one undo must take them back together.
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(menu->currentText(), QString::fromUtf8("Escolher…"));  // a menu of actions holds no choice

    // The same look again changes nothing, and the menu still reads "Escolher…".
    choose(menu, "Impacto");
    // A look that leaves the project equal records no step, so undo never seems to do nothing.
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(menu->currentText(), QString::fromUtf8("Escolher…"));

    e.undo();
    EXPECT_EQ(e.project(), before);

    // "Limpo" after "Impacto" takes the sounds and the bar away (absent, not false).
    choose(menu, "Impacto");
    choose(menu, "Limpo");
    EXPECT_EQ(e.project().sfx, std::nullopt);
    EXPECT_EQ(e.project().progressBar, std::nullopt);
    // The zoom from "Impacto" has to go as well: a look replaces the one before it and does not
    // add to it.
    for (const Clip& c : e.project().clips) EXPECT_FALSE(c.scale);
    EXPECT_EQ(ui::look::projectPreset(e.project()), std::optional<std::string>("Minimalista"));

    // "Escolher…" does nothing.
    const int now = steps(e);
    choose(menu, QString::fromUtf8("Escolher…"));
    EXPECT_EQ(steps(e), now);
}

TEST_F(InspectorLookUi, theDefaultLookIsKeptAndForgottenWithoutTouchingTheProject) {
    Editor& e = opened(spoken());
    const Project before = e.project();
    QWidget* g = show(ui::makeVisualGroup(e, nullptr));

    // No templates and no default look: picker, note, keep, save, note.
    EXPECT_TRUE(visible(g, "visualPronto"));
    EXPECT_TRUE(visible(g, "resumoDosVisuais"));
    EXPECT_TRUE(visible(g, "usarNosProximos"));
    // The row to forget the look shows only while one is kept.
    EXPECT_FALSE(visible(g, "esquecerVisual"));
    EXPECT_FALSE(visible(g, "aplicarModelo"));
    EXPECT_TRUE(visible(g, "salvarComoModelo"));
    EXPECT_TRUE(visible(g, "notaModelo"));

    click(g, "usarNosProximos");
    // The kept look sits in the editor and not in the project, which is why the project and its
    // undo steps are unchanged at the end.
    EXPECT_TRUE(e.look());
    EXPECT_EQ(e.notice(), std::optional<std::string>("Visual guardado: vale para os próximos vídeos"));
    EXPECT_TRUE(visible(g, "esquecerVisual"));
    snap("inspetor-grupo-visual");

    click(g, "esquecerVisual");
    EXPECT_FALSE(e.look());
    EXPECT_EQ(e.notice(), std::optional<std::string>("Visual padrão esquecido"));
    EXPECT_FALSE(visible(g, "esquecerVisual"));
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(steps(e), 0);
}

TEST_F(InspectorLookUi, theTemplateMenuListsTheFolderWhenItOpens) {
    Project source = spoken();
    // The opened project is made without these two, so finding them there later proves that the
    // template was applied.
    source.sfx = true;
    source.progressBar = true;
    writeTemplate("aa", encode(Template(source)));
    // The mixed case tells code point order from alphabetical order: "B" (66) comes before "a"
    // (97), so "Bb" is listed ahead of "aa".
    writeTemplate("Bb", encode(Template(source)));

    Editor& e = opened(spoken());
    QWidget* g = show(ui::makeVisualGroup(e, nullptr));
    ASSERT_TRUE(visible(g, "aplicarModelo"));
    auto* menu = part<QComboBox>(g, "aplicarModelo");
    EXPECT_EQ(menu->count(), 1);  // nothing listed before it opens

    // A file added while the group is open shows in the next listing.
    writeTemplate("quebrado", "{\"look\": [1, 2");
    writeTemplate("Receita rápida de domingo", encode(Template(source)));
    // Opening the list is what reads the folder; the count of 1 above was the lone "Escolher…".
    menu->showPopup();
    QStringList listed;
    for (int i = 0; i < menu->count(); ++i) listed << menu->itemText(i);
    // The open list is a window of its own, so the picture is taken of that window and not of the
    // host.
    snapshot(menu->view()->window(), "inspetor-menu-aplicar-modelo");
    menu->hidePopup();
    EXPECT_EQ(listed.join("|"), QString::fromUtf8("Escolher…|Bb|Receita rápida de domingo|aa|quebrado"));  // code point order
    snap("inspetor-grupo-visual-modelos");

    // An unreadable template: the editor's sentence, the project unchanged.
    const Project before = e.project();
    choose(menu, "quebrado");
    ASSERT_TRUE(e.error());
    // rfind from position 0 is a "starts with" test; only the editor's own opening words are
    // fixed, not the detail after them.
    EXPECT_EQ(e.error()->rfind("Não deu para ler o modelo: ", 0), 0u) << *e.error();
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(steps(e), 0);
    EXPECT_EQ(menu->currentText(), QString::fromUtf8("Escolher…"));

    // Opening and closing lists the folder again, so choose() finds "Bb" whatever the failed
    // choice left in the menu.
    menu->showPopup();
    menu->hidePopup();
    choose(menu, "Bb");
    EXPECT_EQ(e.project().sfx, true);
    EXPECT_EQ(e.project().progressBar, true);
    // One step in all: the failed template before it recorded none.
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.notice(), std::optional<std::string>("Modelo aplicado (Ctrl+Z desfaz)"));
    EXPECT_EQ(menu->currentText(), QString::fromUtf8("Escolher…"));
}

TEST_F(InspectorLookUi, aMissingTemplatesFolderHasNoRowUntilATemplateIsSaved) {
    Editor& e = opened(spoken());
    // The test only means something from a missing folder, so it stops here if one exists.
    ASSERT_FALSE(fs::exists(Templates::templatesFolder()));
    QWidget* g = show(ui::makeVisualGroup(e, nullptr));
    EXPECT_FALSE(visible(g, "aplicarModelo"));

    e.templates().saveTemplate("Aula");
    // The row appears in the group already on screen, with no rebuild and no turn of the event
    // loop between the save and this check.
    EXPECT_TRUE(visible(g, "aplicarModelo"));
}

// --- "Formato e enquadramento" ---

TEST_F(InspectorLookUi, theBlurSwitchWaitsForAFormatThatCropsTheVideo) {
    Editor& e = opened(spoken());
    // 1080/1920 is 0.5625, exactly 9:16, so the video fills a vertical frame.
    e.setVideoSize(Size{1080, 1920});
    QWidget* g = show(ui::makeFormatGroup(e, nullptr));

    EXPECT_TRUE(segment(g, "9:16")->isChecked());  // no format reads as vertical
    EXPECT_FALSE(enabled(g, "fundoDesfocado"));
    EXPECT_EQ(labelText(g, "notaFundo"),
              QString::fromUtf8("Seu vídeo já tem o formato 9:16: enche o quadro e não sobra nada para desfocar. Serve "
                                "para vídeo deitado em 9:16 ou em pé em 16:9."));
    snap("inspetor-grupo-formato");

    click(segment(g, "16:9"));
    EXPECT_EQ(e.project().format, Format::horizontal);
    EXPECT_TRUE(segment(g, "16:9")->isChecked());
    EXPECT_FALSE(segment(g, "9:16")->isChecked());
    // A standing video in a lying frame is cropped, so now there is something to blur.
    EXPECT_TRUE(enabled(g, "fundoDesfocado"));
    EXPECT_EQ(labelText(g, "notaFundo"), QString::fromUtf8("Desligado: o vídeo é cortado para encher o quadro. Ligado: "
                                                          "aparece inteiro, com ele mesmo desfocado nas sobras."));

    click(g, "fundoDesfocado");
    EXPECT_EQ(e.project().blur, true);
    snap("inspetor-grupo-formato-16x9");
    EXPECT_EQ(labelText(g, "notaFundo"),
              QString::fromUtf8("Ligado: o vídeo aparece inteiro e as sobras ficam com ele mesmo desfocado."));

    // Back to 9:16 with the blur on: the switch stays usable, to switch it off.
    click(segment(g, "9:16"));
    EXPECT_EQ(e.project().format, Format::vertical);  // stored, not absent
    // The video fits the frame again, but a switch disabled while on would leave the blur stuck in
    // the project.
    EXPECT_TRUE(enabled(g, "fundoDesfocado"));
    click(g, "fundoDesfocado");
    EXPECT_EQ(e.project().blur, std::nullopt);  // off is absent, never false
    // With the blur off, only the shape decides again, and 9:16 in 9:16 leaves no borders.
    EXPECT_FALSE(enabled(g, "fundoDesfocado"));

    // The video's shape alone changes the flags too.
    e.setVideoSize(Size{1080, 1350});
    QApplication::processEvents();
    EXPECT_TRUE(enabled(g, "fundoDesfocado"));
}

TEST_F(InspectorLookUi, thePodcastSwitchWantsAVideoLyingDown) {
    Editor& e = opened(spoken());
    // The switch wants a width of more than 1.2 times the height: 1.19 here falls just short and
    // 1.21 below just passes.
    e.setVideoSize(Size{1190, 1000});
    QWidget* g = show(ui::makeFormatGroup(e, nullptr));
    EXPECT_FALSE(enabled(g, "podcast"));
    EXPECT_TRUE(visible(g, "notaPodcast"));

    e.setVideoSize(Size{1210, 1000});
    QApplication::processEvents();
    EXPECT_TRUE(enabled(g, "podcast"));
    // The note explains why the switch is off limits, so it goes away once the switch can be used.
    EXPECT_FALSE(visible(g, "notaPodcast"));

    click(g, "podcast");
    EXPECT_EQ(e.project().podcast, true);
    // Stops the test here if there is no style, since the next line reads through it.
    ASSERT_TRUE(e.project().captionStyle);
    EXPECT_EQ(e.project().captionStyle->y, 0.5);
    // The switch and the captions moved to the middle belong to one step.
    EXPECT_EQ(steps(e), 1);

    // On, it stays usable whatever the video.
    e.setVideoSize(Size{1080, 1920});
    QApplication::processEvents();
    EXPECT_TRUE(enabled(g, "podcast"));
    EXPECT_FALSE(visible(g, "notaPodcast"));
}

TEST_F(InspectorLookUi, theSpeedPickerReadsTheSpeedAllClipsShare) {
    Editor& e = opened(spoken());
    QWidget* g = show(ui::makeFormatGroup(e, nullptr));
    auto* speed = part<QComboBox>(g, "velocidadeDoVideo");
    // Twelve speeds and "Variada".
    ASSERT_EQ(speed->count(), 13);

    auto withSpeeds = [](std::vector<std::optional<double>> speeds) {
        // As many 2 s clips as speeds given; an empty list makes a project without clips.
        Project p = withClips(std::vector<double>(speeds.size(), 2));
        for (size_t i = 0; i < speeds.size(); ++i) p.clips[i].speed = speeds[i];
        return p;
    };
    struct Case {
        std::vector<std::optional<double>> speeds;
        QString shown;  // empty: no entry chosen
    };
    const Case cases[] = {
        {{1, 1, std::nullopt}, "Normal"},
        {{1, 2}, "Variada"},
        {{}, "Variada"},
        {{0.8, 0.8}, ""},
        {{0.25, 0.25}, QString::fromUtf8("0,25×")},
    };
    // The same picker takes each project in turn, so every case also checks that the choice left
    // by the one before is replaced.
    for (const Case& c : cases) {
        e.setProject(withSpeeds(c.speeds));
        QApplication::processEvents();
        // 0.8 is shared by both clips but is not on offer, so the picker shows no entry rather
        // than the nearest one.
        if (c.shown.isEmpty()) { EXPECT_EQ(speed->currentIndex(), -1); }
        else EXPECT_EQ(speed->currentText(), c.shown) << c.speeds.size();
    }

    // Choosing 2× gives every clip that speed and drops their curves, in one step.
    Project mixed = withSpeeds({1, 2});
    mixed.clips[0].curve = SpeedCurve::montage;
    e.setProject(mixed);
    // Whatever setProject left waiting is recorded now and the count starts over, so the steps
    // below come from the picker alone.
    e.flushPendingCommit();
    stepsFromHere(e);
    QApplication::processEvents();
    choose(speed, QString::fromUtf8("2×"));
    for (const Clip& c : e.project().clips) {
        EXPECT_EQ(c.speed, 2.0);
        EXPECT_FALSE(c.curve);
    }
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(speed->currentText(), QString::fromUtf8("2×"));

    // "Variada" over one shared speed does nothing and shows the speed again.
    choose(speed, "Variada");
    EXPECT_EQ(steps(e), 1);
    // choose() moved the menu to "Variada" itself, so the group has to put it back to the speed
    // the clips really share.
    EXPECT_EQ(speed->currentText(), QString::fromUtf8("2×"));

    e.undo();
    // The undo must bring back the curve as well as the two speeds.
    EXPECT_EQ(e.project(), mixed);
    EXPECT_EQ(speed->currentText(), "Variada");
}

TEST_F(InspectorLookUi, theZoomButtonNamesWhatItWillDoAndRowsStayThemselves) {
    Editor& e = opened(spoken({1, 1, 1, 1}));
    QWidget* g = show(ui::makeFormatGroup(e, nullptr));
    auto* zoom = part<QAbstractButton>(g, "zoomAlternado");
    auto* speed = part<QComboBox>(g, "velocidadeDoVideo");
    // The title names the next action: no clip is scaled yet, so the button offers to add the
    // zoom.
    EXPECT_EQ(zoom->text(), "Zoom alternado nos cortes");

    click(zoom);
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_FALSE(e.project().clips[0].scale);
    // The click scaled the clips, so the same button now offers to take the zoom off.
    EXPECT_EQ(zoom->text(), "Tirar zoom alternado");
    EXPECT_EQ(e.notice(), std::optional<std::string>("Zoom alternado nos cortes (Ctrl+Z desfaz)"));

    click(zoom);
    for (const Clip& c : e.project().clips) EXPECT_FALSE(c.scale);
    EXPECT_EQ(zoom->text(), "Zoom alternado nos cortes");
    // Updated in place: the same controls throughout.
    EXPECT_EQ(part<QAbstractButton>(g, "zoomAlternado"), zoom);
    // Rows built anew on each change would leave both pointers dangling and would drop the focus
    // or an open list.
    EXPECT_EQ(part<QComboBox>(g, "velocidadeDoVideo"), speed);

    // A project without clips has no zoom to take off and no speed to share, so both rows fall
    // back to their plain reading.
    e.setProject(Project{});
    QApplication::processEvents();
    EXPECT_EQ(zoom->text(), "Zoom alternado nos cortes");
    EXPECT_EQ(speed->currentText(), "Variada");
}

// --- "Legendas" ---

TEST_F(InspectorLookUi, theCaptionsNoteNamesTheStyleAndTheButtonOpensTheTab) {
    // No words in this project, so the note says where to make captions instead of naming a style.
    Editor& e = opened(withClips({3}));
    QWidget* g = show(ui::makeCaptionsGroup(e, nullptr));
    EXPECT_EQ(labelText(g, "notaLegendas"),
              QString::fromUtf8("Ainda sem legenda: gere na aba Legendas (ou em Legendar, em cima da timeline)."));

    e.setProject(spoken({3}));
    const auto& presets = CaptionStyle::presets();
    // Found by its name, so the order of the presets table may change without breaking the test.
    int pop = 0;
    while (presets[size_t(pop)].name != "Pop") ++pop;
    e.captionEditing().applyCaptionPreset(pop);
    QApplication::processEvents();
    EXPECT_EQ(labelText(g, "notaLegendas"), QString::fromUtf8("Estilo: Pop. Tudo da legenda fica na aba Legendas."));
    snap("inspetor-grupo-legendas");

    // Moving the captions keeps the name; a style of one's own has none.
    e.editProject([](Project& p) { p.captionStyle->y = 0.2; });
    QApplication::processEvents();
    EXPECT_EQ(labelText(g, "notaLegendas"), QString::fromUtf8("Estilo: Pop. Tudo da legenda fica na aba Legendas."));
    // Only the position is left out of the comparison; a size 9 larger matches no preset.
    e.editProject([](Project& p) { p.captionStyle->size += 9; });
    QApplication::processEvents();
    EXPECT_EQ(labelText(g, "notaLegendas"),
              QString::fromUtf8("Estilo: próprio. Tudo da legenda fica na aba Legendas."));

    // Starts from another tab, so that arriving at the captions tab can only come from the button.
    e.setAba(Aba::midia);
    click(g, "abrirAbaLegendas");
    EXPECT_EQ(e.aba(), Aba::legendas);
}

// --- The quick guide ---

TEST_F(InspectorLookUi, theGuideShowsItsStepsAndEntendiDismissesIt) {
    Editor& e = opened(spoken());
    // Counts the calls, so a click that dismissed the guide twice would fail as well.
    int dismissed = 0;
    QWidget* g = show(ui::makeQuickGuide(e, [&] { ++dismissed; }, nullptr));
    QStringList texts;
    for (auto* label : g->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts.size(), 5);
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Como começar"));
    // The bold comes out as rich text tags; a "**" left in any label, checked next, would mean a
    // line skipped the conversion.
    EXPECT_TRUE(texts.value(1).contains("<b>Automático</b>")) << texts.value(1).toStdString();
    EXPECT_FALSE(texts.join(" ").contains("**"));
    snap("inspetor-guia-rapido");

    click(g, "entendi");
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace tovik::testing
