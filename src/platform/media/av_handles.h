/*
 * Ties raw FFmpeg pointers to a scope, so an exception on the way releases them too.
 * std::unique_ptr never calls a deleter with null, so OutputFreer dereferences its argument
 * unchecked. Where FFmpeg wants the address of a pointer, the deleter passes that of its own
 * parameter, and just this copy is nulled.
 */
#pragma once
// Internal: FFmpeg objects owned by std::unique_ptr, each with the free
// function FFmpeg pairs with its allocator. Nothing here is public API.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <new>

namespace tovik::media::av {

struct InputCloser {
    void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); }
};
struct OutputFreer {
    void operator()(AVFormatContext* c) const noexcept {
        // avformat_free_context leaves pb open, so the file is closed first, while the context
        // still exists. Formats flagged AVFMT_NOFILE do their own input and output, so pb is not
        // closed for them.
        if (c->pb && c->oformat && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const noexcept { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const noexcept { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const noexcept { sws_freeContext(s); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const noexcept { swr_free(&s); }
};
struct DictFreer {
    void operator()(AVDictionary* d) const noexcept { av_dict_free(&d); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputFreer>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Sws = std::unique_ptr<SwsContext, SwsFreer>;
using Swr = std::unique_ptr<SwrContext, SwrFreer>;

// An AVDictionary that frees itself; `get()` hands FFmpeg its address.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&d_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    void set(const char* key, const char* value) { av_dict_set(&d_, key, value, 0); }
    // Calls such as avformat_open_input free the dictionary they are given and store another with
    // the entries they did not use. Through this address d_ follows the change, and the destructor
    // frees the current one.
    AVDictionary** get() noexcept { return &d_; }

private:
    AVDictionary* d_ = nullptr;
};

inline Frame makeFrame() {
    Frame f(av_frame_alloc());
    if (!f)
        throw std::bad_alloc();
    return f;
}

inline Packet makePacket() {
    Packet p(av_packet_alloc());
    if (!p)
        throw std::bad_alloc();
    return p;
}

}  // namespace tovik::media::av
