// The start screen: header with the account control, the update banner
// while a newer version is on offer, the six ways to start a project, the
// ready-made edits row, the saved reference analyses, the work group's open
// client requests, the saved edit templates and the recent projects. Each
// control calls one Editor command or sets one of its sheet flags; the
// window presents the sheets. A section with nothing in it is left out.
#include "document/tovik_error.h"
#include "editor/account.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui/home/home_sections.h"
#include "ui/home/project_grid.h"
#include "ui/home/ready_made_tile.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/screens.h"
#include "ui/shell/update_ui.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace tovik::ui {

namespace {

// The colour goes in through the style sheet as "#rrggbb", the form QColor::name() gives, so an
// alpha value in `colour` would be lost.
QLabel* homeLabel(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(size, weight));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return homeLabel(text, 13, QFont::DemiBold, Marca::texto, parent);
}

// A panel button with a symbol and a one-sentence tooltip.
BotaoDeTexto* homeAction(BotaoDeTexto* button, const char* symbol, const QString& tip,
                         std::function<void()> action) {
    button->setSimbolo(symbol);
    button->setToolTip(tip);
    // The button is sender and context at once, so the action lives exactly as long as the button.
    // The same button is returned, which lets callers create, wire and place it in one expression.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

// The application's icon, 24 × 24: the window icon when the desktop gave
// one, else the accent square with the play mark.
class AppIcon : public QWidget {
public:
    explicit AppIcon(QWidget* parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Asked again on each paint, so a window icon set after this widget was built shows at the
        // next repaint.
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            icon.paint(&p, rect());
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Marca::cor);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // The 16 px symbol is centred in the 24 px square: (24 - 16) / 2 = 4 on each axis.
        p.drawPixmap(QPointF(4, 4), Icons::pixmap("play.fill", 16, Qt::white, devicePixelRatioF()));
    }
};

// The AI tile: a dashed box at 1.7 : 1 with "Criar com IA", then two lines.
class AiTile : public QAbstractButton {
public:
    explicit AiTile(QWidget* parent) : QAbstractButton(parent) {
        setFixedWidth(150);
        // Box, gap of 3, first line, gap of 3, second line. paintEvent() walks down the same sum
        // with the same two fonts, so a change to a font or gap has to be made in both places or
        // the last line is cut.
        setFixedHeight(boxHeight() + 3 + QFontMetrics(sistema(12, QFont::Medium)).height() + 3 +
                       QFontMetrics(sistema(10.5)).height());
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves; without it the underMouse()
        // test in paintEvent() could show an old state.
        setAttribute(Qt::WA_Hover);
        setAccessibleName("Criar com IA");
        setToolTip("Descreva o vídeo que você quer: a IA monta o modelo, você escolhe o vídeo e ele já sai editado");
    }

protected:
    // 150 is the tile's fixed width: 150 / 1.7 = 88.2, cut to 88. The constructor and paintEvent()
    // both take the box's height from here.
    static int boxHeight() { return int(std::round(150 / 1.7)); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the 1 px pen covers whole pixels and stays inside the
        // tile: the box runs from 0.5 to 149.5 across and from 0.5 to 87.5 down.
        const QRectF box(0.5, 0.5, width() - 1, boxHeight() - 1);
        QPen dashed(Marca::bordaForte, 1);
        dashed.setDashPattern({4, 3});
        p.setPen(dashed);
        // Pressed wins over hovered, since a pressed tile is normally under the pointer as well.
        p.setBrush(isDown() ? Marca::superficie2 : underMouse() ? Marca::superficie : Qt::transparent);
        p.drawRoundedRect(box, 6, 6);
        const QFont labelFont = sistema(12, QFont::Medium);
        const QFontMetrics fm(labelFont);
        const QString label = "Criar com IA";
        // Symbol (14), gap (4) and text are centred as one group. With a text 70 wide the total is
        // 88, so x = 75 - 44 = 31 and the text starts at 31 + 18 = 49.
        const int total = 14 + 4 + fm.horizontalAdvance(label);
        const double x = box.center().x() - total / 2.0;
        p.drawPixmap(QPointF(x, box.center().y() - 7),
                     Icons::pixmap("wand.and.stars", 14, Marca::texto2, devicePixelRatioF()));
        p.setFont(labelFont);
        p.setPen(Marca::texto2);
        // The 18 is the symbol plus the gap from `total`; the 2 extra pixels of width keep
        // rounding from clipping the last letter.
        p.drawText(QRectF(x + 18, box.top(), fm.horizontalAdvance(label) + 2, box.height()), Qt::AlignVCenter, label);
        double y = boxHeight() + 3;
        p.setPen(Marca::texto);
        p.drawText(QRectF(0, y, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, "Do seu jeito");
        y += fm.height() + 3;
        p.setFont(sistema(10.5));
        p.setPen(Marca::texto3);
        p.drawText(QRectF(0, y, width(), QFontMetrics(sistema(10.5)).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   "descreva a edição");
    }
};

// Builds its sections once, in the constructor, and afterwards only refills them: the ready-made
// row when the templates object signals a change, the other lists each time the screen is shown
// again. Hiding the screen stops the background loading that showing it starts.
class Home : public QWidget {
public:
    Home(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
        setObjectName("home");
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        // The window's title strip stays clear: its buttons sit at its left.
        outer->addSpacing(38);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        outer->addWidget(scroll);

        // Made without a parent because setWidget() below hands it to the scroll area, which then
        // owns it.
        auto* page = new QWidget;
        page->setAutoFillBackground(false);
        auto* centre = new QHBoxLayout(page);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addStretch(1);
        auto* column = new QWidget(page);
        column->setMaximumWidth(1040);
        QSizePolicy wide(QSizePolicy::Expanding, QSizePolicy::Preferred);
        column->setSizePolicy(wide);
        // The large stretch factor lets the column take nearly all the width until it reaches its
        // maximum; what is left goes to the two side stretches. In a page 1400 wide the column
        // stops at 1040 and each side gets 180.
        centre->addWidget(column, 1040);
        centre->addStretch(1);
        scroll->setWidget(page);

        auto* stack = new QVBoxLayout(column);
        // The content starts 44 below the window's top. The 38 kept clear outside the scroll area
        // already counts towards that, so 6 remain here.
        stack->setContentsMargins(28, 44 - 38, 28, 28);
        stack->setSpacing(22);
        stack->addLayout(header(column));
        // The banner can be null, and then nothing is added. This is decided once, while the
        // screen is being built.
        if (QWidget* banner = makeUpdateBanner(ed_.account().linkRef(), column)) stack->addWidget(banner);
        stack->addWidget(newProject(column));
        stack->addWidget(sectionTitle("Edições prontas", column));
        // Has to exist before readyMade() runs, which puts it into a scroll area and gives it its
        // layout.
        readyRow_ = new QWidget(column);
        stack->addWidget(readyMade(column));
        // This section fills itself in its own constructor, which is why the first fill below
        // leaves it out.
        references_ = new ReferencesSection(ed_, column);
        stack->addWidget(references_);
        requests_ = new RequestsSection(ed_, column);
        stack->addWidget(requests_);
        templatesTitle_ = sectionTitle("Começar com um modelo", column);
        stack->addWidget(templatesTitle_);
        templatesRow_ = new FaixaRolavel(column);
        stack->addWidget(templatesRow_);
        grid_ = new ProjectGrid(ed_, column);
        stack->addWidget(grid_);
        stack->addStretch(1);

        // Connected with this object as context, so the connection ends with the screen.
        // fillReadyMade() needs readyLayout_ and readyScroll_, both set by readyMade() above.
        QObject::connect(&ed_.templates(), &Templates::modelosChanged, this, [this] { fillReadyMade(); });
        fillReadyMade();
        fillTemplates();
        grid_->reload();
        // The answer comes through a callback; the section stays hidden until a list with
        // something in it is presented.
        requests_->load();
    }

protected:
    // The first show skips the refill because the constructor has just done it. The ready-made row
    // is not refilled here either: it follows modelosChanged.
    void showEvent(QShowEvent*) override {
        // Back from a project: the lists are read again and the loader runs.
        if (!firstShow_) {
            fillTemplates();
            references_->reload();
            requests_->load();
            grid_->reload();
            // Asked after reload(), so that a loader the reload has already set going is not
            // started a second time.
            if (!grid_->loading()) grid_->restartLoader();
        }
        firstShow_ = false;
        // Runs on every show, the first one included.
        conferirSemPressa(ed_.account().link());
    }
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and leaves the loading alone. Only a hide made by the application itself stops it.
    void hideEvent(QHideEvent* event) override {
        // A project was opened: the loader stops, its cards stay.
        if (!event->spontaneous()) {
            grid_->stopLoader();
            // Drops the answer still on its way; showEvent() asks for the list again.
            requests_->stop();
        }
    }

private:
    // The layout is returned without a parent, and the caller's addLayout() takes it over. The
    // widgets get `parent` at once because a layout does not own them.
    QHBoxLayout* header(QWidget* parent) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new AppIcon(parent), 0, Qt::AlignVCenter);
        row->addWidget(Marca::palavra(true, 14, parent), 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(makeContaBotao(ed_, parent), 0, Qt::AlignVCenter);
        return row;
    }

    QWidget* newProject(QWidget* parent) {
        auto* section = new QWidget(parent);
        auto* stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(homeLabel("Projetos", 20, QFont::DemiBold, Marca::texto, section));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The handlers below capture this plain pointer by value. They do not touch the screen
        // itself, but the editor has to outlive the buttons.
        Editor* ed = &ed_;
        row->addWidget(homeAction(new BotaoPrincipal("Novo projeto", section), "plus",
                                  "Escolha o vídeo que você gravou (Ctrl+O) ou arraste ele para esta janela",
                                  [ed] { ed->files().open(); }));
        row->addWidget(homeAction(new BotaoDoPainel("Gravar", section), "record.circle",
                                  "Grave você falando com o roteiro rolando perto da câmera (teleprompter)",
                                  [ed] { ed->sheets().setRecorderOpen(true); }));
        row->addWidget(homeAction(new BotaoDoPainel("Vários vídeos", section), "square.stack.3d.up",
                                  "Escolha vários vídeos: cada um passa pela edição automática e é exportado numa pasta",
                                  [ed] { ed->automatic().batch(); }));
        // Signed out, the box asks for the account first.
        row->addWidget(homeAction(new BotaoDoPainel("DRAV Box", section), "cloud",
                                  "Abra um vídeo guardado no DRAV Box (o drive da TOVIK) ou mande os seus para lá",
                                  [ed] {
                                      // Checked at the moment of the click, so signing in or out
                                      // while the screen is open needs no rebuild of the button.
                                      if (ed->account().link().entrou()) ed->sheets().setBoxOpen(true);
                                      else ed->sheets().setLoginOpen(true);
                                  }));
        row->addWidget(homeAction(new BotaoDoPainel("Explicativo", section), "play.rectangle.on.rectangle",
                                  "Crie um vídeo explicativo animado a partir de um assunto, com a voz da IA ou a sua",
                                  [ed] { ed->sheets().setExplicativoOpen(true); }));
        row->addWidget(homeAction(new BotaoDoPainel("Referência", section), "eye",
                                  "Analise um vídeo que deu certo (cortes, legenda, zooms, cor, música) e edite o seu "
                                  "do mesmo jeito",
                                  [ed] { ed->templates().analyzeReference(); }));
        row->addStretch(1);
        stack->addLayout(row);
        stack->addWidget(homeLabel("Ou arraste um vídeo para esta janela.", 11.5, QFont::Normal, Marca::texto3, section));
        return section;
    }

    // Wraps readyRow_ in a scroll area without visible bars and sets readyLayout_ and
    // readyScroll_. The tiles come later from fillReadyMade(), which also sets the height, so this
    // has to run first and only once.
    QWidget* readyMade(QWidget* parent) {
        auto* scroll = new QScrollArea(parent);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        readyRow_->setParent(scroll);
        readyLayout_ = new QHBoxLayout(readyRow_);
        readyLayout_->setContentsMargins(0, 2, 0, 2);
        readyLayout_->setSpacing(10);
        readyLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll->setWidget(readyRow_);
        readyScroll_ = scroll;
        return scroll;
    }

    void fillReadyMade() {
        // takeAt() hands the item over to the caller and leaves its widget alone, so both have to
        // be deleted. The loop ends when the layout is empty and takeAt() returns null.
        while (QLayoutItem* item = readyLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The AI tile comes first and is there even with no edits at all, so the row's height has
        // a starting value.
        auto* ai = new AiTile(readyRow_);
        QObject::connect(ai, &QAbstractButton::clicked, this, [this] { askAiEdit(); });
        readyLayout_->addWidget(ai, 0, Qt::AlignTop);
        int height = ai->height();
        // The user's own edits first, then the built-in ones; no frame here.
        std::vector<EdicaoPronta> edits = ed_.templates().modelos();
        // The two prontas() calls have to refer to the same container, or the begin and end would
        // not form a range.
        edits.insert(edits.end(), EdicaoPronta::prontas().begin(), EdicaoPronta::prontas().end());
        for (const EdicaoPronta& edit : edits) {
            Editor* ed = &ed_;
            // `edit` is captured by value because `edits` is a local vector, gone long before a
            // click. The 1.7 and the width of 150 match the AI tile, so the boxes line up.
            auto* tile = new CartaoDeModelo(edit, std::nullopt, 1.7, [ed, edit] { ed->templates().novoCom(edit); },
                                            readyRow_);
            tile->setFixedWidth(150);
            tile->setFixedHeight(tile->heightForWidth(150));
            readyLayout_->addWidget(tile, 0, Qt::AlignTop);
            height = std::max(height, tile->height());
        }
        // The tallest tile decides. The 4 are the layout's margins, 2 above and 2 below.
        readyScroll_->setFixedHeight(height + 4);
    }

    // Rebuilds the whole strip from the files found now, in the order the strip expects: clear(),
    // add() for each button, then done(), which fits the height.
    void fillTemplates() {
        templatesRow_->clear();
        const auto files = Templates::files();
        for (const auto& file : files) {
            // The button shows the file's name without its last extension. The handler keeps its
            // own copy of the path, as `files` ends with this function.
            auto* button = new BotaoDoPainel(QString::fromStdString(file.stem().string()), templatesRow_);
            Editor* ed = &ed_;
            homeAction(button, "rectangle.stack",
                       "Escolha o vídeo: ele já abre com o visual, a música, os títulos, as cenas e os sons deste modelo",
                       [ed, file] { ed->templates().newFromTemplate(file); });
            templatesRow_->add(button);
        }
        templatesRow_->done();
        // Title and strip are hidden together; otherwise a title would stand over an empty row.
        templatesTitle_->setVisible(!files.empty());
        templatesRow_->setVisible(!files.empty());
    }

    // "Criar com IA": always starts with an empty description.
    void askAiEdit() {
        // A new dialog for each click, with the top-level window as parent, so it blocks that
        // window only. Closing it deletes it.
        auto* dialog = new QDialog(window());
        dialog->setObjectName("pedidoDaIA");
        dialog->setWindowTitle("Criar uma edição com IA");
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(20, 18, 20, 16);
        layout->setSpacing(10);
        layout->addWidget(homeLabel("Criar uma edição com IA", 13, QFont::DemiBold, Marca::texto, dialog));
        auto* message = homeLabel("Descreva o vídeo que você quer. A IA monta o modelo e o Mervex edita o vídeo que "
                                  "você escolher.",
                                  11.5, QFont::Normal, Marca::texto2, dialog);
        message->setWordWrap(true);
        layout->addWidget(message);
        auto* field = new QLineEdit(dialog);
        field->setPlaceholderText("venda enérgica, legenda amarela grande");
        layout->addWidget(field);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton("Cancelar", dialog);
        auto* choose = new QPushButton("Escolher o vídeo", dialog);
        // Pressing Enter in the text field therefore acts as this button.
        choose->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(choose);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        // The dialog is a child of the window, not of this screen. A weak pointer keeps it from
        // holding the editor alive and lets the handler notice when the editor is gone.
        std::weak_ptr<Editor> weak = ed_.weak_from_this();
        QObject::connect(choose, &QPushButton::clicked, dialog, [dialog, field, weak] {
            // The text is read before accept(), because closing gives the dialog and its field up
            // for deletion. An empty description is passed on as it is.
            const std::string text = field->text().trimmed().toStdString();
            dialog->accept();
            auto ed = weak.lock();
            if (ed) ed->templates().novoComIA(text);
        });
        dialog->resize(420, dialog->sizeHint().height());
        // open() returns at once, so nothing after it may count on an answer; the choice arrives
        // through the handlers connected above.
        dialog->open();
        field->setFocus();
    }

    // Not owned: the editor has to outlive the screen.
    Editor& ed_;
    ProjectGrid* grid_ = nullptr;
    QWidget* readyRow_ = nullptr;
    QScrollArea* readyScroll_ = nullptr;
    QHBoxLayout* readyLayout_ = nullptr;
    ReferencesSection* references_ = nullptr;
    RequestsSection* requests_ = nullptr;
    QLabel* templatesTitle_ = nullptr;
    FaixaRolavel* templatesRow_ = nullptr;
    // True until the first show, so that showEvent() does not repeat the constructor's work.
    bool firstShow_ = true;
};

}  // namespace

QWidget* makeHome(Editor& ed, QWidget* parent) { return new Home(ed, parent); }

}  // namespace tovik::ui
