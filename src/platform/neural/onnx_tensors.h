#pragma once
// The float tensors of an ONNX file, read straight from its protobuf bytes:
// the graph's initializers and the values of its Constant nodes, in every
// subgraph (an If's branches hold their own). Each subgraph's tensors stay
// apart, named as the file names them, so two branches that hold weights of
// the same name for different inputs are not mixed. Nothing else of the
// graph is read: the network that uses them is written in our own code.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tovik::neural {

struct OnnxTensor {
    std::vector<std::int64_t> dims;
    std::vector<float> values;  // row-major, dims' product of them
};

// One graph's tensors by name.
using OnnxTensors = std::map<std::string, OnnxTensor>;

// Every graph of the model with at least one float tensor, the main graph
// first, then its subgraphs depth first. Throws TovikError "Não deu para
// ler o modelo." when the bytes are no ONNX model (a field runs past the end,
// a tensor's data does not match its dims, or no graph is found).
std::vector<OnnxTensors> onnxTensors(std::span<const std::uint8_t> bytes);

}  // namespace tovik::neural
