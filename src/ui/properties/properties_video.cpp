// The inspector with nothing selected: the quick guide until it is
// dismissed, one line of explanation, and the eight groups of the whole
// video. A group's content is built only while it is open and deleted when
// it closes, so a closed "Imagem e cor" renders nothing. Which groups are
// open is one setting of the whole application, followed by every window.
#include "ui/properties/properties.h"

#include "editor/editor.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_settings.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <set>
#include <string>

namespace tovik::ui {

namespace {

bool wholeVideoMade = false;  // once per process: what a warm-up would load is loaded

struct GroupKind {
    const char* title;
    const char* symbol;
    const char* subject;  // the tip after "Abrir: " or "Fechar: "
    QWidget* (*make)(Editor&, QWidget*);
    const char* name;  // the header's object name
};

const GroupKind kGroups[] = {
    {"Visual", "sparkles", "Visuais prontos e o seu visual padrão", makeVisualGroup, "grupo-visual"},
    {"Formato e enquadramento", "aspectratio", "Tamanho do quadro e o que aparece dentro dele", makeFormatGroup,
     "grupo-formato"},
    {"Legendas", "captions.bubble", "Estilo, cores, tamanho e lugar da legenda", makeCaptionsGroup, "grupo-legendas"},
    {"Cortes automáticos", "scissors", "Tirar pausas, repetições e vícios de linguagem", makeCutsGroup,
     "grupo-cortes"},
    {"Som", "speaker.wave.2", "Voz, efeitos sonoros e música", makeSoundGroup, "grupo-som"},
    {"Imagem e cor", "camera.filters", "Cor, fundo atrás da pessoa, fade e barra de progresso", makeImageGroup,
     "grupo-imagem"},
    {"Sua marca", "person.crop.square", "Logo, nome, cargo, @ e tela final", makeBrandGroup, "grupo-marca"},
    {"Exportação", "square.and.arrow.up", "Como o arquivo final é salvo", makeExportGroup, "grupo-exportacao"},
};

// A group's header: its symbol and title at the left, the chevron at the
// right; the whole row is one button.
class GroupHeader : public QAbstractButton {
public:
    GroupHeader(const GroupKind& kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setObjectName(kind.name);
        setText(QString::fromUtf8(kind.title));
        setCursor(Qt::PointingHandCursor);
        setFont(sistema(13, QFont::DemiBold));
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);  // Tab reaches it; a click must not take the window's keys
        setFixedHeight(36);
        setOpen(false);
    }
    bool open() const { return open_; }
    void setOpen(bool open) {
        open_ = open;
        setToolTip(QString(open ? "Fechar: " : "Abrir: ") + QString::fromUtf8(kind_.subject));
        update();
    }
    QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (underMouse()) p.fillRect(rect(), Marca::superficie2);
        const qreal ratio = devicePixelRatioF();
        const int mid = height() / 2;
        p.drawPixmap(14, mid - 8, Icons::pixmap(kind_.symbol, 16, Marca::texto, ratio));
        p.setPen(Marca::texto);
        p.setFont(font());
        desenharLinha(p, QRectF(QRect(38, 0, width() - 38 - 34, height())), Qt::AlignVCenter | Qt::AlignLeft, text(), font());
        p.drawPixmap(width() - 14 - 14, mid - 7,
                     Icons::pixmap(open_ ? "chevron.down" : "chevron.right", 14, Marca::texto2, ratio));
    }

private:
    const GroupKind& kind_;
    bool open_ = false;
};

// One group: the thin rule above it, the header, and under it the content
// while open. The section draws the rule itself: a widget of its own per
// rule is one more to make, style and paint.
class GroupSection : public QWidget {
public:
    GroupSection(Editor& ed, const GroupKind& kind, QWidget* parent) : QWidget(parent), ed_(ed), kind_(kind) {
        setObjectName(QString(kind.name) + "-secao");
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 1, 0, 0);
        column_->setSpacing(0);
        header_ = new GroupHeader(kind, this);
        column_->addWidget(header_);
        connect(header_, &QAbstractButton::clicked, this, [this] {
            // The header says how it was drawn; the click turns exactly that.
            InspectorSettings::shared().toggleGroup(ed_, kind_.title, header_->open());
        });
    }
    void setOpen(bool open) {
        if (open == header_->open() && (content_ != nullptr) == open) return;
        header_->setOpen(open);
        if (open && !content_) {
            content_ = kind_.make(ed_, this);
            column_->addWidget(content_);
        } else if (!open && content_) {
            delete content_;
            content_ = nullptr;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), Marca::borda);
    }

private:
    Editor& ed_;
    const GroupKind& kind_;
    QVBoxLayout* column_;
    GroupHeader* header_;
    QWidget* content_ = nullptr;
};

// A thin rule under the last section, as the grouped form draws it.
QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Marca::borda);
    line->setPalette(palette);
    return line;
}

class WholeVideoView : public rows::ScrollColumn {
public:
    WholeVideoView(Editor& ed, QWidget* parent) : rows::ScrollColumn("inspetorVideo", "colunaVideo", 0, parent), ed_(ed) {
        wholeVideoMade = true;
        column()->setContentsMargins(0, 0, 0, 14);
        QWidget* inside = widget();

        auto* line = new TextoQuebrado("Opções do vídeo inteiro. Para mudar só uma parte, clique nela na timeline.", inside);
        line->setObjectName("linhaVideoInteiro");
        line->setFont(sistema(11));
        line->setStyleSheet(QString("color: %1; padding: 10px 14px 10px 14px;").arg(Marca::texto2.name()));
        column()->addWidget(line);

        for (const GroupKind& kind : kGroups) {
            auto* group = new GroupSection(ed, kind, inside);
            groups_.push_back(group);
            column()->addWidget(group);
        }
        column()->addWidget(rule(inside));
        column()->addStretch(1);

        InspectorSettings& settings = InspectorSettings::shared();
        connect(&settings, &InspectorSettings::openGroupsChanged, this, [this] { showOpenGroups(); });
        connect(&settings, &InspectorSettings::guideSeenChanged, this, [this] { showGuide(); });
        showGuide();
        showOpenGroups();
    }

private:
    void showOpenGroups() {
        const std::set<std::string> open = InspectorSettings::shared().openGroups(ed_);
        for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->setOpen(open.count(kGroups[i].title) > 0);
    }

    void showGuide() {
        const bool seen = InspectorSettings::shared().guideSeen(ed_);
        if (seen && guide_) {
            guide_->hide();
            guide_->deleteLater();  // its own "Entendi" may be what asked
            guide_ = nullptr;
        } else if (!seen && !guide_) {
            guide_ = new QWidget(widget());
            guide_->setObjectName("guiaRapido");
            auto* stack = new QVBoxLayout(guide_);
            stack->setContentsMargins(14, 12, 14, 4);
            stack->setSpacing(6);
            Editor* ed = &ed_;
            QWidget* content = makeQuickGuide(
                ed_, [ed] { InspectorSettings::shared().setGuideSeen(*ed); }, guide_);
            content->setFont(sistema(12));
            stack->addWidget(content);
            column()->insertWidget(0, guide_);
        }
    }

    Editor& ed_;
    std::vector<GroupSection*> groups_;
    QWidget* guide_ = nullptr;
};

void warmWholeVideoView(Editor& ed) {
    if (wholeVideoMade) return;
    std::unique_ptr<QWidget> view(makeWholeVideoView(ed, nullptr));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(Inspector::largura, 900);
    view->show();  // polished and laid out as in the window, never on screen
    // The whole column, not only the part a first screen shows: scrolling
    // meets the rest.
    QWidget* column = static_cast<QScrollArea*>(view.get())->widget();
    QImage image(column->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    column->render(&image);
}

// Starts the warm-up once, a turn of the loop after the window's first paint.
class WarmAfterFirstPaint : public QObject {
public:
    WarmAfterFirstPaint(Editor& ed, QObject* window) : QObject(window), ed_(ed) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The window owns the editor: the warm-up runs only while both live.
            QTimer::singleShot(0, watched, [ed = &ed_] { warmWholeVideoView(*ed); });
            deleteLater();
        }
        return false;
    }

private:
    Editor& ed_;
};

}  // namespace

QWidget* makeWholeVideoView(Editor& ed, QWidget* parent) { return new WholeVideoView(ed, parent); }

void warmInspectorAfterFirstPaint(QWidget* window, Editor& ed) {
    window->installEventFilter(new WarmAfterFirstPaint(ed, window));
}

}  // namespace tovik::ui
