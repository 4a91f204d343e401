// The explainer screen, opened from the editor's flag and driven offscreen:
// a pasted engine script fills the scene rows and the narration text.
#include "ui_fixture.h"

#include "ui/controls.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovik::testing {
namespace {

class ExplicativoScreen : public WindowTest {};

TEST_F(ExplicativoScreen, aPastedScriptFillsTheScenesAndTheNarration) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.setExplicativoOpen(true);
    QApplication::processEvents();
    auto* sheet = w->findChild<QDialog*>("explicativo");
    ASSERT_NE(sheet, nullptr);
    auto* criar = sheet->findChild<QAbstractButton*>("criar");
    auto* escrever = sheet->findChild<QAbstractButton*>("escrever");
    ASSERT_NE(criar, nullptr);
    EXPECT_FALSE(criar->isEnabled());
    EXPECT_FALSE(escrever->isEnabled());  // no subject yet
    sheet->findChild<QLineEdit*>("assunto")->setText("  ");
    EXPECT_FALSE(escrever->isEnabled());
    sheet->findChild<QLineEdit*>("assunto")->setText("Responder rápido");
    EXPECT_TRUE(escrever->isEnabled());
    snapshot(sheet, "explicativo-vazio");

    sheet->findChild<QPlainTextEdit*>("colado")
        ->setPlainText(R"({"titulo":"T","cenas":[{"tipo":"frase","fala":"Cliente some?"},)"
                       R"({"tipo":"numero","valor":3,"fala":"Três minutos"},{"tipo":"cta","palavra":"guia"}]})");
    auto* usar = sheet->findChild<QAbstractButton*>("usar");
    QTest::mouseClick(usar, Qt::LeftButton, {}, usar->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QLabel*>("narracao")->text(), "Cliente some? Três minutos");
    EXPECT_EQ(escrever->text(), "Escrever outro");
    EXPECT_FALSE(criar->isEnabled());  // no narration file chosen yet
    snapshot(sheet, "explicativo-roteiro");
}

}  // namespace
}  // namespace tovik::testing
