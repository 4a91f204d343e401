// The studio's top bar and tab rail.
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

namespace tovik::ui {

// Unity batches share one anonymous namespace: this file's parts keep a name.
namespace barra_de_cima {

// Where the bar's row starts: clear of the window's own buttons and its menu
// button (x 14 to 130), which the window draws over the bar's left end.
constexpr int kRowStart = 142;


// The bar's surface. Presses that no control takes go on to the window,
// which moves itself.
class Barra : public QWidget {
public:
    explicit Barra(QWidget* parent) : QWidget(parent) {}

protected:
    // The border takes the bottom pixel row, 47 of a bar 48 high; makeTopBar leaves a bottom
    // margin of 1 so that no control covers it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Marca::superficie);
        p.fillRect(QRect(0, height() - 1, width(), 1), Marca::borda);
    }
    // An ignored press travels on to the parent widget. Presses on the labels from rotulo() end up
    // here as well, so the bar can be grabbed by the project's name.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->ignore(); }
};

// "Projetos": a frameless button, symbol and label in the secondary colour,
// white under the pointer.
class Voltar : public QAbstractButton {
public:
    explicit Voltar(QWidget* parent) : QAbstractButton(parent) {
        setText("Projetos");
        setFont(sistema(12.5, QFont::Medium));
        setToolTip("Volta para a tela de projetos (o projeto já está salvo). Ctrl+W faz o mesmo.");
        // Hover makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise show a stale colour.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);  // Tab reaches it; a click keeps the window's keys
    }
    // The 16 is the symbol and the 8 is air. As the text is drawn from x 18, 6 pixels stay free
    // behind it: a label 50 wide gives a button 74 wide with its text from 18 to 68.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 16 + 8, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Being held down wins over hovering, so the white drops back to the secondary colour
        // during a press, which is the button's only sign of being pushed.
        const QColor colour = isDown() ? Marca::texto2 : underMouse() ? QColor(Qt::white) : Marca::texto2;
        p.drawPixmap(QPointF(0, (height() - 16) / 2.0), Icons::pixmap("chevron.left", 16, colour, devicePixelRatioF()));
        p.setPen(colour);
        p.setFont(font());
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// A thin vertical line between two items of the bar. Its fixed size keeps the row's layout from
// stretching it to the bar's full height.
class Divisor : public QWidget {
public:
    explicit Divisor(QWidget* parent) : QWidget(parent) { setFixedSize(1, 18); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Marca::borda); }
};

// Makes a label that lets the mouse through to whatever lies beneath it. Such a label gets no
// tooltip either, so a caller that wants one must switch WA_TransparentForMouseEvents off again,
// as makeTopBar does for the saved time. The colour passes through name(), which drops any alpha.
QLabel* rotulo(const QString& name, QFont font, QColor colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One tab of the rail: the symbol over its short name.
class AbaDoTrilho : public QAbstractButton {
public:
    AbaDoTrilho(Aba aba, QWidget* parent) : QAbstractButton(parent), aba_(aba) {
        setText(qtext(nome(aba)));
        setToolTip(qtext(dica(aba)));
        setAccessibleName(qtext(titulo(aba)));
        // The enum's value serves as an index, so enumCases<Aba> must list the tabs in the order
        // of their values, starting at 0. The test probe finds the tabs by the "aba-" prefix and
        // cuts off those four characters; change both together.
        setObjectName(QString("aba-") + qtext(enumCases<Aba>[static_cast<std::size_t>(aba)].raw));
        setCheckable(true);  // read out as selected while open
        setFixedSize(48, 44);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);  // Tab reaches it; a click keeps the window's keys
    }
    Aba aba() const { return aba_; }

protected:
    // The editor decides which tab is open, not the click.
    void nextCheckState() override {}
    // Draws from the checked state that Trilho sets. In the 48 by 44 tab the symbol covers x 15 to
    // 33 and y 6 to 24, and the name sits below it in y 26 to 40.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool ativa = isChecked(), sobre = underMouse();
        if (ativa || sobre) {
            p.setPen(Qt::NoPen);
            p.setBrush(ativa ? Marca::campo : Marca::superficie2);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const QColor colour = ativa || sobre ? QColor(Qt::white) : Marca::texto2;
        constexpr double symbol = 18;
        p.drawPixmap(QPointF((width() - symbol) / 2, 6), Icons::pixmap(icone(aba_), symbol, colour, devicePixelRatioF()));
        // One line, shrinking to 85 % before it would be cut.
        QFont font = sistema(9.5, QFont::Medium);
        QFontMetricsF metrics(font);
        // Two pixels stay free on each side, so 44 of the 48 are left for the name.
        const double room = width() - 4;
        if (metrics.horizontalAdvance(text()) > room) {
            // The factor is room over width, but at least 0.85. A name 50 wide gets 0.88 and just
            // fits; one 60 wide would need 0.73, stops at 0.85, is still about 51 wide and gets
            // its end elided below.
            font.setPointSizeF(std::max(font.pointSizeF() * 0.85, font.pointSizeF() * room / metrics.horizontalAdvance(text())));
            // Measured again because elidedText would otherwise judge by the larger font and cut a
            // name that now fits.
            metrics = QFontMetricsF(font);
        }
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(2, 26, width() - 4, 14), Qt::AlignHCenter | Qt::AlignVCenter,
                   metrics.elidedText(text(), Qt::ElideRight, room));
    }

private:
    Aba aba_;
};

// The scrolling column of tabs. A click only asks the editor for a change; the editor's abaChanged
// signal then brings the checked state back to the tabs, so the rail also follows changes made
// elsewhere.
class Trilho : public QScrollArea {
public:
    Trilho(Editor& ed, QWidget* parent) : QScrollArea(parent) {
        setFixedWidth(56);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the column grow to the height of the view, which gives the stretch under the last
        // tab room to push the tabs to the top.
        setWidgetResizable(true);
        auto* column = new QWidget;
        column->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(4, 8, 4, 8);
        layout->setSpacing(4);
        for (const auto& c : enumCases<Aba>) {
            auto* tab = new AbaDoTrilho(c.value, column);
            // The tab's value is copied into the lambda, while the editor is held by reference and
            // must outlive the rail.
            connect(tab, &QAbstractButton::clicked, this, [&ed, aba = c.value] {
                // Clicking the open tab closes it by setting no tab at all; clicking another one
                // switches straight to it.
                ed.setAba(ed.aba() == aba ? std::nullopt : std::optional<Aba>(aba));
            });
            tabs_.push_back(tab);
            layout->addWidget(tab, 0, Qt::AlignHCenter);
        }
        layout->addStretch(1);
        setWidget(column);
        viewport()->setAutoFillBackground(false);
        column->setStyleSheet("background: transparent;");
        // With no tab open the comparison fails for each of them and all end up unchecked.
        // setChecked does not emit clicked, so this cannot loop back into the handler above.
        auto show = [this, &ed] {
            for (AbaDoTrilho* tab : tabs_) tab->setChecked(ed.aba() == tab->aba());
        };
        connect(&ed, &Editor::abaChanged, this, show);
        show();
    }

private:
    // Pointers for show() only; the column widget owns the tabs as their parent.
    std::vector<AbaDoTrilho*> tabs_;
};

// The rail's surface with its trailing line, around the scroll area.
class TrilhoFundo : public QWidget {
public:
    TrilhoFundo(Editor& ed, QWidget* parent) : QWidget(parent) {
        setFixedWidth(56);
        auto* layout = new QVBoxLayout(this);
        // The right margin of 1 and the scroll area's width of 55 add up to 56, keeping the last
        // pixel column free for the line drawn in paintEvent.
        layout->setContentsMargins(0, 0, 1, 0);
        auto* scroll = new Trilho(ed, this);
        scroll->setFixedWidth(55);
        scroll->setStyleSheet("QScrollArea { background: transparent; }");
        layout->addWidget(scroll);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Marca::superficie);
        p.fillRect(QRect(width() - 1, 0, 1, height()), Marca::borda);
    }
};

}  // namespace barra_de_cima

// Builds the bar's controls, lays them out, and then ties them to the editor. The lambdas keep a
// reference to the editor, which must outlive the bar; with the bar as context, the connections
// end when it is destroyed.
QWidget* makeTopBar(Editor& ed, QWidget* parent) {
    using namespace barra_de_cima;
    auto* bar = new Barra(parent);
    bar->setObjectName("barraDeCima");
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kRowStart, 0, 14, 1);
    row->setSpacing(10);

    auto* voltar = new Voltar(bar);
    voltar->setObjectName("projetos");
    QObject::connect(voltar, &QAbstractButton::clicked, bar, [&ed] { ed.files().closeProject(); });
    auto* nomeDoProjeto = rotulo("nomeDoProjeto", sistema(13, QFont::Medium), Marca::texto, bar);
    auto* salvo = rotulo("salvoAs", sistema(11.5), Marca::texto3, bar);
    salvo->setToolTip("O projeto se salva sozinho a cada mudança, em Vídeos/TOVIK Mervex");
    salvo->setAttribute(Qt::WA_TransparentForMouseEvents, false);  // shows its help

    auto* desfazer = new BotaoIcone("arrow.uturn.backward", "Desfazer", "Desfaz a última mudança (Ctrl+Z)", bar);
    desfazer->setObjectName("desfazer");
    auto* refazer = new BotaoIcone("arrow.uturn.forward", "Refazer", "Refaz o que foi desfeito (Ctrl+Shift+Z)", bar);
    refazer->setObjectName("refazer");
    QObject::connect(desfazer, &QAbstractButton::clicked, bar, [&ed] { ed.undo(); });
    QObject::connect(refazer, &QAbstractButton::clicked, bar, [&ed] { ed.redo(); });

    QWidget* exportacoes = makeExportsView(ed, bar);
    auto* automatico = new BotaoDoPainel("Automático", bar);
    automatico->setObjectName("automatico");
    automatico->setSimbolo("wand.and.stars");
    automatico->setToolTip("Edição automática: corta as pausas e as repetições, escreve a legenda, enquadra o "
                           "rosto e abre com o gancho. Ctrl+Z desfaz tudo.");
    QObject::connect(automatico, &QAbstractButton::clicked, bar, [&ed] { ed.automatic().autoEdit(); });
    auto* exportar = new BotaoPrincipal("Exportar", bar);
    // The test probe looks this button up by its object name, as it does "automatico".
    exportar->setObjectName("exportar");
    exportar->setSimbolo("square.and.arrow.up");
    exportar->setToolTip("Salvar o vídeo pronto, mandar para o DRAV Box ou agendar no Instagram "
                         "(Ctrl+Shift+E exporta direto)");
    QObject::connect(exportar, &QAbstractButton::clicked, bar, [&ed] { ed.sheets().setExportarOpen(true); });

    row->addWidget(voltar);
    row->addWidget(new Divisor(bar));
    row->addWidget(nomeDoProjeto);
    row->addWidget(salvo);
    // This stretch and the one after Refazer share the spare width equally. The undo pair
    // therefore floats between the two groups, and moves when the name or the export status
    // changes width.
    row->addStretch(1);
    row->addWidget(desfazer);
    row->addSpacing(-8);  // the pair sits close together
    row->addWidget(refazer);
    row->addStretch(1);
    row->addWidget(exportacoes);
    row->addWidget(automatico);
    row->addWidget(exportar);

    // Shows the file's name without folder or last extension: "v1.2.abc" reads "v1.2". A project
    // without a file reads "Sem nome".
    auto showName = [&ed, nomeDoProjeto] {
        const auto& file = ed.files().fileURL();
        nomeDoProjeto->setText(file ? QString::fromStdString(std::filesystem::path(file->path()).stem().string())
                                    : QString("Sem nome"));
    };
    auto showSaved = [&ed, salvo] {
        const auto& at = ed.files().savedAt();
        // Visibility is set before the early return, so a time left from an earlier save
        // disappears once there is none.
        salvo->setVisible(at.has_value());
        if (!at) return;
        // Qt wants milliseconds since 1970 and turns them into local time. The short format
        // carries no seconds, so two saves within one minute read the same.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count();
        const QTime time = QDateTime::fromMSecsSinceEpoch(ms).time();
        // The short time of the language the screens speak ("09:05"), whatever
        // the process's locale.
        salvo->setText("salvo às " + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(time, QLocale::ShortFormat));
    };
    // Each button is enabled only while its own list has an entry, so a click on it finds
    // something to undo or redo.
    auto showHistory = [&ed, desfazer, refazer] {
        desfazer->setEnabled(!ed.history().empty());
        refazer->setEnabled(!ed.future().empty());
    };
    QObject::connect(&ed.files(), &ProjectFiles::fileURLChanged, bar, showName);
    QObject::connect(&ed.files(), &ProjectFiles::savedAtChanged, bar, showSaved);
    QObject::connect(&ed, &Editor::historyChanged, bar, showHistory);
    // The signals report later changes only; these first calls fill in the state the editor
    // already has when the bar is built.
    showName();
    showSaved();
    showHistory();
    return bar;
}

// The returned widget includes the surface and its line; the scrolling tabs are inside it.
QWidget* makeRail(Editor& ed, QWidget* parent) {
    using namespace barra_de_cima;
    auto* rail = new TrilhoFundo(ed, parent);
    rail->setObjectName("trilho");
    return rail;
}

}  // namespace tovik::ui
