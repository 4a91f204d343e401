#pragma once
// Internal: opens a media file for reading the one safe way. Only the "file"
// protocol and ordinary container demuxers are allowed, so a name or a
// file's contents can never lead FFmpeg to the network, to playlists (hls)
// or to other files (concat, external references).
#include "platform/media/asset.h"
#include "platform/media/av_handles.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovik::media::av {

// Why `path` is not read as media, in Portuguese ("não é um arquivo
// comum"), or empty when it is a regular file with bytes in it.
std::string notMedia(const std::filesystem::path& path);

// The opened file with its stream information read. Throws TovikError
// "Não deu para abrir " + file name.
Input openInput(const std::filesystem::path& path);

// The first video stream that is not an attached cover picture, or null.
AVStream* videoStream(AVFormatContext* format);
// The first audio stream, or null.
AVStream* audioStream(AVFormatContext* format);

// The container's start in seconds; file times count from it.
double startOf(const AVFormatContext* format);
// A stream timestamp as seconds on the file's timeline.
double secondsOf(std::int64_t ts, AVRational timeBase, const AVFormatContext* format);
// Seconds on the file's timeline as a stream timestamp.
std::int64_t timestampOf(double seconds, AVRational timeBase, const AVFormatContext* format);

VideoTrack describeVideo(const AVFormatContext* format, const AVStream* stream);
// The largest frame read: 8192 pixels on a side and no more pixels than
// 8K (8192 × 4320), standing or lying. A decoder holds several whole frames
// at the coded size before anything is scaled: a valid file of
// 16000 × 16000 took gigabytes.
inline constexpr int kLargestFrameSide = 8192;
inline constexpr long long kLargestFramePixels = 8192LL * 4320;

// Throws TovikError "Não deu para abrir " + file name + why, when `track`'s
// frame is larger than kLargestFrameSide or kLargestFramePixels. Probing
// and every video reader ask here, and every decoder refuses such a frame
// too (a size that changes mid-stream).
void checkFrameSize(const std::filesystem::path& path, const VideoTrack& track);

AudioTrack describeAudio(const AVFormatContext* format, const AVStream* stream);

// Opens a decoder for `stream` with `threads` (0: FFmpeg chooses). Throws
// TovikError with `sentence`.
Codec openDecoder(const AVStream* stream, int threads, const std::string& sentence);

}  // namespace tovik::media::av
