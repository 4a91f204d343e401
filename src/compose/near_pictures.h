#pragma once
// Pictures of source files already at hand, for a scrub to show at once
// while the exact frame decodes: the key frames and frames the preview
// decoded lately (at the preview's scale, within a memory budget) and each
// file's film strip (small frames at a fixed step). Safe from any thread.
#include "compose/renderer.h"
#include "platform/image/image.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

class NearPictures {
public:
    struct Picture {
        Image image;
        double seconds = 0;  // the source time it shows
    };

    explicit NearPictures(std::size_t budgetBytes = std::size_t(64) << 20) : budget_(budgetBytes) {}

    // A decoded picture of `file` at `seconds`; the oldest go past the budget.
    // A `duration` above 0 marks a frame decoded in full: it stands for its
    // whole span and can be handed out as the exact frame again.
    void keep(const std::string& file, double seconds, Image image, double duration = 0);
    // The film strip of `file`: frame k shows k × `step` seconds.
    void setStrip(const std::string& file, double step, std::vector<Image> frames);
    // The natural size of `file`'s video as a reader found it, so a stand-in
    // needs no reader of its own; {0, 0} while none opened it.
    void setNatural(const std::string& file, media::PixelSize size);
    media::PixelSize natural(const std::string& file) const;

    // The picture of `file` nearest to `seconds` whose shape is that of
    // `natural` (a strip made upright from a turned video is passed over); at
    // the same distance the larger one.
    std::optional<Picture> nearest(const std::string& file, double seconds, media::PixelSize natural) const;
    // The frame decoded in full of `file` on screen at `seconds`, exactly
    // `size` pixels: what a reader at that size would decode there. A paused
    // picture drawn again over a new build (an item just added) needs no decode.
    std::optional<Picture> exact(const std::string& file, double seconds, media::PixelSize size) const;

private:
    struct Kept {
        Image image;
        double seconds = 0;
        double duration = 0;
        unsigned long age = 0;
    };
    struct StripOf {
        double step = 1;
        std::vector<Image> frames;
    };
    void trim();

    mutable std::mutex mutex_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    unsigned long clock_ = 0;
    std::map<std::string, std::vector<Kept>> decoded_;
    std::map<std::string, StripOf> strips_;
    std::map<std::string, media::PixelSize> naturals_;
};

// A frame source that never decodes: each draw gets the nearest picture at
// hand, placed as its natural self would be (any size of picture will do).
// `found()` says whether any draw found a picture at all.
class NearFrames : public FrameSource {
public:
    NearFrames(const Composition& composition, const NearPictures& pictures, FrameSource& naturalSizes)
        : composition_(composition), pictures_(pictures), naturalSizes_(naturalSizes) {}
    Image frame(const Draw& draw) override;
    media::PixelSize natural(const Draw& draw) override;
    bool found() const { return found_; }

private:
    const Composition& composition_;
    const NearPictures& pictures_;
    FrameSource& naturalSizes_;
    bool found_ = false;
};

}  // namespace tovik::Composer
