#include "platform/media/audio_filter.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/sha.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tovik::media {

namespace {

struct GraphFreer {
    void operator()(AVFilterGraph* g) const noexcept { avfilter_graph_free(&g); }
};
struct InOutFreer {
    void operator()(AVFilterInOut* io) const noexcept { avfilter_inout_free(&io); }
};

constexpr int kFilterSlice = 4096;

}  // namespace

std::vector<float> filterAudio(std::span<const float> mono, int rate, const std::string& graph,
                               const std::string& sentence, const std::function<void(double)>& progress) {
    if (graph.empty()) {
        if (progress) progress(1.0);
        return {mono.begin(), mono.end()};
    }
    av::quietLogs();
    const std::string context = "audio filter " + graph;
    std::unique_ptr<AVFilterGraph, GraphFreer> g(avfilter_graph_alloc());
    if (!g) throw TovikError(sentence, "avfilter_graph_alloc failed");
    g->nb_threads = 1;

    char args[160];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=mono", rate, rate);
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    av::checked(avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", args, nullptr, g.get()),
                sentence, context);
    av::checked(avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                             g.get()),
                sentence, context);
    // The chain ends in mono float at the input's rate, whatever its filters prefer.
    const std::string full = graph + ",aformat=sample_fmts=flt:channel_layouts=mono:sample_rates=" + std::to_string(rate);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    std::unique_ptr<AVFilterInOut, InOutFreer> outputsOwner(outputs), inputsOwner(inputs);
    if (!outputs || !inputs) throw TovikError(sentence, "avfilter_inout_alloc failed");
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    AVFilterInOut* ins = inputsOwner.release();
    AVFilterInOut* outs = outputsOwner.release();
    int parsed = avfilter_graph_parse_ptr(g.get(), full.c_str(), &ins, &outs, nullptr);
    avfilter_inout_free(&ins);
    avfilter_inout_free(&outs);
    av::checked(parsed, sentence, context);
    av::checked(avfilter_graph_config(g.get(), nullptr), sentence, context);

    std::vector<float> out;
    out.reserve(mono.size() + kFilterSlice);
    av::Frame got(av_frame_alloc());
    auto drain = [&] {
        for (;;) {
            int r = av_buffersink_get_frame(sink, got.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            av::checked(r, sentence, context);
            const float* data = reinterpret_cast<const float*>(got->extended_data[0]);
            out.insert(out.end(), data, data + got->nb_samples);
            av_frame_unref(got.get());
        }
    };
    std::size_t at = 0;
    while (at < mono.size()) {
        const int n = int(std::min<std::size_t>(kFilterSlice, mono.size() - at));
        av::Frame frame(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = rate;
        frame->nb_samples = n;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->pts = std::int64_t(at);
        av::checked(av_frame_get_buffer(frame.get(), 0), sentence, context);
        std::memcpy(frame->extended_data[0], mono.data() + at, size_t(n) * sizeof(float));
        av::checked(av_buffersrc_add_frame_flags(source, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF), sentence, context);
        at += size_t(n);
        drain();
        if (progress) progress(double(at) / double(mono.size()));
    }
    av::checked(av_buffersrc_add_frame_flags(source, nullptr, 0), sentence, context);
    drain();
    if (progress && mono.empty()) progress(1.0);
    return out;
}

std::string sha256Hex(std::string_view text) {
    std::unique_ptr<AVSHA, decltype(&av_free)> sha(av_sha_alloc(), &av_free);
    if (!sha) throw TovikError("Não deu para calcular o resumo", "av_sha_alloc failed");
    av_sha_init(sha.get(), 256);
    av_sha_update(sha.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::uint8_t digest[32];
    av_sha_final(sha.get(), digest);
    std::string hex;
    char pair[3];
    for (std::uint8_t b : digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

}  // namespace tovik::media
