#pragma once
// The timeline's gestures, one small object each. A tool lives from the
// press to the release; while the pointer moves it only changes what the
// view previews (a shifted block, the scroll position), and on release it
// makes at most one Editor call, so a whole gesture is one undo step.
// Selection, scrolling, seeking and zoom record no step. A block's drag holds
// the editor's gesture from press to release: Esc or an undo meanwhile
// drops the drag, and its release then does nothing.
#include "ui/timeline/timeline_blocks.h"

#include <QPointF>

#include <optional>

namespace tovik::ui {

class TimelineView;

class TimelineTool {
public:
    virtual ~TimelineTool() = default;
    // The pointer moved to `pos` (view coordinates) with the button held.
    virtual void move(QPointF pos) = 0;
    // The button came up; `clicks` is 2 for the second click of a double click.
    virtual void release(Qt::KeyboardModifiers modifiers, int clicks) = 0;
};

// What the view draws shifted while a block is dragged.
struct BlockDrag {
    TimelineBlock::Kind kind;
    Uuid id;
    double dx = 0;  // pixels
    BlockPart part = BlockPart::body;
};

// A press on a block: a click selects (or toggles, or opens the text); a
// drag of 3 px or more moves or trims it on release.
class BlockTool : public TimelineTool {
public:
    static constexpr double threshold = 3;
    BlockTool(TimelineView& view, const TimelineBlock& block, BlockPart part, QPointF at);
    ~BlockTool() override;
    BlockTool(const BlockTool&) = delete;
    BlockTool& operator=(const BlockTool&) = delete;
    void move(QPointF pos) override;
    void release(Qt::KeyboardModifiers modifiers, int clicks) override;
    // The preview while dragging; nothing before the threshold.
    std::optional<BlockDrag> dragging() const;

private:
    TimelineView& view_;
    TimelineBlock::Kind kind_;
    Uuid id_;
    int firstWord_;
    bool draggable_, editsText_;
    BlockPart part_;
    QPointF from_;
    double dx_ = 0;
    bool moved_ = false;
    int gesture_;
};

// A press on the ruler or the background: a drag of 4 px or more pans the
// content (which scrubs the playhead); a click on the ruler seeks there, a
// click on the background clears the selection.
class PanTool : public TimelineTool {
public:
    static constexpr double threshold = 4;
    PanTool(TimelineView& view, bool ruler, QPointF at);
    void move(QPointF pos) override;
    void release(Qt::KeyboardModifiers modifiers, int clicks) override;

private:
    TimelineView& view_;
    bool ruler_;
    QPointF from_;
    double base_;
    bool moved_ = false;
};

// A pinch or a Ctrl+wheel: the zoom from the gesture's start times the
// magnification, within 1 … max(duration / 2, 50).
class ZoomTool {
public:
    explicit ZoomTool(TimelineView& view);
    void magnify(double magnification);

private:
    TimelineView& view_;
    double base_;
};

}  // namespace tovik::ui
