#pragma once
// A person segmentation network. The default is the shipped selfie
// segmentation network (TensorFlow Lite, Apache-2.0, from the npm package
// @mediapipe/selfie_segmentation), which the installer puts in one of
// personModelPlaces() and which is checked against its SHA-256 before it is
// loaded; our own interpreter runs it. The user may configure another:
//
//   fundo/modelo   MERVEX_PERSON_MODEL   an ONNX or .tflite file
//   fundo/lado     MERVEX_PERSON_SIDE    the square side an ONNX one takes (256 when unset)
//
// An ONNX network, run through OpenCV's DNN module, takes one input,
// 1×3×side×side RGB from 0 to 1, and gives the person's probability as
// 1×1×side×side (values outside 0–1 are read as logits) or as 1×2×side×side
// scores of background and person. A .tflite one takes H×W×3 RGB from 0 to 1
// at its own size and gives H×W×1 probabilities.
#include "platform/image/image.h"
#include "platform/retouch/retouch.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {
class Defaults;
}

namespace tovik::neural {

inline constexpr const char* kShippedPersonModel = "selfie_segmentation.tflite";
inline constexpr const char* kShippedPersonDigest = "8d13b7fae74af625c641226813616a2117bd6bca19eb3b75574621fc08557f27";
// Its twin for pictures wider than tall (256 × 144), shipped beside it.
inline constexpr const char* kShippedLandscapeModel = "selfie_segmentation_landscape.tflite";
inline constexpr const char* kShippedLandscapeDigest =
    "4aafe6223bb8dac6fac8ca8ed56852870a33051ef3f6238822d282a109962894";
// Where the shipped network is looked for, in order: the application data
// folder's "ia", then /usr/local/share/tovik-mervex/ia and
// /usr/share/tovik-mervex/ia (where the installer puts it for every user).
std::vector<std::filesystem::path> personModelPlaces();
// The first of those places that holds the shipped file, or nothing.
std::optional<std::filesystem::path> shippedPersonModel();
// The landscape twin in the folder of `square`, when it is there.
std::optional<std::filesystem::path> shippedLandscapeModel(const std::filesystem::path& square);

struct PersonSettings {
    std::optional<std::filesystem::path> model;  // the user's own network
    int side = 256;

    static PersonSettings load(const Defaults& defaults);
    static PersonSettings load();
};

// Not shared between threads.
class PersonModel {
public:
    // Throws TovikError "Não deu para carregar o modelo de pessoas <name>"
    // when the file is missing, is not a network or (with `digest`, 64 hex
    // digits) has another SHA-256. `side` is an ONNX network's input side.
    PersonModel(const std::filesystem::path& file, int side, const std::optional<std::string>& digest = {});
    ~PersonModel();
    PersonModel(PersonModel&&) noexcept;
    PersonModel& operator=(PersonModel&&) noexcept;

    // The person's mask at the network's own size (255 on the person, soft edges).
    // Throws TovikError "O modelo de pessoas falhou" when the network fails
    // or answers in another shape.
    retouch::GreyPlane mask(const Image& frame);
    // The longer side of the picture the network takes.
    int inputLength() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::neural
