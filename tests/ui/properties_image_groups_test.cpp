// The "Imagem e cor", "Sua marca" and "Exportação" groups built straight
// over an editor, 288 px wide on the inspector's surface: the look gallery
// and its strength, a LUT in and out, the finer sliders, the background
// picker's cancelled panel, the switches' stored forms, the brand's texts,
// logo and end screen, and the smaller file carried to a new window.
#include "ui_fixture.h"

#include "../editor/answering_shell.h"
#include "editor/exports.h"
#include "ui/properties/properties_groups.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/library/motion_thumb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovik::testing {
namespace {

// Stills with colour in them (a warm face on a blue-green ground), so the
// look tiles show what each look does.
class ColourfulStills : public FakeMedia {
public:
    // Every path gets the same painted picture and the asked size is ignored, so the tests need no
    // video on disk.
    std::unique_ptr<Frames> frames(const fs::path&, media::PixelSize) const override {
        return std::make_unique<Painted>();
    }
    class Painted : public Frames {
    public:
        // Whatever the time, this returns the same 240 x 240 still and never an empty one.
        std::optional<Image> at(double) override {
            Image image(240, 240);
            for (int y = 0; y < image.height(); ++y) {
                std::uint8_t* row = image.row(y);
                for (int x = 0; x < image.width(); ++x) {
                    // The face is an ellipse round (120, 110): the 3/4 weight on dy makes it
                    // taller than wide. At dy = 69 the sum is 3570, under 3600 and inside; at dy =
                    // 70 it is 3675 and outside.
                    const int dx = x - 120, dy = y - 110;
                    const bool face = dx * dx + dy * dy * 3 / 4 < 60 * 60;
                    // Pixels are four bytes, in the order blue, green, red, alpha. The ground's
                    // ramps stay inside a byte: at row 239 blue is 150 + 59 = 209, at column 239
                    // green is 120 + 39 = 159 and red 40 + 59 = 99.
                    row[4 * x + 0] = std::uint8_t(face ? 110 : 150 + y / 4);  // blue
                    row[4 * x + 1] = std::uint8_t(face ? 150 : 120 + x / 6);  // green
                    row[4 * x + 2] = std::uint8_t(face ? 215 : 40 + x / 4);   // red
                    row[4 * x + 3] = 255;
                }
            }
            return image;
        }
    };
};

// A test calls over() for an editor, then group() to put one inspector group on screen, works the
// controls by object name and reads the result back from the editor's project. Names are looked up
// from the host that group() returns, so the group and whatever it parents to itself are within
// reach.
class InspectorImageUi : public WindowTest {
protected:
    // The groups were built over a reference to the editor, so they go before the base fixture
    // takes down its own things. Objects given to deleteLater() wait for an event loop to return,
    // and processEvents() does not delete them; hence the explicit flush.
    void TearDown() override {
        hosts_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowTest::TearDown();
    }

    // An editor over `p` (its load committed) answering panels with `file`.
    Editor& over(Project p, std::optional<fs::path> file = std::nullopt) {
        media = std::make_shared<ColourfulStills>();
        shell_ = std::make_shared<AnsweringShell>();
        // With no file the shell answers like a cancelled panel. The test keeps the shell in
        // shell_, so it can change the answer later and read which panels were asked for.
        shell_->file = std::move(file);
        // The clip lists used here, {6} and {3, 3}, both add up to these 6 seconds.
        media->durations["fala.mov"] = 6;
        return opened(std::move(p), servicesWith(shell_));
    }

    // The group made by `maker`, alone in a 288 px column of the inspector's
    // surface, shown.
    QWidget* group(QWidget* (*maker)(Editor&, QWidget*), Editor& e) {
        // The host owns the column and the made group, and hosts_ owns the host. The returned
        // pointer is therefore good until hosts_ is cleared.
        auto host = std::make_unique<QWidget>();
        host->setFixedWidth(288);
        host->setAutoFillBackground(true);
        QPalette surface = host->palette();
        surface.setColor(QPalette::Window, ui::Marca::superficie);
        host->setPalette(surface);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* made = maker(e, host.get());
        column->addWidget(made);
        column->addStretch(1);
        // The host has to be on screen, because isVisible() is false for each child of a hidden
        // parent and the visibility checks would then mean nothing.
        host->show();
        QApplication::processEvents();
        fitHeight(host.get());
        hosts_.push_back(std::move(host));
        return hosts_.back().get();
    }

    // Wrapped notes need the height of the column's width, as the
    // inspector's scroll column gives them.
    static void fitHeight(QWidget* host) {
        // Pending events run first, so that controls just shown or hidden count in the height. The
        // height is fixed, so a test calls this again after a change of content and before a
        // snapshot.
        QApplication::processEvents();
        // A layout without height-for-width gives -1 here, and the size hint then wins the
        // maximum.
        const int h = host->hasHeightForWidth() ? host->heightForWidth(host->width()) : -1;
        host->setFixedHeight(std::max(h, host->sizeHint().height()));
        QApplication::processEvents();
    }
    static void click(QWidget* w, const char* name) {
        // The click goes through the real mouse path at the button's centre. Without such a button
        // nothing is clicked.
        auto* button = part<QAbstractButton>(w, name);
        if (!button) return;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    // A hidden widget and one that was never made both read as false. A widget inside a closed
    // section is also false, even when it is not hidden itself.
    static bool visible(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    static QString title(QWidget* w, const char* name) {
        auto* button = w->findChild<QAbstractButton*>(name);
        // A missing button gives a text that no title equals, so the comparison fails with a
        // readable message instead of a null dereference.
        return button ? button->text() : QString("<none>");
    }
    static void choose(QWidget* w, const char* name, const QString& entry) {
        auto* combo = part<QComboBox>(w, name);
        if (!combo) return;
        const int index = combo->findText(entry);
        // The assertion leaves only this helper; the calling test goes on after it.
        ASSERT_GE(index, 0) << entry.toStdString();
        // Setting the index in code does not send activated(), which Qt keeps for a choice made by
        // the user, so the signal is sent by hand.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QApplication::processEvents();
    }
    // A cube LUT of size 2 (the identity) at `file`.
    static fs::path cube(const fs::path& file) {
        std::string text = "TITLE \"teste\"\nLUT_3D_SIZE 2\n";
        // In a .cube table red runs fastest and blue slowest, hence blue in the outer loop. Each
        // of the 8 rows repeats its own grid point, the second being "1 0 0", so colours pass
        // unchanged.
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
        writeText(file, text);
        return file;
    }

    std::shared_ptr<AnsweringShell> shell_;
    std::vector<std::unique_ptr<QWidget>> hosts_;
};

TEST_F(InspectorImageUi, aNewProjectShowsNormalWithNeutralSlidersAndNoStrengthOrLut) {
    Editor& e = over(withClips({6}));
    QWidget* g = group(ui::makeImageGroup, e);
    EXPECT_EQ(title(g, "filtro"), "Normal");
    EXPECT_FALSE(visible(g, "forcaDoFiltro"));
    EXPECT_FALSE(visible(g, "linhaLut"));
    EXPECT_FALSE(visible(g, "ajustesFinos"));  // "Mais ajustes" starts closed
    EXPECT_FALSE(visible(g, "corDoFundoAtras"));
    EXPECT_FALSE(visible(g, "trocarImagem"));
    // Sliders count 0 to 1000 over their range, so the expected position is (value - minimum) /
    // (maximum - minimum) * 1000. Contrast 1 in 0.5 to 1.5 gives 500, and the other three also
    // rest in the middle.
    struct Neutral {
        const char* name;
        double minimum, maximum, value;
    } sliders[] = {{"brilho", -0.3, 0.3, 0}, {"contraste", 0.5, 1.5, 1}, {"saturacao", 0, 2, 1}, {"temperatura", -1, 1, 0}};
    for (const Neutral& s : sliders) {
        auto* slider = part<QSlider>(g, s.name);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->value(), int(std::lround((s.value - s.minimum) / (s.maximum - s.minimum) * 1000))) << s.name;
    }
    EXPECT_EQ(part<QComboBox>(g, "fundoAtras")->currentText(), "Original");
    fitHeight(g);
    snapshot(g, "inspetor-imagem-e-cor");

    click(g, "maisAjustes");
    EXPECT_TRUE(visible(g, "ajustesFinos"));
    // Exposure goes both ways and rests in the middle; highlights rest at the left end.
    EXPECT_EQ(part<QSlider>(g, "exposicao")->value(), 500);
    EXPECT_EQ(part<QSlider>(g, "realces")->value(), 0);
    fitHeight(g);
    snapshot(g, "inspetor-imagem-e-cor-mais-ajustes");

    // A finer slider away from 0 is an adjustment of its own.
    part<QSlider>(g, "exposicao")->setValue(650);
    QApplication::processEvents();
    ASSERT_TRUE(e.project().color);
    // From 500 to 650 is 150 steps, and 0.3 over 150 steps makes 0.002 a step.
    EXPECT_NEAR(e.project().color->exposure.value_or(0), 0.3, 1e-9);
    EXPECT_EQ(title(g, "filtro"), "Ajuste próprio");
    part<QSlider>(g, "exposicao")->setValue(500);
    QApplication::processEvents();
    // Back at neutral the whole adjustment is gone, not kept with an exposure of 0.
    EXPECT_EQ(e.project().color, std::nullopt);
    EXPECT_EQ(title(g, "filtro"), "Normal");

    // A drag writes every step and rests as one undo step.
    clock->advance(200);
    // Counting starts here, after the clock has moved on, so the exposure edits above stay out of
    // the drag's count.
    stepsFromHere(e);
    // Ten separate writes, 510 to 600, with no time passing between them. The last one is 0.6 of
    // the way from -0.3 to 0.3, which is 0.06.
    for (int tick = 510; tick <= 600; tick += 10) part<QSlider>(g, "brilho")->setValue(tick);
    clock->advance(200);
    EXPECT_EQ(steps(e), 1);
    EXPECT_NEAR(e.project().color->brightness, 0.06, 1e-9);
}

TEST_F(InspectorImageUi, theGalleryPicksAWholePresetAndItsStrengthShowsOnlyForCubes) {
    Editor& e = over(withClips({6}));
    QWidget* g = group(ui::makeImageGroup, e);
    QWidget* content = g->findChild<QWidget*>("grupoImagemECor");
    click(g, "filtro");
    // The gallery is a window of its own but still a QObject child of the group, which is why it
    // is found from the host.
    auto* popup = g->findChild<QWidget*>("galeriaDeFiltros");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isWindow());
    // The content's property names the button whose gallery is open and is empty once it closes.
    EXPECT_EQ(content->property("galeria").toString(), "filtro");
    auto tiles = popup->findChildren<ui::CartaoDeGaleria*>();
    // The count must match before tiles are picked by index, since the tiles are taken to stand in
    // the order of the presets, with "Normal" first.
    ASSERT_EQ(tiles.size(), ColorAdjust::presets().size());
    EXPECT_TRUE(tiles[0]->escolhido());

    // "Cinema" (a cube look): the strength at full, the gallery still open.
    QTest::mouseClick(tiles[5], Qt::LeftButton, {}, tiles[5]->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(e.project().color);
    EXPECT_EQ(e.project().color->look, "cinema");
    EXPECT_EQ(title(g, "filtro"), "Cinema");
    EXPECT_TRUE(tiles[5]->escolhido());
    EXPECT_FALSE(tiles[0]->escolhido());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(visible(g, "forcaDoFiltro"));
    EXPECT_EQ(part<QSlider>(g, "forcaDoFiltro")->value(), 1000);
    // The thumbnails come in while events run; the snapshot waits for this one, at most 5 seconds.
    EXPECT_TRUE(spinUntil([&] { return popup->findChild<ui::GaleriaQuadro*>()->hasThumbnail("14"); }, 5000));
    snapshot(popup, "inspetor-galeria-de-filtros");

    // The strength just under full stores itself; at full it is absent.
    part<QSlider>(g, "forcaDoFiltro")->setValue(998);
    QApplication::processEvents();
    // Position 998 of 1000 is stored as it is, not rounded up to full.
    EXPECT_EQ(e.project().color->amount, 0.998);
    part<QSlider>(g, "forcaDoFiltro")->setValue(1000);
    QApplication::processEvents();
    EXPECT_EQ(e.project().color->amount, std::nullopt);

    // "Noir" is a photo effect: no strength.
    const auto& presets = ColorAdjust::presets();
    // The position is looked up by name, so presets added before "Noir" do not break this part.
    const auto noir = std::find_if(presets.begin(), presets.end(), [](const ColorPreset& p) { return p.name == "Noir"; });
    ASSERT_NE(noir, presets.end());
    auto* noirTile = tiles[int(noir - presets.begin())];
    QTest::mouseClick(noirTile, Qt::LeftButton, {}, noirTile->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(e.project().color->look, "noir");
    EXPECT_FALSE(visible(g, "forcaDoFiltro"));

    // "Normal" stores no adjustment, also over finer values.
    e.editProject([](Project& p) { p.color->grain = 0.4; });
    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, tiles[0]->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(e.project().color, std::nullopt);

    popup->close();
    QApplication::processEvents();
    EXPECT_EQ(content->property("galeria").toString(), "");
    // The closed gallery is removed by a deferred delete, so it is still found until those events
    // are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g->findChild<QWidget*>("galeriaDeFiltros"), nullptr);

    // The group closed with its gallery open takes the gallery along.
    click(g, "filtro");
    ASSERT_NE(g->findChild<QWidget*>("galeriaDeFiltros"), nullptr);
    hosts_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host is gone and can no longer be searched, so a gallery left behind would show among
    // the application's top-level windows.
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->objectName(), "galeriaDeFiltros");
}

TEST_F(InspectorImageUi, aLutImportedThenTakenOffLeavesTheNeutralAdjustmentAndNormal) {
    const fs::path file = cube(folder_ / "Teal e laranja.cube");
    Editor& e = over(withClips({6}), file);
    QWidget* g = group(ui::makeImageGroup, e);
    click(g, "importarLut");
    ASSERT_TRUE(e.project().color && e.project().color->lut);
    // The extension is given without its dot.
    EXPECT_EQ(shell_->panelTypes.back().extensions, std::vector<std::string>{"cube"});
    EXPECT_TRUE(visible(g, "linhaLut"));
    auto* name = part<QLabel>(g, "nomeDaLut");
    // File names are the user's text; as plain text, markup in one is shown and not interpreted.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->toolTip(), "LUT: Teal e laranja");
    EXPECT_TRUE(visible(g, "forcaDoFiltro"));
    EXPECT_EQ(title(g, "filtro"), "Ajuste próprio");
    fitHeight(g);
    snapshot(g, "inspetor-imagem-e-cor-lut");

    click(g, "tirarLut");
    // Unlike a slider moved back to neutral, taking the LUT off leaves a stored adjustment. The
    // title still says "Normal", so it goes by the values and not by whether an adjustment exists.
    EXPECT_EQ(e.project().color, std::optional(ColorAdjust()));  // neutral, stored
    EXPECT_EQ(title(g, "filtro"), "Normal");
    EXPECT_FALSE(visible(g, "linhaLut"));
    EXPECT_FALSE(visible(g, "forcaDoFiltro"));

    // A file that is no cube: the editor's sentence, nothing changed.
    writeText(folder_ / "falso.cube", "isto não é uma LUT\n");
    shell_->file = folder_ / "falso.cube";
    // A copy, so it also serves the cancelled panel further down.
    const Project before = e.project();
    click(g, "importarLut");
    EXPECT_EQ(e.error(), "Esse arquivo não é uma LUT .cube 3D que o app entenda");
    EXPECT_EQ(e.project(), before);

    // A cancelled panel changes nothing and says nothing.
    e.setError(std::nullopt);
    shell_->file.reset();
    click(g, "importarLut");
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(e.error(), std::nullopt);
}

TEST_F(InspectorImageUi, aCancelledPictureKeepsTheBackgroundAndTheSwitchesStoreTrueOrNothing) {
    Editor& e = over(withClips({6}));
    QWidget* g = group(ui::makeImageGroup, e);
    choose(g, "fundoAtras", "Imagem");
    // The panel did open once. The shell has no file to give, so the choice falls back to what the
    // project holds.
    EXPECT_EQ(shell_->panelTitles.size(), 1u);
    EXPECT_EQ(e.project().background, std::nullopt);
    EXPECT_EQ(part<QComboBox>(g, "fundoAtras")->currentText(), "Original");

    // A colour background shows its well; "Imagem" shows its button.
    Background colour;
    colour.kind = Background::Kind::color;
    colour.color = "#101820";
    // The edit comes from outside the group, whose controls must follow the project and not only
    // their own clicks.
    e.editProject([&](Project& p) { p.background = colour; });
    QApplication::processEvents();
    EXPECT_EQ(part<QComboBox>(g, "fundoAtras")->currentText(), "Cor");
    EXPECT_TRUE(visible(g, "corDoFundoAtras"));
    EXPECT_FALSE(visible(g, "trocarImagem"));
    e.editProject([](Project& p) {
        // Only the kind and the picture change and the colour stays stored, so the well hides
        // because of the kind.
        p.background->kind = Background::Kind::image;
        p.background->image = Url::file("/tmp/mervex-nao-existe/praia.png");
    });
    QApplication::processEvents();
    EXPECT_FALSE(visible(g, "corDoFundoAtras"));
    EXPECT_TRUE(visible(g, "trocarImagem"));

    click(g, "fade");
    EXPECT_EQ(e.project().fades, true);
    click(g, "fade");
    // Off is an absent value; a stored false would not equal nullopt and would fail here.
    EXPECT_EQ(e.project().fades, std::nullopt);
    click(g, "barraDeProgresso");
    EXPECT_EQ(e.project().progressBar, true);
    click(g, "barraDeProgresso");
    EXPECT_EQ(e.project().progressBar, std::nullopt);
}

TEST_F(InspectorImageUi, theBrandTextsLogoAndEndScreenFollowTheProject) {
    Project p = withClips({3, 3});
    // The tags in the name must come back in the field exactly as typed.
    p.name = "Ana <b>Souza</b>";
    Editor& e = over(std::move(p), fs::path("/tmp/mervex-nao-existe/logo.png"));
    QWidget* g = group(ui::makeBrandGroup, e);
    auto* name = part<QLineEdit>(g, "seuNome");
    EXPECT_EQ(name->text(), "Ana <b>Souza</b>");
    EXPECT_EQ(part<QLineEdit>(g, "seuCargo")->placeholderText(), "Seu cargo");
    EXPECT_EQ(title(g, "escolherLogo"), "Escolher logo…");
    EXPECT_FALSE(visible(g, "tirarLogo"));
    EXPECT_EQ(title(g, "telaFinal"), "Pôr tela final (logo e @)");

    // Cleared, the name is absent, not an empty text; blanks stay.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(e.project().name, std::nullopt);
    QTest::keyClicks(part<QLineEdit>(g, "seuCargo"), " ");
    // Read without running events: the key press itself has written the project.
    EXPECT_EQ(e.project().role, " ");
    // Keys arrive one by one, passing through "Ana " with its trailing blank. A field trimmed or
    // rewritten midway would end with another text.
    QTest::keyClicks(name, "Ana Souza");
    QTest::keyClicks(part<QLineEdit>(g, "seuArroba"), "@anasouza");
    EXPECT_EQ(e.project().name, "Ana Souza");
    EXPECT_EQ(e.project().handle, "@anasouza");

    click(g, "escolherLogo");
    ASSERT_TRUE(e.project().logo);
    EXPECT_EQ(e.project().logo->path(), "/tmp/mervex-nao-existe/logo.png");
    EXPECT_EQ(title(g, "escolherLogo"), "Trocar logo…");
    EXPECT_TRUE(visible(g, "tirarLogo"));

    click(g, "arrobaDiscreto");
    EXPECT_EQ(e.project().showHandle, true);
    click(g, "telaFinal");
    // The end screen is a clip of its own, added to the two the project began with.
    EXPECT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(title(g, "telaFinal"), "Tirar a tela final");
    fitHeight(g);
    snapshot(g, "inspetor-sua-marca");

    click(g, "arrobaDiscreto");
    EXPECT_EQ(e.project().showHandle, std::nullopt);
    click(g, "tirarLogo");
    EXPECT_EQ(e.project().logo, std::nullopt);
    EXPECT_EQ(title(g, "escolherLogo"), "Escolher logo…");
    e.undo();  // back to before the logo went
    // The group catches up with the undone project when events run, so the title is read after
    // them.
    QApplication::processEvents();
    EXPECT_EQ(title(g, "escolherLogo"), "Trocar logo…");
}

TEST_F(InspectorImageUi, theSmallerFileIsTheUsersSettingAndANewWindowStartsWithIt) {
    Editor& first = over(withClips({6}));
    QWidget* g = group(ui::makeExportGroup, first);
    auto* small = part<QAbstractButton>(g, "arquivoMenor");
    EXPECT_FALSE(small->isChecked());
    click(g, "arquivoMenor");
    EXPECT_TRUE(first.exports().smallFile());
    // The choice is stored under this key in the editor's services, apart from the project, which
    // is how a later window can find it.
    EXPECT_EQ(first.services().defaults->flag("arquivoMenor"), true);
    fitHeight(g);
    snapshot(g, "inspetor-exportacao");

    // A window opened afterwards reads it on; the first keeps following its
    // own editor.
    Editor& second = opened(withClips({6}));
    // Both groups stay alive in hosts_, so each switch can be checked after the other editor
    // changes.
    QWidget* other = group(ui::makeExportGroup, second);
    EXPECT_TRUE(part<QAbstractButton>(other, "arquivoMenor")->isChecked());
    first.exports().setSmallFile(false);
    QApplication::processEvents();
    EXPECT_FALSE(small->isChecked());
    // The setting is read when a window opens; after that each editor keeps its own value.
    EXPECT_TRUE(part<QAbstractButton>(other, "arquivoMenor")->isChecked());
}

}  // namespace
}  // namespace tovik::testing
