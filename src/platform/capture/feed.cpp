/*
 * Opens one capture device through libavformat, decodes it on its own thread and hands pictures or
 * mono sound to the caller's sinks. The constructor opens the device on the caller's thread, so a
 * failure throws there, and only then starts the reader, which loops over packets, decoder and
 * sinks. After that the stop flag is the one piece of state the two threads share while reading;
 * the decoder, converters and clocks belong to the reader until it is joined.
 */
#include "platform/capture/feed.h"

#include "platform/capture/device_library.h"

#include "document/tovik_error.h"
#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/pixel_convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tovik::capture {

namespace av = media::av;

struct Feed::State {
    Kind kind;
    Sinks sinks;
    std::string sentence;
    av::Input input;
    av::Codec codec;
    av::Swr swr;
    av::ToBgra toBgra;
    int stream = -1;
    std::atomic<bool> stopping{false};
    std::thread reader;
    std::int64_t firstPts = AV_NOPTS_VALUE;
    std::int64_t samples = 0;  // delivered so far

    // FFmpeg calls this during blocking input work; a nonzero answer makes it give up, so a reader
    // held inside a call can still be joined.
    static int interrupted(void* opaque) { return static_cast<State*>(opaque)->stopping.load() ? 1 : 0; }

    void open(const Device& device) {
        deviceCalls(sentence);  // registers the device formats
        av::quietLogs();
        const AVInputFormat* format = av_find_input_format(device.format.c_str());
        if (!format) throw TovikError(sentence, "sem formato de entrada " + device.format);
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw) throw std::bad_alloc();
        raw->interrupt_callback = {&State::interrupted, this};
        // A device that stops delivering must not hold `stop()` inside a
        // blocking read: ask for EAGAIN instead and look at the flag between
        // tries. Lavfi graphs pace themselves and need no such care.
        if (device.format != "lavfi") raw->flags |= AVFMT_FLAG_NONBLOCK;
        av::Dictionary options;
        if (kind == Kind::microphone && device.format != "lavfi") options.set("sample_rate", "48000");
        // On failure this frees the context itself, so `input` takes ownership only after success.
        int code = avformat_open_input(&raw, device.url.c_str(), format, options.get());
        if (code < 0) throw av::error(sentence, code, "open " + device.id);
        input.reset(raw);
        // Devices describe their streams when they open; probing further
        // would hold the opening for frames delivered in real time.
        const AVMediaType type = kind == Kind::camera ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
        const AVCodec* decoder = nullptr;
        stream = av::checked(av_find_best_stream(input.get(), type, -1, -1, &decoder, 0), sentence,
                             "nenhuma faixa em " + device.id);
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec) throw std::bad_alloc();
        av::checked(avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar), sentence, "codec");
        av::checked(avcodec_open2(codec.get(), decoder, nullptr), sentence, "decodificador " + device.id);
    }

    void deliverPicture(const AVFrame* frame) {
        // Clearing the lowest bit rounds odd sizes down: 641×481 becomes 640×480, and a side of 1
        // becomes 0, which is dropped below.
        int width = frame->width & ~1, height = frame->height & ~1;
        if (width <= 0 || height <= 0 || !sinks.picture) return;
        std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = 0;
        // The first delivered picture sets zero: with a time base of 1/1000000, stamps 5000000 and
        // 5040000 become 0 and 0.04 seconds.
        if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
        double seconds = double(pts - firstPts) * av_q2d(input->streams[stream]->time_base);
        Image picture = toBgra.convert(frame, width, height);
        sinks.picture(picture, seconds);
    }

    void deliverSound(const AVFrame* frame) {
        // Built from the first decoded frame, since that is where the real layout, format and rate
        // are known, and kept for the feed's life.
        if (!swr) {
            SwrContext* raw = nullptr;
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            AVChannelLayout in = frame->ch_layout;
            av::checked(swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &in,
                                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr),
                        sentence, "reamostragem");
            swr.reset(raw);
            av::checked(swr_init(swr.get()), sentence, "reamostragem");
        }
        // FFmpeg's upper bound for this frame plus a margin; with one float channel, the vector's
        // size is also the capacity in samples that swr_convert expects.
        std::vector<float> out(std::size_t(swr_get_out_samples(swr.get(), frame->nb_samples)) + 32);
        std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(out.data())};
        int made = swr_convert(swr.get(), planes, int(out.size()), const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
        if (made <= 0 || !sinks.sound) return;
        // Time comes from the samples already delivered, not from packet stamps: blocks of 480
        // start at 0, 0.01 and 0.02 seconds. The count must grow after this line, or each block
        // would carry its end time.
        double seconds = double(samples) / sampleRate;
        samples += made;
        sinks.sound(std::span<const float>(out.data(), std::size_t(made)), seconds);
    }

    void run() {
        av::Packet packet = av::makePacket();
        av::Frame frame = av::makeFrame();
        std::string failure;
        while (!stopping.load()) {
            int code = av_read_frame(input.get(), packet.get());
            if (code == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (code < 0) {
                // A read cut short by `stop()` also returns an error, so it counts as a failure
                // only when nobody asked to stop. The end of a finite graph does count.
                if (!stopping.load()) failure = sentence;
                break;
            }
            // Packets of other streams, and those the decoder refuses, are skipped without ending
            // the feed. One packet may give several frames, hence the inner loop.
            if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0) {
                while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
                    if (kind == Kind::camera)
                        deliverPicture(frame.get());
                    else
                        deliverSound(frame.get());
                    av_frame_unref(frame.get());
                }
            }
            av_packet_unref(packet.get());
        }
        if (!failure.empty() && sinks.ended) sinks.ended(failure);
    }
};

Feed::Feed(const Device& device, Kind kind, Sinks sinks) : state_(std::make_unique<State>()) {
    state_->kind = kind;
    state_->sinks = std::move(sinks);
    state_->sentence = kind == Kind::camera ? "A câmera não abriu" : "O microfone não abriu";
    state_->open(device);
    state_->reader = std::thread([s = state_.get()] {
        try {
            // An exception leaving a thread's function would end the process, so one thrown by
            // decoding or by a sink becomes a call to `ended`.
            s->run();
        } catch (const std::exception& e) {
            if (s->sinks.ended) s->sinks.ended(s->sentence);
        }
    });
}

Feed::~Feed() { stop(); }

// Must not be called from a sink: the reader would be joining itself. A second call finds the
// thread no longer joinable and does nothing more.
void Feed::stop() {
    if (!state_) return;
    state_->stopping = true;
    if (state_->reader.joinable()) state_->reader.join();
}

}  // namespace tovik::capture
