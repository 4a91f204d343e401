// Every panel of the studio at the smallest window a person works in and at
// a full-HD one: no label or button narrower than its text, no wrapped label
// shorter than its lines, no control outside the window. Each screen it
// drives is written as a snapshot named after its size.
#include "ui_fixture.h"

#include "editor/motions.h"
#include "editor/timeline.h"
#include "ui/kit/controls.h"
#include "ui/kit/row_kit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <sstream>

namespace tovik::testing {
namespace {

// Whether `w` lies in the scrolled content of a scroll area (below `top`):
// its place follows the scroll bar, so only the area itself must fit.
bool scrolled(const QWidget* w, const QWidget* top) {
    for (const QWidget* up = w->parentWidget(); up && up != top; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up) return true;
    }
    return false;
}

std::string describe(const QWidget* w) {
    std::ostringstream out;
    out << w->metaObject()->className() << " '" << w->objectName().toStdString() << "'";
    if (const auto* label = qobject_cast<const QLabel*>(w)) out << " \"" << label->text().left(60).toStdString() << "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        out << " \"" << button->text().left(60).toStdString() << "\"";
    out << " " << w->width() << "x" << w->height();
    return out.str();
}

// What a person could not read or reach in `window` as it stands.
std::vector<std::string> faults(QWidget* window) {
    std::vector<std::string> found;
    const QRect inside = window->rect().adjusted(-1, -1, 1, 1);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QSlider*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w);
        if (!control) continue;
        if (!scrolled(w, window) && !inside.contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size())))
            found.push_back("outside the window: " + describe(w));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
            // One line by design, its whole text on hover.
            if (label->text().contains(QChar(0x2026)) && !label->toolTip().isEmpty()) continue;
            if (label->wordWrap()) {
                if (label->height() + 1 < label->heightForWidth(label->width()))
                    found.push_back("lines cut off: " + describe(w));
            } else if (label->width() + 1 < label->sizeHint().width()) {
                found.push_back("cut off: " + describe(w));
            }
        } else if (auto* button = qobject_cast<ui::BotaoDeTexto*>(w)) {
            if (button->cortado()) found.push_back("cut off: " + describe(w));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !w->objectName().startsWith("aba-")) {
            // (The rail's tabs draw their names smaller before they would cut them.)
            // Qt's own buttons need their size hint for frame and padding;
            // a button of ours draws its title across its whole width.
            const bool qts = qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                             qobject_cast<QRadioButton*>(w) || qobject_cast<QToolButton*>(w);
            const int wanted = qts ? button->sizeHint().width()
                                   : button->fontMetrics().horizontalAdvance(button->text());
            if (!button->text().isEmpty() && button->width() + 1 < wanted) found.push_back("cut off: " + describe(w));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            if (!combo->currentText().isEmpty() && field.width() + 1 < combo->fontMetrics().horizontalAdvance(combo->currentText()))
                found.push_back("cut off: " + describe(w) + " \"" + combo->currentText().toStdString() + "\"");
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            if (spin->width() + 1 < spin->sizeHint().width()) found.push_back("squeezed: " + describe(w));
        }
    }
    return found;
}

class WindowFit : public WindowTest, public ::testing::WithParamInterface<QSize> {
protected:
    // Every group of the whole-video inspector open, so each of its rows is seen.
    void openEveryGroup() {
        Defaults d(settings_);
        d.setText("secoesAbertas",
                  "Cortes automáticos,Exportação,Formato e enquadramento,Imagem e cor,Legendas,Som,Sua marca,Visual");
        d.sync();
    }

    // Nine words in three captions, and one overlay of each kind the inspector shows.
    static Project spoken() {
        Project p = withClips({6, 4});
        // The rows that show only for a turned clip, a video overlay and music.
        p.clips[0].flip = true;
        p.music = Music{Url::file("/tmp/mervex-nao-existe/musica.m4a"), 0.3, std::nullopt, 65.0};
        const char* said[] = {"um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
        for (int i = 0; i < 9; ++i) {
            Word w;
            w.text = said[i];
            w.start = 0.4 * i;
            w.end = 0.4 * i + 0.4;
            p.words.push_back(w);
        }
        auto overlay = [&](Overlay o) {
            o.sourceStart = 1;
            if (o.duration <= 0) o.duration = 2;
            p.overlays.push_back(o);
        };
        Overlay text, shape, card, sound, zoom, media;
        text.kind = Overlay::Kind::text;
        text.text = "Seu texto";
        shape.kind = Overlay::Kind::shape;
        card.kind = Overlay::Kind::card;
        card.text = "Título";
        sound.kind = Overlay::Kind::sound;
        sound.sound = "pop";
        zoom.kind = Overlay::Kind::zoom;
        zoom.scale = 1.2;
        media.kind = Overlay::Kind::media;
        media.media = Url::file("/tmp/mervex-nao-existe/um filme de exemplo com nome longo.mp4");
        media.cutPerson = true;  // the longest entry of "Tirar o fundo"
        for (const Overlay& o : {text, shape, card, sound, zoom, media}) overlay(o);
        overlay(Motions::sample(MotionTemplate::list));
        return p;
    }

    // Settles the window, writes its snapshot and fails with what does not fit.
    void check(ui::EditorWindow* w, const std::string& screen) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QSize size = GetParam();
        const std::string name = "cabe-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-" + screen;
        snapshot(w, name);
        // Each panel's whole scrolled column too: what scrolling shows.
        for (QScrollArea* area : w->findChildren<QScrollArea*>())
            if (area->isVisible() && area->widget() && area->width() > 100 &&
                area->widget()->height() > area->viewport()->height() + 4)
                snapshot(area->widget(), name + "-" + area->objectName().toStdString());
        ASSERT_EQ(w->size(), size) << name;
        for (const std::string& fault : faults(w)) ADD_FAILURE() << name << ": " << fault;
    }
};

TEST_P(WindowFit, everyPanelFitsAndEveryLabelShowsItsWholeText) {
    openEveryGroup();
    auto* w = window(services());
    w->resize(GetParam());
    Editor& e = w->editor();
    e.setProject(spoken());
    e.flushPendingCommit();
    e.setNotice("Edição automática: 1:00 → 0:45 (Ctrl+Z desfaz). Sem legenda, vícios, repetições e gancho: instale o "
                "modelo de fala em português (este computador não reconhece fala em português).");
    QApplication::processEvents();

    // The whole video in the inspector, beside each library section, the
    // captions and the AI panel.
    check(w, "video");
    for (const auto& c : enumCases<Aba>) {
        e.setAba(c.value);
        QApplication::processEvents();
        check(w, "aba-" + std::string(c.raw));
    }
    e.setAba(std::nullopt);

    // Each kind of item in the inspector.
    e.setSelection(e.project().clips[0].id);
    check(w, "trecho");
    for (const Overlay& o : e.project().overlays) {
        e.setSelection(o.id);
        QApplication::processEvents();
        check(w, "item-" + std::to_string(int(o.kind)) + (o.template_ ? "-motion" : ""));
    }
    e.setSelection(std::nullopt);
    e.setSelectedCaption(0);
    check(w, "legenda");
}

class Notice : public WindowTest {};

TEST_F(Notice, aNoticeTooLongForTheStripShowsItsWholeTextOnAPressAndWrapsThere) {
    auto* w = window(services());
    w->resize(1280, 720);
    Editor& e = w->editor();
    e.setProject(withClips({4}));
    e.flushPendingCommit();
    const QString whole = "Edição automática: 1:00 → 0:45 (Ctrl+Z desfaz). Sem legenda, vícios, repetições e gancho: "
                          "indique um servidor de transcrição em Configurações › Fala (este computador não reconhece "
                          "fala em pt-BR).";
    e.setNotice(whole.toStdString());
    QApplication::processEvents();
    auto* notice = part(w, "aviso");
    ASSERT_TRUE(notice->isVisible());
    // Rich text, so the tooltip wraps instead of running off the screen.
    EXPECT_TRUE(notice->toolTip().startsWith("<p>"));
    QTest::mouseClick(notice, Qt::LeftButton, {}, notice->rect().center());
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), whole);
    QToolTip::hideText();
    snapshot(w, "aviso-inteiro");
}

TEST_F(Notice, aStepperIsATypedFigureBetweenMinusAndPlusWithinItsRange) {
    guiApp();
    int stored = 599;
    ui::rows::Stepper d;
    d.label = "Começa em 9:59,0 da música";
    d.name = "passos";
    d.minimum = 0, d.maximum = 600;
    d.read = [&] { return stored; };
    d.write = [&](int n) { stored = n; };
    std::unique_ptr<ui::rows::Row> row(ui::rows::stepper(d, nullptr));
    row->resize(260, 40);
    row->show();
    row->refresh();
    QApplication::processEvents();
    auto* spin = part<QSpinBox>(row.get(), "passos");
    EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QTest::mouseClick(part<QAbstractButton>(row.get(), "mais"), Qt::LeftButton);
    EXPECT_EQ(stored, 600);
    QTest::mouseClick(part<QAbstractButton>(row.get(), "mais"), Qt::LeftButton);
    EXPECT_EQ(stored, 600);  // the top holds
    QTest::mouseClick(part<QAbstractButton>(row.get(), "menos"), Qt::LeftButton);
    EXPECT_EQ(stored, 599);
    EXPECT_GE(spin->width() + 1, spin->sizeHint().width());
    snapshot(row.get(), "passos");
}

TEST_F(Notice, theClipsEffectGalleryScrollsInsideTheWindow) {
    for (QSize size : {QSize(1440, 900), QSize(1280, 720)}) {
        auto* w = window(services());
        w->resize(size);
        Editor& e = w->editor();
        e.setProject(withClips({4, 4}));
        e.flushPendingCommit();
        e.setSelection(e.project().clips[0].id);
        QApplication::processEvents();
        auto* button = part<QAbstractButton>(w, "efeitoNaImagem");
        ASSERT_NE(button, nullptr);
        for (QScrollArea* area : w->findChildren<QScrollArea*>())
            if (area->isAncestorOf(button)) area->ensureWidgetVisible(button);
        QApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QWidget* popover = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "galeriaDeEfeitos" && top->isVisible()) popover = top;
        ASSERT_NE(popover, nullptr);
        const QRect window(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.contains(popover->geometry())) << size.width() << "x" << size.height();
        // Every tile is reachable: the tiles scroll inside it.
        auto* scroll = popover->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        snapshot(popover, "galeria-de-efeitos-" + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        popover->close();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFit, ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace tovik::testing
