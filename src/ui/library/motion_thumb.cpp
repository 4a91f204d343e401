#include "ui/library/motion_thumb.h"

#include "compose/filters.h"
#include "document/enum_table.h"
#include "document/look_groups.h"
#include "editor/media_processing.h"
#include "editor/motions.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/player/preview_player.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

namespace tovik::ui {

namespace {

// A copy of the pixels the QImage owns, so the Image can go.
QImage ownedImage(const Image& image) { return toQImage(image).copy(); }

QCoro::Task<std::optional<Image>> readyStill(std::optional<Image> still) { co_return still; }

// The stills wanted and not yet taken, asked for one at a time. The motion
// line takes one still at a time anyway; a request made early would only
// hold a thread of the shared pool while it waits, and the window's own
// painting runs its large fills on that pool and waits for a free thread.
struct StillQueue {
    struct Want {
        MotionTemplate kind;
        MotionTheme theme;
        std::vector<QPointer<MotionThumb>> thumbs;
    };
    std::vector<Want> waiting;  // in the order asked
    bool taking = false;
};

StillQueue& stillQueue() {
    static StillQueue queue;
    return queue;
}

}  // namespace

MotionThumb::MotionThumb(MotionTemplate kind, MotionTheme theme, QWidget* parent)
    : QWidget(parent), kind_(kind), theme_(theme) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(96);
    start();
}

void MotionThumb::setLook(MotionTemplate kind, MotionTheme theme) {
    // Shown or on its way already: a refresh must not queue the still again.
    if (kind == kind_ && theme == theme_) return;
    kind_ = kind;
    theme_ = theme;
    image_ = {};
    failure_.clear();
    update();
    start();
}

double MotionThumb::moment(MotionTemplate kind) {
    switch (kind) {
    case MotionTemplate::title: return 1.6;
    case MotionTemplate::list: return 4.6;
    case MotionTemplate::steps: return 5.6;
    case MotionTemplate::quote: return 5.2;
    case MotionTemplate::number: return 4.2;
    case MotionTemplate::cta: return 1.6;
    }
    return 1.6;
}

std::string MotionThumb::key(MotionTemplate kind, MotionTheme theme) {
    return std::string(rawValue(kind)) + "-" + std::string(rawValue(theme));
}

MotionThumb::Taker& MotionThumb::taker() {
    static Taker take = &Motions::still;
    return take;
}

std::map<std::string, QImage>& MotionThumb::cache() {
    static std::map<std::string, QImage> stills;
    return stills;
}

void MotionThumb::start() {
    const std::string k = key(kind_, theme_);
    if (auto found = cache().find(k); found != cache().end()) {
        image_ = found->second;
        update();
        return;
    }
    StillQueue& queue = stillQueue();
    auto want = std::find_if(queue.waiting.begin(), queue.waiting.end(),
                             [&](const StillQueue::Want& w) { return key(w.kind, w.theme) == k; });
    if (want == queue.waiting.end()) want = queue.waiting.insert(queue.waiting.end(), {kind_, theme_, {}});
    want->thumbs.emplace_back(this);
    takeNext();
}

void MotionThumb::takeNext() {
    StillQueue& queue = stillQueue();
    if (queue.taking) return;
    // Stills no thumb waits for any more (the panel moved on) are not taken.
    std::erase_if(queue.waiting, [](const StillQueue::Want& w) {
        return std::none_of(w.thumbs.begin(), w.thumbs.end(), [](const QPointer<MotionThumb>& t) { return !t.isNull(); });
    });
    if (queue.waiting.empty()) return;
    // The still waits its turn on the motion line off the main thread; the
    // answer comes back to the main thread, where the cache lives. A failed
    // still leaves the grey area, says why and caches nothing.
    queue.taking = true;
    const StillQueue::Want next = queue.waiting.front();
    QCoro::connect(taker()(next.kind, next.theme, moment(next.kind), 180), qApp,
                   [k = key(next.kind, next.theme)](Motions::Still taken) {
                       StillQueue& queue = stillQueue();
                       queue.taking = false;
                       auto done = std::find_if(queue.waiting.begin(), queue.waiting.end(),
                                                [&](const StillQueue::Want& w) { return key(w.kind, w.theme) == k; });
                       std::vector<QPointer<MotionThumb>> thumbs;
                       if (done != queue.waiting.end()) {
                           thumbs = std::move(done->thumbs);
                           queue.waiting.erase(done);
                       }
                       if (!taken.image) {
                           const QString why = QString::fromStdString(taken.failure);
                           for (const QPointer<MotionThumb>& thumb : thumbs)
                               if (thumb && key(thumb->kind_, thumb->theme_) == k) {
                                   thumb->failure_ = why;
                                   thumb->update();
                                   emit thumb->failed(why);
                               }
                       } else {
                           const QImage still = ownedImage(*taken.image);
                           cache()[k] = still;
                           // A thumb that has turned to another look since keeps that one.
                           for (const QPointer<MotionThumb>& thumb : thumbs)
                               if (thumb && key(thumb->kind_, thumb->theme_) == k) {
                                   thumb->image_ = still;
                                   thumb->update();
                               }
                       }
                       takeNext();
                   });
}

void MotionThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, QColor::fromRgbF(0.15, 0.15, 0.15));
    p.setClipPath(shape);
    if (image_.isNull()) {
        p.fillRect(rect(), QColor::fromRgbF(0.2, 0.2, 0.2));
        if (!failure_.isEmpty()) {
            // The reason is said under the tiles; the tile only marks itself.
            p.setPen(Marca::texto3);
            p.setFont(sistema(10));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, "sem prévia");
        }
        return;
    }
    QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
}

GaleriaQuadro::GaleriaQuadro(std::vector<Grupo> grupos, std::string escolhido,
                             std::function<std::optional<Image>()> quadro, bool embutida,
                             std::function<void(const std::string&)> escolher, QWidget* parent)
    : QWidget(parent), grupos_(std::move(grupos)), escolhido_(std::move(escolhido)),
      quadro_([quadro = std::move(quadro)] { return readyStill(quadro ? quadro() : std::nullopt); }),
      embutida_(embutida), escolher_(std::move(escolher)) {
    build();
}

GaleriaQuadro::GaleriaQuadro(std::vector<Grupo> grupos, std::string escolhido, Still quadro, bool embutida,
                             std::function<void(const std::string&)> escolher, QWidget* parent)
    : QWidget(parent), grupos_(std::move(grupos)), escolhido_(std::move(escolhido)), quadro_(std::move(quadro)),
      embutida_(embutida), escolher_(std::move(escolher)) {
    build();
}

void GaleriaQuadro::build() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(embutida_ ? 0 : 12, embutida_ ? 0 : 12, embutida_ ? 0 : 12, embutida_ ? 0 : 12);
    column->setSpacing(10);
    for (const Grupo& grupo : grupos_) {
        if (!grupo.nome.empty()) {
            column->addSpacing(6);
            column->addWidget(new RotuloDeSecao(QString::fromStdString(grupo.nome)));
        }
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(10);
        grid->setHorizontalSpacing(embutida_ ? 10 : 8);
        const int columns = embutida_ ? 3 : 4;
        for (size_t i = 0; i < grupo.itens.size(); ++i) {
            const Item& item = grupo.itens[i];
            auto* sample = new QWidget;
            auto* stack = new QGridLayout(sample);
            stack->setContentsMargins(0, 0, 0, 0);
            auto* picture = new QLabel;
            picture->setScaledContents(true);
            picture->setAutoFillBackground(true);
            QPalette surface = picture->palette();
            surface.setColor(QPalette::Window, Marca::superficie2);
            picture->setPalette(surface);
            stack->addWidget(picture, 0, 0);
            if (item.icone) {
                // The symbol in white over the picture, lifted by a soft shadow.
                auto* symbol = new QLabel;
                symbol->setPixmap(Icons::pixmap(*item.icone, 22, Qt::white, devicePixelRatioF()));
                auto* shadow = new QGraphicsDropShadowEffect(symbol);
                shadow->setBlurRadius(6);
                shadow->setOffset(0, 0);
                shadow->setColor(QColor(0, 0, 0, 84));
                symbol->setGraphicsEffect(shadow);
                stack->addWidget(symbol, 0, 0, Qt::AlignCenter);
            }
            auto* tile = new CartaoDeGaleria(QString::fromStdString(item.nome), 1.0, sample);
            if (!embutida_) tile->setFixedWidth(76);
            tile->setEscolhido(item.id == escolhido_);
            connect(tile, &QAbstractButton::clicked, this, [this, id = item.id] {
                if (escolher_) escolher_(id);
            });
            grid->addWidget(tile, int(i) / columns, int(i) % columns, Qt::AlignLeft | Qt::AlignTop);
            tiles_.emplace_back(item.id, tile);
            pictures_.emplace_back(item.id, picture);
        }
        // A short row keeps the tile width of the full ones: its empty cells
        // hold blanks (the grid leaves out the spacing of empty columns).
        for (size_t i = grupo.itens.size(); embutida_ && i % size_t(columns) != 0; ++i)
            grid->addWidget(new QWidget, int(i) / columns, int(i) % columns);
        for (int c = 0; c < columns && embutida_; ++c) grid->setColumnStretch(c, 1);
        column->addLayout(grid);
    }
    column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (embutida_) {
        outer->addWidget(content);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(scroll);
        setFixedSize(364, 440);
    }
}

void GaleriaQuadro::setChave(const std::string& chave) {
    if (chave == chave_) return;
    chave_ = chave;
    if (isVisible()) render();
}

void GaleriaQuadro::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    render();
}

void GaleriaQuadro::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A run in flight finds a newer generation and stops after its item.
    ++generation_;
    miniaturas_.clear();
    refreshTiles();
}

void GaleriaQuadro::setEscolhido(const std::string& id) {
    escolhido_ = id;
    for (auto& [tileId, tile] : tiles_) tile->setEscolhido(tileId == id);
}

Image GaleriaQuadro::amostra(const Image& frame, const std::vector<Composer::Filter>& filters, int side) {
    return MediaProcessing::lookOf(frame, filters, side);
}

void GaleriaQuadro::refreshTile(const std::string& id) {
    for (auto& [tileId, picture] : pictures_)
        if (tileId == id) {
            auto found = miniaturas_.find(id);
            picture->setPixmap(found == miniaturas_.end() ? QPixmap() : QPixmap::fromImage(found->second));
        }
}

void GaleriaQuadro::refreshTiles() {
    for (auto& [id, picture] : pictures_) {
        auto found = miniaturas_.find(id);
        picture->setPixmap(found == miniaturas_.end() ? QPixmap() : QPixmap::fromImage(found->second));
    }
}

void GaleriaQuadro::render() {
    const int generation = ++generation_;
    ++runs_;
    miniaturas_.clear();
    refreshTiles();
    if (!quadro_) return;
    // The still is read off the main thread; it and every thumbnail come
    // back only to a gallery that still exists and has not moved on.
    QPointer<GaleriaQuadro> self(this);
    QCoro::connect(quadro_(), this, [self, generation](std::optional<Image> frame) {
        if (!self || self->generation_ != generation || !frame || frame->empty()) return;
        self->walk(generation, std::move(*frame));
    });
}

void GaleriaQuadro::walk(int generation, Image frame) {
    // One look after another, off the main thread; a newer run (a new key,
    // or the gallery hidden) stops this one after the thumbnail in progress.
    auto items = std::make_shared<std::vector<Item>>();
    for (const Grupo& grupo : grupos_)
        for (const Item& item : grupo.itens) items->push_back(item);
    QPointer<GaleriaQuadro> self(this);
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [self, generation, items, frame = std::move(frame), weak = std::weak_ptr(next)](size_t i) {
        auto next = weak.lock();
        if (!next) return;
        while (i < items->size() && self && self->miniaturas_.count((*items)[i].id)) ++i;
        if (!self || self->generation_ != generation || i >= items->size()) return;
        const Item item = (*items)[i];
        auto sample = MediaProcessing::lookSample(frame, item.filtros(frame.width(), frame.height()), 152);
        QCoro::connect(std::move(sample), self.data(), [self, generation, item, next, i](std::optional<Image> made) {
            if (!self || self->generation_ != generation) return;
            if (!made)
                self->miniaturas_.erase(item.id);
            else
                self->miniaturas_[item.id] = ownedImage(*made);
            self->refreshTile(item.id);
            (*next)(i + 1);
        });
    };
    (*next)(0);
}

std::vector<GaleriaQuadro::Grupo> effectGalleryGroups() {
    std::vector<GaleriaQuadro::Grupo> groups;
    groups.push_back({"", {{"", "Nenhum", std::nullopt}}});
    for (const auto& group : videoEffectGroups()) {
        GaleriaQuadro::Grupo g{std::string(group.name), {}};
        for (VideoEffect e : group.items) {
            GaleriaQuadro::Item item{std::string(rawValue(e)), std::string(name(e)), std::nullopt};
            if (auto symbol = effectSymbol(e)) item.icone = std::string(*symbol);
            item.filtros = [e](int w, int h) { return Composer::effectFilters(e, Size{double(w), double(h)}); };
            g.itens.push_back(std::move(item));
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

}  // namespace tovik::ui
