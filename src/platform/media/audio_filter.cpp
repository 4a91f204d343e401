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

struct GraphFreer {
    void operator()(AVFilterGraph* g) const noexcept { avfilter_graph_free(&g); }
};
struct InOutFreer {
    void operator()(AVFilterInOut* io) const noexcept { avfilter_inout_free(&io); }
};

struct AudioFilter::State {
    std::string sentence;
    std::string context;
    int rate = 0;
    std::unique_ptr<AVFilterGraph, GraphFreer> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    av::Frame got = av::makeFrame();
    std::int64_t fed = 0;  // samples given to the graph, the next slice's time
    bool finished = false;

    void drain(std::vector<float>& out) {
        for (;;) {
            int r = av_buffersink_get_frame(sink, got.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            av::checked(r, sentence, context);
            const float* data = reinterpret_cast<const float*>(got->extended_data[0]);
            out.insert(out.end(), data, data + got->nb_samples);
            av_frame_unref(got.get());
        }
    }
};

AudioFilter::AudioFilter(int rate, const std::string& graph, std::string sentence)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.sentence = std::move(sentence);
    s.rate = rate;
    if (graph.empty()) return;
    av::quietLogs();
    s.context = "audio filter " + graph;
    s.graph.reset(avfilter_graph_alloc());
    if (!s.graph) throw TovikError(s.sentence, "avfilter_graph_alloc failed");
    s.graph->nb_threads = 1;

    char args[160];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=mono", rate, rate);
    av::checked(avfilter_graph_create_filter(&s.source, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                             s.graph.get()),
                s.sentence, s.context);
    av::checked(avfilter_graph_create_filter(&s.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                             s.graph.get()),
                s.sentence, s.context);
    // The chain ends in mono float at the input's rate, whatever its filters prefer.
    const std::string full = graph + ",aformat=sample_fmts=flt:channel_layouts=mono:sample_rates=" + std::to_string(rate);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    std::unique_ptr<AVFilterInOut, InOutFreer> outputsOwner(outputs), inputsOwner(inputs);
    if (!outputs || !inputs) throw TovikError(s.sentence, "avfilter_inout_alloc failed");
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    AVFilterInOut* ins = inputsOwner.release();
    AVFilterInOut* outs = outputsOwner.release();
    int parsed = avfilter_graph_parse_ptr(s.graph.get(), full.c_str(), &ins, &outs, nullptr);
    avfilter_inout_free(&ins);
    avfilter_inout_free(&outs);
    av::checked(parsed, s.sentence, s.context);
    av::checked(avfilter_graph_config(s.graph.get(), nullptr), s.sentence, s.context);
}

AudioFilter::~AudioFilter() = default;
AudioFilter::AudioFilter(AudioFilter&&) noexcept = default;
AudioFilter& AudioFilter::operator=(AudioFilter&&) noexcept = default;

void AudioFilter::push(std::span<const float> mono, std::vector<float>& out) {
    State& s = *state_;
    if (s.finished) throw TovikError(s.sentence, "audio filter fed after its finish");
    if (!s.graph) {
        out.insert(out.end(), mono.begin(), mono.end());
        return;
    }
    for (std::size_t at = 0; at < mono.size();) {
        const int n = int(std::min(kFilterSlice, mono.size() - at));
        av::Frame frame = av::makeFrame();
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = s.rate;
        frame->nb_samples = n;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->pts = s.fed;
        av::checked(av_frame_get_buffer(frame.get(), 0), s.sentence, s.context);
        std::memcpy(frame->extended_data[0], mono.data() + at, std::size_t(n) * sizeof(float));
        av::checked(av_buffersrc_add_frame_flags(s.source, frame.get(), 0), s.sentence, s.context);
        at += std::size_t(n);
        s.fed += n;
        s.drain(out);
    }
}

void AudioFilter::finish(std::vector<float>& out) {
    State& s = *state_;
    if (s.finished) return;
    s.finished = true;
    if (!s.graph) return;
    av::checked(av_buffersrc_add_frame_flags(s.source, nullptr, 0), s.sentence, s.context);
    s.drain(out);
}

std::vector<float> filterAudio(std::span<const float> mono, int rate, const std::string& graph,
                               const std::string& sentence, const std::function<void(double)>& progress) {
    AudioFilter filter(rate, graph, sentence);
    std::vector<float> out;
    out.reserve(mono.size() + kFilterSlice);
    if (graph.empty()) {
        filter.push(mono, out);
        if (progress) progress(1.0);
        return out;
    }
    for (std::size_t at = 0; at < mono.size();) {
        const std::size_t n = std::min(kFilterSlice, mono.size() - at);
        filter.push(mono.subspan(at, n), out);
        at += n;
        if (progress) progress(double(at) / double(mono.size()));
    }
    filter.finish(out);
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
