/*
 * Shows the export dialog: a preview of the cover beside the project's facts, two quality
 * switches, and buttons that hand the work to the editor. The view holds no export settings of its
 * own; atualizar reads the project and the export options again whenever one of their signals
 * fires, and the switches write back only on a real difference. The export actions leave through
 * fecharE, which closes the sheet before running the command. The cover arrives later, asked for
 * on the first show, and is painted by a box that looks at the view's own image.
 */
#include "ui/sheets/export_sheet.h"
#include "editor/agent.h"

#include "document/number_text.h"
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/sheets.h"
#include "platform/image/image.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/tabular.h"
#include "ui/kit/text.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tovik::ui {

namespace {

constexpr int kLargura = 520;
constexpr int kMargem = 22;
// The cover's width is fixed and its height follows the project's format up to the maximum;
// atualizar does the sum.
constexpr double kCapaLargura = 124;
constexpr double kCapaMaxima = 220;
// The still is rendered this wide, whatever the box's size.
constexpr int kAmostra = 480;


// Our picture (premultiplied BGRA rows) as a QImage of its own.
QImage paraQImage(const Image& image) {
    // Copied row by row because the two images may pad their rows differently. Each pixel is 4
    // bytes, and this format has the same BGRA order in memory on little-endian machines. The
    // result shares no memory with the source.
    QImage out(image.width(), image.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), image.row(y), std::size_t(image.width()) * 4);
    return out;
}

// The cover box: the still cropped to fill, else the raised surface; a
// rounded clip and a hairline inside the edge.
class CapaBox : public QWidget {
public:
    CapaBox(const QImage& capa, QWidget* parent) : QWidget(parent), capa_(capa) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r(rect());
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        p.setClipPath(shape);
        p.fillRect(r, Marca::superficie2);
        if (!capa_.isNull()) {
            // The larger of the two ratios makes the still cover the box, and the overflow is
            // split evenly between the sides. A 200×100 still in a 100×100 box gets k = max(0.5,
            // 1) = 1 and is drawn from x = -50, losing 50 px at each side.
            const double k = std::max(r.width() / capa_.width(), r.height() / capa_.height());
            const QSizeF drawn(capa_.width() * k, capa_.height() * k);
            p.drawImage(QRectF(QPointF((r.width() - drawn.width()) / 2, (r.height() - drawn.height()) / 2), drawn), capa_);
        }
        // The clip is lifted so that it does not shave the outline. Insetting by half a pixel puts
        // the 1 px pen on whole pixels, and the radius drops to 5.5 to follow the inset.
        p.setClipping(false);
        p.setPen(QPen(Marca::borda, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }

private:
    // A reference to the view's image, not a copy: the view assigns a new picture and calls
    // update(), with nothing to pass along. The constructor must therefore be given an object that
    // lives on, not a temporary.
    const QImage& capa_;
};

// One fact: a small label over its value, on the raised surface.
class Dado : public QWidget {
public:
    Dado(const QString& rotulo, QWidget* parent) : QWidget(parent), rotulo_(rotulo) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The sum mirrors paintEvent: 7 px above, the label, 2 px between, the value, 7 px below.
        // Changing a font or a gap in one place means changing the other.
        setFixedHeight(static_cast<int>(std::ceil(7 + QFontMetricsF(fonteRotulo()).height() + 2 +
                                                  QFontMetricsF(fonteValor()).height() + 7)));
        setMinimumWidth(60);
    }
    void setValor(const QString& valor) {
        valor_ = valor;
        // The text is painted rather than held in a label, so the accessible name is what lets a
        // screen reader tell the fact and its value.
        setAccessibleName(rotulo_ + ": " + valor);
        update();
    }
    const QString& rotulo() const { return rotulo_; }
    const QString& valor() const { return valor_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Marca::superficie2);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        QFontMetricsF label(fonteRotulo()), value(fonteValor());
        p.setPen(Marca::texto3);
        p.setFont(fonteRotulo());
        p.drawText(QPointF(10, 7 + label.ascent()), rotulo_);
        p.setPen(Marca::texto);
        // Text is placed by its baseline, hence the ascent added to the top of each line.
        desenharTabular(p, fonteValor(), 10, 7 + label.height() + 2 + value.ascent(), valor_);
    }

private:
    static QFont fonteRotulo() { return sistema(10.5); }
    static QFont fonteValor() { return sistema(13, QFont::DemiBold); }
    QString rotulo_;
    QString valor_;
};

}  // namespace

// Gives the frame size in pixels that atualizar uses for the cover's proportions and the size
// fact. A project without a format counts as vertical, and the return after the switch covers a
// value outside the four.
QSize ExportarView::tamanho(std::optional<Format> format) {
    switch (format.value_or(Format::vertical)) {
    case Format::vertical: return {1080, 1920};
    case Format::square: return {1080, 1080};
    case Format::portrait: return {1080, 1350};
    case Format::horizontal: return {1920, 1080};
    }
    return {1080, 1920};
}

ExportarView::ExportarView(Editor& ed, QWidget* parent) : Folha(parent), ed_(ed) {
    setWindowTitle("Exportar");
    setFixedWidth(kLargura);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargem, kMargem, kMargem, kMargem);
    column->setSpacing(18);

    // Block 1: the cover and the facts.
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    // The box is given capa_ while it is still null and paints the plain surface until the cover
    // arrives.
    capaBox_ = new CapaBox(capa_, this);
    top->addWidget(capaBox_, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(12);
    auto* title = new QLabel("Exportar", this);
    title->setFont(sistema(16, QFont::DemiBold));
    facts->addWidget(title);
    nome_ = new QLabel(this);
    nome_->setFont(sistema(13));
    nome_->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    nome_->setTextFormat(Qt::PlainText);
    facts->addWidget(nome_);
    auto* cells = new QHBoxLayout;
    cells->setSpacing(8);
    // The order matters: atualizar fills the cells by position, 0 for the format, 1 for the
    // duration and 2 for the size, while dado finds them by these labels.
    for (const char* label : {"Formato", "Duração", "Tamanho"}) {
        auto* cell = new Dado(label, this);
        cells->addWidget(cell, 1);
        dados_.push_back(cell);
    }
    facts->addLayout(cells);
    auto* small = new Interruptor(this, "Arquivo menor (HEVC, 30 qps)", {28, 16});
    small->setToolTip("Arquivo bem menor e com a mesma cara; bom para mandar pelo WhatsApp");
    connect(small, &QAbstractButton::toggled, this, [this](bool on) {
        // The comparison ends the round trip. A change sends smallFileChanged, which runs
        // atualizar, which may set the switch and fire toggled again; by then the values agree and
        // nothing more is sent.
        if (ed_.exports().smallFile() != on) ed_.exports().setSmallFile(on);
    });
    arquivoMenor_ = small;
    facts->addWidget(small);
    auto* high = new Interruptor(this, "Alta qualidade", {28, 16});
    high->setToolTip("Guarda todo o detalhe e o grão da câmera, num arquivo várias vezes maior; para guardar ou "
                     "editar de novo");
    connect(high, &QAbstractButton::toggled, this, [this](bool on) {
        if (ed_.exports().highQuality() != on) ed_.exports().setHighQuality(on);
    });
    altaQualidade_ = high;
    facts->addWidget(high);
    facts->addStretch(1);
    top->addLayout(facts, 1);
    column->addLayout(top);

    // Block 2: the actions.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(8);
    salvar_ = new BotaoPrincipal("Salvar no computador…", this);
    salvar_->setSimbolo("square.and.arrow.down");
    salvar_->setCheio(true);
    connect(salvar_, &QAbstractButton::clicked, this,
            [this] { fecharE([](Editor& e) { e.exports().exportVideo(); }); });
    actions->addWidget(salvar_);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    box_ = new BotaoDoPainel("DRAV Box", this);
    box_->setSimbolo("cloud");
    box_->setCheio(true);
    box_->setToolTip("Salva o vídeo direto na nuvem da TOVIK, sem cópia no computador");
    connect(box_, &QAbstractButton::clicked, this, [this] { fecharE([](Editor& e) { e.account().saveToBox(); }); });
    instagram_ = new BotaoDoPainel("Agendar no Instagram", this);
    instagram_->setSimbolo("calendar");
    instagram_->setCheio(true);
    instagram_->setToolTip("Exporta o Reels e agenda pelo TOVIK Hub, mesmo com o computador desligado");
    connect(instagram_, &QAbstractButton::clicked, this,
            [this] { fecharE([](Editor& e) { e.sheets().setInstagramOpen(true); }); });
    auto* others = new BotaoDoPainel("Outros", this);
    others->setSimbolo("ellipsis");
    outros_ = others;
    menuOutros_ = new QMenu(this);
    // An entry of the menu: a title and a plain function. The lambdas below can fill it because
    // they capture nothing, and a null title stands for a separator.
    struct Item {
        const char* title;
        void (*run)(Editor&);
    };
    const Item items[] = {
        {"Nos 4 formatos…", [](Editor& e) { e.exports().exportAll(); }},
        {"Nos 3 visuais…", [](Editor& e) { e.exports().exportVisuals(); }},
        {"Só o intervalo marcado (I/O)…", [](Editor& e) { e.exports().exportRange(); }},
        {"3 versões de gancho…", [](Editor& e) { e.agent().exportHooks(); }},
        {nullptr, nullptr},
        {"Capa (PNG)…", [](Editor& e) { e.exports().exportCover(false); }},
        {"Capa com título…", [](Editor& e) { e.exports().exportCover(true); }},
        {"Capa automática…", [](Editor& e) { e.files().autoCover(); }},
        {nullptr, nullptr},
        {"Legenda .srt…", [](Editor& e) { e.exports().exportSRT(); }},
        {"Só o áudio (.m4a)…", [](Editor& e) { e.exports().exportAudio(); }},
    };
    for (const Item& item : items) {
        if (!item.title) {
            menuOutros_->addSeparator();
            continue;
        }
        // The function pointer is copied into the connection because the items array is gone once
        // the constructor returns.
        connect(menuOutros_->addAction(item.title), &QAction::triggered, this, [this, run = item.run] { fecharE(run); });
    }
    connect(others, &QAbstractButton::clicked, this,
            [this, others] { menuOutros_->popup(others->mapToGlobal(QPoint(0, others->height() + 4))); });
    second->addWidget(box_, 1);
    second->addWidget(instagram_, 1);
    second->addWidget(others);
    actions->addLayout(second);
    column->addLayout(actions);

    // Block 3: the footer.
    auto* footer = new QHBoxLayout;
    auto* note = new QLabel("A exportação roda por trás: dá para continuar editando.", this);
    note->setFont(sistema(11.5));
    note->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    footer->addWidget(note);
    footer->addStretch(1);
    cancelar_ = new BotaoDoPainel("Cancelar", this);
    connect(cancelar_, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancelar_);
    column->addLayout(footer);

    // Changes made elsewhere while the sheet is open reach it through these signals. The direct
    // call after them does the first fill.
    connect(&ed_, &Editor::projectChanged, this, &ExportarView::atualizar);
    connect(&ed_.files(), &ProjectFiles::fileURLChanged, this, &ExportarView::atualizar);
    connect(&ed_.exports(), &Exports::smallFileChanged, this, &ExportarView::atualizar);
    connect(&ed_.exports(), &Exports::highQualityChanged, this, &ExportarView::atualizar);
    atualizar();
}

// Looks a shown value up by its label and gives a null string for an unknown one. The static_cast
// holds because the constructor puts nothing but Dado cells in dados_.
QString ExportarView::dado(const QString& rotulo) const {
    for (QWidget* cell : dados_)
        if (static_cast<Dado*>(cell)->rotulo() == rotulo) return static_cast<Dado*>(cell)->valor();
    return {};
}

void ExportarView::atualizar() {
    const Project& p = ed_.project();
    const QSize size = tamanho(p.format);
    // The box follows the format's proportions, at most 220 high.
    const double height = std::min(kCapaLargura * size.height() / size.width(), kCapaMaxima);
    // A vertical project gives 124 × 1920 / 1080 = 220.4, held to 220; a horizontal one gives
    // 69.75, rounded to 70.
    capaBox_->setFixedSize(static_cast<int>(kCapaLargura), static_cast<int>(std::round(height)));

    QString name;
    // Only the stem is shown, without folder or extension. A project with no file yet leaves the
    // name empty.
    if (const auto& file = ed_.files().fileURL()) name = QString::fromStdString(std::filesystem::path(file->path()).stem().string());
    // The label gets a version cut to 320 px, so a long name cannot push the layout wider; the
    // tooltip carries it whole.
    nome_->setText(QFontMetricsF(nome_->font()).elidedText(name, Qt::ElideRight, 320));
    nome_->setToolTip(name);

    static_cast<Dado*>(dados_[0])->setValor(qtext(rawValue(p.format.value_or(Format::vertical))));
    static_cast<Dado*>(dados_[1])->setValor(QString::fromStdString(clock(p.duration())));
    static_cast<Dado*>(dados_[2])->setValor(QString("%1×%2").arg(size.width()).arg(size.height()));

    // The switches follow the stored options, not the other way round. Setting them only on a
    // difference avoids needless toggled signals.
    if (arquivoMenor_->isChecked() != ed_.exports().smallFile()) arquivoMenor_->setChecked(ed_.exports().smallFile());
    if (altaQualidade_->isChecked() != ed_.exports().highQuality())
        altaQualidade_->setChecked(ed_.exports().highQuality());
}

void ExportarView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A widget can be shown more than once, for example after being hidden. The flag is set before
    // the request, so a second show does not ask for the picture again.
    if (capaPedida_) return;
    capaPedida_ = true;
    // The exported frame under the playhead, once per opening: drawn as the
    // export draws it (colour, effects, captions, texts and pictures).
    QCoro::connect(ed_.exports().coverPicture(kAmostra), this, [this](std::optional<Image> made) {
        // With no picture or an empty one capa_ stays null, and the box keeps its plain surface.
        if (!made || made->empty()) return;
        capa_ = paraQImage(*made);
        capaBox_->update();
    });
}

void ExportarView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the save button itself, so the key and the mouse take the same path, and a
        // disabled button would ignore both.
        salvar_->click();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

// The shared exit of the export buttons and menu entries. The editor reference is copied out
// before the sheet closes, and the action is a bare function pointer that holds nothing of the
// sheet, so running it afterwards needs no member of this view.
void ExportarView::fecharE(void (*action)(Editor&)) {
    Editor& ed = ed_;
    reject();  // the sheet goes before any panel or busy text of the command
    action(ed);
}

QDialog* makeExportSheet(Editor& ed, QWidget* parent) { return new ExportarView(ed, parent); }

}  // namespace tovik::ui
