#pragma once
// Decodes the first video track of a local file into BGRA images
// (premultiplied; opaque for video). Colour follows the file's tags, and
// untagged HD is taken as BT.709 (SD as BT.601).
//
// Frames come as they are stored: the reader does NOT apply the track's
// rotation unless `Options::upright` asks it to. The composition applies
// rotation in its own transform (like a preferred transform); thumbnails,
// face search and other "show me the picture" callers set `upright`.
//
// One reader per thread: a reader owns its demuxer, decoder and scaler and
// shares nothing, so many readers of one file may run in parallel. Not
// copyable; movable. A still picture (PNG, JPEG, WebP) reads as a video of
// one frame.
#include "platform/image/image.h"
#include "platform/media/asset.h"
#include "platform/media/pixel_size.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tovik::media {

// The largest size of the shape of `size` that fits inside `box`, rounded
// to whole pixels (at least 1×1). A size already inside the box stays as it
// is unless `enlarge`.
PixelSize fitted(PixelSize size, PixelSize box, bool enlarge = false);

// Times closer than this are the same instant: callers reckon in ticks of
// 1/600 s, frames in their own time base, and the two round differently.
inline constexpr double kSameFrameTime = 0.001;

// Thrown by a reader whose `Options::cancelled` said yes: the frame asked for
// is no longer wanted. Not a failure; nothing is shown to the user.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "decode cancelled"; }
};

class VideoReader {
public:
    struct Options {
        // Output size in pixels; {0, 0} is the natural size (upright when
        // `upright`). Scaled with libswscale; the shape is the caller's.
        PixelSize size;
        // When `size` is {0, 0} and this is not: the natural (upright) size
        // fitted inside this box, never enlarged (thumbnails, face search).
        PixelSize maxSize;
        // Turn frames by the track's rotation before scaling, so `size`
        // refers to the upright picture.
        bool upright = false;
        // Decoder threads; 0 lets FFmpeg choose. Readers of one frame
        // beside other work (thumbnails, measures) do better with 1.
        int threads = 0;
        // Asked between packets while a frame is on its way; yes abandons it
        // with `Cancelled`. The reader stays usable, and a later time in the
        // same group of pictures decodes on from where it stopped.
        std::function<bool()> cancelled;
        // Given the key frame each seek starts from, converted like any frame
        // (a later scrub may show it while its exact frame is on its way).
        // Kept back until `handKeyFrame()`, so that its conversion never
        // delays the frame asked for; a decode abandoned with `Cancelled`
        // hands it at once, a key frame that is the frame asked for is
        // handed as it is returned, and a later seek forgets one not handed.
        std::function<void(const Image& image, double seconds)> keyFrame;
    };

    struct Frame {
        Image image;
        double time = 0;       // exact presentation time, seconds on the file's timeline
        double duration = 0;   // until the next frame (the stream's frame duration for the last)

        // Whether this frame is the one on screen at `seconds`, within kSameFrameTime.
        bool shows(double seconds) const { return seconds >= time - kSameFrameTime && seconds < time + duration - kSameFrameTime; }
    };

    // Opens `path`. Throws TovikError "Não deu para abrir " + file name when
    // it does not open, or file name + " não tem vídeo" when it has no video.
    explicit VideoReader(const std::filesystem::path& path);
    VideoReader(const std::filesystem::path& path, Options options);
    ~VideoReader();
    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;

    const VideoTrack& track() const noexcept;
    // The size of the images this reader makes.
    PixelSize outputSize() const noexcept;

    // Positions the reader so that `next()` gives the frame shown at
    // `seconds`: the last frame whose time is at or before it, within a
    // millisecond (the first frame when `seconds` lies before it, the last
    // frame when it lies past the end). Frame-accurate: it seeks to the key
    // frame before and decodes forward, converting only the frame it lands on
    // and leaving out frames on the way that no other frame refers to.
    void seek(double seconds);
    // The next frame in presentation order; nothing at the end of the track.
    // Throws TovikError "Não deu para ler o vídeo " + file name on a decode
    // failure.
    std::optional<Frame> next();
    // The frame shown at `seconds` (the last frame for a time past the end).
    // Reading forward decodes on instead of seeking while no key frame lies
    // between the last frame and the target (by the file's index; within a
    // couple of seconds when the file has none), so scrubbing forward inside
    // a group of pictures never seeks again.
    Frame frame(double seconds);
    // Converts and hands the key frame of the last seek to
    // `Options::keyFrame`, when it was not handed yet.
    void handKeyFrame();
    // The key frame a seek to `seconds` decodes from, numbered in file order
    // (the file's index); -1 without an index. `frame` reads on without a
    // seek from one time to a later one of the same number.
    int keyFrameBefore(double seconds) const;
    // How many times the demuxer was sent back to a key frame so far.
    long seeks() const noexcept;
    // How many frames the decoder gave so far (a seek skips the frames on
    // its way that nothing refers to).
    long decoded() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::media
