#pragma once
// Writes whisper models in whisper.cpp's ggml file format with random
// weights, for tests and benchmarks: no real weights are reachable here.
// The file holds a small vocabulary (`words`); the ids up to the special
// tokens that the file leaves out are named by the loader itself.
//
// The decoder's final layer norm has small weights and a fixed bias `v`,
// so its output leans on `v` whatever it heard; the token rows are laid out
// against `v`: the words of the vocabulary win over the unnamed ids, the
// end-of-text token competes with them (a few words a piece, as in speech),
// the timestamp tokens stay far behind, and the language token `language`
// wins language detection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovik::testing {

struct TinyWhisper {
    int vocab = 51865;  // multilingual: the special tokens sit where the real models have them
    int audioState = 64, audioHeads = 2, audioLayers = 1;
    int textState = 64, textHeads = 2, textLayers = 1, textContext = 448;
    bool halfFloats = true;
    std::string language = "pt";  // the language detection finds
    std::vector<std::string> words = {" ", " olá", " mundo", " fala", " vídeo", " corte", " hoje", " agora"};
    unsigned seed = 7;
    // How strongly the end-of-text token competes with the words: higher,
    // fewer words a piece.
    float endWeight = 8.0f;
    // Values left out: the file holds holes where they go (a sparse file of
    // the right size, written at once), for the tests of the model check.
    bool hollow = false;

    // The base model's dimensions (about 142 MiB), random weights at the real cost.
    static TinyWhisper base() {
        TinyWhisper m;
        m.audioState = m.textState = 512;
        m.audioHeads = m.textHeads = 8;
        m.audioLayers = m.textLayers = 6;
        return m;
    }
    // The small model's dimensions (about 465 MiB).
    static TinyWhisper small() {
        TinyWhisper m;
        m.audioState = m.textState = 768;
        m.audioHeads = m.textHeads = 12;
        m.audioLayers = m.textLayers = 12;
        return m;
    }
};

namespace tiny_whisper_detail {

inline std::uint16_t half(float f) {
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    const std::uint32_t sign = (x >> 16) & 0x8000;
    const int exponent = int((x >> 23) & 0xFF) - 127 + 15;
    const std::uint32_t mantissa = x & 0x7FFFFF;
    if (exponent <= 0) return std::uint16_t(sign);
    if (exponent >= 31) return std::uint16_t(sign | 0x7C00);
    return std::uint16_t(sign | (std::uint32_t(exponent) << 10) | (mantissa >> 13));
}

class Writer {
public:
    explicit Writer(const std::filesystem::path& path, bool hollow = false) : out_(path, std::ios::binary), hollow_(hollow) {
        if (!out_) throw std::runtime_error("cannot write " + path.string());
    }
    void i32(std::int32_t v) { out_.write(reinterpret_cast<const char*>(&v), 4); }
    void f32(float v) { out_.write(reinterpret_cast<const char*>(&v), 4); }
    void bytes(const std::string& s) { out_.write(s.data(), std::streamsize(s.size())); }

    // One tensor: `ne` in ggml's order (innermost first); values from `at(i)`.
    template <class At>
    void tensor(const std::string& name, std::vector<int> ne, bool half, At at) {
        i32(std::int32_t(ne.size()));
        i32(std::int32_t(name.size()));
        i32(half ? 1 : 0);
        std::size_t n = 1;
        for (int d : ne) {
            i32(d);
            n *= std::size_t(d);
        }
        bytes(name);
        if (hollow_) {  // a hole, then the last byte, so the file reaches its size
            out_.seekp(std::streamoff(n * (half ? 2 : 4) - 1), std::ios::cur);
            out_.put('\0');
            return;
        }
        std::vector<char> buffer;
        buffer.reserve(n * (half ? 2 : 4));
        for (std::size_t i = 0; i < n; ++i) {
            const float v = at(i);
            if (half) {
                const std::uint16_t h = tiny_whisper_detail::half(v);
                buffer.insert(buffer.end(), reinterpret_cast<const char*>(&h), reinterpret_cast<const char*>(&h) + 2);
            } else {
                buffer.insert(buffer.end(), reinterpret_cast<const char*>(&v), reinterpret_cast<const char*>(&v) + 4);
            }
        }
        out_.write(buffer.data(), std::streamsize(buffer.size()));
    }
    void close() {
        out_.close();
        if (!out_) throw std::runtime_error("writing the model failed");
    }

private:
    std::ofstream out_;
    bool hollow_;
};

// The id of a language token in a multilingual vocabulary ("en" first, in
// whisper's order).
inline int languageIndex(const std::string& code) {
    static const char* const order[] = {"en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl",
                                        "ar", "sv", "it", "id", "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro"};
    for (int i = 0; i < int(std::size(order)); ++i)
        if (code == order[i]) return i;
    throw std::invalid_argument("language not in the writer's table: " + code);
}

}  // namespace tiny_whisper_detail

inline void writeTinyWhisper(const std::filesystem::path& path, const TinyWhisper& m = {}) {
    using namespace tiny_whisper_detail;
    std::mt19937 random(m.seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    auto noise = [&](float scale) { return [&random, &normal, scale](std::size_t) { return scale * normal(random); }; };
    auto constant = [](float value) { return [value](std::size_t) { return value; }; };

    Writer w(path, m.hollow);
    w.i32(0x67676d6c);
    for (int v : {m.vocab, 1500, m.audioState, m.audioHeads, m.audioLayers, m.textContext, m.textState, m.textHeads,
                  m.textLayers, 80, m.halfFloats ? 1 : 0})
        w.i32(v);
    // Mel filters: triangles over the 201 frequency bins.
    w.i32(80);
    w.i32(201);
    for (int mel = 0; mel < 80; ++mel)
        for (int bin = 0; bin < 201; ++bin) {
            const float centre = 2.5f * float(mel + 1);
            w.f32(std::max(0.0f, 1.0f - std::abs(float(bin) - centre) / 2.5f));
        }
    w.i32(int(m.words.size()));
    for (const std::string& word : m.words) {
        w.i32(int(word.size()));
        w.bytes(word);
    }

    const bool h = m.halfFloats;
    const int a = m.audioState, t = m.textState;
    const float scaleA = 1.0f / std::sqrt(float(a)), scaleT = 1.0f / std::sqrt(float(t));
    w.tensor("encoder.positional_embedding", {a, 1500}, false, noise(0.1f));
    w.tensor("encoder.conv1.weight", {3, 80, a}, h, noise(0.1f));
    w.tensor("encoder.conv1.bias", {1, a}, false, constant(0));
    w.tensor("encoder.conv2.weight", {3, a, a}, h, noise(scaleA));
    w.tensor("encoder.conv2.bias", {1, a}, false, constant(0));
    w.tensor("encoder.ln_post.weight", {a}, false, constant(1));
    w.tensor("encoder.ln_post.bias", {a}, false, constant(0));
    // One block: its feed-forward part and its attentions (self, and cross
    // in the decoder).
    auto block = [&](const std::string& b, int n, float scale, bool cross) {
        w.tensor(b + "mlp_ln.weight", {n}, false, constant(1));
        w.tensor(b + "mlp_ln.bias", {n}, false, constant(0));
        w.tensor(b + "mlp.0.weight", {n, 4 * n}, h, noise(scale));
        w.tensor(b + "mlp.0.bias", {4 * n}, false, constant(0));
        w.tensor(b + "mlp.2.weight", {4 * n, n}, h, noise(scale / 2));
        w.tensor(b + "mlp.2.bias", {n}, false, constant(0));
        for (const std::string attention : {"attn", "cross_attn"}) {
            if (attention == "cross_attn" && !cross) break;
            w.tensor(b + attention + "_ln.weight", {n}, false, constant(1));
            w.tensor(b + attention + "_ln.bias", {n}, false, constant(0));
            w.tensor(b + attention + ".query.weight", {n, n}, h, noise(scale));
            w.tensor(b + attention + ".query.bias", {n}, false, constant(0));
            w.tensor(b + attention + ".key.weight", {n, n}, h, noise(scale));
            w.tensor(b + attention + ".value.weight", {n, n}, h, noise(scale));
            w.tensor(b + attention + ".value.bias", {n}, false, constant(0));
            w.tensor(b + attention + ".out.weight", {n, n}, h, noise(scale));
            w.tensor(b + attention + ".out.bias", {n}, false, constant(0));
        }
    };
    for (int i = 0; i < m.audioLayers; ++i) block("encoder.blocks." + std::to_string(i) + ".", a, scaleA, false);

    // The decoder's output leans on `lean` (unit length): final norm weights
    // small, its bias `lean` itself.
    std::vector<float> lean(std::size_t(t), 0.0f);
    float length = 0;
    for (float& x : lean) {
        x = normal(random);
        length += x * x;
    }
    for (float& x : lean) x /= std::sqrt(length);
    const int eot = 50257, sot = 50258, beg = m.vocab - 1501;
    const int languageToken = sot + 1 + languageIndex(m.language);
    const int named = int(m.words.size());
    auto row = [&](std::size_t i) {
        const int id = int(i / std::size_t(t));
        const float along = lean[i % std::size_t(t)];
        if (id < named) return 8.0f * along + 2.0f * normal(random) * scaleT;
        if (id == eot) return m.endWeight * along;
        if (id == languageToken) return 12.0f * along;
        if (id >= beg) return -4.0f * along;
        return 0.0f;
    };
    // Strong enough that each position, not the token before it, picks the next word.
    w.tensor("decoder.positional_embedding", {t, m.textContext}, false, noise(2.0f));
    w.tensor("decoder.token_embedding.weight", {t, m.vocab}, h, row);
    w.tensor("decoder.ln.weight", {t}, false, constant(0.5f));
    w.tensor("decoder.ln.bias", {t}, false, [&](std::size_t i) { return lean[i]; });
    for (int i = 0; i < m.textLayers; ++i) block("decoder.blocks." + std::to_string(i) + ".", t, scaleT, true);
    w.close();
}

}  // namespace tovik::testing
