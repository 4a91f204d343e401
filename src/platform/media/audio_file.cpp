#include "platform/media/audio_file.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/partial_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace tovik::media {

namespace {

std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

void writeAudioFile(const std::filesystem::path& target, std::span<const float> interleaved, AudioFormat format) {
    av::quietLogs();
    const std::string sentence = "Não deu para gravar " + av::shownName(target);
    const std::string ext = lowerExtension(target);
    const char* muxer = ext == ".caf" ? "caf" : ext == ".wav" ? "wav" : nullptr;
    if (!muxer)
        throw TovikError(sentence, "audio files are .caf or .wav: " + target.string());
    if (format.sampleRate <= 0 || format.channels < 1 || format.channels > 2 ||
        interleaved.size() % std::size_t(format.channels))
        throw TovikError(sentence, "bad audio format for " + target.string());
    auto check = [&](int code, const char* what) { return av::checkedWrite(code, sentence, std::string(what) + " " + target.string()); };

    av::PartialFile partial(target, sentence);
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, muxer, partial.path().c_str()), "output");
    av::Output output(raw);
    check(av_opt_set(output.get(), "protocol_whitelist", "file", 0), "protocol whitelist");
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        throw std::bad_alloc();
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_F32LE;
    par->sample_rate = format.sampleRate;
    av_channel_layout_default(&par->ch_layout, format.channels);
    par->bits_per_coded_sample = 32;
    par->block_align = 4 * format.channels;
    par->bit_rate = std::int64_t(32) * format.channels * format.sampleRate;
    par->format = AV_SAMPLE_FMT_FLT;
    stream->time_base = AVRational{1, format.sampleRate};

    av::Dictionary io;
    io.set("protocol_whitelist", "file");
    std::string url = "file:" + std::filesystem::absolute(partial.path()).string();
    check(avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, io.get()), "open");
    check(avformat_write_header(output.get(), nullptr), "header");

    // PCM needs no encoder: packets are the samples themselves.
    constexpr std::size_t kFramesPerPacket = 4096;
    const std::size_t frames = interleaved.size() / std::size_t(format.channels);
    av::Packet packet = av::makePacket();
    for (std::size_t at = 0; at < frames; at += kFramesPerPacket) {
        std::size_t n = std::min(kFramesPerPacket, frames - at);
        check(av_new_packet(packet.get(), int(n * std::size_t(par->block_align))), "packet");
        std::memcpy(packet->data, interleaved.data() + at * std::size_t(format.channels), std::size_t(packet->size));
        packet->pts = packet->dts = std::int64_t(at);
        packet->duration = std::int64_t(n);
        packet->stream_index = stream->index;
        check(av_write_frame(output.get(), packet.get()), "write");
        av_packet_unref(packet.get());
    }
    check(av_write_trailer(output.get()), "trailer");
    check(avio_closep(&output->pb), "close");
    partial.commit();
}

}  // namespace tovik::media
