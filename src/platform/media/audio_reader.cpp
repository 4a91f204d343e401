/*
 * Decodes one audio track into interleaved floats at a chosen rate and channel count. read asks
 * produce for more until the buffer holds enough unread frames; produce takes a frame from the
 * decoder, feeding it packets as it asks, cuts samples outside the wanted time and resamples the
 * rest into the buffer. seek aims the input a little before the target, clears decoder, resampler
 * and buffer, and leaves the target in alignTo, which the next frames are cut or padded to meet.
 * position counts the frames handed out and does not follow timestamps in the file.
 */
#include "platform/media/audio_reader.h"

#include "platform/media/av_error.h"
#include "platform/media/decoder_feed.h"
#include "platform/media/input_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tovik::media {

namespace {

// Decoders such as AAC need a frame or two before a seek point to rebuild
// their overlap; seek this much earlier and drop what comes before.
constexpr double kPreroll = 0.2;
// Half a millisecond, 24 samples at 48000 Hz: a frame that starts this close to the target counts
// as on it, so rounded timestamps cause no cut or padding.
constexpr double kSameTime = 0.0005;

}  // namespace

struct AudioReader::State {
    std::filesystem::path path;
    std::string readSentence = "Não deu para ler o áudio";
    av::Input input;
    AVStream* stream = nullptr;
    av::Codec codec;
    av::Packet packet = av::makePacket();
    av::Frame frame = av::makeFrame();
    av::Swr swr;
    AudioTrack track;
    AudioFormat format;

    std::vector<float> buffer;  // resampled, interleaved, not yet read
    std::size_t offset = 0;     // frames of `buffer` already handed out
    double position = 0;        // time of the next frame read
    bool flushing = false;
    bool ended = false;
    // After a seek: the time the first decoded sample must line up with.
    std::optional<double> alignTo;
    // Where the container says the track ends. Encoders pad their last
    // frame (AAC to 1024 samples) and the demuxer hands the padding on.
    std::optional<double> end;

    // Called with a decoded frame, whose format, rate and layout set up the conversion. seek drops
    // the resampler, so it is built anew from the first frame kept after one.
    void makeResampler(const AVFrame* in) {
        AVChannelLayout inLayout{};
        if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, in->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &in->ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, format.channels);
        SwrContext* raw = nullptr;
        int r = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, format.sampleRate, &inLayout,
                                    AVSampleFormat(in->format), in->sample_rate, 0, nullptr);
        swr.reset(raw);
        const int inChannels = inLayout.nb_channels;
        // `raw` already has its owner and the layouts are released here, before r is checked, so a
        // throw leaks none of them.
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        av::checked(r, readSentence, "reamostragem " + path.string());
        // A down-mix averages, so levels measured on the result match the
        // file's. An up-mix of one channel puts it at −3 dB on each side: the
        // two sides' power adds up to the file's loudness, as a stereo
        // recording of the same speech measures (unless asked at full level).
        if (inChannels != format.channels && (inChannels == 1 || format.channels == 1)) {
            const double up = format.fullLevelMono ? 1.0 : std::sqrt(0.5);
            // One row per output channel: mono to stereo gives two weights of 0.7071, or 1.0 at
            // full level, and six channels to mono give six of 1/6. Six to stereo does not come
            // here and keeps swresample's own mix. The matrix has to be set before swr_init.
            std::vector<double> matrix(std::size_t(format.channels) * inChannels,
                                       inChannels == 1 ? up : 1.0 / inChannels);
            av::checked(swr_set_matrix(swr.get(), matrix.data(), inChannels), readSentence, "matriz de mistura");
        }
        av::checked(swr_init(swr.get()), readSentence, "reamostragem " + path.string());
    }

    void append(const std::uint8_t** data, int count) {
        // An upper bound that includes samples the resampler still holds, so the buffer grows by
        // it and is cut back to what was made. Null data with a count of 0 flushes those held
        // samples.
        int room = swr_get_out_samples(swr.get(), count);
        if (room <= 0)
            return;
        std::size_t at = buffer.size();
        buffer.resize(at + std::size_t(room) * format.channels);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(buffer.data() + at)};
        int made = swr_convert(swr.get(), out, room, data, count);
        if (made < 0) {
            buffer.resize(at);
            throw av::error(readSentence, made, "resample " + path.string());
        }
        buffer.resize(at + std::size_t(made) * format.channels);
    }

    void appendSilence(double seconds) {
        auto frames = std::size_t(std::llround(std::max(0.0, seconds) * format.sampleRate));
        buffer.insert(buffer.end(), frames * format.channels, 0.0f);
    }

    // Decodes and resamples one more frame into `buffer`; false at the end.
    bool produce() {
        if (ended)
            return false;
        for (;;) {
            int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r == 0)
                break;
            // While flushing no more packets come, so EAGAIN is the end as well.
            if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && flushing)) {
                if (swr)  // the resampler's last samples
                    append(nullptr, 0);
                ended = true;
                return false;
            }
            if (r != AVERROR(EAGAIN))
                throw av::error(readSentence, r, "decode " + path.string());
            av::feedDecoder(input.get(), codec.get(), stream->index, packet.get(), flushing, readSentence, path);
        }
        if (!swr)
            makeResampler(frame.get());

        const std::uint8_t** data = const_cast<const std::uint8_t**>(frame->extended_data);
        int count = frame->nb_samples;
        const std::int64_t ts = frame->best_effort_timestamp;
        if (end && ts != AV_NOPTS_VALUE) {
            double start = av::secondsOf(ts, stream->time_base, input.get());
            // The count is in the frame's own rate, before resampling: with the end at 1.0 s, a
            // 1024-sample frame at 48000 Hz starting at 0.99 s keeps 480. A frame wholly past the
            // end keeps 0.
            count = int(std::clamp<double>(std::llround((*end - start) * frame->sample_rate), 0, count));
        }
        // Declared outside the branch that fills it, as `data` may point into it until append
        // returns.
        std::vector<const std::uint8_t*> shifted;
        if (alignTo) {
            double start = ts == AV_NOPTS_VALUE ? *alignTo : av::secondsOf(ts, stream->time_base, input.get());
            double early = *alignTo - start;
            if (early > kSameTime) {
                // Drop the samples before the target, in the input's own rate.
                int drop = int(std::llround(early * frame->sample_rate));
                // The whole frame lies before the target: returning true with nothing added makes
                // read ask again, and alignTo stays set for the next frame.
                if (drop >= count) {
                    av_frame_unref(frame.get());
                    return true;
                }
                int bytes = av_get_bytes_per_sample(AVSampleFormat(frame->format));
                bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                int planes = planar ? frame->ch_layout.nb_channels : 1;
                // Planar audio has a plane per channel, each moved by one sample's bytes; packed
                // audio has one plane, moved by a whole frame. Being 0.02 s early at 48000 Hz
                // drops 960 samples, which is 3840 bytes in each plane of planar floats.
                int step = planar ? bytes : bytes * frame->ch_layout.nb_channels;
                shifted.resize(planes);
                for (int p = 0; p < planes; ++p)
                    shifted[p] = frame->extended_data[p] + std::size_t(drop) * step;
                data = shifted.data();
                count -= drop;
            } else if (early < -kSameTime) {
                appendSilence(-early);  // the track starts after the target
            }
            // Frames after this one are joined on without a look at gaps in their timestamps.
            alignTo.reset();
        }
        append(data, count);
        av_frame_unref(frame.get());
        return true;
    }

    void seek(double seconds) {
        const std::int64_t streamStart = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        double from = seconds - kPreroll;
        // A seek to 5.0 aims at 4.8. Near the track's start the stream's own first timestamp is
        // used instead of a time before any data.
        std::int64_t ts = from <= track.start ? streamStart : av::timestampOf(from, stream->time_base, input.get());
        int r = av_seek_frame(input.get(), stream->index, ts, AVSEEK_FLAG_BACKWARD);
        // The second way accepts any point up to ts. Both run before the buffer and position
        // change, so a failed seek leaves these two as they were.
        if (r < 0)
            r = avformat_seek_file(input.get(), stream->index, INT64_MIN, ts, ts, 0);
        if (r < 0)
            throw av::error(readSentence, r, "seek " + path.string());
        // Also needed once the end was reached: a drained decoder takes no packets until it is
        // flushed.
        avcodec_flush_buffers(codec.get());
        swr.reset();  // no samples of the old place may leak into the new one
        buffer.clear();
        offset = 0;
        flushing = false;
        ended = false;
        alignTo = seconds;
        position = seconds;
    }

    void read(std::size_t frames, std::vector<float>& out) {
        const std::size_t channels = std::size_t(format.channels);
        // produce may add nothing and still return true, hence the loop. Fewer frames than asked
        // come back only once it has returned false.
        while ((buffer.size() / channels) - offset < frames && produce()) {
        }
        std::size_t available = buffer.size() / channels - offset;
        std::size_t n = std::min(frames, available);
        out.assign(buffer.begin() + std::ptrdiff_t(offset * channels),
                   buffer.begin() + std::ptrdiff_t((offset + n) * channels));
        offset += n;
        position += double(n) / format.sampleRate;
        // Keep the buffer small: forget what was read once it is most of it.
        if (offset * channels * 2 > buffer.size()) {
            // More than half the buffer is dropped here, so fewer floats are moved down than were
            // read, and the copying stays in proportion to the reading.
            buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(offset * channels));
            offset = 0;
        }
    }
};

AudioReader::AudioReader(const std::filesystem::path& path, AudioFormat format) : state_(std::make_unique<State>()) {
    State& s = *state_;
    // A rate of 0 asks for the file's own, which is held to the same range below once the track is
    // known.
    if ((format.sampleRate != 0 && (format.sampleRate < 1000 || format.sampleRate > 384000)) || format.channels < 1 ||
        format.channels > 2)
        throw TovikError("Não deu para ler o áudio", "formato de saída sem suporte");
    s.path = path;
    s.format = format;
    s.input = av::openInput(path);
    s.stream = av::audioStream(s.input.get());
    if (!s.stream)
        throw TovikError("O vídeo não tem áudio", "sem faixa de áudio: " + path.string());
    s.track = av::describeAudio(s.input.get(), s.stream);
    if (s.format.sampleRate == 0) {
        if (s.track.sampleRate < 1000 || s.track.sampleRate > 384000)
            throw TovikError("Não deu para ler o áudio", "sem taxa de amostragem que sirva: " + path.string());
        s.format.sampleRate = s.track.sampleRate;
    }
    for (unsigned i = 0; i < s.input->nb_streams; ++i)
        if (s.input->streams[i] != s.stream)
            s.input->streams[i]->discard = AVDISCARD_ALL;
    s.codec = av::openDecoder(s.stream, 1, "Não deu para abrir " + av::shownName(path));
    // Without a seek, reading begins at the first sample even when the track starts late. For a
    // track that starts at 0.5, seek(0) is what puts half a second of silence ahead.
    s.position = s.track.start;
    // Without a length stated by the stream itself, `end` stays empty and produce trims no
    // padding.
    if (s.stream->duration != AV_NOPTS_VALUE && s.stream->duration > 0)
        s.end = s.track.start + s.track.duration;
}

AudioReader::~AudioReader() = default;
AudioReader::AudioReader(AudioReader&&) noexcept = default;
AudioReader& AudioReader::operator=(AudioReader&&) noexcept = default;

const AudioTrack& AudioReader::track() const noexcept { return state_->track; }
const AudioFormat& AudioReader::format() const noexcept { return state_->format; }
std::vector<float> AudioReader::read(std::size_t frames) {
    std::vector<float> out;
    state_->read(frames, out);
    return out;
}
void AudioReader::read(std::size_t frames, std::vector<float>& into) { state_->read(frames, into); }
void AudioReader::seek(double seconds) { state_->seek(seconds); }
double AudioReader::position() const noexcept { return state_->position; }

std::vector<float> readAudio(const std::filesystem::path& path, AudioFormat format) {
    AudioReader reader(path, format);
    std::vector<float> all;
    for (;;) {
        std::vector<float> chunk = reader.read(std::size_t(format.sampleRate));
        if (chunk.empty())
            return all;
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
}

}  // namespace tovik::media
