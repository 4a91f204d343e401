#pragma once
// The blocks the timeline rows are drawn from: one per clip, caption,
// overlay and one for the music, made from the Editor's project and state.
// A block names what a click or drag on it acts on; the view turns that into
// one Editor call. Blocks point into the Editor's pictures and film strips,
// so they are made again whenever those change.
#include "document/uuid.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tovik {
class Editor;
class Image;
struct Music;
struct Overlay;
struct Project;
struct Strip;
}  // namespace tovik

namespace tovik::ui {

// What a drag acts on: the whole block, its left edge or its right edge.
enum class BlockPart { body, leading, trailing };

struct TimelineBlock {
    enum class Kind { clip, caption, overlay, music };
    Kind kind = Kind::clip;
    Uuid id;             // clip or overlay
    int firstWord = -1;  // caption: index of its first word
    double start = 0, end = 0;  // timeline seconds
    QString label;
    QColor color;
    bool selected = false;
    std::vector<float> wave;        // decibels, one per 0.02 s
    const Image* thumb = nullptr;   // still frame at the left end
    const Strip* strip = nullptr;   // film strip of the clip's file
    double stripStart = 0;          // source time at the left edge
    double stripRate = 1;           // source seconds per timeline second
    bool draggable = false;
    bool leadingHandle = false, trailingHandle = false;
    std::vector<double> keys;  // keyframe times from the block start
    bool editsText = false;    // a double click opens its text
};

// A cut whose following clip enters with a transition.
struct CutBadge {
    double t = 0;
    QString name;
};

struct TimelineRows {
    std::vector<TimelineBlock> clips;
    std::vector<CutBadge> badges;
    std::vector<TimelineBlock> captions;
    std::vector<std::vector<TimelineBlock>> lanes;  // 1 … 4
    std::optional<TimelineBlock> music;
};

// Everything the rows show for the editor's current state.
TimelineRows timelineRows(const Editor& ed);

std::vector<TimelineBlock> clipBlocks(const Editor& ed);
// The tool tip over a block, made when the pointer rests on it rather than
// for every block each time they are made.
QString blockTip(const TimelineBlock& b, const Editor& ed);
std::vector<CutBadge> cutsWithTransition(const Project& p);
QString overlayLabel(const Overlay& o);
QColor overlayColor(const Overlay& o);
// The music's levels from its start offset, repeated over the project.
std::vector<float> musicWave(const std::vector<float>& levels, const Music& music, double duration);
// "%g" with a decimal comma: 1.5 reads "1,5".
std::string brazilianNumber(double value);

}  // namespace tovik::ui
