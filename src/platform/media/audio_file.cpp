/*
 * Writes float samples to a CAF or WAV file through libavformat. The constructor checks the name
 * and format, opens the muxer on a partial file and writes the header; each write cuts its block
 * into packets and counts the frames; commit ends the file, lets a callback change the samples on
 * disk and moves the partial onto the target. The offset noted after the header ties the muxed
 * file to that later change, which works on raw bytes with plain file calls. Once commit has
 * begun, further writes and commits throw.
 */
#include "platform/media/audio_file.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/partial_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace tovik::media {

namespace {

// PCM needs no encoder: packets are the samples themselves.
constexpr std::size_t kFramesPerPacket = 4096;

static_assert(std::endian::native == std::endian::little, "the files hold little-endian floats as they are in memory");

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127. ".WAV" becomes ".wav"; a name without an extension
// gives an empty string.
std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

struct AudioFileWriter::State {
    std::filesystem::path target;
    std::string sentence;
    AudioFormat format;
    std::optional<av::PartialFile> partial;
    av::Output output;
    AVStream* stream = nullptr;
    av::Packet packet = av::makePacket();
    std::size_t frames = 0;
    std::int64_t dataStart = 0;  // the file offset of the first sample
    bool committed = false;

    int check(int code, const char* what) const {
        return av::checkedWrite(code, sentence, std::string(what) + " " + target.string());
    }

    // Reads the samples back in blocks, changes them and writes them over.
    void rewrite(const std::function<void(std::span<float>)>& change) {
        const int fd = ::open(partial->path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) check(AVERROR(errno), "reopen");
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        const std::size_t total = frames * std::size_t(format.channels);
        // 65536 floats hold 65536 mono or 32768 stereo frames, so with one or two channels no
        // block ends inside a frame.
        std::vector<float> block(std::size_t(1) << 16);
        for (std::size_t at = 0; at < total;) {
            const std::size_t n = std::min(block.size(), total - at);
            const off_t offset = off_t(dataStart + std::int64_t(at * sizeof(float)));
            const auto bytes = ssize_t(n * sizeof(float));
            // A short count is a failure too, and may leave errno at 0; EIO then stands in, so
            // that check still gets an error code.
            if (::pread(fd, block.data(), std::size_t(bytes), offset) != bytes)
                check(AVERROR(errno ? errno : EIO), "read back");
            change(std::span<float>(block.data(), n));
            if (::pwrite(fd, block.data(), std::size_t(bytes), offset) != bytes)
                check(AVERROR(errno ? errno : EIO), "write back");
            at += n;
        }
    }
};

AudioFileWriter::AudioFileWriter(const std::filesystem::path& target, AudioFormat format)
    : state_(std::make_unique<State>()) {
    av::quietLogs();
    State& s = *state_;
    s.target = target;
    s.format = format;
    s.sentence = "Não deu para gravar " + av::shownName(target);
    const std::string ext = lowerExtension(target);
    const char* muxer = ext == ".caf" ? "caf" : ext == ".wav" ? "wav" : nullptr;
    if (!muxer)
        throw TovikError(s.sentence, "arquivos de áudio são .caf ou .wav: " + target.string());
    // Checked before the partial is set up, so a refused format ends here without one. write
    // divides by the channel count and relies on it being at least 1.
    if (format.sampleRate <= 0 || format.channels < 1 || format.channels > 2)
        throw TovikError(s.sentence, "formato de áudio ruim para " + target.string());

    s.partial.emplace(target, s.sentence);
    AVFormatContext* raw = nullptr;
    s.check(avformat_alloc_output_context2(&raw, nullptr, muxer, s.partial->path().c_str()), "output");
    s.output.reset(raw);
    s.check(av_opt_set(s.output.get(), "protocol_whitelist", "file", 0), "protocol whitelist");
    s.stream = avformat_new_stream(s.output.get(), nullptr);
    if (!s.stream)
        throw std::bad_alloc();
    AVCodecParameters* par = s.stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_F32LE;
    par->sample_rate = format.sampleRate;
    av_channel_layout_default(&par->ch_layout, format.channels);
    par->bits_per_coded_sample = 32;
    par->block_align = 4 * format.channels;
    par->bit_rate = std::int64_t(32) * format.channels * format.sampleRate;
    par->format = AV_SAMPLE_FMT_FLT;
    // A tick is one frame, so the timestamps in write are plain frame counts.
    s.stream->time_base = AVRational{1, format.sampleRate};

    av::Dictionary io;
    io.set("protocol_whitelist", "file");
    // The explicit protocol keeps a colon in the path from being read as the end of a protocol
    // name.
    std::string url = "file:" + std::filesystem::absolute(s.partial->path()).string();
    s.check(avio_open2(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, io.get()), "open");
    s.check(avformat_write_header(s.output.get(), nullptr), "header");
    // avio_tell counts bytes still in the buffer, so this is the first sample's offset even before
    // anything reaches the disk.
    s.dataStart = avio_tell(s.output->pb);
}

AudioFileWriter::~AudioFileWriter() = default;

std::size_t AudioFileWriter::frames() const noexcept { return state_->frames; }

void AudioFileWriter::write(std::span<const float> interleaved) {
    State& s = *state_;
    const auto channels = std::size_t(s.format.channels);
    if (s.committed || interleaved.size() % channels)
        throw TovikError(s.sentence, "bloco de áudio ruim para " + s.target.string());
    const std::size_t frames = interleaved.size() / channels;
    const int blockAlign = s.stream->codecpar->block_align;
    // A block of 10000 frames becomes packets of 4096, 4096 and 1808; an empty block writes none.
    for (std::size_t at = 0; at < frames; at += kFramesPerPacket) {
        const std::size_t n = std::min(kFramesPerPacket, frames - at);
        s.check(av_new_packet(s.packet.get(), int(n * std::size_t(blockAlign))), "packet");
        std::memcpy(s.packet->data, interleaved.data() + at * channels, std::size_t(s.packet->size));
        // s.frames still holds the count from before this call, so adding `at` gives the packet's
        // place in the whole sound.
        s.packet->pts = s.packet->dts = std::int64_t(s.frames + at);
        s.packet->duration = std::int64_t(n);
        s.packet->stream_index = s.stream->index;
        s.check(av_write_frame(s.output.get(), s.packet.get()), "write");
        av_packet_unref(s.packet.get());
    }
    s.frames += frames;
}

void AudioFileWriter::commit(const std::function<void(std::span<float>)>& change) {
    State& s = *state_;
    if (s.committed)
        throw TovikError(s.sentence, "arquivo de áudio concluído duas vezes: " + s.target.string());
    // Set before the steps that can fail, so a commit that threw cannot be repeated or followed by
    // a write.
    s.committed = true;
    // The trailer completes the sizes in the header and closing flushes the buffer; only then does
    // the file that rewrite reopens hold every sample.
    s.check(av_write_trailer(s.output.get()), "trailer");
    s.check(avio_closep(&s.output->pb), "close");
    if (change)
        s.rewrite(change);
    s.partial->commit();
}

void writeAudioFile(const std::filesystem::path& target, std::span<const float> interleaved, AudioFormat format) {
    // The writer is built first because its constructor refuses a channel count of 0, which the
    // remainder below would divide by.
    AudioFileWriter writer(target, format);
    if (interleaved.size() % std::size_t(format.channels))
        throw TovikError("Não deu para gravar " + av::shownName(target),
                         "formato de áudio ruim para " + target.string());
    writer.write(interleaved);
    writer.commit();
}

}  // namespace tovik::media
