// The reference sheets: the saved list (open, forget, empty) and one
// analysis with its summary, reading, speech and actions.
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui_fixture.h"

#include "styles/referencias.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace tovik::testing {
namespace {

// Fixture for both tests: it builds a filled-in analysis and finds widgets by object name, so the
// checks run against what the sheet really holds.
class ReferenceSheets : public WindowTest {
protected:
    static Referencia sample(const std::string& nome) {
        Referencia r;
        r.nome = nome;
        r.duracao = 65.3;
        // Twelve cuts at 5, 10, … 60 seconds, all inside the 65.3 second duration; the list test
        // expects this count as "12 cortes".
        for (int i = 1; i <= 12; ++i) r.cortes.push_back(5.0 * i);
        // The seconds count from the start of 2001, not 1970: 818000000 s is about 9467 days, or
        // nearly 26 years.
        r.criada = 818000000;  // December 2026
        r.bpm = 118;
        r.textos = {{1.0, "O segredo do pão", 0.9, 0.12}};
        for (const char* w : {"hoje", "eu", "vou", "te", "mostrar", "o", "segredo"})
            r.palavras.push_back(Word{w, 0, 0.1});
        r.porque = "Abre com uma promessa clara e corta a cada cinco segundos.";
        r.partes = std::vector<std::string>{"0–3 s · Gancho: a promessa", "3–50 s · Passos", "50–65 s · Convite"};
        return r;
    }
    // Looks a widget up by object name. A null parent or an unknown name records a failure and
    // still returns null, so a check that something is absent has to call findChild directly.
    template <class T = QWidget>
    static T* child(QWidget* in, const char* name) {
        T* found = in ? in->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(ReferenceSheets, theListOpensAndForgetsAnalyses) {
    auto* w = window(services());
    Editor& ed = w->editor();
    ed.sheets().setReferenciasOpen(true);
    QApplication::processEvents();
    QDialog* list = w->openSheet("referencias");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(child<QLabel>(list, "vazia")->isVisibleTo(list));
    snapshot(list, "referencias_vazia");
    list->close();
    QApplication::processEvents();

    // Written straight to the file while the sheet is closed; opening it again makes it show the
    // new entry.
    Referencias::guardar(ed.services().referenciasFile, sample("Pão caseiro"));
    ed.sheets().setReferenciasOpen(true);
    QApplication::processEvents();
    list = w->openSheet("referencias");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(child<QLabel>(list, "vazia")->isVisibleTo(list));
    // 65.3 seconds is 1 minute and 5.3 seconds, written with a decimal comma. Only the start is
    // compared, so what follows the cut count is left open.
    EXPECT_TRUE(child<QLabel>(list, "detalhe")->text().startsWith("1:05,3 · 12 cortes · "));
    snapshot(list, "referencias_lista");

    child<QAbstractButton>(list, "esquecer")->click();
    QApplication::processEvents();
    EXPECT_TRUE(child<QLabel>(list, "vazia")->isVisibleTo(list));
    // Reading the file again proves that the click changed what is stored, not just what is on
    // screen.
    EXPECT_TRUE(Referencias::ler(ed.services().referenciasFile).itens.empty());
}

TEST_F(ReferenceSheets, anAnalysisShowsItsReadingAndActions) {
    auto* w = window(services());
    Editor& ed = w->editor();
    // Setting the analysis is all it takes to open this sheet; there is no separate open flag as
    // for the list.
    ed.templates().setReferencia(std::make_shared<const Referencia>(sample("Pão caseiro")));
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("referencia");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(560, 560));
    EXPECT_NE(child<QLabel>(sheet, "porque"), nullptr);
    EXPECT_EQ(sheet->findChild<QAbstractButton*>("aplicar"), nullptr);  // no open video
    auto* roteiro = child<QAbstractButton>(sheet, "roteiro");
    auto* assunto = child<QLineEdit>(sheet, "assunto");
    // Spaces alone count as no subject, so the script button must stay off.
    assunto->setText("   ");
    EXPECT_FALSE(roteiro->isEnabled());
    assunto->setText("3 erros de quem vende pelo Instagram");
    EXPECT_TRUE(roteiro->isEnabled());
    snapshot(sheet, "referencia");

    // closing clears the analysis
    child<QAbstractButton>(sheet, "fechar")->click();
    QApplication::processEvents();
    EXPECT_FALSE(ed.templates().referencia());

    // with a video open the look can be applied; no reading, no speech: neither shows
    ed.setProject(withClips({4}));
    // Starts from the full sample and empties just the reading and the speech, so a missing widget
    // can be put down to those fields.
    Referencia bare = sample("Sem leitura");
    bare.porque.reset();
    bare.partes = std::vector<std::string>{};
    bare.palavras.clear();
    ed.templates().setReferencia(std::make_shared<const Referencia>(bare));
    QApplication::processEvents();
    sheet = w->openSheet("referencia");
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QAbstractButton*>("aplicar"), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("porque"), nullptr);
    EXPECT_EQ(sheet->findChild<QAbstractButton*>("fala"), nullptr);
}

}  // namespace
}  // namespace tovik::testing
