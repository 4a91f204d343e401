/*
 * Finds a person segmentation network on disk, loads it and turns a picture into a grey mask of
 * the person. The constructor settles which engine runs it: a .tflite file goes to LiteNetwork,
 * another file to OpenCV's DNN module. mask() and inputLength() then branch on whether
 * state_->lite is set, and the two paths share nothing but the frame they read and the kind of
 * plane they return.
 */
#include "platform/neural/person_model.h"

#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"
#include "platform/folders/folders.h"
#include "platform/neural/lite_network.h"
#include "platform/neural/model_file.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>
#include <vector>

namespace tovik::neural {

namespace fs = std::filesystem;

std::vector<fs::path> personModelPlaces() { return modelPlaces(); }

std::optional<fs::path> shippedPersonModel() {
    // With an error_code the test does not throw: a folder that is missing or cannot be read
    // counts as not holding the file, and the search goes on.
    std::error_code error;
    for (const fs::path& place : personModelPlaces())
        if (fs::is_regular_file(place / kShippedPersonModel, error)) return place / kShippedPersonModel;
    return std::nullopt;
}

std::optional<fs::path> shippedLandscapeModel(const fs::path& square) {
    std::error_code error;
    const fs::path twin = square.parent_path() / kShippedLandscapeModel;
    if (fs::is_regular_file(twin, error)) return twin;
    return std::nullopt;
}

// A value that is empty or out of range leaves the default standing without an error: a side of 8
// or 4096 gives 256, while 16 and 2048 themselves are accepted.
PersonSettings PersonSettings::load(const Defaults& defaults) {
    PersonSettings s;
    if (auto model = defaults.text("fundo/modelo", "MERVEX_PERSON_MODEL"); model && !model->empty()) s.model = *model;
    if (auto side = defaults.number("fundo/lado", "MERVEX_PERSON_SIDE"); side && *side >= 16 && *side <= 2048)
        s.side = int(*side);
    return s;
}

PersonSettings PersonSettings::load() { return load(Defaults()); }

// An engaged `lite` means the TensorFlow Lite path; otherwise `net` and `side` are the ones in
// use.
struct PersonModel::State {
    cv::dnn::Net net;
    std::optional<LiteNetwork> lite;
    int side = 256;
};

PersonModel::PersonModel(const fs::path& onnx, int side, const std::optional<std::string>& digest)
    : state_(std::make_unique<State>()) {
    const std::string sentence = "Não deu para carregar o modelo de pessoas " + onnx.filename().string();
    std::error_code error;
    if (!fs::is_regular_file(onnx, error)) throw TovikError(sentence, "nenhum arquivo de modelo em " + onnx.string());
    if (onnx.extension() == ".tflite" || digest) {
        // The bytes checked are the bytes loaded.
        const std::vector<std::uint8_t> bytes = wholeFile(onnx, std::uintmax_t(256) << 20);
        // One empty result stands for three failures, so the detail names them all. The limit
        // passed above is 256 · 2^20 = 268,435,456 bytes.
        if (bytes.empty()) throw TovikError(sentence, "ilegível, vazio ou grande demais: " + onnx.string());
        if (digest && sha256Of(bytes) != *digest)
            throw TovikError(sentence, onnx.string() + " tem SHA-256 " + sha256Of(bytes) + ", não " + *digest);
        if (onnx.extension() == ".tflite") {
            // The interpreter's own error is thrown again under this constructor's sentence,
            // keeping its detail.
            try {
                state_->lite.emplace(bytes);
            } catch (const TovikError& e) {
                throw TovikError(sentence, e.detail());
            }
            // mask() writes three floats for each input pixel and reads one output for each mask
            // pixel, both sized from the input's width and height. Another shape would make those
            // loops run past the buffers or misplace pixels.
            if (state_->lite->inputChannels() != 3 || state_->lite->outputChannels() != 1 ||
                state_->lite->outputHeight() != state_->lite->inputHeight() ||
                state_->lite->outputWidth() != state_->lite->inputWidth())
                throw TovikError(sentence, "não é uma rede de H×W×3 para H×W×1");
            // `side` keeps its default here; inputLength() asks the network itself.
            return;
        }
    }
    try {
        state_->net = cv::dnn::readNetFromONNX(onnx.string());
    } catch (const cv::Exception& e) {
        throw TovikError(sentence, e.what());
    }
    if (state_->net.empty()) throw TovikError(sentence, "uma rede vazia");
    state_->side = side;
}

// The destructor and the moves are defined here because unique_ptr needs State complete to delete
// it. A moved-from model holds no state and may only be destroyed or assigned to.
PersonModel::~PersonModel() = default;
PersonModel::PersonModel(PersonModel&&) noexcept = default;
PersonModel& PersonModel::operator=(PersonModel&&) noexcept = default;

int PersonModel::inputLength() const {
    if (state_->lite) return std::max(state_->lite->inputWidth(), state_->lite->inputHeight());
    return state_->side;
}

retouch::GreyPlane PersonModel::mask(const Image& frame) {
    if (state_->lite) {
        LiteNetwork& network = *state_->lite;
        const int w = network.inputWidth(), h = network.inputHeight();
        // The Mat borrows the frame's pixels without a copy. Its constructor takes a non-const
        // pointer, hence the cast; the pixels are only read.
        const cv::Mat bgra(frame.height(), frame.width(), CV_8UC4, const_cast<std::uint8_t*>(frame.data()),
                           std::size_t(frame.stride()));
        cv::Mat small;
        // The whole frame is stretched to the network's size, proportions aside, so the mask must
        // be stretched back the same way to fit the frame.
        cv::resize(bgra, small, {w, h}, 0, 0, cv::INTER_AREA);
        const std::span<float> in = network.input();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = small.ptr<std::uint8_t>(y);
            float* o = in.data() + std::size_t(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                // The picture is BGRA and the network takes RGB: byte 2 of a pixel goes to float
                // 0, byte 0 to float 2, and alpha is dropped. A byte of 255 becomes 1.
                o[3 * x] = p[4 * x + 2] * (1.0f / 255), o[3 * x + 1] = p[4 * x + 1] * (1.0f / 255);
                o[3 * x + 2] = p[4 * x] * (1.0f / 255);
            }
        }
        const std::span<const float> out = network.run();
        retouch::GreyPlane plane(w, h);
        // Clamping comes before the conversion, as a value outside 0–255 would not fit the byte.
        // An output of 0.5 gives 127.5, rounded to 128.
        for (std::size_t i = 0; i < plane.bytes.size(); ++i)
            plane.bytes[i] = std::uint8_t(std::lround(std::clamp(out[i], 0.0f, 1.0f) * 255));
        return plane;
    }
    const int n = state_->side;
    cv::Mat output;
    try {
        const cv::Mat bgra(frame.height(), frame.width(), CV_8UC4, const_cast<std::uint8_t*>(frame.data()),
                           std::size_t(frame.stride()));
        cv::Mat small, rgb;
        cv::resize(bgra, small, {n, n}, 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, rgb, cv::COLOR_BGRA2RGB);
        // The blob is planar, 1×3×n×n. The channels were already put in RGB order, so
        // blobFromImage is left at its default of not swapping them.
        state_->net.setInput(cv::dnn::blobFromImage(rgb, 1.0 / 255));
        // The clone owns its memory in one continuous block, which the plain pointer reads below
        // rely on.
        output = state_->net.forward().clone();
    } catch (const cv::Exception& e) {
        throw TovikError("O modelo de pessoas falhou", e.what());
    }
    // This must hold before any value is read: the code below takes n·n floats, or twice as many
    // with two channels, from a bare pointer.
    const bool shaped = output.dims == 4 && output.size[0] == 1 && (output.size[1] == 1 || output.size[1] == 2) &&
                        output.size[2] == n && output.size[3] == n && output.depth() == CV_32F;
    if (!shaped) throw TovikError("O modelo de pessoas falhou", "a saída não é de 1×1 ou 1×2 × lado × lado floats");
    const std::size_t count = std::size_t(n) * n;
    const float* first = output.ptr<float>();
    std::vector<float> person(first, first + count);
    if (output.size[1] == 2) {
        const float* second = first + count;
        // The softmax of two scores reduces to a sigmoid of their difference. Background 1 and
        // person 3 give 1 / (1 + e^−2) ≈ 0.88.
        for (std::size_t i = 0; i < count; ++i) person[i] = 1.0f / (1.0f + std::exp(first[i] - second[i]));
    } else {
        // One value outside 0–1 marks the whole plane as logits, and then every pixel goes through
        // the sigmoid, so that one plane never mixes two scales. A logit of −2 becomes about 0.12.
        const auto [low, high] = std::minmax_element(person.begin(), person.end());
        if (*low < 0 || *high > 1)
            for (float& p : person) p = 1.0f / (1.0f + std::exp(-p));
    }
    retouch::GreyPlane out(n, n);
    // saturate_cast rounds to the nearest byte and limits to 0–255: 0.88 gives 224.
    for (std::size_t i = 0; i < count; ++i) out.bytes[i] = cv::saturate_cast<std::uint8_t>(person[i] * 255);
    return out;
}

}  // namespace tovik::neural
