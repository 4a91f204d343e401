#include "platform/media/input_file.h"

#include "platform/media/av_error.h"
#include "platform/log/system_reason.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
}

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace tovik::media::av {

namespace {

// What a decoder may allocate for the largest frame: its rows padded to the
// decoder's alignment (a 4320-wide frame is 4352 in memory).
constexpr long long kDecodedPixels = kLargestFramePixels + 128LL * kLargestFrameSide;

// Container demuxers of ordinary local media. Left out on purpose: concat,
// hls, dash, sdp, rtsp, ffmetadata and the other formats that name further
// files or addresses inside them, and raw codec streams that sniff too much.
constexpr const char* kDemuxers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,mpegts,mpeg,mp3,aac,wav,w64,flac,ogg,"
    "caf,aiff,image2,png_pipe,jpeg_pipe,webp_pipe,bmp_pipe,tiff_pipe,gif";

int roundedRotation(const AVStream* stream) {
    // FFmpeg 5.1 keeps the display matrix as stream side data.
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    long quarter = std::lround(-counterClockwise / 90.0);
    return int(((quarter % 4) + 4) % 4) * 90;
}

double durationOf(const AVFormatContext* format, const AVStream* stream) {
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    return 0;
}

double streamStart(const AVFormatContext* format, const AVStream* stream) {
    if (stream->start_time == AV_NOPTS_VALUE)
        return 0;
    return secondsOf(stream->start_time, stream->time_base, format);
}

// Whether `path` is still being written: its size or time has moved since
// `before`, or moves in a moment when it was written just now. A file a
// recorder or a copy is still filling has no index yet and would otherwise
// read as something that is no video.
bool growing(const std::filesystem::path& path, const struct stat& before) {
    using namespace std::chrono;
    for (int look = 0;; ++look) {
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0) return false;
        if (now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            return true;
        const auto written = system_clock::from_time_t(now.st_mtim.tv_sec) + nanoseconds(now.st_mtim.tv_nsec);
        if (look == 5 || system_clock::now() - written > seconds(2)) return false;
        std::this_thread::sleep_for(milliseconds(60));
    }
}

}  // namespace

std::string notMedia(const std::filesystem::path& path) {
    // FFmpeg would read a directory, a device node, a pipe or a kernel file
    // as a stream and may wait on it for ever: only regular files with bytes
    // in them are read.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return readingReason(errno);
    if (S_ISDIR(info.st_mode)) return readingReason(EISDIR);
    if (!S_ISREG(info.st_mode) || kernelFile(path)) return "não é um arquivo comum";
    if (info.st_size == 0) return "o arquivo está vazio";
    return {};
}

Input openInput(const std::filesystem::path& path) {
    quietLogs();
    const std::string sentence = "Não deu para abrir " + shownName(path);
    if (const std::string why = notMedia(path); !why.empty())
        throw TovikError(sentence + ": " + why + ".", path.string());
    struct stat before {};
    ::stat(path.c_str(), &before);
    const std::string stillWritten = sentence + ": o arquivo ainda está sendo gravado. Espere terminar e tente de novo.";

    std::error_code ec;
    // "file:" in front, so a name such as "a:b.mp4" is never read as a protocol.
    std::string url = "file:" + std::filesystem::absolute(path, ec).string();
    Dictionary options;
    options.set("protocol_whitelist", "file");
    options.set("format_whitelist", kDemuxers);
    options.set("pattern_type", "none");  // image2: the name is one file, never a sequence
    AVFormatContext* raw = nullptr;
    const std::string unknownKind = sentence + ": não é um vídeo, som ou imagem que o app lê, ou está danificado.";
    if (int code = avformat_open_input(&raw, url.c_str(), nullptr, options.get()); code < 0) {
        // A system refusal says its reason; anything else is a kind FFmpeg did not recognise.
        const bool system = code == AVERROR(EACCES) || code == AVERROR(EPERM) || code == AVERROR(ENOENT) ||
                            code == AVERROR(EIO) || code == AVERROR(EISDIR);
        if (system) throw error(sentence + ": " + readingReason(-code) + ".", code, "open " + path.string());
        throw error(growing(path, before) ? stillWritten : unknownKind, code, "open " + path.string());
    }
    Input input(raw);
    if (!av_match_list(input->iformat->name, kDemuxers, ','))
        throw TovikError(unknownKind, std::string("demuxer não permitido: ") + input->iformat->name);
    // The size the container's header gives, before any frame is decoded
    // (the stream information below would report none for a frame its
    // decoder refused).
    if (const AVStream* v = videoStream(input.get()))
        checkFrameSize(path, VideoTrack{v->codecpar->width, v->codecpar->height});
    // Reading the stream information decodes a frame or two: a frame larger
    // than any we read is refused by the decoder, not allocated.
    std::vector<Dictionary> limits(input->nb_streams);
    std::vector<AVDictionary*> perStream(input->nb_streams);
    const std::string largest = std::to_string(kDecodedPixels);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        limits[i].set("max_pixels", largest.c_str());
        perStream[i] = *limits[i].get();
    }
    const int found = avformat_find_stream_info(input.get(), perStream.empty() ? nullptr : perStream.data());
    for (unsigned i = 0; i < perStream.size(); ++i) *limits[i].get() = perStream[i];  // FFmpeg may replace them
    if (found < 0)
        throw error(growing(path, before) ? stillWritten : sentence + ": o arquivo está danificado.", found,
                    "stream info " + path.string());
    return input;
}

AVStream* videoStream(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return s;
    }
    return nullptr;
}

AVStream* audioStream(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return format->streams[i];
    return nullptr;
}

double startOf(const AVFormatContext* format) {
    return format->start_time == AV_NOPTS_VALUE ? 0.0 : double(format->start_time) / AV_TIME_BASE;
}

double secondsOf(std::int64_t ts, AVRational timeBase, const AVFormatContext* format) {
    return double(ts) * av_q2d(timeBase) - startOf(format);
}

std::int64_t timestampOf(double seconds, AVRational timeBase, const AVFormatContext* format) {
    return std::llround((seconds + startOf(format)) / av_q2d(timeBase));
}

VideoTrack describeVideo(const AVFormatContext* format, const AVStream* stream) {
    VideoTrack t;
    t.width = stream->codecpar->width;
    t.height = stream->codecpar->height;
    t.rotation = roundedRotation(stream);
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        t.frameRate = {rate.num, rate.den};
    t.timeBase = {stream->time_base.num, stream->time_base.den};
    t.codec = avcodec_get_name(stream->codecpar->codec_id);
    t.start = streamStart(format, stream);
    t.duration = durationOf(format, stream);
    return t;
}

void checkFrameSize(const std::filesystem::path& path, const VideoTrack& track) {
    const long long w = track.width, h = track.height;
    if (w <= kLargestFrameSide && h <= kLargestFrameSide && w * h <= kLargestFramePixels) return;
    throw TovikError("Não deu para abrir " + shownName(path) + ": o quadro tem " + std::to_string(w) + " × " +
                         std::to_string(h) + " pixels, mais que os " + std::to_string(kLargestFrameSide) + " × " +
                         std::to_string(kLargestFramePixels / kLargestFrameSide) + " (8K) que o app lê.",
                     "quadro grande demais: " + path.string());
}

AudioTrack describeAudio(const AVFormatContext* format, const AVStream* stream) {
    AudioTrack t;
    t.sampleRate = stream->codecpar->sample_rate;
    t.channels = stream->codecpar->ch_layout.nb_channels;
    t.codec = avcodec_get_name(stream->codecpar->codec_id);
    t.start = streamStart(format, stream);
    t.duration = durationOf(format, stream);
    return t;
}

Codec openDecoder(const AVStream* stream, int threads, const std::string& sentence) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        throw TovikError(sentence,
                         std::string("sem decodificador para ") + avcodec_get_name(stream->codecpar->codec_id));
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec)
        throw std::bad_alloc();
    checked(avcodec_parameters_to_context(codec.get(), stream->codecpar), sentence, "parâmetros do decodificador");
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = threads;
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // A frame larger than the stream said (a new size mid-stream) is refused too.
    codec->max_pixels = kDecodedPixels;
    checked(avcodec_open2(codec.get(), decoder, nullptr), sentence, "abrir o decodificador");
    return codec;
}

}  // namespace tovik::media::av
