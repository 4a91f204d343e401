/*
 * Shows the recent project files as painted cards in a grid and runs the actions of their context
 * menu. A reload reads the list, drops cached card data whose file has changed, and makes a new
 * set of cards; filtering then decides which of them show and has the flow lay them out.
 * Thumbnails and lengths come later, in batches from the editor, into a cache keyed by file path,
 * so new cards can take what earlier runs found. A run is ended through its cancel token, and its
 * late callbacks check that the grid still exists. Duplicate, rename and trash each end in a
 * reload.
 */
#include "ui/home/project_grid.h"

#include "document/number_text.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/kit/brand.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"
#include "ui/player/preview_player.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovik::ui {

namespace {

constexpr int kColumnMin = 130;
constexpr int kColumnMax = 160;
constexpr int kColumnGap = 14;
constexpr int kRowGap = 16;


// Only the last extension goes: a file "a.b.ext" shows as "a.b".
QString projectName(const std::filesystem::path& file) { return QString::fromStdString(file.stem().string()); }

QString badgeClock(double seconds) { return qtext(clock(seconds)); }

}  // namespace

// A date in the future counts as zero seconds and reads "agora". An invalid date would read the
// same, which is why rebuild() passes an empty text for it instead of calling this.
QString relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 s = std::max<qint64>(0, date.secsTo(now));
    auto plural = [](qint64 n, const char* one, const char* many) {
        return QString("há %1 %2").arg(n).arg(n == 1 ? one : many);
    };
    if (s < 60) return "agora";
    if (s < 3600) return plural(s / 60, "minuto", "minutos");
    if (s < 86400) return plural(s / 3600, "hora", "horas");
    // From 24 hours on, calendar days count, not elapsed time: Monday 01:00 to Tuesday 23:00 is 46
    // hours but one day, "ontem", while Monday 23:00 to Wednesday 22:00 is 47 hours and "há 2
    // dias". Under 24 hours the text stays in hours, even across midnight.
    const qint64 days = date.date().daysTo(now.date());
    if (days <= 1) return "ontem";
    if (days < 7) return plural(days, "dia", "dias");
    // The divisions round down: 13 days give "há 1 semana", 29 give "há 4 semanas", 30 give "há 1
    // mês" and 364 give "há 12 meses".
    if (days < 30) return plural(days / 7, "semana", "semanas");
    if (days < 365) return plural(days / 30, "mês", "meses");
    return plural(days / 365, "ano", "anos");
}

// ---------------------------------------------------------------- the card

ProjectCard::ProjectCard(std::filesystem::path file, QString name, QString when, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), name_(std::move(name)), when_(std::move(when)) {
    setToolTip("Clique para abrir; botão direito para duplicar, renomear ou apagar");
    setAccessibleName(name_);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    EstiloCartao::aplicar(this);
}

// An empty value brings back the film symbol and removes the length badge.
void ProjectCard::setInfo(std::optional<CardInfo> info) {
    info_ = std::move(info);
    update();
}

// Must add up the same box ratio, rounding, fonts and gaps as paintEvent() uses, since CardFlow
// gives the card exactly this height. A width of 139 gives a box of 216 (139 * 14 / 9 = 216.2),
// then 6, the name line, 1 and the date line.
int ProjectCard::heightFor(int width) {
    const int box = int(std::round(width * 14.0 / 9.0));
    QFontMetrics name(sistema(12, QFont::Medium)), date(sistema(10.5));
    return box + 6 + name.height() + 1 + date.height();
}

void ProjectCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), std::round(width() * 14.0 / 9.0));
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    p.save();
    p.setClipPath(shape);
    if (hasThumb()) {
        // Fill the box, cropped to it.
        const QImage& image = info_->thumb;
        // The larger ratio makes the picture cover the box on both axes. For a 160 by 249 box and
        // a 1920 by 1080 frame the ratios are 0.083 and 0.231; 0.231 draws it about 443 by 249,
        // and the clip cuts the sides. hasThumb() has ruled out a null image, so neither division
        // is by zero.
        const double scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        p.drawImage(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                           drawn.width(), drawn.height()),
                    image);
    } else {
        p.fillRect(box, Marca::superficie2);
        constexpr double symbol = 22;
        p.drawPixmap(QPointF(box.center().x() - symbol / 2, box.center().y() - symbol / 2),
                     Icons::pixmap("film", symbol, Marca::texto3, devicePixelRatioF()));
    }
    // Depends on the info and not on the picture, so a project whose thumbnail could not be made
    // still shows its length.
    if (info_) {
        const QFont font = sistema(10.5, QFont::Medium);
        const QString text = badgeClock(info_->duration);
        const QFontMetricsF fm(font);
        // Sits 6 in from the right and bottom edges, with 5 of padding left and right of the text
        // and 2 above and below.
        const QRectF badge(box.right() - 6 - fm.horizontalAdvance(text) - 10, box.bottom() - 6 - fm.height() - 4,
                           fm.horizontalAdvance(text) + 10, fm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 166));
        p.drawRoundedRect(badge, 3, 3);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    // Ends the clip to the rounded box; the name and date lie below that box and would not appear
    // under it.
    p.restore();
    p.setPen(QPen(Marca::borda, 1));
    p.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole stroke inside
    // the box; the radius shrinks from 6 to 5.5 to stay parallel to the clip.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);

    const QFont nameFont = sistema(12, QFont::Medium);
    const QFont dateFont = sistema(10.5);
    const QFontMetrics nameMetrics(nameFont), dateMetrics(dateFont);
    double y = box.bottom() + 6;
    p.setFont(nameFont);
    p.setPen(Marca::texto);
    p.drawText(QRectF(0, y, width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(name_, Qt::ElideRight, width()));
    y += nameMetrics.height() + 1;
    p.setFont(dateFont);
    p.setPen(Marca::texto3);
    p.drawText(QRectF(0, y, width(), dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               dateMetrics.elidedText(when_, Qt::ElideRight, width()));
}

void ProjectCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

// A click needs both the press and the release on the card; releasing outside it only clears the
// press. The signal goes out last, after the card's own state is settled.
void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

// The position is in screen coordinates, as QMenu::popup() expects.
void ProjectCard::contextMenuEvent(QContextMenuEvent* event) { emit menuAsked(event->globalPos()); }
void ProjectCard::enterEvent(QEnterEvent*) { update(); }
// Leaving cancels a press, so a release that comes afterwards emits no click.
void ProjectCard::leaveEvent(QEvent*) {
    pressed_ = false;
    update();
}

// ---------------------------------------------------------------- the flow

// The adaptive grid: as many columns of at least 130 as fit, widened up
// to 160, leading-aligned; rows 16 apart.
class CardFlow : public QWidget {
public:
    using QWidget::QWidget;
    // In display order. The widgets belong to their Qt parent; this list only points at them, so
    // it has to be cleared whenever they are scheduled for deletion.
    std::vector<ProjectCard*> cards;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto [columns, cell] = columnsFor(width);
        // isHidden() tells whether the card itself is hidden. isVisible() would also be false
        // while the window is not on screen, and the height would then come out as 0.
        const int shown = int(std::count_if(cards.begin(), cards.end(), [](ProjectCard* c) { return !c->isHidden(); }));
        // Without this, zero rows would give a height of -16 from the gap term.
        if (shown == 0) return 0;
        // Rounds up: 7 cards in 4 columns make (7 + 3) / 4 = 2 rows.
        const int rows = (shown + columns - 1) / columns;
        return rows * ProjectCard::heightFor(cell) + (rows - 1) * kRowGap;
    }
    // Four columns at their widest: 4 * 160 + 3 * 14 = 682.
    QSize sizeHint() const override { return {kColumnMax * 4 + kColumnGap * 3, heightForWidth(kColumnMax * 4 + kColumnGap * 3)}; }
    QSize minimumSizeHint() const override { return {kColumnMin, 0}; }

    void place() {
        const auto [columns, cell] = columnsFor(width());
        const int h = ProjectCard::heightFor(cell);
        // Counts the shown cards only, so filtered-out ones leave no holes. With 4 columns, index
        // 5 lands in column 1 of row 1.
        int i = 0;
        for (ProjectCard* card : cards) {
            if (card->isHidden()) continue;
            card->setGeometry((i % columns) * (cell + kColumnGap), (i / columns) * (h + kRowGap), cell, h);
            ++i;
        }
        // The number of rows may have changed, so the parent layout has to ask for the height
        // again.
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // n columns need n * 130 + (n - 1) * 14, hence the gap added to the width before dividing. At
    // 600 that is 614 / 144 = 4 columns of (600 - 42) / 4 = 139. At 273 one column fits and is
    // capped at 160, leaving the rest empty on the right. Below 130 there is still one column, of
    // 130.
    static std::pair<int, int> columnsFor(int width) {
        const int columns = std::max(1, (width + kColumnGap) / (kColumnMin + kColumnGap));
        const int cell = std::clamp((width - kColumnGap * (columns - 1)) / columns, kColumnMin, kColumnMax);
        return {columns, cell};
    }
};

// ---------------------------------------------------------------- the grid

ProjectGrid::ProjectGrid(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // This part and the empty-state box are both built once; rebuild() shows one or the other.
    full_ = new QWidget(this);
    auto* column = new QVBoxLayout(full_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    count_ = new QLabel(full_);
    count_->setFont(sistema(13, QFont::DemiBold));
    count_->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    header->addWidget(count_);
    header->addStretch(1);
    search_ = new QLineEdit(full_);
    search_->setPlaceholderText("Buscar projeto");
    search_->setFont(sistema(12));
    search_->setFixedSize(200, 26);
    search_->setFrame(false);
    search_->setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: none; border-radius: 6px;"
                                   " padding: 0 8px; }")
                               .arg(Marca::campo.name(), Marca::texto.name()));
    // filter() uses the flow and the no-match line, which are created further down, so the field's
    // text must not be changed before they exist.
    connect(search_, &QLineEdit::textChanged, this, &ProjectGrid::filter);
    header->addWidget(search_);
    column->addLayout(header);

    flow_ = new CardFlow(full_);
    // The flow's height follows from its width: a narrower window gives fewer columns and a taller
    // grid.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    flow_->setSizePolicy(policy);
    column->addWidget(flow_);

    noMatch_ = new QLabel(full_);
    noMatch_->setFont(sistema(13));
    noMatch_->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    column->addWidget(noMatch_);

    auto* tip = new QLabel("Botão direito num projeto: duplicar, renomear, mostrar no gerenciador de arquivos ou "
                           "mover para o Lixo (dá para recuperar de lá).",
                           full_);
    tip->setFont(sistema(11));
    tip->setWordWrap(true);
    tip->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    column->addWidget(tip);
    outer->addWidget(full_);

    empty_ = new QWidget(this);
    // The style sheet's selector uses this name to keep the border on the box itself; a rule
    // without a selector would reach the labels inside too.
    empty_->setObjectName("vazio");
    empty_->setAttribute(Qt::WA_StyledBackground);
    empty_->setStyleSheet(QString("#vazio { border: 1px solid %1; border-radius: 6px; }").arg(Marca::borda.name()));
    auto* box = new QVBoxLayout(empty_);
    box->setContentsMargins(14, 14, 14, 14);
    box->setSpacing(4);
    auto* title = new QLabel("Seus projetos aparecem aqui", empty_);
    title->setFont(sistema(12.5, QFont::Medium));
    title->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    auto* body = new QLabel("Abra um vídeo em Novo projeto ou arraste ele para esta janela. Tudo se salva sozinho "
                            "em Vídeos › TOVIK Mervex.",
                            empty_);
    body->setFont(sistema(11.5));
    body->setWordWrap(true);
    body->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    box->addWidget(title);
    box->addWidget(body);
    outer->addWidget(empty_);
}

ProjectGrid::~ProjectGrid() { stopLoader(); }

QDialog* ProjectGrid::renameDialog() const { return renameDialog_.data(); }

// Counts runs and not just the newest one: a cancelled run is still included until its done
// callback comes.
bool ProjectGrid::loading() const { return running_ > 0; }

// Fills recents_ and dates_ in step, so that one index serves both. TimePoint::min() stands for an
// unknown date and becomes an invalid QDateTime.
void ProjectGrid::reload() {
    recents_.clear();
    dates_.clear();
    for (const ProjectFiles::Recent& recent : ProjectFiles::recents()) {
        recents_.push_back(recent.url);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(recent.date.time_since_epoch()).count();
        dates_.push_back(recent.date == TimePoint::min() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms));
    }
    // A project saved since its card was read is read again.
    bool changed = false;
    for (auto it = cards_.begin(); it != cards_.end();) {
        std::error_code gone;
        const auto written = std::filesystem::last_write_time(it->first, gone);
        // Any difference counts, an older time too, as when a file is replaced by an earlier copy.
        // When the time can't be read, the error code keeps the call from throwing and the entry
        // stays.
        if (!gone && written != it->second.written) {
            it = cards_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // Comes before the loader starts, so that the batches find the new cards through cardFor().
    rebuild();
    if (changed || !loadedFor_ || *loadedFor_ != recents_.size()) restartLoader();
}

void ProjectGrid::rebuild() {
    // deleteLater() waits for the event loop, so a card whose event handler is still running stays
    // valid until it returns.
    for (ProjectCard* card : flow_->cards) card->deleteLater();
    flow_->cards.clear();
    const QDateTime now = QDateTime::currentDateTime();
    for (std::size_t i = 0; i < recents_.size(); ++i) {
        const auto& file = recents_[i];
        auto* card = new ProjectCard(file, projectName(file), dates_[i].isValid() ? relativeDate(dates_[i], now) : "",
                                     flow_);
        if (auto it = cards_.find(file); it != cards_.end()) card->setInfo(it->second);
        // The lambda holds its own copy of the path, because the next reload clears recents_.
        connect(card, &ProjectCard::clicked, this, [this, file] { open(file); });
        connect(card, &ProjectCard::menuAsked, this, [this, card](const QPoint& at) { showMenu(card, at); });
        flow_->cards.push_back(card);
    }
    count_->setText(QString("Recentes (%1)").arg(recents_.size()));
    // Must be set before filter() runs, which ignores the text of a hidden field. Otherwise, once
    // the list falls to six, text left in the field would go on hiding cards with no way to clear
    // it.
    search_->setVisible(recents_.size() >= 7);
    full_->setVisible(!recents_.empty());
    empty_->setVisible(recents_.empty());
    // New child widgets start hidden, so this call is what shows the cards as well as placing
    // them.
    filter();
}

void ProjectGrid::filter() {
    const QString text = search_->isHidden() ? QString() : search_->text();
    int shown = 0;
    for (ProjectCard* card : flow_->cards) {
        const bool match = text.isEmpty() || card->name().contains(text, Qt::CaseInsensitive);
        // The limit applies to matches and not to list positions, so a search can bring up the
        // 80th project.
        const bool visible = match && shown < maxCards;
        card->setVisible(visible);
        if (visible) ++shown;
    }
    noMatch_->setText(QString("Nenhum projeto com \"%1\".").arg(text));
    noMatch_->setVisible(shown == 0 && !recents_.empty());
    // Showing and hiding cards does not resize the flow, so no resize event would place them
    // again.
    flow_->place();
    flow_->updateGeometry();
}

std::vector<ProjectCard*> ProjectGrid::shownCards() const {
    std::vector<ProjectCard*> shown;
    for (ProjectCard* card : flow_->cards)
        if (!card->isHidden()) shown.push_back(card);
    return shown;
}

// Finds filtered-out cards too, so they receive their info while hidden; null when the file is not
// in the list.
ProjectCard* ProjectGrid::cardFor(const std::filesystem::path& file) const {
    for (ProjectCard* card : flow_->cards)
        if (card->file() == file) return card;
    return nullptr;
}

void ProjectGrid::stopLoader() {
    if (stop_) stop_->cancel();
    stop_.reset();
}

void ProjectGrid::restartLoader() {
    stopLoader();
    // Noted at the start of the run, so a reload during it with the same number of projects does
    // not by itself start another.
    loadedFor_ = recents_.size();
    std::vector<std::filesystem::path> files;
    // At most the first 60 files, without those already in the cache; after a stop, the next run
    // goes on with what is left.
    for (std::size_t i = 0; i < recents_.size() && i < std::size_t(maxCards); ++i)
        if (!cards_.count(recents_[i])) files.push_back(recents_[i]);
    CancelToken stop;
    // stop_, the done callback and the loader each hold a copy of the token. Cancelling through
    // stop_ has to be seen by the others, so the copies must share one state.
    stop_ = stop;
    // Lowered only in the done callback, so loading() relies on that callback coming once per run,
    // cancelled runs included.
    ++running_;
    // The editor calls back on the main thread; a grid gone meanwhile takes
    // the batches nowhere (the stop token ends the run soon after).
    QPointer<ProjectGrid> self = this;
    auto batch = [self](ProjectFiles::Cards cards) {
        if (!self) return;
        for (auto& [file, card] : cards) {
            // A cancelled run may still deliver while its successor works on the same files; the
            // entry that came first stays.
            if (self->cards_.count(file)) continue;
            CardInfo info{toQImage(card.thumb), card.duration, card.written};
            self->cards_.emplace(file, info);
            // The card may have gone in a rebuild since the run started; the info is then kept in
            // the cache only.
            if (ProjectCard* shown = self->cardFor(file)) shown->setInfo(info);
        }
        emit self->cardsArrived();
    };
    auto done = [self, stop] {
        if (!self) return;
        // Lowered before the signal, so that a slot asking loading() already gets the new count.
        --self->running_;
        // A cancelled run ends silently; listeners hear only of runs that went through.
        if (!stop.cancelled()) emit self->loaderFinished();
    };
    ed_.files().loadCards(std::move(files), stop, batch, done);
}

void ProjectGrid::showMenu(ProjectCard* card, const QPoint& global) {
    // A copy, because the card may be deleted by a reload while the menu is open.
    const std::filesystem::path file = card->file();
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this method and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction("Abrir"), &QAction::triggered, this, [this, file] { open(file); });
    connect(menu->addAction("Duplicar"), &QAction::triggered, this, [this, file] { duplicate(file); });
    connect(menu->addAction("Renomear…"), &QAction::triggered, this, [this, file] { askRename(file); });
    connect(menu->addAction("Mostrar no gerenciador de arquivos"), &QAction::triggered, this,
            [this, file] { reveal(file); });
    menu->addSeparator();
    QAction* trashAction = menu->addAction("Mover para o Lixo");
    trashAction->setIcon(Icons::icon("trash", 14, Marca::perigo));
    connect(trashAction, &QAction::triggered, this, [this, file] { trash(file); });
    menu->popup(global);
}

void ProjectGrid::open(const std::filesystem::path& file) { ed_.files().load(Url::file(file.string())); }

void ProjectGrid::duplicate(const std::filesystem::path& file) {
    ed_.files().duplicate(file);
    reload();
}

void ProjectGrid::askRename(const std::filesystem::path& file) {
    // At most one rename dialog is open; asking again closes the earlier one without renaming.
    if (renameDialog_) renameDialog_->close();
    // Belongs to the window and not to the grid, so it can outlive the grid.
    auto* dialog = new QDialog(window());
    renameDialog_ = dialog;
    dialog->setWindowTitle("Renomear projeto");
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel("Renomear projeto", dialog);
    title->setFont(sistema(13, QFont::DemiBold));
    auto* message = new QLabel("O vídeo continua onde está; só o nome do projeto muda.", dialog);
    message->setFont(sistema(11.5));
    message->setWordWrap(true);
    auto* field = new QLineEdit(projectName(file), dialog);
    field->setObjectName("nome");
    field->setPlaceholderText("Nome");
    field->setAccessibleName("Nome");
    field->selectAll();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancelar", dialog);
    auto* confirm = new QPushButton("Renomear", dialog);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(field);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The grid may be gone by the time the user answers.
    QPointer<ProjectGrid> self = this;
    // The dialog is the connection's context, so the grid's end does not disconnect it, hence the
    // check on self. The name is read before accept(), which closes the dialog and sets off its
    // deletion along with the field.
    connect(confirm, &QPushButton::clicked, dialog, [self, dialog, field, file] {
        const QString name = field->text();
        dialog->accept();
        if (self) self->rename(file, name);
    });
    // Returns without waiting for an answer; the button handlers do the rest.
    dialog->open();
    field->setFocus();
}

void ProjectGrid::rename(const std::filesystem::path& file, const QString& name) {
    ed_.files().rename(file, name.toStdString());
    reload();
}

void ProjectGrid::reveal(const std::filesystem::path& file) { ed_.shell().reveal({file}); }

void ProjectGrid::trash(const std::filesystem::path& file) {
    // On failure the error is set and the list is read again all the same, so it shows what is
    // really on disk.
    if (!QFile::moveToTrash(QString::fromStdString(file.string())))
        ed_.setError(std::string("Não deu para mover o projeto para o Lixo."));
    reload();
}

}  // namespace tovik::ui
