#pragma once
// What a media file holds, read once from its container and streams:
// duration, the first video track and the first audio track. Probing opens
// the file as a local file only (no network, playlists or concatenation)
// and keeps nothing open. Safe to call from any thread; no shared state.
//
// Times are seconds on the file's own timeline: 0 is the container's start,
// so a track that starts late has a `start` above 0.
#include <filesystem>
#include <optional>
#include <string>

namespace tovik::media {

// An exact rational number (time bases, frame rates).
struct Rational {
    int num = 0;
    int den = 1;
    double value() const noexcept { return den == 0 ? 0.0 : double(num) / double(den); }
    friend bool operator==(const Rational&, const Rational&) = default;
};

struct VideoTrack {
    int width = 0;            // natural (coded picture) size, before rotation
    int height = 0;
    int rotation = 0;         // clockwise degrees that turn the stored picture
                              // upright: 0, 90, 180 or 270 (from the display matrix)
    Rational frameRate;       // average frame rate (30000/1001, 30/1, …); {0,1} when unknown
    Rational timeBase;        // the stream's time base
    std::string codec;        // FFmpeg's codec name: "h264", "hevc", "png", …
    double start = 0;         // first presentation time
    double duration = 0;      // 0 when the file does not say (a still picture)

    // The size as shown: width and height swapped for 90 and 270.
    int uprightWidth() const noexcept { return rotation % 180 ? height : width; }
    int uprightHeight() const noexcept { return rotation % 180 ? width : height; }
};

struct AudioTrack {
    int sampleRate = 0;
    int channels = 0;
    std::string codec;        // "aac", "pcm_f32le", …
    double start = 0;
    double duration = 0;
};

struct Asset {
    std::filesystem::path path;
    double duration = 0;                 // the whole file, seconds
    std::optional<VideoTrack> video;     // the first video track that is not a cover picture
    std::optional<AudioTrack> audio;     // the first audio track
    bool still = false;                  // a single picture (PNG, JPEG, …), whatever its name says
};

// Reads `path`. Throws TovikError "Não deu para abrir " + file name when the
// file is missing, unreadable, of a kind we do not open, or corrupt.
Asset probe(const std::filesystem::path& path);

// Where a movie's data ends, when that is clearly before the length its
// container states: a copy stopped halfway, a recording still being written.
// Nothing when the data reaches the stated end, when the file states no
// length or is a picture, or when its end cannot be found within a small
// read. Reads the packets of the stated last seconds only, or of the file's
// last megabytes when nothing indexes them. Throws TovikError as probe.
std::optional<double> readableEnd(const std::filesystem::path& path);

}  // namespace tovik::media
