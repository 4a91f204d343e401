#pragma once
// The composition: tracks of segments on one timeline of ticks. A segment
// plays a range of the first video or audio track of one asset, stretched or
// squeezed to its place on the composition, or is empty (nothing shows,
// nothing sounds). A track's segments tile [0, end) with no gap or overlap.
#include "compose/time_base.h"
#include "document/url.h"
#include "platform/image/image.h"

#include <memory>
#include <optional>
#include <vector>

namespace tovik::Composer {

enum class MediaKind { video, audio };

// A file that segments play from. `silent` is the built-in silent source: it
// needs no file and plays zeros for any range. `samples` is a sound made in
// memory (48 kHz mono, e.g. a synthesized effect): it needs no file either,
// and plays zeros past its end. Two assets are the same sound only when they
// share the same samples.
inline constexpr int kMemorySoundRate = 48000;
// A change drawn on a video's pictures as they are decoded (a new background
// blended through the person's kept masks), the same for the preview and the
// export. Called from several threads at once.
class FrameTreatment {
public:
    virtual ~FrameTreatment() = default;
    // `picture` as decoded (stored orientation, any scale) showing at source
    // time `seconds`; the treated picture.
    virtual Image treated(const Image& picture, double seconds) const = 0;
};
// `treatment`: drawn on every picture of the asset; another treatment of the
// same file is another asset.
struct Asset {
    Url url;
    bool silent = false;
    std::shared_ptr<const std::vector<float>> samples;
    std::shared_ptr<const FrameTreatment> treatment;
    // A mono sound we made at its playback level (the treated voice): it goes
    // to both sides at full level instead of keeping its measured loudness.
    bool fullLevelMono = false;
    friend bool operator==(const Asset&, const Asset&) = default;
};

struct Segment {
    struct Source {
        int asset = 0;       // index into Composition::assets
        TimeRange range;     // source time; its duration may differ from the target's
        // A held frame: the one source time shown throughout, however the
        // range is split (a slice slowed to a second would straddle frames).
        std::optional<Ticks> still;
        friend bool operator==(const Source&, const Source&) = default;
    };
    TimeRange target;
    std::optional<Source> source;  // absent: an empty stretch

    // Where composition tick `t` (inside `target`) falls in the source, in
    // seconds; the scale is applied exactly, not rounded to ticks.
    double sourceSeconds(Ticks t) const;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// One track. Edits keep the tiling: inserting pushes later segments back,
// removing pulls them forward, scaling moves everything after the range.
class Track {
public:
    Track(int id, MediaKind kind) : id_(id), kind_(kind) {}

    int id() const { return id_; }
    MediaKind kind() const { return kind_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // The end of the last segment; 0 for an empty track.
    Ticks end() const { return segments_.empty() ? 0 : segments_.back().target.end(); }
    // The segment playing at `t`, or nothing past the end.
    const Segment* segmentAt(Ticks t) const;

    // Places `range` of `asset` so that it begins at `at`; a point past the
    // end is reached with empty time first.
    void insert(TimeRange range, int asset, Ticks at);
    // Inserts nothing for `range.duration` at `range.start`.
    void insertEmpty(TimeRange range);
    // Takes out what lies in `range` (clamped to the track).
    void remove(TimeRange range);
    // Stretches or squeezes what lies in `range` (clamped to the track) to last `duration`.
    void scale(TimeRange range, Ticks duration);
    // Shows the source time that starts `range` throughout what plays in it.
    void hold(TimeRange range);

private:
    void place(Segment segment, Ticks at);
    // Index of the first segment starting at or after `t`, splitting one that straddles it.
    size_t splitAt(Ticks t);
    void shiftFrom(size_t index, Ticks by);
    void mergeEmpties();

    int id_;
    MediaKind kind_;
    std::vector<Segment> segments_;
};

struct Composition {
    std::vector<Asset> assets;
    std::vector<Track> tracks;  // track ids are 1, 2, … in the order added

    // Index of `asset`, added when new.
    int assetIndex(const Asset& asset);
    Track& addTrack(MediaKind kind);
    Track& track(int id) { return tracks.at(size_t(id - 1)); }
    const Track& track(int id) const { return tracks.at(size_t(id - 1)); }
    // The end of the longest track.
    Ticks duration() const;
};

}  // namespace tovik::Composer
