// The person segmenter over a configured network, beside the classical one.
#include "platform/neural/person_model.h"
#include "tools/backdrop.h"

#include <algorithm>

namespace tovik::tools::backdrop {

namespace {

class NetworkSegmenter : public PersonSegmenter {
public:
    NetworkSegmenter(const std::filesystem::path& onnx, int side) : model_(onnx, side) {}
    std::optional<retouch::GreyPlane> next(const Image& frame) override {
        retouch::GreyPlane mask = model_.mask(frame);
        const auto person = std::count_if(mask.bytes.begin(), mask.bytes.end(), [](std::uint8_t v) { return v >= 128; });
        if (person * 200 < std::ptrdiff_t(mask.bytes.size())) return std::nullopt;
        return mask;
    }

private:
    neural::PersonModel model_;
};

}  // namespace

std::unique_ptr<PersonSegmenter> networkSegmenter(const std::filesystem::path& onnx, int side) {
    return std::make_unique<NetworkSegmenter>(onnx, side);
}

std::unique_ptr<PersonSegmenter> configuredSegmenter() {
    const auto settings = neural::PersonSettings::load();
    if (settings.model) return networkSegmenter(*settings.model, settings.side);
    return classicalSegmenter();
}

}  // namespace tovik::tools::backdrop
