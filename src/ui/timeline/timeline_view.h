#pragma once
// The studio's timeline, painted over the Editor: a names column, then the
// ruler and the rows (clips, captions, one to four overlay lanes, music)
// scrolling under a fixed playhead line in the middle, so that the time
// under the line is the Editor's playhead. It keeps no copy of the project;
// its blocks are rebuilt from the Editor whenever what they show changes.
// Gestures are tool objects (timeline_tools.h).
#include "ui/timeline/timeline_blocks.h"
#include "ui/timeline/timeline_scale.h"
#include "ui/timeline/timeline_tools.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tovik::ui {

class TimelineView : public QWidget {
    Q_OBJECT
public:
    // Fixed parts of the layout, in pixels.
    static constexpr int namesWidth = 104;
    static constexpr int areaLeft = namesWidth + 1;  // after the 1 px line
    static constexpr int rulerHeight = 22;
    static constexpr int rowHeight = 34;
    static constexpr int rowSpacing = 8;
    static constexpr int rowsTop = rulerHeight + 8;
    static constexpr int handleWidth = 6;

    explicit TimelineView(Editor& ed, QWidget* parent = nullptr);
    ~TimelineView() override;

    Editor& editor() const { return ed_; }
    TimelineScale scale() const;
    // The content offset: the time under the playhead line is offset / pps.
    double offset() const { return offset_; }
    // Scrolls the content to `x`, limited to the content; a scroll that is
    // not the view's own pauses playback and seeks to the time it shows.
    void scrollTo(double x);
    // The rows as they are drawn now (rebuilt when stale).
    const TimelineRows& rows() const;
    int laneCount() const;
    // The red bands of what a silence cut would take, as drawn now.
    const std::vector<std::pair<double, double>>& silenceShown() const {
        rows();
        return silence_;
    }
    // Row r (0 clips, 1 captions, 2… lanes, then music): its top edge.
    static int rowTop(int r) { return rowsTop + r * (rowHeight + rowSpacing); }
    // The view x of timeline time `t` at the current scroll.
    double xOf(double t) const;
    // The block a gesture acts on now, if any.
    std::optional<BlockDrag> dragging() const;
    // The tool tip at `pos`: a transition badge's over the clip it lies on.
    QString tipAt(QPointF pos) const;
    // The playhead as assistive technology sees it ("Agulha em" + its time).
    const QWidget* playheadMark() const { return agulha_; }
    // Sizes the view takes for a lane count and music (the studio's formula).
    static int heightFor(int lanes, bool music) { return 42 * (lanes + (music ? 1 : 0)) + 128; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Hit {
        enum class Where { none, ruler, background, block } where = Where::none;
        const TimelineBlock* block = nullptr;
        BlockPart part = BlockPart::body;
        QString tip;
    };
    Hit hitAt(QPointF pos) const;
    void press(QMouseEvent* event, int clicks);
    void stale();
    void followPlayhead();
    void keepPlayheadOnScaleChange();
    void placePlayheadMark();
    double areaWidth() const { return std::max(0, width() - areaLeft); }

    void paintNames(QPainter& p) const;
    void paintRuler(QPainter& p) const;
    void paintRow(QPainter& p, const std::vector<TimelineBlock>& blocks, int top) const;
    void paintBlock(QPainter& p, const TimelineBlock& b, QRectF r) const;
    void paintPlayhead(QPainter& p) const;
    void paintHint(QPainter& p, int top, const QString& text) const;

    // Label layouts and film-strip tiles, kept across repaints and block
    // rebuilds (timeline_view.cpp).
    struct PaintCache;

    Editor& ed_;
    std::unique_ptr<PaintCache> cache_;
    QWidget* agulha_ = nullptr;  // paints nothing; names the playhead
    mutable std::optional<TimelineRows> rows_;
    mutable std::vector<double> markers_;
    mutable std::vector<std::pair<double, double>> silence_;
    double duration_ = 0;  // the project's, kept from its last change
    double offset_ = 0;
    double programado_ = -1;
    std::optional<std::chrono::system_clock::time_point> mexeu_;  // the user's last scroll
    double lastPps_ = -1;
    std::unique_ptr<TimelineTool> tool_;
    std::unique_ptr<ZoomTool> pinch_;
    int clicks_ = 1;
    double magnification_ = 1;
};

}  // namespace tovik::ui
