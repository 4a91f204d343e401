/*
 * Reads a voice detector's weights from an ONNX file and runs the network on a stream of samples.
 * The VoiceModel constructor checks and rearranges the weights once; afterwards forward() only
 * reads them, so one model can serve several detectors. What changes from chunk to chunk (the
 * input window, the LSTM state and the scratch buffers) belongs to VoiceDetector. Its add() fills
 * a chunk, judge() hands everything to forward(), and the tail of the chunk becomes the next one's
 * context, so samples must arrive in stream order.
 */
#include "platform/neural/voice_model.h"

#include "document/tovik_error.h"
#include "platform/neural/model_file.h"
#include "platform/neural/onnx_tensors.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace tovik::neural {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 256;  // STFT frame
constexpr int kHop = 128;
// A real signal's DFT over 256 points has 256 / 2 + 1 distinct bins.
constexpr int kBins = 129;
constexpr int kFrames = 4;  // (576 + 64 − 256) / 128 + 1
constexpr int kHidden = 128;
constexpr std::string_view kBranchBasis = "stft.forward_basis_buffer";

// Eight running sums, so the compiler may keep them in one vector register
// without reordering a single sum.
[[gnu::always_inline]] inline float dot(const float* a, const float* b, int n) {
    float s[8] = {};
    int i = 0;
    // Whole blocks of eight; the remainder is added one by one below. A row of 129 inputs makes 16
    // blocks and leaves one value.
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) s[j] += a[i + j] * b[i + j];
    // The grouping is part of the result: float addition rounds, so another order could change the
    // last bits.
    float total = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; i < n; ++i) total += a[i] * b[i];
    return total;
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// A k3 convolution with ReLU over time-major rows that carry one zero row on
// each side: `in` has tIn + 2 rows of c.in, `out` gets tOut + 2 rows of c.out.
[[gnu::always_inline]] inline int convolve(const VoiceModel::Conv& c, const float* in, int tIn, float* out) {
    // With padding of one on each side, 4 rows stay 4 at stride 1 and become 2 at stride 2; 2 rows
    // then become 1.
    const int tOut = (tIn - 1) / c.stride + 1;
    // Clearing the whole output also makes the two zero rows that the next convolution needs as
    // its padding.
    std::fill(out, out + std::size_t(tOut + 2) * std::size_t(c.out), 0.0f);
    for (int t = 0; t < tOut; ++t)
        for (int o = 0; o < c.out; ++o) {
            const float* w = c.weight.data() + std::size_t(o) * 3 * std::size_t(c.in);
            float v = c.bias[std::size_t(o)];
            // Row 0 of `in` is padding, so tap k of output t reads row t · stride + k. For t = 0
            // the first tap meets the zero row and the middle one the first real row.
            for (int k = 0; k < 3; ++k)
                v += dot(w + std::size_t(k) * std::size_t(c.in), in + std::size_t(t * c.stride + k) * std::size_t(c.in), c.in);
            out[std::size_t(t + 1) * std::size_t(c.out) + std::size_t(o)] = std::max(v, 0.0f);
        }
    return tOut;
}

// Pointers into buffers the detector owns. `a` and `b` take turns as source and destination of the
// convolutions, so they must not overlap.
struct Scratch {
    float* spectrum;  // (kFrames + 2) × kBins
    float* a;         // (kFrames + 2) × 128
    float* b;
    float* gates;     // 4 × kHidden
};

// Built once for AVX2 and once for plain processors, with the choice made at run time. The helpers
// are forced inline so that each build compiles them for its own instruction set. `h` and `c` are
// the LSTM state, read and then overwritten in place.
[[gnu::target_clones("avx2", "default")]] float forward(const VoiceModel& m, const float* input, float* h, float* c,
                                                        Scratch s) {
    // Reflect the end: sample 576 + i is sample 574 − i.
    float padded[VoiceModel::chunk + VoiceModel::context + 64];
    const int n = VoiceModel::chunk + VoiceModel::context;
    std::copy(input, input + n, padded);
    // The last sample is not repeated: padded[576] is input[574] and padded[639] is input[511].
    for (int i = 0; i < 64; ++i) padded[n + i] = input[n - 2 - i];

    std::fill(s.spectrum, s.spectrum + (kFrames + 2) * kBins, 0.0f);
    // Frames start at samples 0, 128, 256 and 384; the last ends at 640, exactly the padded
    // length. Row 0 and the last row of the spectrum stay zero as padding.
    for (int t = 0; t < kFrames; ++t)
        for (int k = 0; k < kBins; ++k) {
            const float re = dot(m.basis.data() + std::size_t(k) * kWidth, padded + t * kHop, kWidth);
            const float im = dot(m.basis.data() + std::size_t(k + kBins) * kWidth, padded + t * kHop, kWidth);
            s.spectrum[(t + 1) * kBins + k] = std::sqrt(re * re + im * im);
        }
    // The row count goes 4 → 4 → 2 → 1 → 1, which is why a single frame is left for the LSTM.
    int t = convolve(m.encoder[0], s.spectrum, kFrames, s.a);
    t = convolve(m.encoder[1], s.a, t, s.b);
    t = convolve(m.encoder[2], s.b, t, s.a);
    convolve(m.encoder[3], s.a, t, s.b);
    const float* x = s.b + kHidden;  // the one frame left, after its zero row

    // All four gates are worked out before the next loop, because they need the previous chunk's
    // `h` whole and that loop overwrites it.
    for (int g = 0; g < 4 * kHidden; ++g)
        s.gates[g] = m.gateBias[std::size_t(g)] + dot(m.inputGates.data() + std::size_t(g) * kHidden, x, kHidden) +
                     dot(m.hiddenGates.data() + std::size_t(g) * kHidden, h, kHidden);
    for (int j = 0; j < kHidden; ++j) {
        const float in = sigmoid(s.gates[j]), forget = sigmoid(s.gates[kHidden + j]);
        const float cell = std::tanh(s.gates[2 * kHidden + j]), out = sigmoid(s.gates[3 * kHidden + j]);
        // The cell is updated first, since the new `h` is taken from the new cell.
        c[j] = forget * c[j] + in * cell;
        h[j] = out * std::tanh(c[j]);
    }
    float v = m.headBias;
    for (int j = 0; j < kHidden; ++j) v += m.head[std::size_t(j)] * std::max(h[j], 0.0f);
    return sigmoid(v);
}

const OnnxTensor& weight(const OnnxTensors& graph, std::string_view suffix, std::vector<std::int64_t> dims) {
    // Names are matched by their ending, as the file puts a prefix before them. The first match in
    // name order decides: if its shape differs, no later one is tried. The reference returned
    // lives as long as `graph`. Errors carry an empty sentence, which the constructor replaces
    // with its own.
    for (const auto& [name, t] : graph)
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            if (t.dims != dims) throw TovikError("", std::string(suffix) + " tem outra forma");
            return t;
        }
    throw TovikError("", std::string(suffix) + " não está no arquivo");
}

}  // namespace

std::optional<fs::path> shippedVoiceModel() {
    std::error_code error;
    for (const fs::path& place : modelPlaces())
        if (fs::is_regular_file(place / kShippedVoiceModel, error)) return place / kShippedVoiceModel;
    return std::nullopt;
}

VoiceModel::VoiceModel(const fs::path& file, const std::optional<std::string>& digest) {
    const std::string sentence = "Não deu para carregar o detector de voz " + file.filename().string();
    const std::vector<std::uint8_t> bytes = wholeFile(file, std::uintmax_t(64) << 20);
    if (bytes.empty()) throw TovikError(sentence, "ilegível, vazio ou grande demais: " + file.string());
    // The digest is compared before the parser sees the bytes.
    if (digest && sha256Of(bytes) != *digest)
        throw TovikError(sentence, file.string() + " tem SHA-256 " + sha256Of(bytes) + ", não " + *digest);
    try {
        // The 16 kHz branch is the graph whose STFT is 256 wide (the 8 kHz one's is 128).
        const OnnxTensors* graph = nullptr;
        // `graph` points into this vector, so it must stay alive until the last weight is copied.
        const std::vector<OnnxTensors> graphs = onnxTensors(bytes);
        for (const OnnxTensors& g : graphs)
            for (const auto& [name, t] : g)
                if (name.ends_with(kBranchBasis) && t.dims == std::vector<std::int64_t>{2 * kBins, 1, kWidth}) graph = &g;
        if (!graph) throw TovikError("", "nenhum STFT de 256 pontos no arquivo");
        basis = weight(*graph, kBranchBasis, {2 * kBins, 1, kWidth}).values;
        // Inputs, outputs and stride of each convolution; one's outputs are the next one's inputs.
        const int shapes[4][3] = {{kBins, 128, 1}, {128, 64, 2}, {64, 64, 2}, {64, 128, 1}};
        for (int e = 0; e < 4; ++e) {
            Conv& conv = encoder[std::size_t(e)];
            conv.in = shapes[e][0];
            conv.out = shapes[e][1];
            conv.stride = shapes[e][2];
            const std::string prefix = "encoder." + std::to_string(e) + ".reparam_conv.";
            const OnnxTensor& w = weight(*graph, prefix + "weight", {conv.out, conv.in, 3});
            conv.bias = weight(*graph, prefix + "bias", {conv.out}).values;
            conv.weight.resize(w.values.size());
            // The file keeps weights as [out][in][tap]; here they become [out][tap][in], so that
            // dot() runs over contiguous inputs. With 129 inputs, output 1, input 5, tap 2 moves
            // from index (129 + 5) · 3 + 2 = 404 to (3 + 2) · 129 + 5 = 650.
            for (int o = 0; o < conv.out; ++o)
                for (int i = 0; i < conv.in; ++i)
                    for (int k = 0; k < 3; ++k)
                        conv.weight[(std::size_t(o) * 3 + std::size_t(k)) * std::size_t(conv.in) + std::size_t(i)] =
                            w.values[(std::size_t(o) * std::size_t(conv.in) + std::size_t(i)) * 3 + std::size_t(k)];
        }
        inputGates = weight(*graph, "decoder.rnn.weight_ih", {4 * kHidden, kHidden}).values;
        hiddenGates = weight(*graph, "decoder.rnn.weight_hh", {4 * kHidden, kHidden}).values;
        gateBias = weight(*graph, "decoder.rnn.bias_ih", {4 * kHidden}).values;
        const std::vector<float>& more = weight(*graph, "decoder.rnn.bias_hh", {4 * kHidden}).values;
        // Both biases are added to the same gate, so summing them once here spares an addition per
        // gate in forward().
        for (std::size_t g = 0; g < gateBias.size(); ++g) gateBias[g] += more[g];
        head = weight(*graph, "decoder.decoder.2.weight", {1, kHidden, 1}).values;
        // A one-value bias is stored small enough to sit among the constants.
        for (const auto& [name, t] : *graph)
            if (name.ends_with("decoder.decoder.2.bias") && t.values.size() == 1) headBias = t.values[0];
    } catch (const TovikError& e) {
        throw TovikError(sentence, file.string() + ": " + e.detail());
    }
}

std::shared_ptr<const VoiceModel> VoiceModel::shipped() {
    static std::once_flag once;
    static std::shared_ptr<const VoiceModel> model;
    // The TovikError is caught inside the callable, so call_once counts a failed load as done: it
    // is not tried again and later callers get nullptr too.
    std::call_once(once, [] {
        if (auto file = shippedVoiceModel()) try {
                model = std::make_shared<const VoiceModel>(*file, std::string(kShippedVoiceDigest));
            } catch (const TovikError&) {
                // A damaged install leaves the cut to the other signals.
            }
    });
    return model;
}

// The vectors start at zero, so the first chunk hears 64 samples of silence as its context and the
// LSTM starts from an empty state. `model` must not be null, as judge() dereferences it.
VoiceDetector::VoiceDetector(std::shared_ptr<const VoiceModel> model)
    : model_(std::move(model)),
      input_(std::size_t(VoiceModel::context + VoiceModel::chunk)),
      h_(kHidden),
      c_(kHidden),
      spectrum_(std::size_t((kFrames + 2) * kBins)),
      a_(std::size_t((kFrames + 2) * 128)),
      b_(std::size_t((kFrames + 2) * 128)),
      gates_(std::size_t(4 * kHidden)) {}

// Takes pieces of any length. After 1000 samples one chunk has been judged and 488 samples wait;
// the next 24 complete the second. An unfinished chunk gives no probability.
void VoiceDetector::add(std::span<const float> samples) {
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), std::size_t(VoiceModel::chunk) - filled_);
        std::copy_n(samples.begin(), take, input_.begin() + VoiceModel::context + std::ptrdiff_t(filled_));
        filled_ += take;
        samples = samples.subspan(take);
        if (filled_ == std::size_t(VoiceModel::chunk)) {
            out_.push_back(judge());
            // Samples 512–575 of the window move to 0–63. This must follow judge(), which still
            // needs the old context.
            std::copy(input_.end() - VoiceModel::context, input_.end(), input_.begin());
            filled_ = 0;
        }
    }
}

float VoiceDetector::judge() {
    return forward(*model_, input_.data(), h_.data(), c_.data(), {spectrum_.data(), a_.data(), b_.data(), gates_.data()});
}

}  // namespace tovik::neural
