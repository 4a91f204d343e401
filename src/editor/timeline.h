#pragma once
// The clip timeline: cuts, trims, moves and speeds of clips, the markers and
// one-click looks, the in and out marks, the zoom of the timeline and the
// transport keys. A command that changes the project records one undo step
// at once; one that would change nothing records none.
#include "document/project.h"
#include "editor/feature.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

class Timeline : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // --- Markers and automatic additions (marker_commands.cpp) ---
    struct MarkerTime {
        Uuid id;
        double t = 0;  // timeline seconds
        friend bool operator==(const MarkerTime&, const MarkerTime&) = default;
    };
    // The markers that play, by timeline time.
    std::vector<MarkerTime> markerTimes() const;
    // Removes the marker at the playhead, or adds one there.
    void toggleMarker();
    // Pauses and seeks to the next (or previous) marker.
    void jumpMarker(bool forward);
    // Splits the clips at every marker.
    void splitAtMarkers();
    // The two-person layout, captions between the halves.
    void setPodcast(bool on);
    // One-click looks: a caption preset by name and three switches.
    struct Visual {
        std::string name;
        std::string captionPreset;
        bool zoom = false;         // alternating zoom
        bool sfx = false;          // sound effects
        bool progressBar = false;
    };
    // "Clássico", "Limpo" and "Impacto".
    static const std::vector<Visual>& visuals();
    void applyVisual(int index);
    // The look itself, for batch exports and the automatic edit; an index
    // outside the table changes nothing.
    static void apply(int visual, Project& to);
    // Adds zooms on the emphasised words.
    void keywordZooms();
    // Turns the zoom on every second clip on, or every clip zoom off.
    void alternateZoom();
    // Adds the end card, or removes it.
    void toggleEndCard();

    // --- Clip timeline (clip_commands.cpp) ---
    // Each command that changes the project records one undo step at once;
    // one that would change nothing records none.
    void split();
    // Removes the part of the playhead's clip before (true) or after it.
    void trimToPlayhead(bool keepAfter);
    // Removes the range between the in and out marks (either order).
    void removeMarked();
    // The selected caption's text, or else the selected clips and overlays.
    void deleteSelection();
    // Copies the selected clip to the start (true) or right after itself.
    void duplicateSelected(bool toStart);
    // One silent second holding the frame at the playhead.
    void freezeFrame();
    // Moves one edge of a clip by `by` timeline seconds, within its file.
    void trimClip(const Uuid& id, double by, bool start);
    // Moves a clip to another place in the order.
    void moveClip(const Uuid& id, double by);
    // Moves (or with `resize` stretches) an overlay on the timeline, snapping
    // to spoken pieces and cuts; a dragged member of a selected group moves all.
    void drag(const Uuid& id, double by, bool resize);
    // Every clip at one constant speed; refuses speeds not finite or not above 0.
    void setSpeedAll(double speed);
    // One clip's constant speed (1 stored absent); refuses speeds not finite or
    // not above 0. A plain change: a slider's drag is one step per pause.
    void setClipSpeed(const Uuid& id, double speed);
    // Copies settings of one clip to every other non-card clip (see clip_copy_rules.h).
    using ClipRule = std::function<void(const Clip& from, Clip& to)>;
    void applyToAll(const Uuid& from, const ClipRule& rule);
    // Opens the speed panel on the selected clip or the one under the playhead.
    void abrirVelocidade();
    struct Snapped {
        double time = 0;
        bool snapped = false;
        friend bool operator==(const Snapped&, const Snapped&) = default;
    };
    // The nearest of `times` (earliest on a tie) when strictly closer than `within`.
    static Snapped snap(double t, const std::vector<double>& times, double within);
    // Transport actions of the keyboard map (transport.cpp). Seeks are clamped
    // to the project and never write `time`: the player's observer does.
    void seekClamped(double t);
    void playPause();
    // L: 1, 2, 4; J: -1, -2, -4 (or 2 s back when the item cannot play backwards).
    void shuttleForward();
    void shuttleBackward();
    void stepPlayhead(double by);
    // Up and Down: the previous or next clip start (or the end).
    void jumpCut(bool forward);
    // Escape: leaves the enlarged preview; false when it was not shown.
    bool leaveBigPreview();


    // --- Marks, timeline zoom and the enlarged preview ---
    std::optional<double> markIn() const { return markIn_; }
    void setMarkIn(std::optional<double> v) { assign(markIn_, v, &Timeline::markInChanged); }
    std::optional<double> markOut() const { return markOut_; }
    void setMarkOut(std::optional<double> v) { assign(markOut_, v, &Timeline::markOutChanged); }
    double zoom() const { return zoom_; }
    void setZoom(double v) { assign(zoom_, v, &Timeline::zoomChanged); }
    bool bigPreview() const { return bigPreview_; }
    void setBigPreview(bool v) { assign(bigPreview_, v, &Timeline::bigPreviewChanged); }

signals:
    void markInChanged();
    void markOutChanged();
    void zoomChanged();
    void bigPreviewChanged();

private:
    std::optional<double> markIn_;
    std::optional<double> markOut_;
    double zoom_ = 1.0;
    bool bigPreview_ = false;
};

}  // namespace tovik
