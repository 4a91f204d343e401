/*
 * Runs a TFLite network on the CPU with plain float loops. The constructor walks the flatbuffer
 * through readers that check offsets, copies tensors and weights out of it, and has `prepare`
 * check and complete each operation, refusing kinds it has no kernel for. A run goes through the
 * operations in file order, each kernel reading and writing tensors of one shared list. The
 * kernels index without checks of their own and lean on what `prepare` established. A caller fills
 * the input span, runs, and reads the output span before the next run overwrites it.
 */
#include "platform/neural/lite_network.h"

#include "document/tovik_error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace tovik::neural {

namespace {

// ---- The flatbuffer, read with every offset checked ----

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file by absolute offset. It keeps a view, not a copy, so the file has to stay in
// memory while a `Bytes` or a `Table` built on it is in use.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : b_(bytes) {}

    template <class T>
    T read(std::size_t at) const {
        // The first test keeps the subtraction from wrapping below zero. With 10 bytes, a 4-byte
        // read is taken at 6 and refused at 7.
        if (at > b_.size() || b_.size() - at < sizeof(T)) throw Malformed("um deslocamento além do fim");
        T value;
        // Copied out, because an offset need not be aligned for `T`.
        std::memcpy(&value, b_.data() + at, sizeof(T));
        return value;
    }
    std::size_t size() const { return b_.size(); }
    // Checks a whole stretch at once, so the pointer may be read for `length` bytes without
    // further tests.
    const std::uint8_t* at(std::size_t offset, std::size_t length) const {
        if (offset > b_.size() || b_.size() - offset < length) throw Malformed("um vetor além do fim");
        return b_.data() + offset;
    }

private:
    std::span<const std::uint8_t> b_;
};

// One flatbuffer table. Its first 4 bytes lead to a vtable, which holds, for each field index, the
// field's distance from the start of the table. Fields are asked for by their index in the schema.
class Table {
public:
    Table(const Bytes& b, std::size_t at) : b_(&b), at_(at) {
        // The stored distance is signed and subtracted, so the vtable can lie on either side of
        // the table. A table at 100 that holds 20 has its vtable at 80.
        const std::int64_t vtable = std::int64_t(at) - b.read<std::int32_t>(at);
        if (vtable < 0) throw Malformed("uma tabela sem a sua vtable");
        vtable_ = std::size_t(vtable);
        vtableSize_ = b.read<std::uint16_t>(vtable_);
        // A vtable opens with two 16-bit sizes, its own and the table's; the field entries begin
        // after them.
        if (vtableSize_ < 4) throw Malformed("uma vtable curta");
    }

    // The field's position, or nothing when it is absent.
    std::optional<std::size_t> field(int index) const {
        const std::size_t entry = 4 + 2 * std::size_t(index);
        // A vtable may end before the entry when trailing fields were left out. Field 3 has its
        // entry at byte 10, so a vtable shorter than 12 bytes means it is absent.
        if (entry + 2 > vtableSize_) return std::nullopt;
        const std::uint16_t offset = b_->read<std::uint16_t>(vtable_ + entry);
        if (offset == 0) return std::nullopt;
        return at_ + offset;
    }
    template <class T>
    T scalar(int index, T fallback) const {
        const auto f = field(index);
        // Writers may leave out a field that holds its default, hence the fallback.
        return f ? b_->read<T>(*f) : fallback;
    }
    std::optional<Table> table(int index) const {
        const auto f = field(index);
        if (!f) return std::nullopt;
        // The distance to a subtable is unsigned and counts from the field itself, so it points
        // forwards.
        return Table(*b_, *f + b_->read<std::uint32_t>(*f));
    }
    // A vector's first element and length.
    std::pair<std::size_t, std::size_t> vector(int index, std::size_t elementSize) const {
        const auto f = field(index);
        // An absent vector reads as an empty one.
        if (!f) return {0, 0};
        // The distance lands on the vector's 4-byte length; the elements follow it.
        const std::size_t start = *f + b_->read<std::uint32_t>(*f);
        const std::size_t count = b_->read<std::uint32_t>(start);
        // Called for its check alone: the elements must lie inside the file before a caller sizes
        // an array by `count`.
        b_->at(start + 4, count * elementSize);
        return {start + 4, count};
    }
    std::vector<Table> tables(int index) const {
        const auto [start, count] = vector(index, 4);
        std::vector<Table> out;
        for (std::size_t i = 0; i < count; ++i) {
            // Each element holds a distance counted from its own slot, not from the start of the
            // vector.
            const std::size_t slot = start + 4 * i;
            out.emplace_back(*b_, slot + b_->read<std::uint32_t>(slot));
        }
        return out;
    }
    std::vector<int> ints(int index) const {
        const auto [start, count] = vector(index, 4);
        std::vector<int> out(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = b_->read<std::int32_t>(start + 4 * i);
        return out;
    }
    std::string text(int index) const {
        const auto [start, count] = vector(index, 1);
        if (count == 0) return {};
        return std::string(reinterpret_cast<const char*>(b_->at(start, count)), count);
    }
    // A view into the file; the constructor copies out what it keeps.
    std::span<const std::uint8_t> bytes(int index) const {
        const auto [start, count] = vector(index, 1);
        if (count == 0) return {};
        return {b_->at(start, count), count};
    }

private:
    const Bytes* b_;
    std::size_t at_;
    std::size_t vtable_ = 0;
    std::uint16_t vtableSize_ = 0;
};

// ---- The network ----

enum Builtin : int {
    // These are the operator numbers of TFLite's schema, compared directly with the codes in the
    // file, so they must not be renumbered.
    kAdd = 0,
    kAveragePool = 1,
    kConv = 3,
    kDepthwise = 4,
    kDequantize = 6,
    kLogistic = 14,
    kMul = 18,
    kRelu = 19,
    kRelu6 = 21,
    kResizeBilinear = 23,
    kCustom = 32,
    kMean = 40,
    kHardSwish = 117,
};
constexpr int kTransposeBias = 1000;  // our own code for the custom operator

// Arithmetic is done on float tensors only. Half floats are taken as constants to be widened, and
// int32 as the axes of a mean or the size of a resize.
enum TensorType : int { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };

// Either `values` or `ints` is filled, according to `type`. A half-float constant has its numbers
// widened into `values` but keeps its type, so operators refuse it until a dequantize step has
// copied it into a float tensor. `constant` marks numbers known at loading, which `prepare` lets
// no operation write.
struct Tensor {
    std::array<int, 4> shape{1, 1, 1, 1};  // N, H, W, C
    int rank = 0;
    int type = kFloat32;
    bool constant = false;
    std::vector<float> values;
    std::vector<std::int32_t> ints;

    int h() const { return shape[1]; }
    int w() const { return shape[2]; }
    int c() const { return shape[3]; }
    std::size_t count() const { return std::size_t(shape[0]) * shape[1] * shape[2] * shape[3]; }
};

// The constructor fills in the kind, the tensor indexes and the options; `prepare` adds the
// padding and, for convolutions, the filter size and weights. The kernels only read it.
struct Operation {
    int kind = 0;
    std::vector<int> in, out;
    bool same = true;  // SAME padding, else VALID
    int strideW = 1, strideH = 1, dilationW = 1, dilationH = 1;
    int filterW = 1, filterH = 1, multiplier = 1;
    int activation = 0;  // 0 none, 1 relu, 3 relu6
    bool alignCorners = false, halfPixel = false;
    int padTop = 0, padLeft = 0;
    std::vector<float> weights;  // relaid for the inner loop over output channels
};

// Widens a half float by moving its fields: the exponent bias goes from 15 to 127 and the 10
// mantissa bits move up by 13 to head the 23. 0x3C00 has exponent 15 and mantissa 0, which gives
// exponent 127 and so 1.0.
float half(std::uint16_t h) {
    const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
    const int exponent = (h >> 10) & 0x1f;
    const std::uint32_t mantissa = h & 0x3ff;
    if (exponent == 0) {
        // Zero and subnormals have no hidden leading 1, so their value is the mantissa × 2^-24.
        // Negating keeps the sign of -0 too.
        const float v = std::ldexp(float(mantissa), -24);
        return sign ? -v : v;
    }
    // Infinity and NaN need the all-ones exponent; rebiasing would give 31 - 15 + 127 = 143, an
    // ordinary number.
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | std::uint32_t(exponent - 15 + 127) << 23 | mantissa << 13);
}

// The padding before the first cell under SAME. An odd total leaves its extra cell at the far end:
// 224 cells to 112 at stride 2 with a filter of 3 need 111 × 2 + 3 - 224 = 1, and 1 / 2 puts 0 in
// front.
int samePadding(int in, int out, int stride, int filter, int dilation) {
    // Dilation spreads the filter out: 3 taps at dilation 2 span 5 cells.
    const int effective = (filter - 1) * dilation + 1;
    return std::max(0, ((out - 1) * stride + effective - in)) / 2;
}

// The output size along one side. For 7 cells, stride 2 and a filter of 3, SAME gives (7 + 1) / 2
// = 4 and VALID gives (7 - 3 + 2) / 2 = 3. A VALID filter wider than its input gives 0 or less,
// which matches no tensor, since dimensions start at 1.
int windowOut(int in, int stride, int filter, int dilation, bool same) {
    const int effective = (filter - 1) * dilation + 1;
    return same ? (in + stride - 1) / stride : (in - effective + stride) / stride;
}

void activate(float* v, std::size_t n, int activation) {
    if (activation == 1)
        for (std::size_t i = 0; i < n; ++i) v[i] = std::max(v[i], 0.0f);
    else if (activation == 3)
        for (std::size_t i = 0; i < n; ++i) v[i] = std::clamp(v[i], 0.0f, 6.0f);
}

// The constructor turns the `Malformed` thrown here into the TovikError that its caller sees.
void require(bool condition, const char* what) {
    if (!condition) throw Malformed(what);
}

}  // namespace

// The tensors of the whole network sit in one list and operations name them by index, so results
// pass from one operator to the next through it. The list stops growing before the first operation
// is prepared, which keeps references from `t` valid.
struct LiteNetwork::State {
    std::vector<Tensor> tensors;
    std::vector<Operation> operations;
    int input = 0, output = 0;

    // The checked way to a tensor, for loading. The kernels index directly, with numbers that went
    // through here.
    Tensor& t(int index) {
        require(index >= 0 && std::size_t(index) < tensors.size(), "um índice de tensor fora do intervalo");
        return tensors[std::size_t(index)];
    }

    void prepare(Operation& op);
    void conv(const Operation& op);
    void depthwise(const Operation& op);
    void transposed(const Operation& op);
    void pool(const Operation& op);
    void mean(const Operation& op);
    void elementwise(const Operation& op);
    void resize(const Operation& op);
    void unary(const Operation& op);
};

// Checks one operation against the shapes of its tensors and works out what its kernel needs. It
// must run after the options are read, and in file order: weights that come from a dequantize step
// count as constant only once that step has been handled.
void LiteNetwork::State::prepare(Operation& op) {
    auto floats = [&](int index) -> Tensor& {
        Tensor& x = t(index);
        // An int32 tensor has empty `values`, so a kernel given one would read past the end.
        require(x.type == kFloat32, "um operador sobre um tensor que não é float");
        return x;
    };
    auto constantFloats = [&](int index, std::size_t count) -> Tensor& {
        Tensor& x = floats(index);
        // The kernels read one bias per output channel without looking at the length, so it has to
        // match here.
        require(x.constant && x.values.size() == count, "pesos do tamanho errado");
        return x;
    };
    const auto arity = [&](std::size_t inputs) {
        require(op.in.size() >= inputs && op.out.size() == 1, "um operador com as entradas erradas");
    };
    // Writing to a constant would spoil it for later runs, and writing to the input would destroy
    // what the caller put there.
    for (int o : op.out) require(!t(o).constant && o != input, "um operador que escreve numa constante ou na entrada");
    // Most kernels walk rows, columns and channels only, so a batch holds one picture.
    for (int o : op.out) require(t(o).shape[0] == 1, "um lote de mais de um");
    if (!op.in.empty()) require(t(op.in[0]).shape[0] == 1, "um lote de mais de um");
    switch (op.kind) {
    case kConv:
    case kDepthwise:
    case kTransposeBias: {
        arity(3);
        Tensor& x = floats(op.in[0]);
        Tensor& y = floats(op.out[0]);
        require(!y.constant, "uma saída que é constante");
        const Tensor& w = floats(op.in[1]);
        // The filters are copied into `op.weights` once, during loading, so values computed by a
        // run would not reach the kernel.
        require(w.rank == 4 && w.constant, "filtros que não são constantes");
        // Among other things, a stride of 0 would divide by zero in `windowOut`.
        require(op.strideW >= 1 && op.strideH >= 1 && op.dilationW >= 1 && op.dilationH >= 1 && op.strideW <= 64 &&
                    op.strideH <= 64 && op.dilationW <= 64 && op.dilationH <= 64,
                "um passo fora do intervalo");
        const int kh = w.shape[1], kw = w.shape[2];
        // A convolution's filter size comes from its weight tensor; only pooling has it in the
        // options.
        op.filterH = kh, op.filterW = kw;
        const int cout = y.c();
        constantFloats(op.in[2], std::size_t(cout));
        if (op.kind == kTransposeBias) {
            require(w.shape[0] == cout && w.shape[3] == x.c(), "filtros transpostos de outra forma");
            // SAME gives input × stride, VALID the full reach of the last filter: 4 rows at stride
            // 2 with a filter of 3 give 8 or 3 × 2 + 3 = 9.
            const int oh = op.same ? x.h() * op.strideH : (x.h() - 1) * op.strideH + kh;
            const int ow = op.same ? x.w() * op.strideW : (x.w() - 1) * op.strideW + kw;
            require(y.h() == oh && y.w() == ow, "a saída de uma convolução transposta de outro tamanho");
            // Half of what the filters reach beyond the output is cut in front. For 4 rows, stride
            // 2, a filter of 4 and SAME, 3 × 2 + 4 - 8 = 2 gives 1; under VALID nothing is cut.
            op.padTop = std::max(0, (x.h() - 1) * op.strideH + kh - oh) / 2;
            op.padLeft = std::max(0, (x.w() - 1) * op.strideW + kw - ow) / 2;
            op.weights = w.values;  // [cout][kh][kw][cin]
            return;
        }
        // The output was allocated from the shape in the file, so that shape has to agree with the
        // one the options imply.
        require(y.h() == windowOut(x.h(), op.strideH, kh, op.dilationH, op.same) &&
                    y.w() == windowOut(x.w(), op.strideW, kw, op.dilationW, op.same),
                "uma saída de outro tamanho");
        op.padTop = op.same ? samePadding(x.h(), y.h(), op.strideH, kh, op.dilationH) : 0;
        op.padLeft = op.same ? samePadding(x.w(), y.w(), op.strideW, kw, op.dilationW) : 0;
        if (op.kind == kDepthwise) {
            // Each input channel feeds `multiplier` output channels: 2 channels with a multiplier
            // of 3 need filters for 6.
            require(w.shape[0] == 1 && w.shape[3] == cout && op.multiplier >= 1 && x.c() * op.multiplier == cout,
                    "filtros depthwise de outra forma");
            op.weights = w.values;  // [kh][kw][cout] already
            return;
        }
        const int cin = x.c();
        require(w.shape[0] == cout && w.shape[3] == cin, "filtros de outra forma");
        // [cout][kh][kw][cin] → [kh][kw][cin][cout]
        op.weights.assign(w.values.size(), 0);
        // With output channels innermost, `conv` can add one input value times a run of adjacent
        // weights. For 2 input and 3 output channels, the weight of filter cell 1, input 0, output
        // 2 lands at (1 × 2 + 0) × 3 + 2 = 8.
        for (int o = 0; o < cout; ++o)
            for (int k = 0; k < kh * kw; ++k)
                for (int i = 0; i < cin; ++i)
                    op.weights[(std::size_t(k) * cin + i) * cout + o] = w.values[(std::size_t(o) * kh * kw + k) * cin + i];
        return;
    }
    case kAveragePool: {
        arity(1);
        const Tensor& x = floats(op.in[0]);
        const Tensor& y = floats(op.out[0]);
        require(op.strideW >= 1 && op.strideH >= 1 && op.filterW >= 1 && op.filterH >= 1 &&
                    op.strideW <= x.w() + 1 && op.strideH <= x.h() + 1 && op.filterW <= x.w() + 1 && op.filterH <= x.h() + 1,
                "um pool de tamanho diferente da entrada");
        require(y.c() == x.c() && y.h() == windowOut(x.h(), op.strideH, op.filterH, 1, op.same) &&
                    y.w() == windowOut(x.w(), op.strideW, op.filterW, 1, op.same),
                "a saída de um pool de outro tamanho");
        op.padTop = op.same ? samePadding(x.h(), y.h(), op.strideH, op.filterH, 1) : 0;
        op.padLeft = op.same ? samePadding(x.w(), y.w(), op.strideW, op.filterW, 1) : 0;
        return;
    }
    case kMean: {
        arity(2);
        const Tensor& x = floats(op.in[0]);
        const Tensor& axes = t(op.in[1]);
        const Tensor& y = floats(op.out[0]);
        std::vector<int> a(axes.ints.begin(), axes.ints.end());
        // Sorted so that axes given as 2, 1 pass too. They are rows and columns, the only pair
        // `mean` folds.
        std::sort(a.begin(), a.end());
        require(axes.type == kInt32 && a == std::vector<int>{1, 2}, "uma média sobre outros eixos");
        require(y.h() == 1 && y.w() == 1 && y.c() == x.c(), "a saída de uma média de outro tamanho");
        return;
    }
    case kAdd:
    case kMul: {
        arity(2);
        const Tensor& a = floats(op.in[0]);
        const Tensor& b = floats(op.in[1]);
        const Tensor& y = floats(op.out[0]);
        // An operand has the output's shape, one value per channel, or a single value. Against a
        // 1×8×8×16 output that is 1024, 16 or 1 values; 1×8×8×1 is refused, as `elementwise` has
        // no index for it.
        const auto fits = [&](const Tensor& x) {
            return x.shape == y.shape || (x.count() == std::size_t(y.c()) && x.c() == y.c()) || x.count() == 1;
        };
        require(fits(a) && fits(b), "operandos que não se expandem juntos");
        return;
    }
    case kResizeBilinear: {
        arity(2);
        const Tensor& x = floats(op.in[0]);
        const Tensor& size = t(op.in[1]);
        const Tensor& y = floats(op.out[0]);
        // Height comes first. `resize` works from the output tensor's shape and never reads this
        // operand, so the two must agree.
        require(size.type == kInt32 && size.ints.size() == 2 && size.ints[0] == y.h() && size.ints[1] == y.w(),
                "um redimensionamento para outro tamanho");
        // The two flags place the samples in different ways, so at most one may be set.
        require(y.c() == x.c() && !(op.alignCorners && op.halfPixel), "um redimensionamento de outro tipo");
        return;
    }
    case kRelu:
    case kRelu6:
    case kLogistic:
    case kHardSwish: {
        arity(1);
        // Equal counts are enough, since `unary` treats the values as one flat list.
        require(floats(op.in[0]).count() == floats(op.out[0]).count(), "uma saída de outro tamanho");
        return;
    }
    // Also catches the -1 given to unknown custom operators. A new kind needs a case here and,
    // unless `unary` handles it, one in `run`.
    default: throw Malformed("um operador que o programa não roda (" + std::to_string(op.kind) + ")");
    }
}

// Starts each output cell from the bias, adds each input value times its run of output weights,
// then applies the fused activation. The loop order follows the layout made by `prepare`.
void LiteNetwork::State::conv(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const float* bias = tensors[std::size_t(op.in[2])].values.data();
    const int cin = x.c(), cout = y.c();
    // A 1×1 filter at stride 1 has no padding and reads the cell at its own position, so the
    // window arithmetic and edge tests can be left out.
    const bool pointwise = op.filterH == 1 && op.filterW == 1 && op.strideH == 1 && op.strideW == 1;
    for (int oy = 0; oy < y.h(); ++oy)
        for (int ox = 0; ox < y.w(); ++ox) {
            // `__restrict` tells the compiler that output and weights do not overlap, which lets
            // it vectorise the inner loop.
            float* __restrict o = y.values.data() + (std::size_t(oy) * y.w() + ox) * cout;
            std::copy(bias, bias + cout, o);
            if (pointwise) {
                const float* in = x.values.data() + (std::size_t(oy) * x.w() + ox) * cin;
                for (int i = 0; i < cin; ++i) {
                    const float v = in[i];
                    const float* __restrict w = op.weights.data() + std::size_t(i) * cout;
                    for (int c = 0; c < cout; ++c) o[c] += v * w[c];
                }
            } else {
                for (int ky = 0; ky < op.filterH; ++ky) {
                    // With stride 2, padding 1, dilation 1 and a filter of 3, output row 0 looks
                    // at input rows -1, 0 and 1.
                    const int iy = oy * op.strideH - op.padTop + ky * op.dilationH;
                    // Leaving out a cell beyond the edge is the same as padding with zeros.
                    if (iy < 0 || iy >= x.h()) continue;
                    for (int kx = 0; kx < op.filterW; ++kx) {
                        const int ix = ox * op.strideW - op.padLeft + kx * op.dilationW;
                        if (ix < 0 || ix >= x.w()) continue;
                        const float* in = x.values.data() + (std::size_t(iy) * x.w() + ix) * cin;
                        // Each filter cell owns a block of cin × cout weights.
                        const float* wk = op.weights.data() + std::size_t(ky * op.filterW + kx) * cin * cout;
                        for (int i = 0; i < cin; ++i) {
                            const float v = in[i];
                            const float* __restrict w = wk + std::size_t(i) * cout;
                            for (int c = 0; c < cout; ++c) o[c] += v * w[c];
                        }
                    }
                }
            }
            activate(o, std::size_t(cout), op.activation);
        }
}

// Windows move as in `conv`, but an output channel reads a single input channel, so a filter cell
// holds only cout weights.
void LiteNetwork::State::depthwise(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const float* bias = tensors[std::size_t(op.in[2])].values.data();
    const int cin = x.c(), cout = y.c(), m = op.multiplier;
    for (int oy = 0; oy < y.h(); ++oy)
        for (int ox = 0; ox < y.w(); ++ox) {
            float* __restrict o = y.values.data() + (std::size_t(oy) * y.w() + ox) * cout;
            std::copy(bias, bias + cout, o);
            for (int ky = 0; ky < op.filterH; ++ky) {
                const int iy = oy * op.strideH - op.padTop + ky * op.dilationH;
                if (iy < 0 || iy >= x.h()) continue;
                for (int kx = 0; kx < op.filterW; ++kx) {
                    const int ix = ox * op.strideW - op.padLeft + kx * op.dilationW;
                    if (ix < 0 || ix >= x.w()) continue;
                    const float* __restrict in = x.values.data() + (std::size_t(iy) * x.w() + ix) * cin;
                    const float* __restrict w = op.weights.data() + std::size_t(ky * op.filterW + kx) * cout;
                    // Output channel c reads input channel c / m: with m = 3, outputs 3 to 5 read
                    // input 1. The separate loop for 1 spares the division.
                    if (m == 1)
                        for (int c = 0; c < cout; ++c) o[c] += in[c] * w[c];
                    else
                        for (int c = 0; c < cout; ++c) o[c] += in[c / m] * w[c];
                }
            }
            activate(o, std::size_t(cout), op.activation);
        }
}

// Works the other way round from `conv`: each input cell spreads a patch the size of the filter
// over the output, and overlapping patches add up. The bias is therefore laid over the whole
// output first, and the activation waits for the last patch, since clipping partial sums would
// change the result.
void LiteNetwork::State::transposed(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const float* bias = tensors[std::size_t(op.in[2])].values.data();
    const int cin = x.c(), cout = y.c(), kh = op.filterH, kw = op.filterW;
    for (std::size_t p = 0; p < std::size_t(y.h()) * y.w(); ++p)
        std::copy(bias, bias + cout, y.values.data() + p * cout);
    for (int iy = 0; iy < x.h(); ++iy)
        for (int ix = 0; ix < x.w(); ++ix) {
            const float* in = x.values.data() + (std::size_t(iy) * x.w() + ix) * cin;
            for (int ky = 0; ky < kh; ++ky) {
                // At stride 2 with padding 1 and a filter of 4, input row 1 reaches output rows 1
                // to 4. What falls outside the output is dropped.
                const int oy = iy * op.strideH + ky - op.padTop;
                if (oy < 0 || oy >= y.h()) continue;
                for (int kx = 0; kx < kw; ++kx) {
                    const int ox = ix * op.strideW + kx - op.padLeft;
                    if (ox < 0 || ox >= y.w()) continue;
                    float* o = y.values.data() + (std::size_t(oy) * y.w() + ox) * cout;
                    for (int c = 0; c < cout; ++c) {
                        // These weights keep the file's order, with input channels innermost, so
                        // the inner loop is a sum over adjacent inputs.
                        const float* w = op.weights.data() + ((std::size_t(c) * kh + ky) * kw + kx) * cin;
                        float sum = 0;
                        for (int i = 0; i < cin; ++i) sum += in[i] * w[i];
                        o[c] += sum;
                    }
                }
            }
        }
    activate(y.values.data(), y.values.size(), op.activation);
}

// Divides by the number of cells that lie inside the input, not by the filter's size: a 3×3 window
// over a corner, with one row and one column of padding, divides by 4.
void LiteNetwork::State::pool(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const int c = x.c();
    std::vector<float> sum(std::size_t(c), 0.0f);
    for (int oy = 0; oy < y.h(); ++oy)
        for (int ox = 0; ox < y.w(); ++ox) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            int cells = 0;
            for (int ky = 0; ky < op.filterH; ++ky) {
                const int iy = oy * op.strideH - op.padTop + ky;
                if (iy < 0 || iy >= x.h()) continue;
                for (int kx = 0; kx < op.filterW; ++kx) {
                    const int ix = ox * op.strideW - op.padLeft + kx;
                    if (ix < 0 || ix >= x.w()) continue;
                    const float* in = x.values.data() + (std::size_t(iy) * x.w() + ix) * c;
                    for (int k = 0; k < c; ++k) sum[std::size_t(k)] += in[k];
                    ++cells;
                }
            }
            float* o = y.values.data() + (std::size_t(oy) * y.w() + ox) * c;
            // A window with no cell inside the input gives 0 instead of dividing by 0.
            for (int k = 0; k < c; ++k) o[k] = cells ? sum[std::size_t(k)] / float(cells) : 0.0f;
            activate(o, std::size_t(c), op.activation);
        }
}

// Folds rows and columns into one value per channel, summing straight into the output, which holds
// exactly c values. It is zeroed first because it still holds the result of the run before.
void LiteNetwork::State::mean(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const int c = x.c();
    const std::size_t cells = std::size_t(x.h()) * x.w();
    std::fill(y.values.begin(), y.values.end(), 0.0f);
    for (std::size_t p = 0; p < cells; ++p)
        for (int k = 0; k < c; ++k) y.values[std::size_t(k)] += x.values[p * c + k];
    for (float& v : y.values) v /= float(std::max<std::size_t>(cells, 1));
}

void LiteNetwork::State::elementwise(const Operation& op) {
    const Tensor& a = tensors[std::size_t(op.in[0])];
    const Tensor& b = tensors[std::size_t(op.in[1])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const std::size_t n = y.count(), c = std::size_t(y.c());
    // Each operand is the full tensor, one value per channel or one value.
    const auto index = [&](const Tensor& x, std::size_t i) {
        // Channels are innermost, so in an output of 16 channels element 35 takes value 35 % 16 =
        // 3 of an operand with one value per channel.
        return x.count() == n ? i : x.count() == 1 ? 0 : i % c;
    };
    const bool add = op.kind == kAdd;
    float* o = y.values.data();
    // Two full operands need no index reckoned for each element.
    if (a.count() == n && b.count() == n) {
        for (std::size_t i = 0; i < n; ++i) o[i] = add ? a.values[i] + b.values[i] : a.values[i] * b.values[i];
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const float u = a.values[index(a, i)], v = b.values[index(b, i)];
            o[i] = add ? u + v : u * v;
        }
    }
    activate(o, n, op.activation);
}

// Finds, for each output cell, the two rows and two columns around its place in the input, and
// mixes the four values by distance.
void LiteNetwork::State::resize(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const int c = x.c();
    const auto scale = [&](int in, int out) {
        // Input cells per output cell. From 4 to 8 this is 0.5, or 3 / 7 with aligned corners,
        // which puts the last output cell on the last input cell. An output of 1 uses the plain
        // ratio, as out - 1 would be 0.
        return op.alignCorners && out > 1 ? float(in - 1) / float(out - 1) : float(in) / float(out);
    };
    const float sy = scale(x.h(), y.h()), sx = scale(x.w(), y.w());
    const auto place = [&](int o, float s, int in, int& lower, int& upper) {
        // With half-pixel centres, cell 0 at a scale of 0.5 lies at 0.5 × 0.5 - 0.5 = -0.25,
        // before the first input cell.
        const float v = op.halfPixel ? (float(o) + 0.5f) * s - 0.5f : float(o) * s;
        // Beyond an edge both neighbours become the edge cell. The fraction may then be negative:
        // at -0.25 the weights are 1.25 and -0.25, but they fall on the same cell and add up to 1.
        lower = std::max(int(std::floor(v)), 0);
        upper = std::min(int(std::ceil(v)), in - 1);
        return v - float(lower);
    };
    for (int oy = 0; oy < y.h(); ++oy) {
        int y0 = 0, y1 = 0;
        const float fy = place(oy, sy, x.h(), y0, y1);
        for (int ox = 0; ox < y.w(); ++ox) {
            int x0 = 0, x1 = 0;
            const float fx = place(ox, sx, x.w(), x0, x1);
            const float* a = x.values.data() + (std::size_t(y0) * x.w() + x0) * c;
            const float* b = x.values.data() + (std::size_t(y0) * x.w() + x1) * c;
            const float* d = x.values.data() + (std::size_t(y1) * x.w() + x0) * c;
            const float* e = x.values.data() + (std::size_t(y1) * x.w() + x1) * c;
            float* o = y.values.data() + (std::size_t(oy) * y.w() + ox) * c;
            for (int k = 0; k < c; ++k)
                o[k] = a[k] * (1 - fy) * (1 - fx) + b[k] * (1 - fy) * fx + d[k] * fy * (1 - fx) + e[k] * fy * fx;
        }
    }
}

// Handles activations that stand as operators of their own; the fused ones go through `activate`.
void LiteNetwork::State::unary(const Operation& op) {
    const Tensor& x = tensors[std::size_t(op.in[0])];
    Tensor& y = tensors[std::size_t(op.out[0])];
    const float* in = x.values.data();
    float* o = y.values.data();
    const std::size_t n = y.values.size();
    switch (op.kind) {
    case kRelu:
        for (std::size_t i = 0; i < n; ++i) o[i] = std::max(in[i], 0.0f);
        break;
    case kRelu6:
        for (std::size_t i = 0; i < n; ++i) o[i] = std::clamp(in[i], 0.0f, 6.0f);
        break;
    case kHardSwish:
        // An input of 1 gives 4 / 6, about 0.667; -3 and below give 0, and from 3 upwards the
        // value passes unchanged.
        for (std::size_t i = 0; i < n; ++i) o[i] = in[i] * std::clamp(in[i] + 3.0f, 0.0f, 6.0f) * (1.0f / 6.0f);
        break;
    // The sigmoid, where 0 gives 0.5; `prepare` lets no other kind get this far.
    default:
        for (std::size_t i = 0; i < n; ++i) o[i] = 1.0f / (1.0f + std::exp(-in[i]));
        break;
    }
}

// Reads the operator codes and buffers, then the tensors, then the operations, which refer to the
// earlier lists by index. What is kept is copied, so `file` is no longer needed once the
// constructor returns.
LiteNetwork::LiteNetwork(std::span<const std::uint8_t> file) : state_(std::make_unique<State>()) {
    State& s = *state_;
    try {
        const Bytes b(file);
        // Bytes 0 to 3 hold the position of the root table, bytes 4 to 7 the mark of the format.
        require(b.size() >= 8 && std::memcmp(b.at(4, 4), "TFL3", 4) == 0, "sem a marca TFL3");
        const Table model(b, b.read<std::uint32_t>(0));

        std::vector<int> codes;
        for (const Table& code : model.tables(1)) {
            // The code may stand in an 8-bit field, a 32-bit one or both. The narrow field cannot
            // go beyond 127, so the larger value is the one to use.
            const int builtin = std::max<int>(code.scalar<std::int8_t>(0, 0), code.scalar<std::int32_t>(3, 0));
            // An unknown custom operator is no error yet: it is refused only if an operation uses
            // it.
            if (builtin == kCustom)
                codes.push_back(code.text(1) == "Convolution2DTransposeBias" ? kTransposeBias : -1);
            else
                codes.push_back(builtin);
        }
        const std::vector<Table> buffers = model.tables(4);
        const std::vector<Table> subgraphs = model.tables(2);
        require(subgraphs.size() == 1, "não é um só subgrafo");
        const Table& graph = subgraphs[0];

        std::size_t total = 0;
        for (const Table& t : graph.tables(0)) {
            Tensor x;
            const std::vector<int> shape = t.ints(0);
            require(shape.size() <= 4, "um tensor de mais de quatro dimensões");
            x.rank = int(shape.size());
            // Shapes of lower rank fill from the channel side: [C] is 1×1×1×C.
            for (std::size_t i = 0; i < shape.size(); ++i) {
                require(shape[i] >= 1 && shape[i] <= 1 << 16, "uma dimensão fora do intervalo");
                x.shape[4 - shape.size() + i] = shape[i];
            }
            total += x.count();
            require(total <= std::size_t(1) << 25, "tensores grandes demais");
            x.type = t.scalar<std::int8_t>(1, 0);
            const std::uint32_t buffer = t.scalar<std::uint32_t>(2, 0);
            std::span<const std::uint8_t> data;
            // Buffer 0 stands for no data.
            if (buffer != 0) {
                require(buffer < buffers.size(), "um índice de buffer fora do intervalo");
                data = buffers[buffer].bytes(0);
            }
            // Numbers in the file make a tensor constant. One without them is filled later: by the
            // caller, an operator or a dequantize step.
            if (!data.empty()) {
                x.constant = true;
                const std::size_t n = x.count();
                if (x.type == kFloat32) {
                    require(data.size() == 4 * n, "um buffer float de outro tamanho");
                    x.values.resize(n);
                    std::memcpy(x.values.data(), data.data(), 4 * n);
                } else if (x.type == kFloat16) {
                    require(data.size() == 2 * n, "um buffer half-float de outro tamanho");
                    x.values.resize(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        std::uint16_t h;
                        std::memcpy(&h, data.data() + 2 * i, 2);
                        x.values[i] = half(h);
                    }
                } else if (x.type == kInt32) {
                    require(data.size() == 4 * n, "um buffer int de outro tamanho");
                    x.ints.resize(n);
                    std::memcpy(x.ints.data(), data.data(), 4 * n);
                } else {
                    throw Malformed("uma constante do tipo " + std::to_string(x.type));
                }
            } else {
                require(x.type == kFloat32, "um tensor calculado que não é float");
                // Allocated once and kept, so a run allocates no tensors.
                x.values.assign(x.count(), 0.0f);
            }
            s.tensors.push_back(std::move(x));
        }
        const std::vector<int> inputs = graph.ints(1), outputs = graph.ints(2);
        require(!inputs.empty() && !outputs.empty(), "sem entrada ou sem saída");
        // Only the first input and the first output are used.
        s.input = inputs[0], s.output = outputs[0];
        require(s.t(s.input).type == kFloat32 && !s.t(s.input).constant, "uma entrada que não é float");

        for (const Table& o : graph.tables(3)) {
            Operation op;
            // This is a position in `codes`, not the operator's own number.
            const std::uint32_t code = o.scalar<std::uint32_t>(0, 0);
            require(code < codes.size(), "um código de operador fora do intervalo");
            op.kind = codes[code];
            op.in = o.ints(1);
            op.out = o.ints(2);
            if (op.kind == kDequantize) {
                // Half-float weights were widened on reading: the step becomes a copy made now.
                require(op.in.size() == 1 && op.out.size() == 1, "um dequantize com as entradas erradas");
                Tensor& from = s.t(op.in[0]);
                Tensor& to = s.t(op.out[0]);
                require(from.constant && from.type == kFloat16 && to.type == kFloat32 && from.count() == to.count(),
                        "um dequantize de um tensor calculado");
                to.values = from.values;
                // Marked constant so that later convolutions take it as weights, which means the
                // file has to list this step before them. Nothing is left to do in a run, so no
                // operation is recorded.
                to.constant = true;
                continue;
            }
            // Without an options table the defaults of `Operation` stand. The same setting has
            // another index in each kind of table: the activation is field 3 for a convolution, 4
            // for a depthwise one and 5 for a pool.
            if (const auto options = o.table(4)) {
                const Table& t = *options;
                switch (op.kind) {
                case kConv:
                    op.same = t.scalar<std::int8_t>(0, 0) == 0;
                    op.strideW = t.scalar<std::int32_t>(1, 1), op.strideH = t.scalar<std::int32_t>(2, 1);
                    op.activation = t.scalar<std::int8_t>(3, 0);
                    op.dilationW = t.scalar<std::int32_t>(4, 1), op.dilationH = t.scalar<std::int32_t>(5, 1);
                    break;
                case kDepthwise:
                    op.same = t.scalar<std::int8_t>(0, 0) == 0;
                    op.strideW = t.scalar<std::int32_t>(1, 1), op.strideH = t.scalar<std::int32_t>(2, 1);
                    op.multiplier = t.scalar<std::int32_t>(3, 1);
                    op.activation = t.scalar<std::int8_t>(4, 0);
                    op.dilationW = t.scalar<std::int32_t>(5, 1), op.dilationH = t.scalar<std::int32_t>(6, 1);
                    break;
                case kAveragePool:
                    op.same = t.scalar<std::int8_t>(0, 0) == 0;
                    op.strideW = t.scalar<std::int32_t>(1, 1), op.strideH = t.scalar<std::int32_t>(2, 1);
                    op.filterW = t.scalar<std::int32_t>(3, 1), op.filterH = t.scalar<std::int32_t>(4, 1);
                    op.activation = t.scalar<std::int8_t>(5, 0);
                    break;
                case kAdd:
                case kMul: op.activation = t.scalar<std::int8_t>(0, 0); break;
                case kResizeBilinear:
                    op.alignCorners = t.scalar<std::uint8_t>(2, 0) != 0;
                    op.halfPixel = t.scalar<std::uint8_t>(3, 0) != 0;
                    break;
                case kMean: require(t.scalar<std::uint8_t>(0, 0) != 0, "uma média que descarta os seus eixos"); break;
                default: break;
                }
            }
            if (op.kind == kTransposeBias) {
                // The custom options: padding (1 same, 2 valid), stride across, stride down.
                const std::span<const std::uint8_t> custom = o.bytes(5);
                require(custom.size() >= 12, "uma convolução transposta sem as suas opções");
                std::int32_t params[3];
                std::memcpy(params, custom.data(), 12);
                require(params[0] == 1 || params[0] == 2, "o preenchimento de uma convolução transposta");
                op.same = params[0] == 1;
                op.strideW = params[1], op.strideH = params[2];
            }
            // `activate` leaves values alone for codes it does not know, so another activation
            // would otherwise run as none.
            require(op.activation == 0 || op.activation == 1 || op.activation == 3,
                    "uma ativação fundida de outro tipo");
            s.prepare(op);
            s.operations.push_back(std::move(op));
        }
        // Also checks the output's index, which the accessors use without a test.
        require(s.t(s.output).type == kFloat32, "uma saída que não é float");
    } catch (const Malformed& e) {
        throw TovikError("O arquivo não é uma rede que o programa sabe rodar", e.what());
    }
}

// Defined here, where `State` is complete, as its unique_ptr requires.
LiteNetwork::~LiteNetwork() = default;
// The source is left without a state, so its accessors and `run` must not be called afterwards.
LiteNetwork::LiteNetwork(LiteNetwork&&) noexcept = default;

int LiteNetwork::inputHeight() const { return state_->tensors[std::size_t(state_->input)].h(); }
int LiteNetwork::inputWidth() const { return state_->tensors[std::size_t(state_->input)].w(); }
int LiteNetwork::inputChannels() const { return state_->tensors[std::size_t(state_->input)].c(); }
int LiteNetwork::outputHeight() const { return state_->tensors[std::size_t(state_->output)].h(); }
int LiteNetwork::outputWidth() const { return state_->tensors[std::size_t(state_->output)].w(); }
int LiteNetwork::outputChannels() const { return state_->tensors[std::size_t(state_->output)].c(); }

// Points at the tensor's own storage. What the caller writes stays there between runs, since
// `prepare` refuses an operation that writes to the input.
std::span<float> LiteNetwork::input() { return state_->tensors[std::size_t(state_->input)].values; }

// Writes its results into the network's own tensors, so two threads must not run one network at
// the same time.
std::span<const float> LiteNetwork::run() {
    State& s = *state_;
    for (const Operation& op : s.operations) {
        switch (op.kind) {
        case kConv: s.conv(op); break;
        case kDepthwise: s.depthwise(op); break;
        case kTransposeBias: s.transposed(op); break;
        case kAveragePool: s.pool(op); break;
        case kMean: s.mean(op); break;
        case kAdd:
        case kMul: s.elementwise(op); break;
        case kResizeBilinear: s.resize(op); break;
        // ReLU, ReLU6, the sigmoid and hard swish are the only kinds left.
        default: s.unary(op); break;
        }
    }
    // A view of the network's storage, so a caller that needs the result for longer has to copy
    // it.
    return s.tensors[std::size_t(s.output)].values;
}

}  // namespace tovik::neural
