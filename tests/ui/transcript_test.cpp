// The transcript view in the library's "Fala" tab: clicks seek and select,
// the selection is cut out of the video and a single word is corrected in
// place, each as one undo step.
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "editor/timeline.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/library/transcript_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tovik::testing {
namespace {

// Three sentences of speech on one straight clip: words of 0.3 s, 0.1 s
// apart, with a longer breath after each sentence.
Project falado(int vezes = 1) {
    const std::string frase =
        "Oi, pessoal. Hoje eu vou mostrar como editar um vídeo inteiro pelo texto da fala. "
        "Você clica numa palavra e a agulha vai até ela; com Shift, seleciona um trecho e corta. "
        "Errou uma palavra na legenda? Corrige aqui mesmo, sem mexer no tempo. ";
    std::string fala;
    for (int i = 0; i < vezes; ++i) fala += frase;
    std::vector<Word> words;
    std::istringstream in(fala);
    double at = 0.2;
    for (std::string w; in >> w;) {
        words.push_back(Word{w, at, at + 0.3});
        at += 0.4;
        if (w.back() == '.' || w.back() == '?') at += 0.5;
    }
    Project p = withClips({std::ceil(at) + 1});
    p.words = std::move(words);
    return p;
}

class Transcript : public WindowTest {
protected:
    // A window over `p` with the "Fala" tab open and the load committed.
    ui::EditorWindow* open(Project p) {
        auto* w = window(services());
        w->resize(1280, 760);
        Editor& ed = w->editor();
        ed.setProject(std::move(p));
        ed.flushPendingCommit();
        ed.setAba(Editor::Aba::fala);
        QApplication::processEvents();
        stepsFromHere(ed);
        view = w->findChild<ui::TranscriptView*>("transcricao");
        EXPECT_NE(view, nullptr);
        words = w->findChild<ui::PalavrasDaFala*>("palavras");
        return w;
    }
    void clickWord(int index, bool shift = false) {
        ASSERT_FALSE(words->chip(index).isEmpty()) << index;
        QTest::mouseClick(words, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::KeyboardModifiers{},
                          words->chip(index).center());
        QApplication::processEvents();
    }
    template <class T = QWidget>
    T* part(const char* name) {
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }

    ui::TranscriptView* view = nullptr;
    ui::PalavrasDaFala* words = nullptr;
};

TEST_F(Transcript, ClicksSeekToTheWordAndShiftClicksStretchTheSelection) {
    auto* w = open(falado());
    Editor& ed = w->editor();
    const auto spoken = ed.spoken();
    ASSERT_EQ(spoken.size(), ed.project().words.size());

    struct Case {
        int word;
        bool shift;
        std::pair<int, int> after;
    };
    // Shift with no selection picks just the word; before and after the
    // selection it stretches the ends; a plain click starts afresh.
    for (const Case& c : {Case{5, true, {5, 5}}, Case{9, true, {5, 9}}, Case{2, true, {2, 9}}, Case{4, true, {2, 9}},
                          Case{7, false, {7, 7}}}) {
        // The click's own seek (a preview refresh may seek again later).
        const size_t before = playerOf(ed).seeks().size();
        clickWord(c.word, c.shift);
        EXPECT_EQ(ed.wordSel(), c.after) << c.word;
        ASSERT_GT(playerOf(ed).seeks().size(), before);
        EXPECT_NEAR(playerOf(ed).seeks()[before], spoken[size_t(c.word)].start + 0.01, 1e-9) << c.word;
    }

    // The selection's fill wins over the word being spoken.
    QColor selected = ui::Marca::cor, spokenFill = ui::Marca::marcador;
    selected.setAlphaF(0.6);
    spokenFill.setAlphaF(0.35);
    ed.setWordSel(std::pair{9, 15});
    ed.setTime(spoken[13].start + 0.1);
    EXPECT_EQ(words->preenchimento(13), selected);
    ed.setTime(spoken[17].start + 0.1);
    EXPECT_EQ(words->preenchimento(17), spokenFill);
    EXPECT_EQ(words->preenchimento(18).alpha(), 0);
    QApplication::processEvents();
    snapshot(w, "transcript-studio");
    snapshot(view, "transcript-panel");
}

// Clicks and keys through the window object, the way the system delivers
// them: a word clicked leaves the keys to the shortcuts, the correction
// field types what is typed, and a click back on the words ends the typing.
TEST_F(Transcript, KeysReachTheShortcutsAfterAWordClickAndTypeInTheField) {
    auto* w = open(falado());
    Editor& ed = w->editor();
    QWindow* system = w->windowHandle();
    auto clickAt = [&](QWidget* target, QPoint at) {
        QTest::mouseClick(system, Qt::LeftButton, {}, target->mapTo(w, at));
        QApplication::processEvents();
    };
    clickAt(words, words->chip(4).center());
    ASSERT_EQ(ed.wordSel(), (std::pair{4, 4}));
    ASSERT_TRUE(part("correcao")->isVisible());
    ed.setTime(2);
    QTest::keyClick(system, Qt::Key_I);
    EXPECT_EQ(ed.timeline().markIn(), 2);

    auto* field = part<QLineEdit>("palavra");
    clickAt(field, field->rect().center());
    field->selectAll();
    const double duration = ed.project().duration();
    for (char c : std::string("q t")) QTest::keyClick(system, c);
    EXPECT_EQ(field->text(), "q t");
    EXPECT_EQ(ed.player().rate(), 0);
    EXPECT_TRUE(ed.project().overlays.empty());
    EXPECT_EQ(ed.project().duration(), duration);

    clickAt(words, words->chip(8).center());
    ed.setTime(3);
    QTest::keyClick(system, Qt::Key_O);
    EXPECT_EQ(ed.timeline().markOut(), 3);
}

TEST_F(Transcript, CuttingTheSelectionIsOneStepThatTakesOutItsTime) {
    auto* w = open(falado());
    Editor& ed = w->editor();
    const auto spoken = ed.spoken();
    const double before = ed.project().duration();
    auto* cut = part<QAbstractButton>("cortarSelecao");
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(part("limparSelecao")->isVisible());

    clickWord(3);
    clickWord(6, true);
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(part("limparSelecao")->isVisible());
    EXPECT_FALSE(part("correcao")->isVisible());  // more than one word
    click(cut);
    EXPECT_EQ(steps(ed), 1);
    EXPECT_FALSE(ed.wordSel());
    EXPECT_NEAR(ed.project().duration(), before - (spoken[6].end - spoken[3].start), 1e-6);
    EXPECT_EQ(ed.spoken().size(), spoken.size() - 4);
    EXPECT_FALSE(cut->isEnabled());
    ed.undo();
    EXPECT_NEAR(ed.project().duration(), before, 1e-9);

    stepsFromHere(ed);
    clickWord(1);
    click(part("limparSelecao"));
    EXPECT_FALSE(ed.wordSel());
    EXPECT_FALSE(part("limparSelecao")->isVisible());
    EXPECT_EQ(steps(ed), 0);
}

TEST_F(Transcript, CorrectingOneWordKeepsItsTimeInOneStep) {
    auto* w = open(falado());
    Editor& ed = w->editor();
    const Word original = ed.project().words[10];
    EXPECT_FALSE(part("correcao")->isVisible());
    clickWord(10);
    auto* field = part<QLineEdit>("palavra");
    ASSERT_TRUE(part("correcao")->isVisible());
    EXPECT_EQ(field->text().toStdString(), original.text);
    EXPECT_EQ(view->fix(), field->text());
    snapshot(view, "transcript-correction");

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "filme,");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(steps(ed), 1);
    const Word& fixed = ed.project().words[10];
    EXPECT_EQ(fixed.text, "filme,");
    EXPECT_EQ(fixed.start, original.start);
    EXPECT_EQ(fixed.end, original.end);
    EXPECT_EQ(ed.spoken()[10].text, "filme,");

    // The button makes the same call; a new selection refills the field.
    field->setText("Vídeo");
    click(part("corrigir"));
    EXPECT_EQ(steps(ed), 2);
    EXPECT_EQ(ed.project().words[10].text, "Vídeo");
    clickWord(11);
    EXPECT_EQ(field->text().toStdString(), ed.project().words[11].text);
    ed.undo();
    EXPECT_EQ(ed.project().words[10].text, "filme,");
}

TEST_F(Transcript, AProjectWithoutSpeechShowsOnlyTheMessage) {
    auto* w = open(withClips({4}));
    EXPECT_TRUE(part<QLabel>("vazio")->isVisible());
    EXPECT_TRUE(part<QLabel>("vazio")->text().startsWith("Aqui você edita o vídeo pelo texto da fala"));
    for (const char* hidden : {"rolagemDaFala", "acoesDaFala", "correcao", "dica"})
        EXPECT_FALSE(part(hidden)->isVisible()) << hidden;
    snapshot(w, "transcript-empty");

    // Speech arriving fills the view in place.
    Editor& ed = w->editor();
    ed.setProject(falado());
    QApplication::processEvents();
    EXPECT_FALSE(part("vazio")->isVisible());
    EXPECT_TRUE(part("rolagemDaFala")->isVisible());
    EXPECT_TRUE(part("dica")->isVisible());
}

TEST_F(Transcript, ALongTranscriptScrollsWithinThePanel) {
    auto* w = open(falado(8));
    const int last = int(w->editor().spoken().size()) - 1;
    auto* scroll = part<QScrollArea>("rolagemDaFala");
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(words->chip(last).bottom(), words->height());
    EXPECT_LE(words->chip(last).right(), scroll->viewport()->width());
    // A word below the fold is reached by scrolling and still seeks.
    scroll->ensureVisible(0, words->chip(last).center().y());
    clickWord(last);
    EXPECT_EQ(w->editor().wordSel(), (std::pair{last, last}));
    // The correction row comes up without covering the word.
    const QRect shown(words->mapTo(scroll->viewport(), words->chip(last).topLeft()), words->chip(last).size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    snapshot(view, "transcript-long");
}

}  // namespace
}  // namespace tovik::testing
