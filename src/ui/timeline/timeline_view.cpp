/*
 * Draws the project as rows of blocks sliding under a fixed playhead, and turns mouse, wheel and
 * pinch input into edits, seeks and zooms. offset_ is the content pixel under the playhead:
 * scrollTo moves it and seeks the player, while followPlayhead and keepPlayheadOnScaleChange
 * derive it from the player's time, with programado_ telling the two directions apart. Editor and
 * preview signals reach stale(), which drops the cached rows, and rows() builds them again when
 * next read. Hit testing and painting share those rows and xOf(). A press makes a tool, moves feed
 * it and the release ends it.
 */
#include "ui/timeline/timeline_view.h"
#include "editor/timeline.h"

#include "document/number_text.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "platform/image/image.h"
#include "ui/kit/brand.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace tovik::ui {

namespace {

constexpr double kRadius = 4;
// The level drawn with no height. paintBlock maps -60 to 0 and 0 to the full band, so -30 gives
// half; its formula spells the 60 out, so change both together.
constexpr double kLevelFloor = -60;
constexpr double kLabelInset = 8;  // ruler labels, right of their tick

// Works on its own copy, so the palette colour passed in stays as it was. The alpha is replaced,
// not multiplied.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// The picture's pixels as a QImage without copying; valid while `image` is.
QImage view(const Image& image) {
    // The stride is passed because a row may take more bytes than width * 4.
    return QImage(image.data(), image.width(), image.height(), image.stride(), QImage::Format_ARGB32_Premultiplied);
}

// Steps under a second need the finer text of clock(); longer ones get minutes and two-digit
// seconds, so 75 becomes "1:15" and 65 becomes "1:05".
QString rulerLabel(double t, double step) {
    if (step < 1) return QString::fromStdString(clock(t));
    const long whole = std::lround(std::floor(t));
    const long minutes = whole / 60;
    const long seconds = std::lround(std::fmod(t, 60.0));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, seconds);
    return text;
}

// What a row shows in the names column: paintNames draws the title and symbol, hitAt hands out the
// tip.
struct Name {
    const char* title;
    const char* symbol;
    const char* tip;
};

const Name kVideo{"Vídeo", "film",
                  "Os trechos do vídeo. Clique para editar; arraste para mudar a ordem; puxe as bordas para aparar."};
const Name kCaption{"Legenda", "captions.bubble", "Cada tela de legenda. Clique para corrigir o texto."};
const char* const kLaneTip =
    "Por cima do vídeo: textos (roxo), zooms (verde), formas (rosa), cenas (amarelo), sons (menta) e fotos ou "
    "vídeos (azul). O que acontece ao mesmo tempo vai para a camada de baixo.";
const Name kMusic{"Música", "music.note", "A música de fundo (aba Áudio)"};
const char* const kRulerTip = "Régua do tempo: arraste para rolar; clique para levar esse ponto até a agulha";

// The playhead: a line at x = `mid` (its fraction of a pixel counts) down
// `height`, under a cap, each with its shadow.
void drawPlayhead(QPainter& p, double mid, double height) {
    QPainterPath cap;
    // 10 px wide and centred on `mid`, from y = 2 to y = 15. The corners are curves whose control
    // point is the square corner itself.
    const QRectF capRect(mid - 5, 2, 10, 13);
    // Rounded 2 at the top and 5 at the bottom.
    cap.moveTo(capRect.left() + 2, capRect.top());
    cap.lineTo(capRect.right() - 2, capRect.top());
    cap.quadTo(capRect.topRight(), capRect.topRight() + QPointF(0, 2));
    cap.lineTo(capRect.right(), capRect.bottom() - 5);
    cap.quadTo(capRect.bottomRight(), capRect.bottomRight() - QPointF(5, 0));
    cap.quadTo(capRect.bottomLeft(), capRect.bottomLeft() - QPointF(0, 5));
    cap.lineTo(capRect.left(), capRect.top() + 2);
    cap.quadTo(capRect.topLeft(), capRect.topLeft() + QPointF(2, 0));
    const QRectF line(mid - 0.75, 0, 1.5, height);
    // A soft shadow so the white line reads over light blocks.
    p.setPen(Qt::NoPen);
    // The shadows of line and cap go down before both white shapes; drawn in turn with them, the
    // cap's shadow would darken the line.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRect(line.adjusted(-1, 0, 1, 0));
    p.drawPath(cap.translated(0, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(line);
    p.drawPath(cap);
}

// Sound levels as bars centred on a band `height` tall, one logical pixel
// wide each, `bars[i]` tall (at least one bar): drawn straight into the
// pixels with the edge coverage antialiasing would give, as one picture to
// copy rather than a shape per column for the rasteriser.
QImage waveImage(const std::vector<double>& bars, double height, qreal ratio, QColor color) {
    // The picture is in device pixels: 100 bars at ratio 1.5 make 150 columns. Rounding up keeps
    // the last bar's partial column.
    const int width = std::max(1, int(std::ceil(double(bars.size()) * ratio)));
    const int rows = std::max(1, int(std::ceil(height * ratio)));
    QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    // The image format holds premultiplied colour, so partial coverage has to scale the red, green
    // and blue along with the alpha.
    const QRgb full = qPremultiply(color.rgba());
    auto scaled = [full](double coverage) {
        // Coverage becomes 0 to 256 rather than 255, so that the shift by 8 is an exact division:
        // 0.5 gives 128, which is half of each channel.
        const int a = int(std::lround(std::clamp(coverage, 0.0, 1.0) * 256));
        return qRgba(qRed(full) * a >> 8, qGreen(full) * a >> 8, qBlue(full) * a >> 8, qAlpha(full) * a >> 8);
    };
    for (int c = 0; c < width; ++c) {
        // Goes back from device column to bar: at ratio 1.5, column 149 reads bar 99. The min
        // keeps rounding at the right edge from reading past the last bar.
        const std::size_t i = std::min(bars.size() - 1, std::size_t(double(c) / ratio));
        const double bar = bars[i] * ratio;
        if (bar <= 0) continue;
        // Centres the bar on fractional rows. With 24 rows and a bar of 9, it spans 7.5 to 16.5:
        // rows 7 and 16 get half coverage and the rows between are full.
        const double y0 = (double(rows) - bar) / 2, y1 = y0 + bar;
        for (int y = std::max(0, int(std::floor(y0))); y < std::min(rows, int(std::ceil(y1))); ++y) {
            const double coverage = std::min(double(y + 1), y1) - std::max(double(y), y0);
            reinterpret_cast<QRgb*>(image.scanLine(y))[c] = coverage >= 1 ? full : scaled(coverage);
        }
    }
    return image;
}

constexpr double kStripOpacity = 0.85;
// paintRow merges blocks under this width into plain bars; paintBlock tests it again because a
// trim preview can shrink a dragged block below it.
constexpr double kNarrowBlock = 6;  // px: narrower blocks get no corners, pictures or label

}  // namespace

// Laying out a label and scaling a film-strip frame cost more than drawing
// them, and a zoomed or reselected timeline shows the same ones again: both
// are kept here, each bounded, and survive the blocks being made again.
struct TimelineView::PaintCache {
    // A laid-out text with its advance width, which paintBlock needs to slide the label and size
    // the bed behind it.
    struct Label {
        QStaticText text;
        double width = 0;
    };
    struct Tile {
        Image frame;  // keeps the pixels, so their address names them while kept
        QImage scaled;
    };
    static constexpr int kMostLabels = 4096;
    static constexpr std::size_t kMostTiles = 512;

    // The one font for block labels. The label cache is keyed by text alone, so a second font or
    // size would need to join the key.
    QFont labelFont = sistema(11, QFont::Medium);
    QFontMetricsF labelMetrics{labelFont};
    QHash<QString, Label> labels;
    std::map<std::tuple<const void*, int, int>, Tile> tiles;
    QImage playhead;
    // The part of a pixel by which the line in `playhead` is shifted. paintPlayhead compares it to
    // tell whether the picture still fits.
    double playheadFraction = 0;

    // Finds the text's layout or makes it. The reference points into the hash, so use it before
    // asking for another label: an insert may move the entries and a full cache is emptied.
    const Label& label(const QString& text) {
        auto it = labels.find(text);
        if (it != labels.end()) return *it;
        if (labels.size() >= kMostLabels) labels.clear();
        Label made;
        made.text = QStaticText(text);
        // Plain text, so that a label holding something like <b> shows those characters instead of
        // being read as markup.
        made.text.setTextFormat(Qt::PlainText);
        made.text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out ahead of drawing. The painter must have this same font set when it
        // draws, or Qt does the layout again.
        made.text.prepare(QTransform(), labelFont);
        made.width = labelMetrics.horizontalAdvance(text);
        return *labels.insert(text, std::move(made));
    }

    // `frame` scaled to cover a `side` square (centred and cropped), at the
    // device's pixel ratio, with the strip's opacity already applied.
    const QImage& tile(const Image& frame, int side, qreal ratio) {
        const int pixels = std::max(1, int(std::lround(side * ratio)));
        // The ratio is part of the key because the pixel size alone is ambiguous: side 40 at ratio
        // 1 and side 20 at ratio 2 both need 40 pixels but carry different device ratios.
        const auto key = std::make_tuple(static_cast<const void*>(frame.data()), pixels, int(std::lround(ratio * 100)));
        auto it = tiles.find(key);
        if (it != tiles.end()) return it->second.scaled;
        // Emptying the map ends the references handed out before, so a caller draws its tile
        // before asking for the next.
        if (tiles.size() >= kMostTiles) tiles.clear();
        QImage scaled(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        {
            // Scoped so that the painter has finished with the image before its ratio is set and
            // it is moved into the map.
            QPainter t(&scaled);
            t.setRenderHint(QPainter::SmoothPixmapTransform);
            t.setOpacity(kStripOpacity);
            // The larger factor covers the square, and the overflow is cut off evenly. A 160 x 90
            // frame in 32 pixels gets k = 0.356, is drawn about 57 wide and starts near x = -12.
            // Callers must pass a frame with a nonzero size.
            const double k = std::max(double(pixels) / frame.width(), double(pixels) / frame.height());
            t.drawImage(QRectF((pixels - k * frame.width()) / 2, (pixels - k * frame.height()) / 2, k * frame.width(),
                               k * frame.height()),
                        view(frame));
        }
        // Set after painting, since the drawing above counts in device pixels; set earlier, the
        // painter would scale by the ratio a second time.
        scaled.setDevicePixelRatio(ratio);
        return tiles.emplace(key, Tile{frame, std::move(scaled)}).first->second.scaled;
    }
};

TimelineView::TimelineView(Editor& ed, QWidget* parent)
    : QWidget(parent), ed_(ed), cache_(std::make_unique<PaintCache>()) {
    // Without tracking, moves would arrive only with a button held, and the cursor could not
    // change over a block's edges.
    setMouseTracking(true);
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);  // the shortcuts keep working while it has the focus
    setMinimumWidth(areaLeft + 200);
    setAccessibleName("Timeline");
    // The playhead is painted with the rows; this empty child over it gives
    // it a name that screen readers can read.
    agulha_ = new QWidget(this);
    // Presses on the playhead must fall through to the view, which does the hit testing.
    agulha_->setAttribute(Qt::WA_TransparentForMouseEvents);
    agulha_->setAccessibleName("Agulha em " + QString::fromStdString(clock(ed_.time())));
    // scale() reads duration_, so it needs its value before the first layout or paint.
    duration_ = ed_.project().duration();
    for (auto signal : {&Editor::projectChanged, &Editor::selectionChanged, &Editor::alsoChanged,
                        &Editor::selectedCaptionChanged, &Editor::captionsChanged,
                        // The bands of what a silence cut would take follow its rhythm.
                        &Editor::minSilenceChanged, &Editor::silencePadChanged})
        connect(&ed_, signal, this, &TimelineView::stale);
    for (auto signal : {&Previews::levelsChanged, &Previews::thumbsChanged, &Previews::stripsChanged,
                        &Previews::vistosChanged, &Previews::showSilenceChanged})
        connect(&ed_.previews(), signal, this, &TimelineView::stale);
    // The tiles hold on to their source frames. Dropping them when the strips change lets the
    // replaced pixels go instead of waiting for the cache to fill up.
    connect(&ed_.previews(), &Previews::stripsChanged, this, [this] { cache_->tiles.clear(); });
    connect(&ed_, &Editor::timeChanged, this, &TimelineView::followPlayhead);
    // The mark is the connection's context object, so the lambda is disconnected when the mark is
    // destroyed.
    connect(&ed_, &Editor::timeChanged, agulha_,
            [this] { agulha_->setAccessibleName("Agulha em " + QString::fromStdString(clock(ed_.time()))); });
    // Zoom changes where blocks fall, not which blocks there are, so the rows are kept and just
    // the scroll position is worked out again.
    connect(&ed_.timeline(), &Timeline::zoomChanged, this, &TimelineView::keepPlayheadOnScaleChange);
    connect(&ed_.timeline(), &Timeline::markInChanged, this, qOverload<>(&QWidget::update));
    connect(&ed_.timeline(), &Timeline::markOutChanged, this, qOverload<>(&QWidget::update));
}

// Defined here because the unique_ptr needs the full PaintCache type to delete it, and that type
// is complete only in this file.
TimelineView::~TimelineView() = default;

// The duration is a sum over every clip: kept from the last project change,
// not summed again for every block drawn.
TimelineScale TimelineView::scale() const { return {areaWidth(), ed_.timeline().zoom(), duration_}; }

// The one entry for changed content. The duration comes first because the scale used by the scroll
// correction depends on it. The rows are merely dropped, so several signals before the next read
// cost one rebuild.
void TimelineView::stale() {
    duration_ = ed_.project().duration();
    rows_.reset();
    keepPlayheadOnScaleChange();
    update();
}

// Builds on demand, and fills markers_ and silence_ in the same pass, so read those two after a
// call to rows(). References and block pointers taken from the result end at the next stale().
const TimelineRows& TimelineView::rows() const {
    if (!rows_) {
        rows_ = timelineRows(ed_);
        markers_.clear();
        for (const auto& m : ed_.timeline().markerTimes()) markers_.push_back(m.t);
        silence_ = ed_.previews().showSilence() ? ed_.previews().silenceBands() : std::vector<std::pair<double, double>>{};
    }
    return *rows_;
}

int TimelineView::laneCount() const { return int(rows().lanes.size()); }

// Content position to view position. The time at offset_ lands on the playhead: at 50 px per
// second and offset_ 500, t = 10 gives areaLeft + half and t = 12 lies 100 px to its right.
double TimelineView::xOf(double t) const {
    const TimelineScale s = scale();
    return areaLeft + s.half() + s.x(t) - offset_;
}

// Just a BlockTool has a preview. With no tool, or while panning, the cast gives null and nothing
// is shown shifted.
std::optional<BlockDrag> TimelineView::dragging() const {
    if (auto* block = dynamic_cast<BlockTool*>(tool_.get())) return block->dragging();
    return std::nullopt;
}

// --- Scrolling and the playhead ---

void TimelineView::scrollTo(double x) {
    const TimelineScale s = scale();
    // A NaN would pass through the clamp unchanged and spoil offset_, and with it the position of
    // each block.
    if (!std::isfinite(x)) return;
    x = std::clamp(x, 0.0, s.contentWidth());
    // Stored before the seek below, because a timeChanged sent from within the seek runs
    // followPlayhead, which compares against offset_.
    offset_ = x;
    update();
    const double pps = s.pps();
    // programado_ is where the player's time puts the content. With it at 500, a scroll to 501
    // just shifts the view, while one to 510 is taken as the user's and seeks to 510 / pps. The
    // 1.5 px of slack absorbs rounding.
    if (pps > 0 && std::abs(x - programado_) > 1.5) {
        // The user's scroll: playback stops and the playhead follows the content.
        mexeu_ = ed_.clock().now();
        if (ed_.player().rate() != 0) ed_.player().pause();
        ed_.timeline().seekClamped(x / pps);
    }
}

// The opposite direction of scrollTo: the player's time moves the content.
void TimelineView::followPlayhead() {
    const double pps = scale().pps();
    update();
    if (pps <= 0) return;
    // For 300 ms after a user's scroll the content is not pulled to the player's time, so the time
    // changes that the scroll itself causes do not fight the hand.
    if (mexeu_ && ed_.clock().now() - *mexeu_ <= std::chrono::milliseconds(300)) return;
    // Set before scrollTo, which then finds no distance from the expected place and neither pauses
    // playback nor seeks. Moves of half a pixel or less are skipped.
    programado_ = pps * ed_.time();
    if (std::abs(programado_ - offset_) > 0.5) scrollTo(programado_);
}

// Keeps the same moment under the playhead when the scale changes: at 10 s, going from 50 to 100
// px per second moves offset_ from 500 to 1000.
void TimelineView::keepPlayheadOnScaleChange() {
    const double pps = scale().pps();
    if (pps == lastPps_) {
        update();
        return;
    }
    lastPps_ = pps;
    // Must precede scrollTo. With the old value still there, the jump from 500 to 1000 would pass
    // for a user's scroll and pause the player.
    programado_ = pps * ed_.time();
    scrollTo(programado_);
}

void TimelineView::resizeEvent(QResizeEvent*) {
    placePlayheadMark();
    keepPlayheadOnScaleChange();
}

// Lays the invisible accessible child over the painted cap: 10 px wide, centred in the area. It is
// called on resize, since both the centre and the height follow the widget's size.
void TimelineView::placePlayheadMark() {
    agulha_->setGeometry(int(std::lround(areaLeft + areaWidth() / 2 - 5)), 0, 10, height());
}

void TimelineView::showEvent(QShowEvent*) {
    // A value the scale does not take, so the comparison in keepPlayheadOnScaleChange fails and
    // the offset is set afresh even at an unchanged zoom.
    lastPps_ = -1;
    keepPlayheadOnScaleChange();
    followPlayhead();
}

// --- Gestures ---

TimelineView::Hit TimelineView::hitAt(QPointF pos) const {
    Hit hit;
    // The names column yields a tip and no target, so a press there starts no tool.
    if (pos.x() < areaLeft) {
        const int r = int(std::floor((pos.y() - rowsTop) / (rowHeight + rowSpacing)));
        // The division counts a row together with the gap below it; the second test rejects the
        // gap.
        if (pos.y() >= rowsTop && pos.y() - rowTop(r) < rowHeight) {
            const TimelineRows& all = rows();
            const int lanes = int(all.lanes.size());
            // Rows run clips, captions, lanes, then music: with 3 lanes the music is row 5.
            // paintEvent and paintNames lay them out in this order too, so change the three
            // together.
            if (r == 0) hit.tip = kVideo.tip;
            else if (r == 1) hit.tip = kCaption.tip;
            else if (r < 2 + lanes) hit.tip = kLaneTip;
            else if (r == 2 + lanes && all.music) hit.tip = kMusic.tip;
        }
        return hit;
    }
    if (pos.y() < rulerHeight) {
        hit.where = Hit::Where::ruler;
        hit.tip = kRulerTip;
        return hit;
    }
    hit.where = Hit::Where::background;
    const int r = int(std::floor((pos.y() - rowsTop) / (rowHeight + rowSpacing)));
    if (pos.y() < rowsTop || pos.y() - rowTop(r) >= rowHeight) return hit;
    const TimelineRows& all = rows();
    const std::vector<TimelineBlock>* row = nullptr;
    std::vector<TimelineBlock> music;
    if (r == 0) row = &all.clips;
    else if (r == 1) row = &all.captions;
    else if (r < 2 + int(all.lanes.size())) row = &all.lanes[std::size_t(r - 2)];
    else if (r == 2 + int(all.lanes.size()) && all.music) row = nullptr;
    const TimelineScale s = scale();
    // Tests one block and fills `hit` when it matches. The block pointer leads into the cached
    // rows, so it has to be used before they are rebuilt.
    auto test = [&](const TimelineBlock& b) {
        const double left = xOf(b.start);
        const double right = left + s.blockWidth(b.start, b.end);
        // Two pixels of slack beyond either edge make a selected block's handles easier to catch.
        // For a block from 100 to 150, x = 99 grabs the leading handle if it is selected and has
        // one; otherwise the point counts as outside.
        if (pos.x() < left - 2 || pos.x() > right + 2) return false;
        hit.where = Hit::Where::block;
        hit.block = &b;
        hit.tip = blockTip(b, ed_);
        hit.part = BlockPart::body;
        if (b.selected && b.leadingHandle && pos.x() < left + handleWidth) hit.part = BlockPart::leading;
        else if (b.selected && b.trailingHandle && pos.x() >= right - handleWidth) hit.part = BlockPart::trailing;
        else if (pos.x() < left || pos.x() > right) {
            // Undoes the block and tip set just above, so that the search goes on to a neighbour
            // with a clean result.
            hit = Hit{Hit::Where::background};
            return false;
        }
        return true;
    };
    if (row) {
        // The last drawn lies on top.
        for (auto it = row->rbegin(); it != row->rend(); ++it)
            if (test(*it)) return hit;
    } else if (r == 2 + int(all.lanes.size()) && all.music) {
        // The music row holds a single block; if it misses, `hit` is left as background.
        test(*all.music);
    }
    return hit;
}

// Badges are tried before blocks because they are drawn over the clips. The 8 px either way match
// the 16 px box that paintEvent draws.
QString TimelineView::tipAt(QPointF pos) const {
    // Badges take no clicks, only the pointer's rest.
    if (pos.x() >= areaLeft && std::abs(pos.y() - (rowTop(0) + rowHeight / 2.0)) <= 8)
        for (const CutBadge& badge : rows().badges)
            if (std::abs(pos.x() - xOf(badge.t)) <= 8) return "Transição " + badge.name + " neste corte (aba Transições)";
    return hitAt(pos).tip;
}

// Chooses the tool by what lies under the pointer. The click count is kept here because it is the
// release that acts on it.
void TimelineView::press(QMouseEvent* event, int clicks) {
    if (event->button() != Qt::LeftButton) return;
    clicks_ = clicks;
    const QPointF at = event->position();
    const Hit hit = hitAt(at);
    switch (hit.where) {
    case Hit::Where::none: tool_.reset(); return;
    case Hit::Where::ruler: tool_ = std::make_unique<PanTool>(*this, true, at); return;
    case Hit::Where::background: tool_ = std::make_unique<PanTool>(*this, false, at); return;
    // hit.block points into the cached rows, so the tool is built at once; it keeps the block's
    // kind and id rather than the pointer.
    case Hit::Where::block: tool_ = std::make_unique<BlockTool>(*this, *hit.block, hit.part, at); return;
    }
}

void TimelineView::mousePressEvent(QMouseEvent* event) { press(event, 1); }

// Qt sends this in place of the second press, so a tool has to be made here as well for the
// release that follows.
void TimelineView::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    // The button is checked too, so a tool left over without its release does not follow a bare
    // hover.
    if (tool_ && (event->buttons() & Qt::LeftButton)) {
        tool_->move(event->position());
        return;
    }
    const Hit hit = hitAt(event->position());
    setCursor(hit.where == Hit::Where::block && hit.part != BlockPart::body ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tool_) return;
    // The tool may lead to a rebuild of the blocks; it goes first.
    std::unique_ptr<TimelineTool> tool = std::move(tool_);
    // tool_ is already empty here, so a repaint during the edit finds no drag to preview. The tool
    // itself is destroyed when this function returns.
    tool->release(event->modifiers(), clicks_);
    update();
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units and zooms by 1.25, so two notches in one event give 1.5625. A
        // fresh ZoomTool per event starts from the current zoom, so successive events multiply up.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0) ZoomTool(*this).magnify(std::pow(1.25, steps));
        event->accept();
        return;
    }
    double dx = 0;
    // Exact pixels are preferred when the device reports them; otherwise a notch scrolls 48 px.
    // The horizontal part wins over the vertical, so an ordinary wheel scrolls the timeline as
    // well.
    if (!event->pixelDelta().isNull()) dx = event->pixelDelta().x() ? event->pixelDelta().x() : event->pixelDelta().y();
    else dx = (event->angleDelta().x() ? event->angleDelta().x() : event->angleDelta().y()) / 120.0 * 48;
    // A positive delta moves toward the start. Through scrollTo this counts as the user's scroll,
    // so it also pauses playback and seeks.
    if (dx != 0) scrollTo(offset_ - dx);
    event->accept();
}

bool TimelineView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            // Made once for the pinch, so that the zoom at its start stays the base for the whole
            // gesture.
            pinch_ = std::make_unique<ZoomTool>(*this);
            magnification_ = 1;
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // A zoom that comes without a begin event starts its own pinch.
            if (!pinch_) pinch_ = std::make_unique<ZoomTool>(*this), magnification_ = 1;
            // Qt reports increments while ZoomTool wants the total since the start, so they are
            // multiplied up: two steps of 0.1 give 1.21.
            magnification_ *= 1 + gesture->value();
            pinch_->magnify(magnification_);
        } else if (gesture->gestureType() == Qt::EndNativeGesture) {
            pinch_.reset();
        }
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tipAt(help->pos());
        // Hides a tip still showing from the previous spot when the pointer rests where there is
        // none.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// --- Drawing ---

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Covers the whole widget, as WA_OpaquePaintEvent demands; otherwise old pixels would show
    // through.
    p.fillRect(rect(), Marca::fundo);
    // Comes before the drawing also because it fills the markers and silence bands used further
    // down.
    const TimelineRows& all = rows();
    const TimelineScale s = scale();
    const double pps = s.pps();
    const double W = s.width;

    p.save();
    // Blocks scroll past the area's left edge, and this clip keeps them out of the names column.
    p.setClipRect(QRectF(areaLeft, 0, W, height()));
    p.setRenderHint(QPainter::Antialiasing);
    // Track beds under the rows, over the project's length only.
    const double startX = xOf(0), endX = xOf(s.duration) + (pps > 0 ? 0 : 2);
    const int lanes = int(all.lanes.size());
    const int rowCount = 2 + lanes + (all.music ? 1 : 0);
    for (int r = 0; r < rowCount; ++r)
        p.fillRect(QRectF(startX, rowTop(r), std::max(endX - startX, 2.0), rowHeight), withAlpha(Marca::superficie, 0.7));

    paintRuler(p);
    paintRow(p, all.clips, rowTop(0));
    // Transition badges and silence bands lie over the clips.
    for (const CutBadge& badge : all.badges) {
        const double x = xOf(badge.t);
        // The 16 px margin leaves room for the box and its shadow, so a badge half over the edge
        // is still drawn.
        if (x < areaLeft - 16 || x > areaLeft + W + 16) continue;
        QRectF box(x - 8, rowTop(0) + (rowHeight - 16) / 2.0, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(box.translated(0, 1).adjusted(-1, -1, 1, 1), 5, 5);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 4, 4);
        p.drawPixmap(box.topLeft() + QPointF(2, 2), Icons::pixmap("arrow.left.arrow.right", 12, Qt::black, devicePixelRatioF()));
    }
    for (const auto& [a, b] : silence_) {
        const double x = xOf(a);
        // At least 1 px, so that short silences stay visible when zoomed far out.
        const double w = std::max((b - a) * pps, 1.0);
        if (x + w < areaLeft || x > areaLeft + W) continue;
        p.fillRect(QRectF(x, rowTop(0), w, rowHeight), withAlpha(Marca::perigo, 0.45));
    }
    if (all.captions.empty()) paintHint(p, rowTop(1), "Sem legenda ainda: clique em Legendar, aqui em cima");
    else paintRow(p, all.captions, rowTop(1));
    for (int lane = 0; lane < lanes; ++lane) paintRow(p, all.lanes[std::size_t(lane)], rowTop(2 + lane));
    if (ed_.project().overlays.empty())
        paintHint(p, rowTop(2), "Textos, zooms, cenas e sons aparecem aqui (abas Texto, Áudio e Elementos)");
    if (all.music) paintRow(p, {*all.music}, rowTop(2 + lanes));

    // The in-out band.
    if (ed_.timeline().markIn() || ed_.timeline().markOut()) {
        // A single mark stands for both ends and gives a 2 px line. Marks set in reverse order
        // work too: in at 4 and out at 2 draw the band from 2 to 4.
        const double a = ed_.timeline().markIn() ? *ed_.timeline().markIn() : *ed_.timeline().markOut();
        const double b = ed_.timeline().markOut() ? *ed_.timeline().markOut() : a;
        p.fillRect(QRectF(xOf(std::min(a, b)), 0, std::max(pps * std::abs(b - a), 2.0), height()),
                   withAlpha(Marca::marcador, 0.22));
    }
    // Last inside the clip, so that the line lies over blocks, badges and bands.
    paintPlayhead(p);
    p.restore();

    // After the restore, since the names column lies outside the clip.
    paintNames(p);
}

void TimelineView::paintNames(QPainter& p) const {
    p.fillRect(QRectF(0, 0, namesWidth, height()), Marca::superficie);
    p.fillRect(QRectF(namesWidth, 0, 1, height()), Marca::borda);
    p.setFont(sistema(11.5, QFont::Medium));
    const TimelineRows& all = rows();
    const int lanes = int(all.lanes.size());
    auto name = [&](int r, const QString& title, const char* symbol) {
        const int top = rowTop(r);
        p.drawPixmap(QPointF(12, top + (rowHeight - 14) / 2.0), Icons::pixmap(symbol, 14, Marca::texto2, devicePixelRatioF()));
        p.setPen(Marca::texto2);
        p.drawText(QRectF(32, top, namesWidth - 36, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
    };
    name(0, kVideo.title, kVideo.symbol);
    name(1, kCaption.title, kCaption.symbol);
    // A single lane goes unnumbered; with more, the numbers shown start at 1.
    for (int lane = 0; lane < lanes; ++lane)
        name(2 + lane, lanes == 1 ? QString("Camadas") : QString("Camada %1").arg(lane + 1), "square.3.layers.3d");
    if (all.music) name(2 + lanes, kMusic.title, kMusic.symbol);
}

void TimelineView::paintRuler(QPainter& p) const {
    const TimelineScale s = scale();
    const double pps = s.pps();
    p.fillRect(QRectF(areaLeft, 0, s.width, rulerHeight), Marca::fundo);
    p.fillRect(QRectF(areaLeft, rulerHeight - 0.5, s.width, 0.5), Marca::borda);
    // The divisions by pps and step below need a positive scale.
    if (pps <= 0 || s.duration <= 0) return;
    const double h = rulerHeight;
    const double step = TimelineScale::rulerStep(pps);
    // Only the ticks that can show: from the step before the left edge.
    const double firstVisible = (offset_ - s.half()) / pps;
    const double lastVisible = (offset_ + s.half()) / pps;
    // Starts one step early so that a label whose tick is just off the left edge still shows its
    // end. With the edge at 12.3 s and a step of 5, i starts at 1; the max keeps it from going
    // below time 0.
    long i = std::max(0L, long(std::floor(firstVisible / step)) - 1);
    p.setFont(sistema(10));
    for (;; ++i) {
        // Multiplied rather than added up, so rounding errors do not grow along the ruler. The
        // 0.001 below still admits a last tick that falls on the duration.
        const double t = i * step;
        if (t > s.duration + 0.001 || t > lastVisible + step) break;
        const double x = xOf(t);
        p.fillRect(QRectF(x, h - 6, 1, 6), Marca::bordaForte);
        p.setPen(Marca::texto3);
        // Clear of the playhead's cap (5 px either side of the line, and its
        // shadow), so the time under the line stays readable.
        p.drawText(QPointF(x + kLabelInset, 4 + p.fontMetrics().ascent()), rulerLabel(t, step));
        // A shorter tick halfway to the next, left out where it would fall past the end.
        if (s.duration > t + step / 2) p.fillRect(QRectF(xOf(t + step / 2), h - 3, 1, 3), Marca::borda);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Marca::marcador);
    // The pole's left edge stands at the marker's time and the flag points right from it.
    for (double m : markers_) {
        const double x = xOf(m);
        p.drawPolygon(QPolygonF({QPointF(x, 2), QPointF(x + 9, 6), QPointF(x, 10)}));
        p.fillRect(QRectF(x, 2, 1.5, h - 2), Marca::marcador);
    }
}

// Draws the blocks in order, so later ones lie on top, which is the order hitAt searches
// backwards.
void TimelineView::paintRow(QPainter& p, const std::vector<TimelineBlock>& blocks, int top) const {
    const TimelineScale s = scale();
    const double left = areaLeft, right = areaLeft + s.width;
    const std::optional<BlockDrag> drag = dragging();
    const TimelineBlock* dragged = nullptr;
    // Blocks too narrow for corners are plain bars; neighbours of one colour
    // less than a pixel apart are filled as one bar, as they would look.
    QRectF run;
    QColor runColor;
    auto flush = [&] {
        if (!run.isEmpty()) p.fillRect(run, runColor);
        run = QRectF();
    };
    for (const TimelineBlock& b : blocks) {
        // The dragged block is set aside and drawn after the others. Captions are excluded and
        // stay in place during a drag.
        if (drag && b.kind == drag->kind && b.id == drag->id && b.kind != TimelineBlock::Kind::caption) {
            dragged = &b;
            continue;
        }
        const double x = xOf(b.start);
        const double w = s.blockWidth(b.start, b.end);
        if (x > right || x + w < left) continue;
        if (w < kNarrowBlock) {
            const QColor color = b.selected ? b.color.lighter(140) : b.color;
            // Extends the open bar: with a run from 100 to 103, a block of the same colour at
            // 103.5 and 2 px wide moves its end to 105.5. The max keeps a block that ends earlier
            // from shortening the run.
            if (!run.isEmpty() && color == runColor && x <= run.right() + 1) {
                run.setRight(std::max(run.right(), x + w));
                continue;
            }
            flush();
            run = QRectF(x, top, w, rowHeight), runColor = color;
            continue;
        }
        // Pending narrow bars go down before a wide block, or they would end up over a later one.
        flush();
        paintBlock(p, b, QRectF(x, top, w, rowHeight));
    }
    flush();
    if (dragged) {
        // The preview: shifted and resized by the drag, drawn on top.
        double x = xOf(dragged->start);
        double w = s.blockWidth(dragged->start, dragged->end);
        switch (drag->part) {
        case BlockPart::body: x += drag->dx; break;
        // A leading trim keeps the right edge in place: x = 100 and w = 50 with dx = 10 give 110
        // and 40.
        case BlockPart::leading: x += drag->dx, w -= drag->dx; break;
        case BlockPart::trailing: w += drag->dx; break;
        }
        // A trim dragged past the opposite edge would give a negative width; 2 px keeps the
        // preview visible.
        w = std::max(w, 2.0);
        p.save();
        p.setOpacity(0.92);
        paintBlock(p, *dragged, QRectF(x, top, w, rowHeight));
        p.restore();
    }
}

void TimelineView::paintBlock(QPainter& p, const TimelineBlock& b, QRectF r) const {
    const double pps = scale().pps();
    // The part that can show, with a small margin. Long blocks draw pictures and wave for this
    // stretch alone, so the cost follows the window rather than the block's length.
    const QRectF visible = r.intersected(QRectF(areaLeft - 8, r.top(), areaWidth() + 16, r.height()));
    if (r.width() < kNarrowBlock) {
        // Too narrow for corners, pictures or a label.
        p.fillRect(r, b.selected ? b.color.lighter(140) : b.color);
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(b.color);
    p.drawPath(shape);

    const bool pictures = b.strip || b.thumb || !b.wave.empty();
    if (pictures) {
        p.save();
        // Intersecting keeps the clip already on the painter and adds the rounded corners to it.
        p.setClipPath(shape, Qt::IntersectClip);
        if (b.strip && pps > 0) {
            // Square tiles, one frame each by the time under the tile's centre.
            const auto& frames = b.strip->frames;
            const double h = r.height();
            const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            // Starts at the first tile in view, still counted from the block's left edge so the
            // tiles travel with the block. With 32 px tiles and 100 px hidden, it begins at 96.
            double x = std::max(0.0, std::floor((visible.left() - r.left()) / h) * h);
            for (; x < r.width() && r.left() + x < visible.right(); x += h) {
                // With 50 px per second and 32 px tiles, the tile at 96 has its centre 2.24 s into
                // the block. A stripStart of 1 and a stripRate of 2 make that 5.48 s in the strip,
                // which is frame 5 if step is 1.
                const double t = b.stripStart + b.stripRate * ((x + h / 2) / pps);
                const double at = std::floor(t / b.strip->step);
                const std::size_t i = at <= 0 ? 0 : std::min(frames.size() - 1, std::size_t(at));
                const Image& frame = frames[i];
                // Leaves the block's colour showing in this tile, and keeps a zero size out of the
                // scaling in tile().
                if (frame.empty()) continue;
                p.drawImage(QPointF(r.left() + x, r.top()), cache_->tile(frame, int(std::lround(h)), ratio));
            }
        } else if (b.thumb) {
            const Image& frame = *b.thumb;
            const double side = rowHeight;
            // Scaled to cover the square at the block's left end, cropping the longer side.
            const double k = std::max(side / frame.width(), side / frame.height());
            const QRectF square(r.left(), r.top(), side, side);
            p.setOpacity(0.7);
            p.setClipRect(square, Qt::IntersectClip);
            p.drawImage(QRectF(square.left() + (side - k * frame.width()) / 2, square.top() + (side - k * frame.height()) / 2,
                               k * frame.width(), k * frame.height()),
                        view(frame));
            p.setOpacity(1);
            p.setClipPath(shape);
        }
        if (!b.wave.empty()) {
            // One column per pixel, the loudest level of the column.
            const double h = b.strip ? 12 : r.height();
            // Over a film strip the wave is a 12 px band along the bottom; on other blocks it
            // takes the full height.
            const double top = r.bottom() - h;
            // Over a film strip the bars need a darker bed and a brighter
            // fill than on a plain block to read over the pictures.
            if (b.strip) p.fillRect(QRectF(r.left(), top, r.width(), h), QColor(0, 0, 0, 140));
            // Counted over the whole block, not its visible part, so a column keeps the same
            // levels while the content scrolls.
            const long columns = std::max(1L, long(r.width()));
            const std::size_t n = b.wave.size();
            const long from = std::max(0L, long(visible.left() - r.left()));
            const long to = std::min(columns, long(std::ceil(visible.right() - r.left())));
            std::vector<double> bars(std::size_t(std::max(0L, to - from)));
            for (long i = from; i < to; ++i) {
                // The levels that share this column: 1000 levels over 300 columns give column 10
                // the levels 33 to 35. With 100 levels, lo is 3 and the max forces hi to 4, so a
                // level is repeated and no column is left empty.
                const std::size_t lo = std::size_t(i) * n / std::size_t(columns);
                const std::size_t hi = std::min(std::max(lo + 1, std::size_t(i + 1) * n / std::size_t(columns)), n);
                float level = float(kLevelFloor);
                for (std::size_t j = lo; j < hi; ++j) level = std::max(level, b.wave[j]);
                bars[std::size_t(i - from)] = h * double(std::clamp((level + 60.0f) / 60.0f, 0.0f, 1.0f));
            }
            const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            // The list is empty when the block lies outside the view, as a dragged one may, and
            // waveImage needs at least one bar.
            if (!bars.empty())
                p.drawImage(QPointF(r.left() + double(from), top),
                            waveImage(bars, h, ratio, QColor(255, 255, 255, b.strip ? 200 : 89)));
        }
        p.restore();
    }

    if (b.selected) {
        p.setBrush(QColor(255, 255, 255, 36));
        p.drawPath(shape);
    }

    // The label at its natural width, clipped to the block.
    if (r.width() > 14 && !b.label.isEmpty()) {
        p.save();
        // The wider inset clears the picture at the left end; a film strip runs under the label
        // instead.
        const double inset = (b.thumb && !b.strip) ? 40 : 6;
        const QRectF room(r.left() + inset, r.top(), std::max(0.0, r.width() - inset - 6), r.height());
        p.setClipRect(room, Qt::IntersectClip);
        p.setFont(cache_->labelFont);
        const QFontMetricsF& metrics = cache_->labelMetrics;
        const PaintCache::Label& label = cache_->label(b.label);
        // A label that starts left of the view slides in, so it stays readable.
        double x = room.left();
        // The label stops 4 px inside the area while its block scrolls away, until its end meets
        // the block's right edge and it is pushed out with it. The max below keeps a label too
        // long for its room starting at the room's left.
        if (x < areaLeft + 4 && room.right() > areaLeft + 4) x = std::min(areaLeft + 4.0, room.right() - label.width);
        x = std::max(x, room.left());
        if (b.strip) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 115));
            // A dark bed keeps the label readable over the pictures; the text then moves in by 4
            // px to sit centred in it.
            p.drawRoundedRect(QRectF(x, r.center().y() - 8, label.width + 8, 16), 3, 3);
            x += 4;
        }
        p.setPen(QColor(255, 255, 255, 235));
        // The baseline where drawText would put it; a static text is placed by its top.
        const double baseline = r.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        p.drawStaticText(QPointF(x, baseline - metrics.ascent()), label.text);
        p.restore();
    }

    // The edge, then keyframes and handles.
    p.setBrush(Qt::NoBrush);
    if (b.selected) {
        p.setPen(QPen(Qt::white, 1.5));
        // Moved in by half the pen's width, so the whole stroke stays within the block and does
        // not touch its neighbours.
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 15), 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    p.setPen(Qt::NoPen);
    if (!b.keys.empty()) {
        p.setBrush(Qt::white);
        for (double key : b.keys) {
            // Keys are seconds from the block's start, so the diamonds move with a dragged block.
            const QPointF c(r.left() + pps * key, r.center().y());
            p.drawPolygon(QPolygonF({c + QPointF(0, -3.5), c + QPointF(3.5, 0), c + QPointF(0, 3.5), c + QPointF(-3.5, 0)}));
        }
    }
    if (b.selected) {
        // Uses the same handleWidth as hitAt, so the strip drawn is the strip that grabs. Drawn
        // after the rest of the block to stay on top.
        auto handle = [&](double x) {
            const QRectF bar(x, r.top(), handleWidth, r.height());
            p.setBrush(Qt::white);
            p.drawRoundedRect(bar, 2, 2);
            p.setBrush(withAlpha(b.color.darker(160), 1));
            p.drawRoundedRect(QRectF(bar.center().x() - 0.75, bar.center().y() - 6, 1.5, 12), 0.75, 0.75);
        };
        if (b.leadingHandle) handle(r.left());
        if (b.trailingHandle) handle(r.right() - handleWidth);
    }
}

// Placed from the playhead without offset_, so the hint stays put while the content scrolls.
void TimelineView::paintHint(QPainter& p, int top, const QString& text) const {
    p.setFont(sistema(11));
    p.setPen(Marca::texto3);
    const double x = areaLeft + scale().half() + 8;
    p.drawText(QRectF(x, top, std::max(0.0, areaLeft + areaWidth() - x), rowHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void TimelineView::paintPlayhead(QPainter& p) const {
    // Drawn once into a picture and copied: the full-height antialiased line
    // would otherwise be filled across the GUI thread pool on every repaint.
    const double mid = areaLeft + scale().half();
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The picture is copied to a whole logical pixel and the fraction is drawn into it: mid =
    // 512.5 puts the line at 8.5 inside a picture placed at 504.
    const double whole = std::floor(mid);
    // Room on either side of the line for the cap's 5 px.
    constexpr int kHalfWidth = 8;
    QImage& made = cache_->playhead;
    // The picture is made again when the height, the device ratio or the line's fraction changes;
    // scrolling changes none of them.
    if (made.isNull() || made.height() != int(std::lround(height() * ratio)) || made.devicePixelRatio() != ratio ||
        cache_->playheadFraction != mid - whole) {
        made = QImage(int(std::lround(2 * kHalfWidth * ratio)), int(std::lround(height() * ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so drawPlayhead can work in logical pixels.
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        QPainter into(&made);
        into.setRenderHint(QPainter::Antialiasing);
        drawPlayhead(into, kHalfWidth + (mid - whole), height());
        cache_->playheadFraction = mid - whole;
    }
    p.drawImage(QPointF(whole - kHalfWidth, 0), made);
}

}  // namespace tovik::ui
