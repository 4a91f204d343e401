/*
 * Runs mono float samples through a libavfilter graph, and hashes text with SHA-256. The
 * AudioFilter constructor links a buffer source, the caller's filters and a buffer sink; push
 * sends slices into the source and empties the sink after each, and finish sends the end of input
 * and collects what is left. libavfilter's functions are reached through one table, filled on
 * first need and shared by every graph, so even the deleters carry a pointer to it. An empty chain
 * builds no graph: push copies its input and the table is not touched.
 */
#include "platform/media/audio_filter.h"

#include "platform/media/av_error.h"
#include "platform/media/av_handles.h"
#include "platform/media/lazy_library.h"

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

// libavfilter, opened when the first graph is built: only the voice
// treatment filters sound. Outside the anonymous namespace, since the
// filter's state (a class of the header) holds it.
struct FilterCalls {
    decltype(&avfilter_graph_alloc) graphAlloc;
    decltype(&avfilter_graph_free) graphFree;
    decltype(&avfilter_get_by_name) byName;
    decltype(&avfilter_graph_create_filter) createFilter;
    decltype(&avfilter_inout_alloc) inoutAlloc;
    decltype(&avfilter_inout_free) inoutFree;
    decltype(&avfilter_graph_parse_ptr) parse;
    decltype(&avfilter_graph_config) config;
    decltype(&av_buffersrc_add_frame_flags) addFrame;
    decltype(&av_buffersink_get_frame) getFrame;
};

namespace {

// Both statics are set up once, in the first call, under the language's own locking; if that
// throws, the next call tries again. The file name carries the major version of the headers built
// against, since the function types in the table come from those headers.
const FilterCalls& filterCalls(const std::string& sentence) {
    static LazyLibrary library("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR));
    static const FilterCalls calls{
        TOVIK_LAZY_FUNCTION(library, avfilter_graph_alloc, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_graph_free, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_get_by_name, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_graph_create_filter, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_inout_alloc, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_inout_free, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_graph_parse_ptr, sentence),
        TOVIK_LAZY_FUNCTION(library, avfilter_graph_config, sentence),
        TOVIK_LAZY_FUNCTION(library, av_buffersrc_add_frame_flags, sentence),
        TOVIK_LAZY_FUNCTION(library, av_buffersink_get_frame, sentence),
    };
    return calls;
}

}  // namespace

// avfilter_graph_free wants the address of a pointer, so it gets that of the parameter. unique_ptr
// does not call its deleter for a null graph, so `calls` may stay null until there is one.
struct GraphFreer {
    const FilterCalls* calls;
    void operator()(AVFilterGraph* g) const noexcept { calls->graphFree(&g); }
};
struct InOutFreer {
    const FilterCalls* calls;
    void operator()(AVFilterInOut* io) const noexcept { calls->inoutFree(&io); }
};

struct AudioFilter::State {
    std::string sentence;
    std::string context;
    int rate = 0;
    const FilterCalls* calls = nullptr;
    // Null for an empty chain, which push and finish take as pass-through. The graph owns the
    // source and sink contexts below, so these are not freed on their own.
    std::unique_ptr<AVFilterGraph, GraphFreer> graph{nullptr, GraphFreer{nullptr}};
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    av::Frame got = av::makeFrame();
    std::int64_t fed = 0;  // samples given to the graph, the next slice's time
    bool finished = false;

    void drain(std::vector<float>& out) {
        for (;;) {
            int r = calls->getFrame(sink, got.get());
            // EAGAIN means the graph wants more input, EOF that it has given everything; both end
            // the drain without an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            av::checked(r, sentence, context);
            // The closing aformat makes the samples packed mono floats, so plane 0 holds them all.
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
    s.calls = &filterCalls(s.sentence);
    const FilterCalls& f = *s.calls;
    s.graph = std::unique_ptr<AVFilterGraph, GraphFreer>(f.graphAlloc(), GraphFreer{s.calls});
    if (!s.graph) throw TovikError(s.sentence, "avfilter_graph_alloc falhou");
    // Set before the first filter is created, because the graph sets up its threading then.
    s.graph->nb_threads = 1;

    char args[160];
    // A time base of one sample lets push use its running sample count as the timestamp: at 48000
    // Hz, pts 4096 lies 4096/48000 s in.
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=mono", rate, rate);
    av::checked(f.createFilter(&s.source, f.byName("abuffer"), "in", args, nullptr, s.graph.get()), s.sentence,
                s.context);
    av::checked(f.createFilter(&s.sink, f.byName("abuffersink"), "out", nullptr, nullptr, s.graph.get()), s.sentence,
                s.context);
    // The chain ends in mono float at the input's rate, whatever its filters prefer.
    const std::string full = graph + ",aformat=sample_fmts=flt:channel_layouts=mono:sample_rates=" + std::to_string(rate);
    AVFilterInOut* outputs = f.inoutAlloc();
    AVFilterInOut* inputs = f.inoutAlloc();
    std::unique_ptr<AVFilterInOut, InOutFreer> outputsOwner(outputs, InOutFreer{s.calls}),
        inputsOwner(inputs, InOutFreer{s.calls});
    if (!outputs || !inputs) throw TovikError(s.sentence, "avfilter_inout_alloc falhou");
    // The names look at the chain from outside: the source's output feeds the chain's open input,
    // "in", and the sink's input takes its open output, "out". They are copied with av_strdup
    // because freeing the list frees them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    // The parser may free and replace both lists, so the owners let go first. Whatever it leaves
    // is freed before its result is checked, which keeps a throw from leaking it.
    AVFilterInOut* ins = inputsOwner.release();
    AVFilterInOut* outs = outputsOwner.release();
    int parsed = f.parse(s.graph.get(), full.c_str(), &ins, &outs, nullptr);
    f.inoutFree(&ins);
    f.inoutFree(&outs);
    av::checked(parsed, s.sentence, s.context);
    av::checked(f.config(s.graph.get(), nullptr), s.sentence, s.context);
}

AudioFilter::~AudioFilter() = default;
AudioFilter::AudioFilter(AudioFilter&&) noexcept = default;
AudioFilter& AudioFilter::operator=(AudioFilter&&) noexcept = default;

void AudioFilter::push(std::span<const float> mono, std::vector<float>& out) {
    State& s = *state_;
    if (s.finished) throw TovikError(s.sentence, "filtro de áudio alimentado depois do fim");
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
        // With flags 0 the graph takes over the frame's reference, so each slice gets a new frame.
        av::checked(s.calls->addFrame(s.source, frame.get(), 0), s.sentence, s.context);
        at += std::size_t(n);
        s.fed += n;
        s.drain(out);
    }
}

void AudioFilter::finish(std::vector<float>& out) {
    State& s = *state_;
    if (s.finished) return;
    // Set before the flush, so a second call does nothing even if the flush threw.
    s.finished = true;
    if (!s.graph) return;
    av::checked(s.calls->addFrame(s.source, nullptr, 0), s.sentence, s.context);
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
    // For 10000 samples progress hears 0.4096, 0.8192 and 1.0, the last before the flush below;
    // with no input the loop does not run and 1.0 is sent after the flush.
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
    if (!sha) throw TovikError("Não deu para calcular o resumo", "av_sha_alloc falhou");
    av_sha_init(sha.get(), 256);
    av_sha_update(sha.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::uint8_t digest[32];
    av_sha_final(sha.get(), digest);
    std::string hex;
    char pair[3];
    for (std::uint8_t b : digest) {
        // Two digits and the terminator fill `pair`; the zero padding writes byte 10 as "0a", so
        // 32 bytes give 64 digits whatever their values.
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

}  // namespace tovik::media
