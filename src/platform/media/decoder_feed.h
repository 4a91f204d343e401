#pragma once
// Internal: the demuxing half of a decode loop, shared by the video and the
// audio reader.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovik::media::av {

// Reads the next packet and sends it to `codec` when it belongs to
// `streamIndex` (a damaged packet is dropped: the decoder conceals what
// follows). At the end of the file the decoder is told to flush and
// `flushing` is set. Throws the reader's `sentence` on a read failure.
// A packet presented before `unseenBefore` (stream time base) is decoded
// only when other frames refer to it: a frame nobody will see or refer to
// is skipped, which leaves every other frame as it would be. `unseenFed`,
// when given, rises to the latest time of a packet sent that way.
void feedDecoder(AVFormatContext* input, AVCodecContext* codec, int streamIndex, AVPacket* packet, bool& flushing,
                 const std::string& sentence, const std::filesystem::path& path,
                 std::int64_t unseenBefore = AV_NOPTS_VALUE, std::int64_t* unseenFed = nullptr);

}  // namespace tovik::media::av
