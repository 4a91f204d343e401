/*
 * Turns presses, drags and pinches on the timeline into editor calls. Each tool keeps the state at
 * its start and measures from there, so repeated moves do not add up errors. BlockTool only
 * previews a drag, which the view reads through dragging, and edits the project on release;
 * PanTool and ZoomTool act while the pointer moves. A press that never passes the threshold is
 * treated as a click.
 */
#include "ui/timeline/timeline_tools.h"
#include "editor/overlays.h"
#include "editor/timeline.h"

#include "editor/editor.h"
#include "ui/timeline/timeline_view.h"

#include <algorithm>
#include <cmath>

namespace tovik::ui {

// Copies what it needs from the block, since blocks are made again while the tool lives. The
// gesture opened here is closed by the destructor.
BlockTool::BlockTool(TimelineView& view, const TimelineBlock& block, BlockPart part, QPointF at)
    : view_(view), kind_(block.kind), id_(block.id), firstWord_(block.firstWord), draggable_(block.draggable),
      editsText_(block.editsText), part_(part), from_(at), gesture_(view.editor().beginGesture()) {}

BlockTool::~BlockTool() { view_.editor().endGesture(gesture_); }

void BlockTool::move(QPointF pos) {
    if (!draggable_ || !view_.editor().inGesture(gesture_)) return;
    dx_ = pos.x() - from_.x();
    // Once set, moved_ stays set, so dragging back to the starting point is still a drag and not a
    // click.
    if (!moved_ && std::hypot(dx_, pos.y() - from_.y()) >= threshold) moved_ = true;
    if (moved_) view_.update();
}

std::optional<BlockDrag> BlockTool::dragging() const {
    if (!moved_ || !view_.editor().inGesture(gesture_)) return std::nullopt;
    return BlockDrag{kind_, id_, dx_, part_};
}

void BlockTool::release(Qt::KeyboardModifiers modifiers, int clicks) {
    Editor& ed = view_.editor();
    if (!ed.inGesture(gesture_)) {
        // Cancelled or undone under the pointer: the press is spent.
        moved_ = false;
        view_.update();
        return;
    }
    if (moved_) {
        moved_ = false;
        view_.update();
        const TimelineScale scale = view_.scale();
        if (scale.pps() <= 0) return;  // nothing to measure the drag against
        const double by = scale.span(dx_);
        if (kind_ == TimelineBlock::Kind::clip) {
            // At 200 px per second, a drag of 50 px moves or trims by 0.25 s.
            if (part_ == BlockPart::body) ed.timeline().moveClip(id_, by);
            else ed.timeline().trimClip(id_, by, part_ == BlockPart::leading);
        } else if (kind_ == TimelineBlock::Kind::overlay) {
            ed.timeline().drag(id_, by, part_ == BlockPart::trailing);
        }
        return;
    }
    switch (kind_) {
    case TimelineBlock::Kind::caption:
        // The seek below lands just inside the caption: one from 2 s to 3 s gives 2.01, and one
        // shorter than 0.02 s gives its middle.
        ed.select(std::nullopt, firstWord_);
        // The panel and the picture show one caption: the playhead goes to
        // it when it plays elsewhere.
        for (const Caption& c : ed.captions())
            if (c.words.first == firstWord_ && !(c.start <= ed.time() && ed.time() < c.end))
                ed.timeline().seekClamped(std::min(c.start + 0.01, (c.start + c.end) / 2));
        return;
    case TimelineBlock::Kind::music:
        ed.select(std::nullopt, std::nullopt);
        ed.setAba(Aba::audio);
        return;
    case TimelineBlock::Kind::clip:
    case TimelineBlock::Kind::overlay:
        // A double click on a text block wins over Shift; on other blocks it selects like a single
        // click.
        if (clicks >= 2 && editsText_) ed.overlays().editText(id_);
        else if (modifiers & Qt::ShiftModifier) ed.toggleSelect(id_);
        else ed.select(id_, std::nullopt);
        return;
    }
}

PanTool::PanTool(TimelineView& view, bool ruler, QPointF at)
    : view_(view), ruler_(ruler), from_(at), base_(view.offset()) {}

void PanTool::move(QPointF pos) {
    const double dx = pos.x() - from_.x();
    if (!moved_ && std::hypot(dx, pos.y() - from_.y()) >= threshold) moved_ = true;
    if (!moved_) return;
    const double maxX = view_.scale().contentWidth();
    // Dragging right lowers the offset and shows earlier times.
    view_.scrollTo(std::min(maxX, std::max(base_ - dx, 0.0)));
}

void PanTool::release(Qt::KeyboardModifiers, int) {
    if (moved_) return;
    Editor& ed = view_.editor();
    if (!ruler_) {
        ed.select(std::nullopt, std::nullopt);
        return;
    }
    const TimelineScale scale = view_.scale();
    if (scale.pps() <= 0) return;
    // The ruler starts half a width into the content.
    const double x = from_.x() - TimelineView::areaLeft + view_.offset() - scale.half();
    ed.timeline().seekClamped(std::clamp(x / scale.pps(), 0.0, scale.duration));
}

ZoomTool::ZoomTool(TimelineView& view) : view_(view), base_(view.editor().timeline().zoom()) {}

void ZoomTool::magnify(double magnification) {
    if (!std::isfinite(magnification) || magnification <= 0) return;
    Editor& ed = view_.editor();
    // The factor applies to the zoom at the start: from 2, factors 1.5 and then 2 give 3 and then
    // 4, not 6.
    ed.timeline().setZoom(TimelineScale::clampZoom(base_ * magnification, ed.project().duration()));
}

}  // namespace tovik::ui
