#pragma once
// What the build asks of other subsystems, behind interfaces so that the
// build can be tested with injected media and so that subsystems not built
// yet have a plain default that does the honest thing: no treated voice (the
// file's own sound plays), no object removal, no background replacement, no
// person cut-outs, no keyed media, motion movies or remade reversed copies,
// no music or sound lanes, no speech ranges. Each default is named after what it leaves out; the clip
// motion and media lane defaults are the real ones (StillClips and
// NoMediaLanes leave them out).
#include "compose/audio_mix.h"
#include "compose/composition.h"
#include "compose/geometry.h"
#include "compose/video_composition.h"
#include "document/project.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::Composer {

class ClipTimes;

// What the build learns of a media file: its first video and audio tracks.
struct MediaInfo {
    struct Video {
        Size natural;                  // coded picture size
        AffineTransform preferred;     // turns the coded picture upright (display rotation)
        TimeRange range;               // the track's time range
        double nominalFrameRate = 0;
    };
    struct Audio {
        TimeRange range;
    };
    std::optional<Video> video;
    std::optional<Audio> audio;
};

// Opens and reads the header of a local media file. Fails with TovikError
// for a missing, unreadable or corrupt file.
class MediaProbe {
public:
    virtual ~MediaProbe() = default;
    virtual MediaInfo probe(const Url& file) const = 0;
};

// The treated voice of a source file: a cached audio file, or nothing when
// no treatment is available (the file's own sound plays).
class VoiceTreatment {
public:
    virtual ~VoiceTreatment() = default;
    virtual std::optional<Url> enhanced(const Url& video) = 0;
    virtual std::optional<Url> styled(const Url& video, VoiceEffect effect, bool enhance) = 0;
};
class UntreatedVoice : public VoiceTreatment {
public:
    std::optional<Url> enhanced(const Url&) override { return std::nullopt; }
    std::optional<Url> styled(const Url&, VoiceEffect, bool) override { return std::nullopt; }
};

// Object removal and background replacement: processed copies of a video.
class VideoProcessing {
public:
    // A copy of part of a video: its file and the source time of its time 0.
    // With a treatment the file is the video itself (start 0), its pictures
    // treated as they are drawn.
    struct Part {
        Url url;
        double start = 0;
        std::shared_ptr<const FrameTreatment> treatment;
    };
    virtual ~VideoProcessing() = default;
    // The removals whose saved patch and mask exist.
    virtual std::vector<Remocao> validas(const std::vector<Remocao>& removals) = 0;
    virtual Url removed(const Url& video, const std::vector<Remocao>& removals) = 0;
    // At least source seconds [from, to] with the background replaced (a
    // copy, or the video with a treatment), or nothing when it cannot be made here.
    virtual std::optional<Part> backdrop(const Url& video, const Background& background, double from, double to) = 0;
};
class UnprocessedVideo : public VideoProcessing {
public:
    std::vector<Remocao> validas(const std::vector<Remocao>&) override { return {}; }
    Url removed(const Url& video, const std::vector<Remocao>&) override { return video; }
    std::optional<Part> backdrop(const Url&, const Background&, double, double) override { return std::nullopt; }
};

// A person cut out of a clip's source range: the copy's file and the source
// time at which it begins.
class PersonCutout {
public:
    struct Prepared {
        Url url;
        double start = 0;
    };
    virtual ~PersonCutout() = default;
    virtual std::optional<Prepared> prepared(const Url& file, double from, double to) = 0;
};
class NoPersonCutout : public PersonCutout {
public:
    std::optional<Prepared> prepared(const Url&, double, double) override { return std::nullopt; }
};

// The speech ranges of the voice track as built, in timeline seconds; nothing
// when its levels cannot be read.
class SpeechRanges {
public:
    virtual ~SpeechRanges() = default;
    virtual std::optional<std::vector<std::pair<double, double>>> speech(const Composition& composition,
                                                                         int voiceTrack) = 0;
};
class NoSpeechRanges : public SpeechRanges {
public:
    std::optional<std::vector<std::pair<double, double>>> speech(const Composition&, int) override {
        return std::nullopt;
    }
};

// Movements of the main video that belong to clips and cuts: effect
// motion, entry and exit animations, transition motion and punch-ins.
class ClipMotion {
public:
    virtual ~ClipMotion() = default;
    virtual AffineTransform clipMotion(const ClipTimes& times, double t, Size size) const = 0;
    virtual AffineTransform cutMotion(const ClipTimes& times, double t, Size size) const = 0;
    virtual double punchScale(const ClipTimes& times, double t) const = 0;
    // The times at which the movements must be sampled.
    virtual std::vector<double> motionPoints(const Project& project) const = 0;
};
class StillClips : public ClipMotion {
public:
    AffineTransform clipMotion(const ClipTimes&, double, Size) const override { return {}; }
    AffineTransform cutMotion(const ClipTimes&, double, Size) const override { return {}; }
    double punchScale(const ClipTimes&, double) const override { return 1; }
    std::vector<double> motionPoints(const Project&) const override { return {}; }
};
// The movements themselves (compose/clip_motion.h).
class ClipMovements : public ClipMotion {
public:
    AffineTransform clipMotion(const ClipTimes& times, double t, Size size) const override;
    AffineTransform cutMotion(const ClipTimes& times, double t, Size size) const override;
    double punchScale(const ClipTimes& times, double t) const override;
    std::vector<double> motionPoints(const Project& project) const override;
};

// A keyed or window-shaped copy of a media overlay's movie or picture
// (colour key, person cut-out, window shape, border, feather), made when the
// cache lacks it, with the source time its first frame shows (0 for a
// picture). Throws the tools' sentence when the copy cannot be made (an
// unreadable source); nothing when copies are not made here at all.
class PreparedMedia {
public:
    struct Copy {
        Url url;
        double start = 0;  // source seconds shown at the copy's time 0
        // What of the overlay's look the copy leaves out (a person cut-out
        // with no person model), one sentence; nothing when it is all there.
        std::optional<std::string> leftOut;
    };
    virtual ~PreparedMedia() = default;
    virtual std::optional<Copy> prepared(const Overlay& media) = 0;
};
class NoPreparedMedia : public PreparedMedia {
public:
    std::optional<Copy> prepared(const Overlay&) override { return std::nullopt; }
};

// The movie of a motion overlay, with alpha, drawn at the project's render
// size from the overlay's start, recorded when the cache lacks it. Throws the
// recorder's sentence (no browser, a page that fails); nothing when motions
// are not recorded here at all.
class MotionRenders {
public:
    virtual ~MotionRenders() = default;
    virtual std::optional<Url> rendered(const Overlay& motion) = 0;
};
class NoMotionRenders : public MotionRenders {
public:
    std::optional<Url> rendered(const Overlay&) override { return std::nullopt; }
};

// The file a reversed clip plays when the copy it names is gone (a cleared
// cache, a project made on another machine): the copy made again from the
// clip's `reverso` fields and `source`. Nothing when `copy` is there or
// copies are not made here; throws the reversal's sentence when it fails.
class ReversedCopies {
public:
    virtual ~ReversedCopies() = default;
    virtual std::optional<Url> restored(const Url& copy, const Url& source, const Reverso& reverso) = 0;
};
class NoReversedCopies : public ReversedCopies {
public:
    std::optional<Url> restored(const Url&, const Url&, const Reverso&) override { return std::nullopt; }
};

struct Services;

// Media and motion overlays on extra video tracks: adds its tracks and layer
// instructions, returns the lanes' layer indices, the last-made lane first.
// An overlay it cannot draw is told in `notDrawn`, one sentence each.
class MediaLanes {
public:
    virtual ~MediaLanes() = default;
    virtual std::vector<int> brollLayers(const Project& project, Composition& composition,
                                         std::vector<LayerInstruction>& layers, const Services& services,
                                         std::vector<std::string>& notDrawn) = 0;
};
class NoMediaLanes : public MediaLanes {
public:
    std::vector<int> brollLayers(const Project& project, Composition&, std::vector<LayerInstruction>&,
                                 const Services&, std::vector<std::string>& notDrawn) override;
};
// The lanes themselves (compose/media_lanes.cpp): overlays packed first-fit
// onto as few tracks as their overlaps allow, placed by their layout.
class OverlayLanes : public MediaLanes {
public:
    std::vector<int> brollLayers(const Project& project, Composition& composition,
                                 std::vector<LayerInstruction>& layers, const Services& services,
                                 std::vector<std::string>& notDrawn) override;
};

// Music, automatic sound effects, sound overlays and media sound, each on
// tracks of its own, returned as their mix inputs in mix order.
class SoundLanes {
public:
    virtual ~SoundLanes() = default;
    virtual std::optional<AudioMixInput> music(const Project& project, Composition& composition, double total) = 0;
    virtual std::optional<AudioMixInput> effects(const Project& project, Composition& composition,
                                                 double total) = 0;
    virtual std::vector<AudioMixInput> soundLayer(const Project& project, Composition& composition,
                                                  double total) = 0;
    virtual std::vector<AudioMixInput> mediaSound(const Project& project, Composition& composition, double total,
                                                  const std::vector<std::pair<double, double>>& speech) = 0;
};
class VoiceOnly : public SoundLanes {
public:
    std::optional<AudioMixInput> music(const Project&, Composition&, double) override { return std::nullopt; }
    std::optional<AudioMixInput> effects(const Project&, Composition&, double) override { return std::nullopt; }
    std::vector<AudioMixInput> soundLayer(const Project&, Composition&, double) override { return {}; }
    std::vector<AudioMixInput> mediaSound(const Project&, Composition&, double,
                                          const std::vector<std::pair<double, double>>&) override {
        return {};
    }
};

struct Services {
    std::shared_ptr<const MediaProbe> probe;  // absent: local files through platform/media
    std::shared_ptr<VoiceTreatment> voice = std::make_shared<UntreatedVoice>();
    std::shared_ptr<VideoProcessing> processing = std::make_shared<UnprocessedVideo>();
    std::shared_ptr<PersonCutout> cutout = std::make_shared<NoPersonCutout>();
    std::shared_ptr<SpeechRanges> speech = std::make_shared<NoSpeechRanges>();
    std::shared_ptr<const ClipMotion> motion = std::make_shared<ClipMovements>();
    std::shared_ptr<MediaLanes> lanes = std::make_shared<OverlayLanes>();
    std::shared_ptr<PreparedMedia> prepared = std::make_shared<NoPreparedMedia>();
    std::shared_ptr<MotionRenders> motionRenders = std::make_shared<NoMotionRenders>();
    std::shared_ptr<ReversedCopies> reversed = std::make_shared<NoReversedCopies>();
    std::shared_ptr<SoundLanes> sounds = std::make_shared<VoiceOnly>();

    // Every default, with media probed through platform/media.
    static Services standard();
};

}  // namespace tovik::Composer
