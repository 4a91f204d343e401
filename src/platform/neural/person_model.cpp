#include "platform/neural/person_model.h"

#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace tovik::neural {

namespace fs = std::filesystem;

PersonSettings PersonSettings::load(const Defaults& defaults) {
    PersonSettings s;
    if (auto model = defaults.text("fundo/modelo", "MERVEX_PERSON_MODEL"); model && !model->empty()) s.model = *model;
    if (auto side = defaults.number("fundo/lado", "MERVEX_PERSON_SIDE"); side && *side >= 16 && *side <= 2048)
        s.side = int(*side);
    return s;
}

PersonSettings PersonSettings::load() { return load(Defaults()); }

struct PersonModel::State {
    cv::dnn::Net net;
    int side = 256;
};

PersonModel::PersonModel(const fs::path& onnx, int side) : state_(std::make_unique<State>()) {
    const std::string sentence = "Não deu para carregar o modelo de pessoas " + onnx.filename().string();
    std::error_code error;
    if (!fs::is_regular_file(onnx, error)) throw TovikError(sentence, "no model file at " + onnx.string());
    try {
        state_->net = cv::dnn::readNetFromONNX(onnx.string());
    } catch (const cv::Exception& e) {
        throw TovikError(sentence, e.what());
    }
    if (state_->net.empty()) throw TovikError(sentence, "an empty network");
    state_->side = side;
}

PersonModel::~PersonModel() = default;
PersonModel::PersonModel(PersonModel&&) noexcept = default;

retouch::GreyPlane PersonModel::mask(const Image& frame) {
    const int n = state_->side;
    cv::Mat output;
    try {
        const cv::Mat bgra(frame.height(), frame.width(), CV_8UC4, const_cast<std::uint8_t*>(frame.data()),
                           std::size_t(frame.stride()));
        cv::Mat small, rgb;
        cv::resize(bgra, small, {n, n}, 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, rgb, cv::COLOR_BGRA2RGB);
        state_->net.setInput(cv::dnn::blobFromImage(rgb, 1.0 / 255));
        output = state_->net.forward().clone();
    } catch (const cv::Exception& e) {
        throw TovikError("O modelo de pessoas falhou", e.what());
    }
    const bool shaped = output.dims == 4 && output.size[0] == 1 && (output.size[1] == 1 || output.size[1] == 2) &&
                        output.size[2] == n && output.size[3] == n && output.depth() == CV_32F;
    if (!shaped) throw TovikError("O modelo de pessoas falhou", "the output is not 1×1 or 1×2 × side × side floats");
    const std::size_t count = std::size_t(n) * n;
    const float* first = output.ptr<float>();
    std::vector<float> person(first, first + count);
    if (output.size[1] == 2) {
        const float* second = first + count;
        for (std::size_t i = 0; i < count; ++i) person[i] = 1.0f / (1.0f + std::exp(first[i] - second[i]));
    } else {
        const auto [low, high] = std::minmax_element(person.begin(), person.end());
        if (*low < 0 || *high > 1)
            for (float& p : person) p = 1.0f / (1.0f + std::exp(-p));
    }
    retouch::GreyPlane out(n, n);
    for (std::size_t i = 0; i < count; ++i) out.bytes[i] = cv::saturate_cast<std::uint8_t>(person[i] * 255);
    return out;
}

}  // namespace tovik::neural
