// The shared controls' looks, read back from their pixels, and a sheet of
// all of them for people to look at.
#include "ui_fixture.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::testing {
namespace {

// A control on the window background, painted into a picture.
QImage painted(QWidget* control, QSize size) {
    // The background is a local that becomes the control's parent for one picture. The control
    // stays the caller's, since it is detached again before this widget goes out of scope.
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette pal = back.palette();
    pal.setColor(QPalette::Window, ui::Marca::fundo);
    back.setPalette(pal);
    // The 20 extra pixels leave a margin of 10 on each side, so a 100 by 28 button gives a 120 by
    // 48 picture. The at() helper adds the same 10, and the two must change together.
    back.resize(size + QSize(20, 20));
    control->setParent(&back);
    control->setGeometry(QRect(QPoint(10, 10), size));
    back.show();
    // Pending layout and paint events are handled before the grab, so the picture shows the
    // control at its final geometry.
    QApplication::processEvents();
    QImage image = back.grab().toImage();
    // A Qt parent deletes its children. The tests pass controls that live on the stack, so without
    // this line they would be destroyed twice.
    control->setParent(nullptr);
    return image;
}

// Takes coordinates of the control itself and skips the margin that painted() leaves. It reads
// image pixels directly, so the two only line up at a device pixel ratio of 1.
QColor at(const QImage& image, int x, int y) { return image.pixelColor(x + 10, y + 10); }

TEST(Controls, DisabledButtonsAreDrawnAtAThirdOfTheirOpacity) {
    guiApp();
    ui::BotaoPrincipal on("Exportar"), off("Exportar");
    off.setEnabled(false);
    // The point (2, 14) is just inside the left edge at half the height of 28, where the button
    // shows its fill and not its title.
    QColor full = at(painted(&on, {100, 28}), 2, 14);
    QColor faded = at(painted(&off, {100, 28}), 2, 14);
    EXPECT_EQ(full, QColor(Qt::white));
    // White at 0.35 over the background.
    EXPECT_NEAR(faded.red(), 0.35 * 255 + 0.65 * ui::Marca::fundo.red(), 2);
}

// Each block colour is drawn as an icon sample and measured from the result, so the test covers
// the colour that reaches the screen and not the constant passed in.
TEST(Controls, ASymbolInABlockColourReadsAgainstItsTileAtThreeToOne) {
    guiApp();
    for (QColor block : {ui::Marca::blocoSom, ui::Marca::blocoTexto, ui::Marca::blocoZoom, ui::Marca::blocoMidia,
                         ui::Marca::blocoCena, ui::Marca::blocoMusica, ui::Marca::cor}) {
        ui::AmostraDeIcone sample("speaker.wave.2", block);
        const QImage image = painted(&sample, {60, 40});
        // The symbol's strongest pixel against the tile's surface.
        double best = 1;
        // Antialiased edges blend the symbol with the tile and read weaker than its core, so the
        // highest ratio over the 2400 pixels counts. The search starts at 1, the ratio of a colour
        // against itself.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) best = std::max(best, ui::Marca::contraste(at(image, x, y), ui::Marca::superficie2));
        EXPECT_GE(best, 3.0) << block.name().toStdString();
    }
    // A colour that already reads is left as it is.
    EXPECT_EQ(ui::Marca::legivel(ui::Marca::texto, ui::Marca::superficie2, 3.0), ui::Marca::texto);
    // The contrast formula gives (1 + 0.05) / (0 + 0.05) = 21 for white on black, the largest
    // ratio there is.
    EXPECT_NEAR(ui::Marca::contraste(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST(Controls, APanelButtonNarrowerThanItsTitleWrapsItIntoTallerLines) {
    guiApp();
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* button = new ui::BotaoDoPainel("Espelhar e girar todos os trechos igual");
    // An explicit minimum width replaces the minimum size hint in the layout, which lets the
    // column squeeze the button below the width of its title.
    button->setMinimumWidth(48);
    layout->addWidget(button);
    const int oneLine = button->sizeHint().width();
    // With a one-line width of 240, for example, the column is 150 wide and the button gets that
    // less the layout's margins, so the title needs more than one line.
    column.resize(oneLine / 2 + 30, 200);
    column.show();
    // The height follows from the width, so one layout pass can post another. Several turns let
    // the two settle before anything is measured.
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
    EXPECT_LT(button->width(), oneLine);
    EXPECT_FALSE(button->cortado());
    EXPECT_GT(button->height(), 28);  // more than one line
    snapshot(&column, "botao-quebrado");
    // Wide again, it is one line high.
    column.resize(oneLine + 40, 200);
    for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
    // Growing back must undo the wrapped height. 28 is the one-line height that the check above
    // compares against.
    EXPECT_EQ(button->height(), 28);
    EXPECT_FALSE(button->cortado());
}

TEST(Controls, AnActiveIconButtonKeepsItsFieldFill) {
    guiApp();
    ui::BotaoIcone active("sparkles", "Efeitos", "Efeitos"), rest("sparkles", "Efeitos", "Efeitos");
    active.setAtivo(true);
    EXPECT_EQ(at(painted(&active, {28, 26}), 3, 13), ui::Marca::campo);
    // The button at rest paints nothing at this point, so the window's background shows through.
    // That is what tells it from the active one.
    EXPECT_EQ(at(painted(&rest, {28, 26}), 3, 13), ui::Marca::fundo);
}

TEST(Controls, AnActiveChipIsWhiteWithoutBorder) {
    guiApp();
    ui::Atalho chosen("1x"), other("2x");
    chosen.setAtivo(true);
    QImage c = painted(&chosen, {40, 22});
    EXPECT_EQ(at(c, 20, 1), QColor(Qt::white));  // where the border would be
    // The border lies in the topmost row, read halfway along the width of 40, away from the
    // corners.
    EXPECT_EQ(at(painted(&other, {40, 22}), 20, 0), ui::Marca::bordaForte);
}

TEST(Controls, SectionLabelsUpperCaseByUnicodeRules) {
    guiApp();
    ui::RotuloDeSecao label("posição e animação");
    // The letters ç, ã and õ must change too. An upper-casing limited to ASCII would leave them
    // small.
    EXPECT_EQ(label.text(), "POSIÇÃO E ANIMAÇÃO");
}

// Wrapped labels keep the breaks of a text at one width for the other widths
// that break it the same; asked down and up a sweep of widths, in an order
// that reuses them, each height and picture stays QLabel's.
TEST(Controls, WrappedLabelsBreakAsQLabelAtEveryWidth) {
    guiApp();
    const QString textos[] = {
        "Opções do vídeo inteiro. Para mudar só uma parte, clique nela na timeline.",
        "Corta os silêncios e as hesitações mais longas que o limite escolhido, deixando uma margem antes de "
        "cada fala.",
        "Uma palavra muitíssimolongasemespaçosnenhumparaquebrar e depois outras curtas.",
        "Curto.",
    };
    std::vector<int> larguras;
    // The first pass goes down from 320 to 62 in steps of 3 and the second up from 61 to 320 in
    // steps of 7. The second mostly lands on widths not asked before, between ones that were.
    for (int w = 320; w >= 60; w -= 3) larguras.push_back(w);
    for (int w = 61; w <= 321; w += 7) larguras.push_back(w);
    for (const QString& texto : textos) {
        // One label serves the whole sweep, so whatever it keeps from one width is in play at the
        // next. A new label per width would not test that.
        ui::TextoQuebrado nosso(texto);
        QLabel dele(texto);
        // QLabel is the reference here, and it keeps text on one line unless word wrap is turned
        // on.
        dele.setWordWrap(true);
        for (int w : larguras) {
            ASSERT_EQ(nosso.heightForWidth(w), dele.heightForWidth(w)) << texto.toStdString() << " at " << w;
        }
        // Close pairs such as 300 and 296 or 272 and 270 are likely to break the text alike, while
        // 140 forces other breaks.
        for (int w : {300, 296, 272, 270, 260, 252, 140}) {
            // The height comes from QLabel for both, so the pictures have the same size and a
            // difference can only come from the drawing.
            const int h = dele.heightForWidth(w);
            EXPECT_EQ(painted(&nosso, {w, h}), painted(&dele, {w, h})) << texto.toStdString() << " at " << w;
        }
    }
}

// Has no expectations of its own. It lays the controls out in their different states for the
// snapshot.
TEST(Controls, SheetOfEveryControl) {
    guiApp();
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, ui::Marca::superficie);
    sheet.setPalette(pal);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new ui::RotuloDeSecao("Botões"));
    // Created without a parent. It and the buttons in it come under the sheet when addLayout is
    // called further down, and the sheet then deletes them.
    auto* buttons = new QHBoxLayout;
    auto* principal = new ui::BotaoPrincipal("Exportar");
    principal->setSimbolo("square.and.arrow.up");
    auto* painel = new ui::BotaoDoPainel("Automático");
    painel->setSimbolo("wand.and.stars");
    auto* disabled = new ui::BotaoDoPainel("Desligado");
    disabled->setEnabled(false);
    buttons->addWidget(principal);
    buttons->addWidget(painel);
    buttons->addWidget(disabled);
    for (const char* chip : {"0,5x", "1x", "2x"}) {
        auto* a = new ui::Atalho(chip);
        // Only the middle chip is active, so both looks stand side by side.
        a->setAtivo(std::string(chip) == "1x");
        buttons->addWidget(a);
    }
    auto* icon = new ui::BotaoIcone("arrow.uturn.backward", "Desfazer", "Desfazer");
    auto* activeIcon = new ui::BotaoIcone("sparkles", "Efeitos", "Efeitos");
    activeIcon->setAtivo(true);
    buttons->addWidget(icon);
    buttons->addWidget(activeIcon);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new ui::RotuloDeSecao("Galeria"));
    auto* tiles = new QHBoxLayout;
    const char* names[] = {"Whoosh", "Pop", "Um nome de som comprido demais"};
    for (int i = 0; i < 3; ++i) {
        auto* tile = new ui::CartaoDeGaleria(names[i], 1.4, new ui::AmostraDeIcone("music.note", ui::Marca::texto2));
        tile->setEscolhido(i == 1);
        // The fixed width keeps the tiles equal and is too narrow for the third name, which shows
        // how a long title is handled.
        tile->setFixedWidth(110);
        tiles->addWidget(tile);
    }
    tiles->addStretch(1);
    column->addLayout(tiles);
    sheet.resize(640, 220);
    sheet.show();
    snapshot(&sheet, "controls");
}

}  // namespace
}  // namespace tovik::testing
