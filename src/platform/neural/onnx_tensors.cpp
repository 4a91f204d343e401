/*
 * Walks an ONNX model's protobuf bytes directly and collects its float tensors by name, one map
 * per graph. Control goes from the model's graph field to graph(), which hands weights to tensor()
 * and nodes to node(); node() calls graph() again for nested subgraphs. A Fields cursor reads each
 * message, and the spans it yields are views of the caller's bytes until tensor() copies the
 * floats out. Malformed input throws through unreadable(), so no partial result is returned.
 */
#include "platform/neural/onnx_tensors.h"

#include "document/tovik_error.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace tovik::neural {

namespace {

static_assert(std::endian::native == std::endian::little, "ONNX stores its raw tensors little-endian");

constexpr int kDeepest = 16;  // subgraphs within subgraphs; real models nest two or three

[[noreturn]] void unreadable(const char* why) { throw TovikError("Não deu para ler o modelo.", why); }

// One protobuf message's fields, in order.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    struct Field {
        std::uint32_t number = 0;
        int wire = 0;
        std::uint64_t value = 0;              // varint and fixed fields
        std::span<const std::uint8_t> bytes;  // length-delimited ones
    };

    // Empty only when the cursor stands exactly at the end; a field cut short throws instead. The
    // payload is consumed before returning, so callers can ignore fields they do not know.
    std::optional<Field> next() {
        if (at_ == bytes_.size()) return std::nullopt;
        Field f;
        const std::uint64_t key = varint();
        f.number = std::uint32_t(key >> 3);
        f.wire = int(key & 7);
        switch (f.wire) {
        case 0: f.value = varint(); break;
        case 1: f.value = fixed(8); break;
        case 5: f.value = fixed(4); break;
        case 2: {
            const std::uint64_t length = varint();
            // Compared with what remains, not as at_ + length, because a huge length could wrap
            // that sum around. This keeps at_ from passing the end.
            if (length > bytes_.size() - at_) unreadable("a field runs past the end");
            f.bytes = bytes_.subspan(at_, std::size_t(length));
            at_ += std::size_t(length);
            break;
        }
        default: unreadable("an unknown wire type");
        }
        return f;
    }

    bool atEnd() const noexcept { return at_ == bytes_.size(); }

    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ == bytes_.size()) unreadable("a number runs past the end");
            const std::uint8_t b = bytes_[at_++];
            // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        unreadable("a number longer than ten bytes");
    }

private:
    std::uint64_t fixed(std::size_t size) {
        if (size > bytes_.size() - at_) unreadable("a field runs past the end");
        std::uint64_t v = 0;
        // Filling the low bytes of a zeroed value is right only on a little-endian machine; a
        // 4-byte field leaves the upper half zero.
        std::memcpy(&v, bytes_.data() + at_, size);
        at_ += size;
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::string text(std::span<const std::uint8_t> bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// A TensorProto: its name and, when it holds floats, its values.
std::optional<std::pair<std::string, OnnxTensor>> tensor(std::span<const std::uint8_t> bytes) {
    OnnxTensor t;
    std::string name;
    std::int64_t type = 0;
    std::span<const std::uint8_t> raw;
    Fields fields(bytes);
    while (auto f = fields.next()) {
        if (f->number == 1 && f->wire == 0) t.dims.push_back(std::int64_t(f->value));
        else if (f->number == 1 && f->wire == 2) {
            // Packed dims: bare varints one after another.
            for (Fields numbers(f->bytes); !numbers.atEnd();) t.dims.push_back(std::int64_t(numbers.varint()));
        } else if (f->number == 2 && f->wire == 0) type = std::int64_t(f->value);
        else if (f->number == 4 && f->wire == 2) {
            // Packed floats may arrive in several pieces, so each one is appended to the values
            // already read.
            if (f->bytes.size() % 4) unreadable("packed floats of a broken length");
            const std::size_t first = t.values.size();
            t.values.resize(first + f->bytes.size() / 4);
            std::memcpy(t.values.data() + first, f->bytes.data(), f->bytes.size());
        } else if (f->number == 4 && f->wire == 5) t.values.push_back(std::bit_cast<float>(std::uint32_t(f->value)));
        else if (f->number == 8 && f->wire == 2) name = text(f->bytes);
        else if (f->number == 9 && f->wire == 2) raw = f->bytes;
        else if (f->number == 14 && f->wire == 0 && f->value == 1) unreadable("tensors stored outside the file");
    }
    // Tested after the loop because the fields may come in any order.
    if (type != 1) return std::nullopt;  // only floats are weights here
    // Raw bytes replace any values gathered from the float fields; they are not appended.
    if (!raw.empty()) {
        if (raw.size() % 4) unreadable("raw floats of a broken length");
        t.values.resize(raw.size() / 4);
        std::memcpy(t.values.data(), raw.data(), raw.size());
    }
    // Starting at 1 makes a tensor without dims a scalar holding one float. Dims {2, 3} need six
    // floats, or 24 raw bytes.
    std::uint64_t count = 1;
    for (std::int64_t d : t.dims) {
        // Both factors are at most 2^31 when multiplied, so the product fits in 64 bits. 65536 ×
        // 65536 gives 2^32 and is refused just below.
        if (d < 0 || d > (std::int64_t(1) << 31)) unreadable("a dimension out of range");
        count *= std::uint64_t(d);
        if (count > (std::uint64_t(1) << 31)) unreadable("a tensor too large");
    }
    if (count != t.values.size()) unreadable("a tensor whose data does not match its dims");
    return std::pair{std::move(name), std::move(t)};
}

// Declared ahead because node() and graph() call each other.
void graph(std::span<const std::uint8_t> bytes, std::vector<OnnxTensors>& out, int depth);

// A NodeProto: a Constant's value under its output's name, and the
// subgraphs of its attributes.
void node(std::span<const std::uint8_t> bytes, OnnxTensors& own, std::vector<OnnxTensors>& out, int depth) {
    std::string op, output;
    std::optional<OnnxTensor> value;
    std::vector<std::span<const std::uint8_t>> subgraphs;
    Fields fields(bytes);
    while (auto f = fields.next()) {
        if (f->wire != 2) continue;
        // Only the first non-empty output name is kept.
        if (f->number == 2 && output.empty()) output = text(f->bytes);
        else if (f->number == 4) op = text(f->bytes);
        else if (f->number == 5) {
            Fields attribute(f->bytes);
            std::string name;
            std::span<const std::uint8_t> t;
            while (auto a = attribute.next()) {
                if (a->wire != 2) continue;
                if (a->number == 1) name = text(a->bytes);
                else if (a->number == 5) t = a->bytes;
                else if (a->number == 6 || a->number == 11) subgraphs.push_back(a->bytes);
            }
            // The attribute's name may follow its tensor, so both are gathered before this test. A
            // tensor that is not of floats leaves value unset.
            if (name == "value" && !t.empty())
                if (auto found = tensor(t)) value = std::move(found->second);
        }
    }
    // Waits for the whole node to be read, since the operator's name may come after its
    // attributes.
    if (op == "Constant" && value && !output.empty()) own[output] = std::move(*value);
    for (auto sub : subgraphs) graph(sub, out, depth + 1);
}

void graph(std::span<const std::uint8_t> bytes, std::vector<OnnxTensors>& out, int depth) {
    // The model's main graph is depth 0, so sixteen levels below it pass and the next throws,
    // which bounds the recursion.
    if (depth > kDeepest) unreadable("subgraphs nested too deep");
    // Takes the slot before any subgraph is read, so a graph comes before those nested in it. An
    // index is kept, not a reference, because the recursion grows `out` and may move its elements.
    const std::size_t index = out.size();
    out.emplace_back();
    OnnxTensors own;
    Fields fields(bytes);
    while (auto f = fields.next()) {
        if (f->wire != 2) continue;
        if (f->number == 1) node(f->bytes, own, out, depth);
        else if (f->number == 5)
            if (auto found = tensor(f->bytes)) own[found->first] = std::move(found->second);
    }
    out[index] = std::move(own);
}

}  // namespace

std::vector<OnnxTensors> onnxTensors(std::span<const std::uint8_t> bytes) {
    std::vector<OnnxTensors> all;
    Fields model(bytes);
    bool found = false;
    while (auto f = model.next())
        if (f->number == 7 && f->wire == 2) {
            graph(f->bytes, all, 0);
            found = true;
        }
    if (!found) unreadable("no graph");
    // Graphs without float tensors are dropped, so a position in the result does not tell which
    // graph of the model it came from.
    std::erase_if(all, [](const OnnxTensors& t) { return t.empty(); });
    return all;
}

}  // namespace tovik::neural
