#pragma once
// A small interpreter of float networks in the TensorFlow Lite flatbuffer
// format, enough for the person segmentation networks we ship: one subgraph,
// batch 1, NHWC tensors of float32 (float16 constants are widened when the
// file is read, through its DEQUANTIZE steps) and int32 constant shapes.
// Operators: CONV_2D, DEPTHWISE_CONV_2D, AVERAGE_POOL_2D, MEAN over height
// and width, ADD and MUL (equal shapes, or one side per channel), RELU,
// RELU6, HARD_SWISH, LOGISTIC, RESIZE_BILINEAR and the custom transposed
// convolution with bias "Convolution2DTransposeBias". Every offset of the
// file is checked before it is read, every shape is checked against the
// operators at load, and any other operator is refused there.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tovik::neural {

// Not shared between threads.
class LiteNetwork {
public:
    // Throws TovikError "O arquivo não é uma rede que o programa sabe rodar"
    // (with the reason in the detail) when the bytes are not such a network.
    explicit LiteNetwork(std::span<const std::uint8_t> file);
    ~LiteNetwork();
    LiteNetwork(LiteNetwork&&) noexcept;

    // The first input's and the first output's height, width and channels.
    int inputHeight() const;
    int inputWidth() const;
    int inputChannels() const;
    int outputHeight() const;
    int outputWidth() const;
    int outputChannels() const;

    // The first input, height × width × channels floats, written before run().
    std::span<float> input();
    // Runs every operator; the first output, height × width × channels.
    std::span<const float> run();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::neural
