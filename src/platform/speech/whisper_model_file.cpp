/*
 * Walks a ggml model file from header to last tensor without loading it, and refuses it unless the
 * library would find just what its dimensions call for. The dimensions must be a published model's
 * or ones added in this process; with the header's weight type they give a table of tensor names,
 * shapes and types, and from that the range of sizes the file may have. A reader that counts its
 * own position bounds each step, so a length in the file is compared with the bytes left before it
 * is used. The order is the file's own, with no way back: header, mel filters, vocabulary,
 * tensors. The first mismatch throws with the byte position reached.
 */
#include "platform/speech/whisper_model_file.h"

#include "document/tovik_error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace tovik::speech {

namespace {

using Shape = std::vector<std::int64_t>;

// ggml's tensor types, as the file names them.
constexpr std::int32_t kF32 = 0, kF16 = 1;

// Guards the list below: the reference `allowedForTests` hands out is to be used only with this
// lock held, since adding an entry may move the vector's storage.
std::mutex allowedLock;
std::vector<WhisperDimensions>& allowedForTests() {
    static std::vector<WhisperDimensions> allowed;
    return allowed;
}

// The published sizes are compared first and need no lock; the added ones are searched under it.
bool offered(const WhisperDimensions& d) {
    if (d == publishedDimensions(WhisperSize::base) || d == publishedDimensions(WhisperSize::small)) return true;
    std::lock_guard lock(allowedLock);
    const auto& allowed = allowedForTests();
    return std::find(allowed.begin(), allowed.end(), d) != allowed.end();
}

std::string described(const WhisperDimensions& d) {
    std::string out;
    for (int v : {d.vocab, d.audioContext, d.audioState, d.audioHeads, d.audioLayers, d.textContext, d.textState,
                  d.textHeads, d.textLayers, d.mels})
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// Invariant: `at` never passes `size`, so `size - at` cannot wrap. Comparing the bytes left with
// `n` also avoids `at + n`, which could overflow for a huge `n`.
struct Reader {
    std::ifstream in;
    std::uintmax_t size = 0;
    std::uintmax_t at = 0;

    // The position is where the next read would start, so a fault found in a value just read is
    // given the byte after it: a wrong magic number is reported at byte 4.
    [[noreturn]] void refuse(const std::string& fault) const {
        throw TovikError(kWhisperModelRefused, fault + " no byte " + std::to_string(at));
    }
    // The four bytes are copied as they stand, so the value is taken in the machine's own byte
    // order.
    std::int32_t i32(const char* what) {
        if (size - at < 4) refuse(std::string("o arquivo acaba no meio de: ") + what);
        std::int32_t v = 0;
        in.read(reinterpret_cast<char*>(&v), 4);
        at += 4;
        return v;
    }
    // Moves over bytes without looking at them. The bound matters here because seeking past the
    // end of a file is not itself an error.
    void skip(std::uintmax_t n, const char* what) {
        if (size - at < n) refuse(std::string("o arquivo acaba no meio de: ") + what);
        in.seekg(std::streamoff(n), std::ios::cur);
        at += n;
    }
    std::string text(std::uintmax_t n, const char* what) {
        if (size - at < n) refuse(std::string("o arquivo acaba no meio de: ") + what);
        std::string s(n, '\0');
        in.read(s.data(), std::streamsize(n));
        at += n;
        return s;
    }
};

// The type of the large weights for a file's weight type (its header's
// ftype, without the quantisation version); none for a type not taken.
std::optional<std::int32_t> weightTypeOf(std::int32_t ftype) {
    switch (ftype) {
    case 0: return kF32;
    case 1: return kF16;
    case 2: return 2;  // q4_0
    case 3: return 3;  // q4_1
    // From here the header's numbering and the tensors' part ways: 7 becomes 8, while 8 and 9
    // become 6 and 7. The result is what each large tensor's own header must carry.
    case 7: return 8;  // q8_0
    case 8: return 6;  // q5_0
    case 9: return 7;  // q5_1
    default: return std::nullopt;
    }
}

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

// A tensor as the library makes it: its shape, in ggml's order of
// dimensions (innermost first), and its type.
struct Tensor {
    Shape shape;
    std::int32_t type = kF32;
};

// The tensors a model of these dimensions holds, by name: the large weights
// of `weights`' type, the convolutions' in half floats (in floats when the
// weights are), the rest in floats.
std::map<std::string, Tensor> expectedTensors(const WhisperDimensions& d, std::int32_t weights) {
    std::map<std::string, Tensor> t;
    const std::int32_t conv = weights == kF32 ? kF32 : kF16;
    const std::int64_t s = d.audioState;
    t["encoder.positional_embedding"] = {{s, d.audioContext}};
    t["encoder.conv1.weight"] = {{3, d.mels, s}, conv};
    t["encoder.conv1.bias"] = {{1, s}};
    t["encoder.conv2.weight"] = {{3, s, s}, conv};
    t["encoder.conv2.bias"] = {{1, s}};
    t["encoder.ln_post.weight"] = {{s}};
    t["encoder.ln_post.bias"] = {{s}};
    auto block = [&](const std::string& b, bool cross) {
        t[b + "mlp_ln.weight"] = {{s}};
        t[b + "mlp_ln.bias"] = {{s}};
        t[b + "mlp.0.weight"] = {{s, 4 * s}, weights};
        t[b + "mlp.0.bias"] = {{4 * s}};
        t[b + "mlp.2.weight"] = {{4 * s, s}, weights};
        t[b + "mlp.2.bias"] = {{s}};
        // A decoder block has both attentions, an encoder block just the first; the key has no
        // bias in either.
        for (const std::string a : {"attn", "cross_attn"}) {
            if (a == "cross_attn" && !cross) break;
            t[b + a + "_ln.weight"] = {{s}};
            t[b + a + "_ln.bias"] = {{s}};
            t[b + a + ".query.weight"] = {{s, s}, weights};
            t[b + a + ".query.bias"] = {{s}};
            t[b + a + ".key.weight"] = {{s, s}, weights};
            t[b + a + ".value.weight"] = {{s, s}, weights};
            t[b + a + ".value.bias"] = {{s}};
            t[b + a + ".out.weight"] = {{s, s}, weights};
            t[b + a + ".out.bias"] = {{s}};
        }
    };
    for (int i = 0; i < d.audioLayers; ++i) block("encoder.blocks." + std::to_string(i) + ".", false);
    t["decoder.positional_embedding"] = {{s, d.textContext}};
    t["decoder.token_embedding.weight"] = {{s, d.vocab}, weights};
    t["decoder.ln.weight"] = {{s}};
    t["decoder.ln.bias"] = {{s}};
    for (int i = 0; i < d.textLayers; ++i) block("decoder.blocks." + std::to_string(i) + ".", true);
    return t;
}

// Bytes of a tensor's values; none when they do not fill whole blocks.
std::optional<std::uintmax_t> valueBytes(std::uintmax_t elements, std::int32_t type) {
    const auto size = typeSize(type);
    if (!size || elements % std::uintmax_t(size->second) != 0) return std::nullopt;
    return elements / std::uintmax_t(size->second) * std::uintmax_t(size->first);
}

// The least and the most bytes the tensors of a model take in its file,
// their headers included: a header gives from the dimensions its shape
// needs up to four.
std::optional<std::pair<std::uintmax_t, std::uintmax_t>> tensorBytes(const std::map<std::string, Tensor>& tensors) {
    std::uintmax_t least = 0, most = 0;
    for (const auto& [name, tensor] : tensors) {
        std::uintmax_t elements = 1;
        std::size_t needed = 1;
        for (std::size_t i = 0; i < tensor.shape.size(); ++i) {
            elements *= std::uintmax_t(tensor.shape[i]);
            // Trailing ones may be left out of a header, inner ones may not: {1, 512} needs two
            // dimensions, {512} one. So base's "encoder.conv1.bias" takes at least 12 + 8 + 18 +
            // 2048 = 2086 bytes, and 2094 with all four dimensions written.
            if (tensor.shape[i] != 1) needed = i + 1;
        }
        const auto values = valueBytes(elements, tensor.type);
        if (!values) return std::nullopt;
        least += 12 + 4 * needed + name.size() + *values;
        most += 12 + 4 * 4 + name.size() + *values;
    }
    return std::pair{least, most};
}

}  // namespace

// `offered` compares with these rows, so changing one changes which files are accepted. The values
// stand in the order the file's header gives them.
WhisperDimensions publishedDimensions(WhisperSize size) {
    switch (size) {
    case WhisperSize::small: return {51865, 1500, 768, 12, 12, 448, 768, 12, 12, 80};
    case WhisperSize::base: break;
    }
    return {51865, 1500, 512, 8, 6, 448, 512, 8, 6, 80};
}

// Adding the same dimensions twice keeps one entry, and an entry lasts as long as the process.
void allowWhisperDimensions(const WhisperDimensions& dimensions) {
    std::lock_guard lock(allowedLock);
    auto& allowed = allowedForTests();
    if (std::find(allowed.begin(), allowed.end(), dimensions) == allowed.end()) allowed.push_back(dimensions);
}

// `WhisperModel` runs this before whisper.cpp opens the file and takes the file's size from the
// result. The values of the weights are skipped, not examined, so damage inside them passes here.
WhisperModelFile checkWhisperModel(const std::filesystem::path& file) {
    std::error_code error;
    Reader r;
    r.size = std::filesystem::file_size(file, error);
    // On failure `file_size` returns the largest value there is, which would defeat the reader's
    // bounds, so the error is tested before anything is read.
    if (error || !std::filesystem::is_regular_file(file, error))
        throw TovikError("Não encontrei o modelo do reconhecimento de fala.", file.string());
    r.in.open(file, std::ios::binary);
    if (!r.in) throw TovikError("Não encontrei o modelo do reconhecimento de fala.", "não abre " + file.string());

    if (std::uint32_t(r.i32("o cabeçalho")) != 0x67676d6c) r.refuse("não é um arquivo ggml (número mágico)");
    std::array<std::int32_t, 11> h{};
    for (auto& v : h) v = r.i32("o cabeçalho");
    const WhisperDimensions dimensions{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9]};
    const std::int32_t ftype = h[10];
    // Only the dimensions of an offered model: any others could ask the
    // library for gigabytes before it read a single weight.
    if (!offered(dimensions)) r.refuse("dimensões de nenhum modelo oferecido (" + described(dimensions) + ")");
    // The quantisation version is counted in thousands: 2007 is version 2 of type 7, q8_0.
    // Negative values are turned away first because -2000 % 1000 is 0 and would pass for floats.
    const auto weightType = ftype < 0 ? std::nullopt : weightTypeOf(ftype % 1000);
    if (!weightType) r.refuse("um tipo de peso desconhecido " + std::to_string(ftype));
    auto within = [](std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; };
    const std::int32_t vocab = dimensions.vocab;

    const std::int32_t filterMels = r.i32("os filtros mel"), filterBins = r.i32("os filtros mel");
    // These limits keep the product below at 1 MiB at most, so it cannot overflow.
    if (!within(filterMels, 1, 256) || !within(filterBins, 1, 1024)) r.refuse("filtros mel de tamanho impossível");
    r.skip(std::uintmax_t(filterMels) * std::uintmax_t(filterBins) * 4, "os filtros mel");

    const std::int32_t words = r.i32("o vocabulário");
    // Fewer words than the model's vocabulary are accepted; none at all passes here but fails the
    // test for the space.
    if (!within(words, 0, vocab)) r.refuse("um vocabulário maior que o do modelo");
    bool space = false;  // the decoder looks the lone space up by name
    for (std::int32_t i = 0; i < words; ++i) {
        const std::int32_t length = r.i32("o vocabulário");
        if (!within(length, 0, 1024)) r.refuse("um token de tamanho impossível");
        // The read stands before `|| space` on purpose: the other way round, once the space was
        // found a one-byte token would not be consumed and the following reads would be out of
        // step.
        if (length == 1) space = r.text(1, "o vocabulário") == " " || space;
        else r.skip(std::uintmax_t(length), "o vocabulário");
    }
    if (!space) r.refuse("um vocabulário sem o token de espaço");

    const auto expected = expectedTensors(dimensions, *weightType);
    const auto bytes = tensorBytes(expected);
    if (!bytes) r.refuse("dimensões que partem um bloco do tipo de peso " + std::to_string(ftype));
    // `r.at` is now at the first tensor, so what remains must be tensors alone. A file cut short
    // or with much added is refused before the walk; the range is only as wide as the optional
    // dimensions in the headers.
    if (r.size - r.at < bytes->first || r.size - r.at > bytes->second)
        r.refuse("um arquivo de " + std::to_string(r.size) + " bytes, onde as suas dimensões dão " +
                 std::to_string(r.at + bytes->first) + " a " + std::to_string(r.at + bytes->second));
    std::set<std::string> seen;
    while (r.at < r.size) {
        const std::int32_t dims = r.i32("um cabeçalho de tensor"), nameLength = r.i32("um cabeçalho de tensor"),
                           type = r.i32("um cabeçalho de tensor");
        if (!within(dims, 1, 4) || !within(nameLength, 1, 256)) r.refuse("um cabeçalho de tensor malformado");
        if (!typeSize(type)) r.refuse("um tensor de tipo desconhecido " + std::to_string(type));
        Shape shape;
        std::uintmax_t elements = 1;
        for (std::int32_t d = 0; d < dims; ++d) {
            const std::int32_t n = r.i32("um cabeçalho de tensor");
            if (!within(n, 1, 1 << 24)) r.refuse("uma dimensão de tensor fora do intervalo");
            shape.push_back(n);
            // Four dimensions of up to 2^24 can wrap this product, but it is used only after the
            // shape has matched the expected one.
            elements *= std::uintmax_t(n);
        }
        const std::string name = r.text(std::uintmax_t(nameLength), "um nome de tensor");
        auto wanted = expected.find(name);
        if (wanted == expected.end()) r.refuse("um tensor desconhecido \"" + name + "\"");
        // Trailing ones are evened out before comparing: {512, 1} is taken for {512}, while {512}
        // is not taken for {1, 512}, because a one is added or dropped at the end only.
        const Shape& wantedShape = wanted->second.shape;
        while (shape.size() < wantedShape.size()) shape.push_back(1);
        while (wantedShape.size() < shape.size() && shape.back() == 1) shape.pop_back();
        if (shape != wantedShape) r.refuse("tensor \"" + name + "\" de outra forma");
        // The library takes a tensor only in the type it made it of.
        if (type != wanted->second.type) r.refuse("tensor \"" + name + "\" de outro tipo " + std::to_string(type));
        if (!seen.insert(name).second) r.refuse("tensor \"" + name + "\" duas vezes");
        const auto values = valueBytes(elements, type);
        if (!values) r.refuse("tensor \"" + name + "\" com um bloco incompleto");
        r.skip(*values, "os valores de um tensor");
    }
    // Each name in `seen` was found in `expected` and entered once, so equal counts mean that no
    // tensor is missing.
    if (seen.size() != expected.size())
        r.refuse(std::to_string(expected.size() - seen.size()) + " tensores faltando");
    // whisper.cpp counts a vocabulary of 51865 tokens or more as multilingual.
    return {vocab, dimensions.audioLayers, dimensions.audioState, vocab >= 51865, r.size};
}

}  // namespace tovik::speech
