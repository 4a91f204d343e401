#include "platform/speech/whisper_model_file.h"

#include "document/tovik_error.h"

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tovik::speech {

namespace {

using Shape = std::vector<std::int64_t>;

struct Reader {
    std::ifstream in;
    std::uintmax_t size = 0;
    std::uintmax_t at = 0;

    [[noreturn]] void refuse(const std::string& fault) const {
        throw TovikError(kWhisperModelRefused, fault + " at byte " + std::to_string(at));
    }
    std::int32_t i32(const char* what) {
        if (size - at < 4) refuse(std::string("the file ends inside ") + what);
        std::int32_t v = 0;
        in.read(reinterpret_cast<char*>(&v), 4);
        at += 4;
        return v;
    }
    void skip(std::uintmax_t n, const char* what) {
        if (size - at < n) refuse(std::string("the file ends inside ") + what);
        in.seekg(std::streamoff(n), std::ios::cur);
        at += n;
    }
    std::string text(std::uintmax_t n, const char* what) {
        if (size - at < n) refuse(std::string("the file ends inside ") + what);
        std::string s(n, '\0');
        in.read(s.data(), std::streamsize(n));
        at += n;
        return s;
    }
};

// Bytes of `elements` values of a ggml type: {block bytes, values a block}.
std::optional<std::pair<int, int>> typeSize(std::int32_t type) {
    switch (type) {
    case 0: return std::pair{4, 1};    // f32
    case 1: return std::pair{2, 1};    // f16
    case 2: return std::pair{18, 32};  // q4_0
    case 3: return std::pair{20, 32};  // q4_1
    case 6: return std::pair{22, 32};  // q5_0
    case 7: return std::pair{24, 32};  // q5_1
    case 8: return std::pair{34, 32};  // q8_0
    default: return std::nullopt;
    }
}

// The tensors a model of these dimensions holds, by name, in ggml's order
// of dimensions (innermost first).
std::map<std::string, Shape> expectedTensors(std::int64_t vocab, std::int64_t audioContext, std::int64_t state,
                                             std::int64_t audioLayers, std::int64_t textContext,
                                             std::int64_t textLayers, std::int64_t mels) {
    std::map<std::string, Shape> t;
    const std::int64_t s = state;
    t["encoder.positional_embedding"] = {s, audioContext};
    t["encoder.conv1.weight"] = {3, mels, s};
    t["encoder.conv1.bias"] = {1, s};
    t["encoder.conv2.weight"] = {3, s, s};
    t["encoder.conv2.bias"] = {1, s};
    t["encoder.ln_post.weight"] = {s};
    t["encoder.ln_post.bias"] = {s};
    auto block = [&](const std::string& b, bool cross) {
        t[b + "mlp_ln.weight"] = {s};
        t[b + "mlp_ln.bias"] = {s};
        t[b + "mlp.0.weight"] = {s, 4 * s};
        t[b + "mlp.0.bias"] = {4 * s};
        t[b + "mlp.2.weight"] = {4 * s, s};
        t[b + "mlp.2.bias"] = {s};
        for (const std::string a : {"attn", "cross_attn"}) {
            if (a == "cross_attn" && !cross) break;
            t[b + a + "_ln.weight"] = {s};
            t[b + a + "_ln.bias"] = {s};
            t[b + a + ".query.weight"] = {s, s};
            t[b + a + ".query.bias"] = {s};
            t[b + a + ".key.weight"] = {s, s};
            t[b + a + ".value.weight"] = {s, s};
            t[b + a + ".value.bias"] = {s};
            t[b + a + ".out.weight"] = {s, s};
            t[b + a + ".out.bias"] = {s};
        }
    };
    for (std::int64_t i = 0; i < audioLayers; ++i) block("encoder.blocks." + std::to_string(i) + ".", false);
    t["decoder.positional_embedding"] = {s, textContext};
    t["decoder.token_embedding.weight"] = {s, vocab};
    t["decoder.ln.weight"] = {s};
    t["decoder.ln.bias"] = {s};
    for (std::int64_t i = 0; i < textLayers; ++i) block("decoder.blocks." + std::to_string(i) + ".", true);
    return t;
}

}  // namespace

WhisperModelFile checkWhisperModel(const std::filesystem::path& file) {
    std::error_code error;
    Reader r;
    r.size = std::filesystem::file_size(file, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        throw TovikError("Não encontrei o modelo do reconhecimento de fala.", file.string());
    r.in.open(file, std::ios::binary);
    if (!r.in) throw TovikError("Não encontrei o modelo do reconhecimento de fala.", "cannot open " + file.string());

    if (std::uint32_t(r.i32("the header")) != 0x67676d6c) r.refuse("not a ggml file (magic)");
    std::array<std::int32_t, 11> h{};
    for (auto& v : h) v = r.i32("the header");
    const auto [vocab, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads,
                textLayers, mels, ftype] = h;
    auto within = [](std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; };
    if (!within(vocab, 51864, 51866) || audioContext != 1500 || !within(audioState, 8, 4096) ||
        textState != audioState || !within(audioHeads, 1, 64) || !within(textHeads, 1, 64) ||
        audioState % audioHeads != 0 || textState % textHeads != 0 || !within(audioLayers, 1, 64) ||
        !within(textLayers, 1, 64) || !within(textContext, 1, 4096) || (mels != 80 && mels != 128))
        r.refuse("dimensions no whisper model has");
    const std::int32_t weightType = ftype % 1000;
    if (weightType < 0 || (weightType != 0 && weightType != 1 && !within(weightType, 2, 3) && !within(weightType, 7, 9)))
        r.refuse("an unknown weight type " + std::to_string(ftype));

    const std::int32_t filterMels = r.i32("the mel filters"), filterBins = r.i32("the mel filters");
    if (!within(filterMels, 1, 256) || !within(filterBins, 1, 1024)) r.refuse("mel filters of an impossible size");
    r.skip(std::uintmax_t(filterMels) * std::uintmax_t(filterBins) * 4, "the mel filters");

    const std::int32_t words = r.i32("the vocabulary");
    if (!within(words, 0, vocab)) r.refuse("a vocabulary larger than the model's");
    bool space = false;  // the decoder looks the lone space up by name
    for (std::int32_t i = 0; i < words; ++i) {
        const std::int32_t length = r.i32("the vocabulary");
        if (!within(length, 0, 1024)) r.refuse("a token of impossible length");
        if (length == 1) space = r.text(1, "the vocabulary") == " " || space;
        else r.skip(std::uintmax_t(length), "the vocabulary");
    }
    if (!space) r.refuse("a vocabulary without the space token");

    const auto expected = expectedTensors(vocab, audioContext, audioState, audioLayers, textContext, textLayers, mels);
    std::set<std::string> seen;
    while (r.at < r.size) {
        const std::int32_t dims = r.i32("a tensor header"), nameLength = r.i32("a tensor header"),
                           type = r.i32("a tensor header");
        if (!within(dims, 1, 4) || !within(nameLength, 1, 256)) r.refuse("a malformed tensor header");
        const auto size = typeSize(type);
        if (!size) r.refuse("a tensor of unknown type " + std::to_string(type));
        Shape shape;
        std::uintmax_t elements = 1;
        for (std::int32_t d = 0; d < dims; ++d) {
            const std::int32_t n = r.i32("a tensor header");
            if (!within(n, 1, 1 << 24)) r.refuse("a tensor dimension out of range");
            shape.push_back(n);
            elements *= std::uintmax_t(n);
        }
        const std::string name = r.text(std::uintmax_t(nameLength), "a tensor name");
        auto wanted = expected.find(name);
        if (wanted == expected.end()) r.refuse("an unknown tensor \"" + name + "\"");
        while (shape.size() < wanted->second.size()) shape.push_back(1);
        while (wanted->second.size() < shape.size() && shape.back() == 1) shape.pop_back();
        if (shape != wanted->second) r.refuse("tensor \"" + name + "\" of another shape");
        if (!seen.insert(name).second) r.refuse("tensor \"" + name + "\" twice");
        const auto [blockBytes, blockValues] = *size;
        if (elements % std::uintmax_t(blockValues) != 0) r.refuse("tensor \"" + name + "\" of a partial block");
        r.skip(elements / std::uintmax_t(blockValues) * std::uintmax_t(blockBytes), "a tensor's values");
    }
    if (seen.size() != expected.size())
        r.refuse(std::to_string(expected.size() - seen.size()) + " tensors missing");
    return {vocab, audioLayers, audioState, vocab >= 51865, r.size};
}

}  // namespace tovik::speech
