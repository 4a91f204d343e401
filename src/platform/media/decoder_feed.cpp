/*
 * Moves a decode loop on by one packet of whichever stream comes next: a call may feed the decoder
 * nothing, and receiving the decoded frames is left to the caller.
 */
#include "platform/media/decoder_feed.h"

#include "platform/media/av_error.h"

namespace tovik::media::av {

void feedDecoder(AVFormatContext* input, AVCodecContext* codec, int streamIndex, AVPacket* packet, bool& flushing,
                 const std::string& sentence, const std::filesystem::path& path, std::int64_t unseenBefore,
                 std::int64_t* unseenFed) {
    int r = av_read_frame(input, packet);
    if (r == AVERROR_EOF) {
        flushing = true;
        avcodec_send_packet(codec, nullptr);
        return;
    }
    if (r < 0) throw error(sentence, r, "read " + path.string());
    if (packet->stream_index == streamIndex) {
        // Read per packet, also by frame threads.
        const bool unseen = unseenBefore != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->pts < unseenBefore;
        codec->skip_frame = unseen ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        // Packets come in decode order, so their times may go back: 600, 800, 700 with
        // unseenBefore at 900 leave 800 here.
        if (unseen && unseenFed && (*unseenFed == AV_NOPTS_VALUE || packet->pts > *unseenFed)) *unseenFed = packet->pts;
        r = avcodec_send_packet(codec, packet);
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
            // The packet object is the caller's and outlives the throw, so its data is released
            // here as well.
            av_packet_unref(packet);
            throw error(sentence, r, "decode " + path.string());
        }
    }
    av_packet_unref(packet);
}

}  // namespace tovik::media::av
