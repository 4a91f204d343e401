#include "platform/media/asset.h"

#include "platform/media/av_error.h"
#include "platform/media/input_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tovik::media {

Asset probe(const std::filesystem::path& path) {
    av::Input input = av::openInput(path);
    Asset asset;
    asset.path = path;
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        asset.duration = double(input->duration) / AV_TIME_BASE;
    if (const AVStream* v = av::videoStream(input.get())) {
        asset.video = av::describeVideo(input.get(), v);
        av::checkFrameSize(path, *asset.video);
    }
    if (const AVStream* a = av::audioStream(input.get()))
        asset.audio = av::describeAudio(input.get(), a);
    const std::string_view demuxer = input->iformat->name;
    asset.still = demuxer == "image2" || demuxer.ends_with("_pipe");
    if (!asset.video && !asset.audio)
        throw TovikError("Não deu para abrir " + av::shownName(path),
                         "sem faixa de áudio nem de vídeo: " + path.string());
    return asset;
}

namespace {

// How much earlier than stated the data may end before it is said: streams
// end a few frames apart, and audio priming shifts times by a fraction.
constexpr double kSlack = 0.5;
// The bytes read from the end of a file that has no index to its end.
constexpr std::int64_t kTailBytes = std::int64_t(8) << 20;
// Packets read at most: minutes' worth at any rate a recorder writes.
constexpr int kMostPackets = 50000;

bool timed(const AVStream* s) {
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO || s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

// Whether the index of `stream` reaches the stated end (an MPEG-4's lists
// every sample).
bool indexedToTheEnd(const AVFormatContext* format, AVStream* stream, double stated) {
    const int count = avformat_index_get_entries_count(stream);
    if (count <= 0) return false;
    const AVIndexEntry* last = avformat_index_get_entry(stream, count - 1);
    return last && last->timestamp != AV_NOPTS_VALUE &&
           av::secondsOf(last->timestamp, stream->time_base, format) >= stated - 1.0;
}

// The earliest time whose indexed data lies past the file's `size` bytes, or
// nothing when all of it is there.
std::optional<double> firstMissing(const AVFormatContext* format, std::int64_t size) {
    std::optional<double> missing;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        if (!timed(stream)) continue;
        const int count = avformat_index_get_entries_count(stream);
        for (int e = 0; e < count; ++e) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
            if (!entry || entry->timestamp == AV_NOPTS_VALUE || entry->pos + entry->size <= size) continue;
            const double at = av::secondsOf(entry->timestamp, stream->time_base, format);
            missing = std::min(missing.value_or(at), at);
            break;
        }
    }
    return missing;
}

// The latest end of a packet read from where the input stands to the file's
// end, or nothing when there is none or the end is not reached in time.
std::optional<double> lastPacketEnd(AVFormatContext* format) {
    av::Packet packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    std::optional<double> reached;
    for (int packets = 0; packets < kMostPackets; ++packets) {
        if (av_read_frame(format, packet.get()) < 0) return reached;  // the end, or damage past which nothing reads
        const AVStream* stream = format->streams[packet->stream_index];
        const std::int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (start != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_CORRUPT) && timed(stream)) {
            const double end =
                av::secondsOf(start + std::max<std::int64_t>(packet->duration, 0), stream->time_base, format);
            if (std::isfinite(end)) reached = std::max(reached.value_or(end), end);
        }
        av_packet_unref(packet.get());
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> readableEnd(const std::filesystem::path& path) {
    av::Input input = av::openInput(path);
    const std::string_view demuxer = input->iformat->name;
    if (demuxer == "image2" || demuxer.ends_with("_pipe")) return std::nullopt;
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0) return std::nullopt;
    const double stated = double(input->duration) / AV_TIME_BASE;
    AVStream* main = av::videoStream(input.get());
    if (!main) main = av::audioStream(input.get());
    struct stat info {};
    if (!main || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    const std::int64_t size = info.st_size;

    std::optional<double> reached;
    if (indexedToTheEnd(input.get(), main, stated)) {
        // The index says where each sample lies: the first one past the
        // file's end is where its data stops.
        reached = firstMissing(input.get(), size);
        if (!reached) return std::nullopt;
    } else {
        // No index to the end (a WebM cut before its cues): the file's last
        // megabytes are read, from the next cluster or packet on.
        if (size > kTailBytes &&
            (input->iformat->flags & AVFMT_NO_BYTE_SEEK || av_seek_frame(input.get(), -1, size - kTailBytes, AVSEEK_FLAG_BYTE) < 0))
            return std::nullopt;
        reached = lastPacketEnd(input.get());
    }
    if (!reached || *reached >= stated - kSlack) return std::nullopt;
    return std::max(0.0, *reached);
}

}  // namespace tovik::media
