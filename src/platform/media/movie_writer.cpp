/*
 * Turns images and interleaved float samples into a movie: pictures are converted to the encoder's
 * pixel format, stamped with a frame index and encoded, and the packets go to a muxer that writes
 * into a PartialFile. The constructor sets up the muxer context, encoders and streams, then opens
 * the file and writes the header. After that both writeVideo overloads end in State::send,
 * writeAudio cuts its input into encoder-sized blocks, and drain empties either encoder. picture()
 * may run on several threads and changes only the mutex-guarded spare list. finish() flushes the
 * encoders, writes the trailer and commits the partial.
 */
#include "platform/media/movie_writer.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/partial_file.h"
#include "platform/media/pixel_convert.h"
#include "platform/threads/processors.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tovik::media {

namespace {

// Key frames every two seconds: exported movies are often brought back in as
// sources, and a short group of pictures keeps seeking in them cheap.
constexpr double kKeyFrameSeconds = 2.0;

}  // namespace

// Held through a pointer, so the writer can be moved although a mutex cannot.
struct MovieWriter::State {
    std::filesystem::path target;
    std::string sentence;
    Settings settings;
    std::optional<av::PartialFile> partial;  // declared before `output`: closed after it
    av::Output output;
    av::Codec video;
    av::Codec audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    av::Packet packet = av::makePacket();
    // The frame writeVideo(Image) converts into each time; picture() also reads its format, size
    // and colour tags as the model for new frames.
    av::Frame yuv;
    av::FromBgra fromBgra;
    std::mutex spareMutex;
    std::vector<av::Frame> spare;  // 4:2:0 frames of pictures already encoded
    bool alpha = false;  // ProRes 4444: straight alpha kept
    // Frame index of the last picture sent; -1 lets the first one sit at index 0.
    std::int64_t lastPts = -1;
    std::vector<float> pendingAudio;  // interleaved, less than one encoder frame
    std::int64_t audioSamples = 0;    // samples already sent to the encoder
    bool finished = false;

    [[noreturn]] void fail(const std::string& detail) { throw TovikError(sentence, detail + ": " + target.string()); }
    int check(int code, const char* what) { return av::checkedWrite(code, sentence, std::string(what) + " " + target.string()); }

    // Pictures are converted on the caller's threads where we convert
    // ourselves: 4:2:0 of the video's size (every H.264 and HEVC movie).
    bool convertsAhead() const { return video && video->pix_fmt == AV_PIX_FMT_YUV420P; }

    void checkFrame(const Image& frame) {
        if (finished || !video)
            fail("sem faixa de vídeo para gravar");
        if (frame.width() != video->width || frame.height() != video->height)
            fail("quadro de " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                 " para um vídeo de " + std::to_string(video->width) + "x" + std::to_string(video->height));
    }

    // Rounds a time to a frame index and refuses one that does not grow. At 30 frames a second,
    // 0.1 s gives 3; a next frame at 0.11 s gives 3.3, rounds to 3 as well and is refused. lastPts
    // is left alone here: send() moves it on.
    std::int64_t nextPts(double seconds) {
        if (!std::isfinite(seconds) || seconds < 0)
            fail("o tempo do quadro não é um tempo");
        const auto& rate = settings.video->frameRate;
        std::int64_t pts = std::llround(seconds * rate.num / rate.den);
        if (pts <= lastPts)
            fail("quadro aos " + std::to_string(seconds) + " s não vem depois do anterior");
        return pts;
    }

    // Draining after each frame keeps the encoder's output from piling up, which would make
    // avcodec_send_frame answer EAGAIN, an error to check(). The index counts as used even when
    // encoding then fails.
    void send(AVFrame* frame, std::int64_t pts) {
        frame->pts = pts;
        lastPts = pts;
        check(avcodec_send_frame(video.get(), frame), "codificar vídeo");
        drain(video.get(), videoStream);
    }

    // The encoder's context: size, pixel format, rate and key-frame spacing.
    void newEncoder(const AVCodec* encoder, AVPixelFormat format, const VideoSettings& v) {
        video.reset(avcodec_alloc_context3(encoder));
        if (!video)
            throw std::bad_alloc();
        video->width = v.width;
        video->height = v.height;
        video->pix_fmt = format;
        // The inverse of the frame rate, so one tick is one frame and the index from nextPts is
        // the pts itself: 30000/1001 frames a second gives ticks of 1001/30000 s.
        video->time_base = AVRational{v.frameRate.den, v.frameRate.num};
        video->framerate = AVRational{v.frameRate.num, v.frameRate.den};
        // 30 frames a second gives 60. Below a quarter of a frame a second the product rounds to
        // 0, hence the floor of 1.
        video->gop_size = std::max(1, int(std::lround(kKeyFrameSeconds * v.frameRate.value())));
        // Such containers keep the codec's parameters in their header instead of in the stream.
        // The encoder must know before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    // The stream of the opened encoder.
    void addVideoStream() {
        videoStream = avformat_new_stream(output.get(), nullptr);
        if (!videoStream)
            throw std::bad_alloc();
        // Only an opened encoder has its extra data ready to copy, so this runs after
        // avcodec_open2.
        check(avcodec_parameters_from_context(videoStream->codecpar, video.get()), "parâmetros de vídeo");
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
    }

    void addVideo(const VideoSettings& v) {
        if (v.width <= 0 || v.height <= 0 || v.width % 2 || v.height % 2)
            fail("o tamanho do vídeo precisa ser positivo e par");
        if (v.frameRate.num <= 0 || v.frameRate.den <= 0)
            fail("a taxa de quadros precisa ser positiva");
        // Leaves before `alpha` is set, so that flag stays false for qtrle and writeVideo has to
        // test for this codec by name.
        if (v.codec == VideoCodec::qtrle)
            return addAlphaVideo(v);
        const bool hevc = v.codec == VideoCodec::hevc;
        alpha = v.codec == VideoCodec::prores4444;
        const char* name = alpha ? "prores_ks" : hevc ? "libx265" : "libx264";
        const AVCodec* encoder = avcodec_find_encoder_by_name(name);
        if (!encoder)
            fail(std::string("sem o codificador ") + name);
        const AVPixelFormat format = alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV420P;
        newEncoder(encoder, format, v);
        // Set before the encoder opens, so that it can write them into its own stream headers; the
        // frames below carry the same tags.
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_range = AVCOL_RANGE_MPEG;
        // x264 left to itself starts 1.5 threads a core, each holding frames,
        // and looks 40 frames ahead: near 800 MB at 1080×1920 on eight cores.
        // Three threads and 10 frames keep it near 230 MB on any machine (six
        // and 20 took 510 MB, four 25 MB more than three).
        video->thread_count = int(std::clamp(threads::usableProcessors(), 2u, 3u));
        av::Dictionary options;
        std::string crf = std::to_string(v.quality);
        if (alpha) {
            options.set("profile", "4444");
            options.set("vendor", "apl0");
            options.set("alpha_bits", "16");
        } else if (v.bitRate && *v.bitRate > 0) {
            // A positive average rate wins: `quality`, `maxRate` and `bufferBits` are then not
            // used. Zero or a negative value counts as absent.
            video->bit_rate = *v.bitRate;
            options.set("preset", v.preset.c_str());
        } else {
            options.set("crf", crf.c_str());
            options.set("preset", v.preset.c_str());
            if (v.maxRate && *v.maxRate > 0) {
                video->rc_max_rate = *v.maxRate;
                // FFmpeg keeps the buffer size in an int, so larger values are capped. A `maxRate`
                // of 8,000,000 with no `bufferBits` gives 16,000,000; one of 1,500,000,000 would
                // give 3,000,000,000 and is cut to INT_MAX.
                video->rc_buffer_size = int(std::min<long>(v.bufferBits > 0 ? v.bufferBits : 2 * *v.maxRate, INT_MAX));
            }
        }
        // x264 gives its look-ahead one thread per six encoding threads, and
        // with ours that one thread decided every frame's type alone and was
        // the busiest of the export: each encoding thread shares it. The
        // look-ahead keeps its own thread and frames (30 MB at 1080 × 1920):
        // run in the caller's thread instead, it held every frame back and
        // an export took half as long again, on two cores as on four.
        std::string lookahead = "lookahead-threads=" + std::to_string(std::max(1, video->thread_count));
        if (!alpha && !hevc) {
            options.set("rc-lookahead", "10");
            options.set("x264-params", lookahead.c_str());
        }
        if (hevc)
            options.set("x265-params", "log-level=error");
        check(avcodec_open2(video.get(), encoder, options.get()), "abrir o codificador de vídeo");
        addVideoStream();
        // Must follow addVideoStream, whose copy of the encoder's parameters overwrites codec_tag,
        // and precede the header.
        if (hevc)  // the tag players on phones and Macs expect for HEVC in MPEG-4
            videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        // Whole turns need no matrix. Otherwise the nine integers are a 3×3 matrix in memory the
        // stream owns, attached now because the constructor writes the header after this.
        if (v.rotation % 360) {
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!matrix)
                throw std::bad_alloc();
            av_display_rotation_set(matrix, -double(v.rotation));
        }

        yuv = av::makeFrame();
        // av_frame_get_buffer works out the planes from format, width and height, so these come
        // first.
        yuv->format = format;
        yuv->width = v.width;
        yuv->height = v.height;
        yuv->colorspace = AVCOL_SPC_BT709;
        yuv->color_primaries = AVCOL_PRI_BT709;
        yuv->color_trc = AVCOL_TRC_BT709;
        yuv->color_range = AVCOL_RANGE_MPEG;
        check(av_frame_get_buffer(yuv.get(), 0), "memória do quadro");
    }

    // QuickTime animation in 32-bit ARGB: lossless, keeps alpha, and quick
    // to encode for pictures that are mostly transparent.
    void addAlphaVideo(const VideoSettings& v) {
        const AVCodec* encoder = avcodec_find_encoder_by_name("qtrle");
        if (!encoder)
            fail("sem o codificador qtrle");
        newEncoder(encoder, AV_PIX_FMT_ARGB, v);
        check(avcodec_open2(video.get(), encoder, nullptr), "abrir o codificador de vídeo");
        addVideoStream();
        yuv = av::makeFrame();
        yuv->format = AV_PIX_FMT_ARGB;
        yuv->width = v.width;
        yuv->height = v.height;
        check(av_frame_get_buffer(yuv.get(), 0), "memória do quadro");
    }

    // Premultiplied BGRA to straight ARGB.
    static void toArgb(const Image& image, AVFrame* frame) {
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* in = image.row(y);
            // Rows are linesize bytes apart, which may be more than width × 4 because of alignment
            // padding.
            std::uint8_t* out = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
            for (int x = 0; x < image.width(); ++x, in += 4, out += 4) {
                const unsigned a = in[3];
                // Handled apart because the division below would be by zero.
                if (a == 0) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                } else if (a == 255) {
                    out[0] = 255;
                    out[1] = in[2];
                    out[2] = in[1];
                    out[3] = in[0];
                } else {
                    out[0] = std::uint8_t(a);
                    // Divides by alpha, with a / 2 added to round to nearest. With alpha 128, a
                    // stored 64 gives (16320 + 64) / 128 = 128. A colour above its alpha would
                    // pass 255, as 130 does with 259, and wrap in the byte without the min.
                    out[1] = std::uint8_t(std::min(255u, (in[2] * 255u + a / 2) / a));
                    out[2] = std::uint8_t(std::min(255u, (in[1] * 255u + a / 2) / a));
                    out[3] = std::uint8_t(std::min(255u, (in[0] * 255u + a / 2) / a));
                }
            }
        }
    }

    void addAudio(const AudioSettings& a) {
        if (a.sampleRate <= 0 || a.channels < 1 || a.channels > 2 || a.bitRate <= 0)
            fail("ajustes de áudio sem suporte");
        const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
        if (!encoder)
            fail("sem o codificador AAC");
        audio.reset(avcodec_alloc_context3(encoder));
        if (!audio)
            throw std::bad_alloc();
        // Planar floats are what FFmpeg's own AAC encoder takes; encodeAudio splits the channels
        // to match.
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = a.sampleRate;
        av_channel_layout_default(&audio->ch_layout, a.channels);
        audio->bit_rate = a.bitRate;
        // One tick is one sample per channel, so a pts is simply a count of samples.
        audio->time_base = AVRational{1, a.sampleRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(audio.get(), encoder, nullptr), "abrir o codificador de áudio");
        audioStream = avformat_new_stream(output.get(), nullptr);
        if (!audioStream)
            throw std::bad_alloc();
        check(avcodec_parameters_from_context(audioStream->codecpar, audio.get()), "parâmetros de áudio");
        audioStream->time_base = audio->time_base;
    }

    // Hands every packet the encoder has ready to the muxer.
    void drain(AVCodecContext* encoder, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(encoder, packet.get());
            // EAGAIN means the encoder wants more input before it gives another packet; EOF comes
            // once a flush has handed out the last one. Both end the loop normally.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            check(r, "codificar");
            // libx264 leaves durations out; without one the last frame of
            // the movie would last no time at all.
            if (encoder == video.get() && packet->duration == 0)
                packet->duration = 1;
            // The muxer may replace a stream's time base when it writes the header, so the current
            // one is read for each packet. Index 3 in ticks of 1/30 s becomes 1536 in ticks of
            // 1/15360 s.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the one `packet` serves
            // both encoders. The muxer may hold packets back until the other track catches up.
            check(av_interleaved_write_frame(output.get(), packet.get()), "gravar");
        }
    }

    // `count` is samples per channel: the encoder's frame size, or fewer for the last block, which
    // only finish() sends.
    void encodeAudio(const float* interleaved, int count) {
        const int channels = audio->ch_layout.nb_channels;
        // A new frame each time, as the encoder may keep a reference to the one it was given.
        av::Frame frame = av::makeFrame();
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = audio->sample_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout), "disposição dos canais");
        check(av_frame_get_buffer(frame.get(), 0), "memória do áudio");
        // Splits the channels into planes: L0 R0 L1 R1 becomes L0 L1 and R0 R1.
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int i = 0; i < count; ++i)
                plane[i] = interleaved[std::size_t(i) * channels + c];
        }
        // The count before this block is its start time, so blocks of 1024 are stamped 0, 1024,
        // 2048 and so on without gaps.
        frame->pts = audioSamples;
        audioSamples += count;
        check(avcodec_send_frame(audio.get(), frame.get()), "codificar áudio");
        drain(audio.get(), audioStream);
    }
};

// If a step throws, `state_` already exists and is destroyed with its members, which drops the
// partial.
MovieWriter::MovieWriter(const std::filesystem::path& target, Settings settings) : state_(std::make_unique<State>()) {
    State& s = *state_;
    av::quietLogs();
    s.target = target;
    s.settings = settings;
    // Set before the first fail(), check() or PartialFile, which put it in their errors.
    s.sentence = "Não deu para gravar " + av::shownName(target);
    if (!settings.video && !settings.audio)
        s.fail("um vídeo precisa de uma faixa de vídeo ou de áudio");

    s.partial.emplace(target, s.sentence);
    AVFormatContext* raw = nullptr;
    // "ipod" is the MPEG-4 muxer with the M4A brand; a ".mov" target and
    // the alpha codecs get the QuickTime brand.
    const bool mov = settings.video && (target.extension() == ".mov" || settings.video->codec == VideoCodec::prores4444 ||
                                        settings.video->codec == VideoCodec::qtrle);
    // Named outright because the partial's path has no extension to guess the format from. H.264
    // to "a.mov" and ProRes to "a.mp4" both get "mov"; without video it is "ipod" whatever the
    // target is called.
    const char* muxerName = !settings.video ? "ipod" : mov ? "mov" : "mp4";
    s.check(avformat_alloc_output_context2(&raw, nullptr, muxerName, s.partial->path().c_str()),
            "output");
    s.output.reset(raw);
    // Covers files the muxer opens itself: for faststart it reopens the output by the path given
    // above to read it back. The avio_open2 call below does not look at this option and gets its
    // own.
    s.check(av_opt_set(s.output.get(), "protocol_whitelist", "file", 0), "protocolos permitidos");
    if (settings.video)
        s.addVideo(*settings.video);
    if (settings.audio)
        s.addAudio(*settings.audio);

    av::Dictionary io;
    io.set("protocol_whitelist", "file");
    // The explicit "file:" keeps a colon in a path from being read as the end of a protocol name.
    std::string url = "file:" + std::filesystem::absolute(s.partial->path()).string();
    s.check(avio_open2(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, io.get()), "abrir");
    av::Dictionary muxer;
    muxer.set("movflags", "+faststart");
    // Comes last: the streams must all be there, with their parameters, tags and side data, when
    // the header is written.
    s.check(avformat_write_header(s.output.get(), muxer.get()), "cabeçalho");
}

// Defaulted here, where State is a complete type, as unique_ptr needs in order to delete it.
MovieWriter::~MovieWriter() = default;
MovieWriter::MovieWriter(MovieWriter&&) noexcept = default;
MovieWriter& MovieWriter::operator=(MovieWriter&&) noexcept = default;

bool MovieWriter::hevcAvailable() { return avcodec_find_encoder_by_name("libx265") != nullptr; }

void MovieWriter::writeVideo(const Image& frame, double seconds) {
    State& s = *state_;
    s.checkFrame(frame);
    const std::int64_t pts = s.nextPts(seconds);
    // The encoder may still hold the previous picture for look-ahead or reordering. If so this
    // gives `yuv` a buffer of its own; converting into the shared one would change a picture still
    // waiting to be encoded.
    s.check(av_frame_make_writable(s.yuv.get()), "memória do quadro");
    if (s.settings.video->codec == VideoCodec::qtrle) {
        State::toArgb(frame, s.yuv.get());
    } else if (s.alpha) {
        // unpremultiply changes the image in place, so it works on a clone and not on the caller's
        // frame.
        Image straight = frame.clone();
        av::unpremultiply(straight);
        s.fromBgra.convert(straight, s.yuv.get());
    } else {
        s.fromBgra.convert(frame, s.yuv.get());
    }
    s.send(s.yuv.get(), pts);
}

// picture() fills one of the two, and writeVideo(Picture) tells them apart by whether `yuv` is
// null.
struct MovieWriter::Picture::Data {
    av::Frame yuv;  // converted ahead
    Image image;    // or the frame itself, converted when written
};

MovieWriter::Picture::Picture() = default;
MovieWriter::Picture::~Picture() = default;
MovieWriter::Picture::Picture(Picture&&) noexcept = default;
MovieWriter::Picture& MovieWriter::Picture::operator=(Picture&&) noexcept = default;

MovieWriter::Picture MovieWriter::picture(const Image& frame) const {
    State& s = *state_;
    s.checkFrame(frame);
    Picture out;
    out.data_ = std::make_unique<Picture::Data>();
    // Formats not converted here wait for writeVideo(Image), because `fromBgra` and the shared
    // `yuv` serve one thread at a time.
    if (!s.convertsAhead()) {
        out.data_->image = frame;
        return out;
    }
    {
        // Held only while a frame is taken, so the conversions themselves run in parallel.
        std::lock_guard lock(s.spareMutex);
        if (!s.spare.empty())
            out.data_->yuv = std::move(s.spare.back()), s.spare.pop_back();
    }
    av::Frame& yuv = out.data_->yuv;
    // A spare comes back as soon as it is sent, when the encoder may still be reading it. One that
    // is not writable yet is let go, and a new frame is allocated in its place, as when there was
    // no spare.
    if (!yuv || !av_frame_is_writable(yuv.get())) {
        yuv = av::makeFrame();
        yuv->format = s.yuv->format;
        yuv->width = s.yuv->width;
        yuv->height = s.yuv->height;
        yuv->colorspace = s.yuv->colorspace;
        yuv->color_primaries = s.yuv->color_primaries;
        yuv->color_trc = s.yuv->color_trc;
        yuv->color_range = s.yuv->color_range;
        s.check(av_frame_get_buffer(yuv.get(), 0), "memória do quadro");
    }
    // Same size and 4:2:0: our own converter, which keeps no state.
    av::FromBgra().convert(frame, yuv.get());
    return out;
}

void MovieWriter::writeVideo(Picture picture, double seconds) {
    State& s = *state_;
    // A default-constructed or moved-from Picture has no data.
    if (!picture.data_)
        s.fail("uma imagem vazia");
    if (!picture.data_->yuv)
        return writeVideo(picture.data_->image, seconds);
    // Checked again because finish() may have run since the picture was made; the size was checked
    // in picture().
    if (s.finished || !s.video)
        s.fail("sem faixa de vídeo para gravar");
    s.send(picture.data_->yuv.get(), s.nextPts(seconds));
    std::lock_guard lock(s.spareMutex);
    s.spare.push_back(std::move(picture.data_->yuv));
}

void MovieWriter::writeAudio(std::span<const float> interleaved) {
    State& s = *state_;
    if (s.finished || !s.audio)
        s.fail("sem faixa de áudio para gravar");
    const std::size_t channels = std::size_t(s.audio->ch_layout.nb_channels);
    if (interleaved.size() % channels)
        s.fail("amostras de áudio que não dão um número inteiro de quadros");
    // In floats, all channels together. With stereo and 1024 samples a frame it is 2048: 5000
    // pending floats make two blocks and leave 904 for the next call.
    const std::size_t block = std::size_t(s.audio->frame_size) * channels;
    s.pendingAudio.insert(s.pendingAudio.end(), interleaved.begin(), interleaved.end());
    std::size_t used = 0;
    while (s.pendingAudio.size() - used >= block) {
        s.encodeAudio(s.pendingAudio.data() + used, s.audio->frame_size);
        used += block;
    }
    // Erased once after the loop, so the remainder moves to the front a single time and not once
    // per block.
    s.pendingAudio.erase(s.pendingAudio.begin(), s.pendingAudio.begin() + std::ptrdiff_t(used));
}

double MovieWriter::audioTime() const noexcept {
    const State& s = *state_;
    if (!s.audio)
        return 0;
    // Pending floats count too, divided by the channels: 2048 samples sent and 904 stereo floats
    // waiting make 2500 samples, about 0.052 s at 48 kHz.
    double pending = double(s.pendingAudio.size()) / s.audio->ch_layout.nb_channels;
    return (double(s.audioSamples) + pending) / s.audio->sample_rate;
}

void MovieWriter::finish() {
    State& s = *state_;
    if (s.finished)
        s.fail("vídeo já concluído");
    s.finished = true;  // whatever happens next, nothing more is written
    if (s.audio) {
        if (!s.pendingAudio.empty())  // AAC takes a short last frame
            s.encodeAudio(s.pendingAudio.data(), int(s.pendingAudio.size() / s.audio->ch_layout.nb_channels));
        // encodeAudio has added these to audioSamples; left here, audioTime() would count them
        // twice.
        s.pendingAudio.clear();
        // A null frame starts the flush: the encoder gives out what it still holds and accepts
        // nothing more.
        s.check(avcodec_send_frame(s.audio.get(), nullptr), "esvaziar o áudio");
        s.drain(s.audio.get(), s.audioStream);
    }
    if (s.video) {
        s.check(avcodec_send_frame(s.video.get(), nullptr), "esvaziar o vídeo");
        s.drain(s.video.get(), s.videoStream);
    }
    // Needs both encoders drained, since the index it writes covers the packets handed over so
    // far.
    s.check(av_write_trailer(s.output.get()), "fim do arquivo");
    // Pushes FFmpeg's buffered bytes into the file and reports a failed write. It has to come
    // before commit(), whose fsync reaches only what the system already has.
    s.check(avio_closep(&s.output->pb), "fechar");
    s.partial->commit();
}

}  // namespace tovik::media
