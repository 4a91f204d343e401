#pragma once
// Encodes a movie: H.264 (libx264), or HEVC (libx265) for smaller files,
// with AAC audio in an MPEG-4 file that starts playing before it is fully
// downloaded (faststart) and carries BT.709 colour tags (a QuickTime file
// when the target ends in ".mov"). With no video it writes an M4A file (AAC
// only). ProRes 4444 keeps the picture's alpha and goes into a QuickTime
// movie instead.
//
// The file is written as a partial (an unnamed file in the target's folder
// where Linux allows it, see partial_file.h) and moved onto `target` by
// `finish()`, so the old target stays whole until the new one is complete;
// a failure, or destroying the writer without `finish()`, removes the
// partial, and a killed writer's partial never outlives the next write into
// its folder. A replaced target keeps its permission bits, so a private
// temporary file stays private.
//
// One writer per thread: call it from one thread at a time. The encoders
// run their own threads inside. Push audio and video in step (audio up to
// about each frame's time) so the muxer does not have to hold a whole track.
#include "platform/image/image.h"
#include "platform/media/asset.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tovik::media {

class MovieWriter {
public:
    // prores4444: 10-bit 4:4:4 with alpha, in a QuickTime movie; pictures
    // are kept as they are, not laid over black. qtrle: lossless QuickTime
    // animation with an alpha channel (motion overlays). The others are 4:2:0
    // video in MPEG-4.
    enum class VideoCodec { h264, hevc, prores4444, qtrle };

    struct VideoSettings {
        int width = 1080;                 // even numbers (4:2:0)
        int height = 1920;
        Rational frameRate{30, 1};
        VideoCodec codec = VideoCodec::h264;
        // Constant-quality factor of the encoder (lower is better):
        // 18 looks like the source for H.264; HEVC reaches it at about 22.
        int quality = 18;
        // An average bit rate in bits per second in place of the constant
        // quality (H.264 and HEVC).
        std::optional<long> bitRate;
        // With the constant quality, the most bits per second the file may
        // take over `bufferBits` of any stretch (the encoder's VBV): grain
        // that the constant quality keeps as detail stays within an upload's
        // rate, and plain pictures stay at their quality. H.264 and HEVC.
        std::optional<long> maxRate;
        long bufferBits = 0;              // 0: two seconds at `maxRate`
        // The encoder's speed for H.264 and HEVC: "medium" for exports,
        // faster ones for working copies kept at a low `quality` number.
        std::string preset = "medium";
        // Clockwise degrees (0, 90, 180, 270) that players turn the stored
        // picture by, written as the track's display matrix.
        int rotation = 0;
    };
    struct AudioSettings {
        int sampleRate = 48000;
        int channels = 2;                 // 1 or 2
        int bitRate = 192000;
    };
    struct Settings {
        std::optional<VideoSettings> video;   // absent: an M4A file
        std::optional<AudioSettings> audio;   // absent: a silent movie
    };

    // Opens the encoders and the partial. Throws TovikError
    // "Não deu para gravar " + file name when an encoder is missing or the
    // partial cannot be created; a settings error (no tracks, odd size) is
    // a TovikError too.
    MovieWriter(const std::filesystem::path& target, Settings settings);
    ~MovieWriter();
    MovieWriter(MovieWriter&&) noexcept;
    MovieWriter& operator=(MovieWriter&&) noexcept;

    // Whether this FFmpeg carries libx265 (the smaller-file export).
    static bool hevcAvailable();

    // A frame shown from `seconds` until the next frame (the last one lasts
    // one frame period). Times are rounded to the frame rate's grid and must
    // grow from frame to frame; the image must have the video size.
    // Premultiplied pixels are written as if laid over black, except in
    // qtrle, which keeps their alpha (stored straight).
    void writeVideo(const Image& frame, double seconds);

    // A frame already in the encoder's pixels. `picture` makes one and may
    // run on any thread, several at once, so a caller with worker threads
    // converts its frames in parallel; the other `writeVideo` takes it in
    // order and keeps its memory for a later picture.
    class Picture {
    public:
        Picture();
        ~Picture();
        Picture(Picture&&) noexcept;
        Picture& operator=(Picture&&) noexcept;

    private:
        friend class MovieWriter;
        struct Data;
        std::unique_ptr<Data> data_;
    };
    Picture picture(const Image& frame) const;
    void writeVideo(Picture picture, double seconds);
    // The next samples of the audio track, interleaved in the audio
    // settings' channel count; the track starts at 0 and has no gaps.
    void writeAudio(std::span<const float> interleaved);
    // Seconds of audio pushed so far.
    double audioTime() const noexcept;

    // Drains the encoders, writes the index at the front, flushes the file
    // to disk and renames it onto the target. After a failure here the
    // partial is gone and the old target is untouched.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::media
