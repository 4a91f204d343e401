#pragma once
// Internal: the demuxing half of a decode loop, shared by the video and the
// audio reader.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string>

namespace tovik::media::av {

// Reads the next packet and sends it to `codec` when it belongs to
// `streamIndex` (a damaged packet is dropped: the decoder conceals what
// follows). At the end of the file the decoder is told to flush and
// `flushing` is set. Throws the reader's `sentence` on a read failure.
void feedDecoder(AVFormatContext* input, AVCodecContext* codec, int streamIndex, AVPacket* packet, bool& flushing,
                 const std::string& sentence, const std::filesystem::path& path);

}  // namespace tovik::media::av
