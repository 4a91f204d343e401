#pragma once
// A person segmentation network the user configures, run through OpenCV's
// DNN module:
//
//   fundo/modelo   MERVEX_PERSON_MODEL   an ONNX file; absent: the classical segmenter
//   fundo/lado     MERVEX_PERSON_SIDE    the square side it takes (256 when unset)
//
// The network takes one input, 1×3×side×side RGB from 0 to 1, and gives the
// person's probability as 1×1×side×side (values outside 0–1 are read as
// logits) or as 1×2×side×side scores of background and person.
#include "platform/image/image.h"
#include "platform/retouch/retouch.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace tovik {
class Defaults;
}

namespace tovik::neural {

struct PersonSettings {
    std::optional<std::filesystem::path> model;
    int side = 256;

    static PersonSettings load(const Defaults& defaults);
    static PersonSettings load();
};

// Not shared between threads.
class PersonModel {
public:
    // Throws TovikError "Não deu para carregar o modelo de pessoas <name>"
    // when the file is missing or is not a network.
    PersonModel(const std::filesystem::path& onnx, int side);
    ~PersonModel();
    PersonModel(PersonModel&&) noexcept;

    // The person's mask at side × side (255 on the person, soft edges).
    // Throws TovikError "O modelo de pessoas falhou" when the network fails
    // or answers in another shape.
    retouch::GreyPlane mask(const Image& frame);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::neural
