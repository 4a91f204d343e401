/*
 * Searches a picture for faces with one of three OpenCV detectors: a cascade, YuNet or an SSD
 * network. The constructor records the kind in State and loads the matching member; faces() then
 * wraps the picture and dispatches on that kind to a helper that converts the colours, runs the
 * detector and returns boxes in picture pixels. OpenCV exceptions raised while loading or
 * searching are rethrown as TovikError.
 */
#include "platform/faces/detector.h"

#include "document/tovik_error.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <system_error>

namespace tovik::faces {

namespace {

namespace fs = std::filesystem;

// Scores below these are not faces: YuNet's own default, and the usual cut
// for the SSD detectors.
constexpr float kYuNetScore = 0.9f;
constexpr float kSsdScore = 0.5f;
// The SSD detectors were trained on 300×300 mean-subtracted BGR.
const cv::Size kSsdInput{300, 300};
// In blue, green, red order, matching the unswapped channels ssdFaces passes on.
const cv::Scalar kSsdMean{104.0, 177.0, 123.0};

// A header over the image's own pixels, not a copy: the image must outlive it. The const_cast is
// there because cv::Mat takes only a mutable pointer, so nothing may write through the result; the
// helpers convert into a new Mat first.
cv::Mat wrap(const Image& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<std::uint8_t*>(image.data()),
                   std::size_t(image.stride()));
}

// The error_code overload makes a missing or unreachable path answer false instead of throwing, so
// the constructor can raise its own message.
bool readable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Limits the corners rather than the size, so the part outside is cut off: x from -10 to 50
// becomes x 0, width 50. A box wholly outside ends with zero width or height.
Box clamped(double x0, double y0, double x1, double y1, int w, int h) {
    x0 = std::clamp(x0, 0.0, double(w)), x1 = std::clamp(x1, 0.0, double(w));
    y0 = std::clamp(y0, 0.0, double(h)), y1 = std::clamp(y1, 0.0, double(h));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

struct Detector::State {
    enum class Kind { cascade, yunet, ssd } kind = Kind::cascade;
    cv::CascadeClassifier cascade;
    cv::Ptr<cv::FaceDetectorYN> yunet;
    cv::dnn::Net ssd;

    std::vector<Box> cascadeFaces(const cv::Mat& bgra) {
        cv::Mat gray;
        cv::cvtColor(bgra, gray, cv::COLOR_BGRA2GRAY);
        cv::equalizeHist(gray, gray);
        std::vector<cv::Rect> found;
        // Faces smaller than a twentieth of the short side are noise in a
        // talking-head frame, and skipping them halves the search.
        int smallest = std::max(20, std::min(gray.cols, gray.rows) / 20);
        // The window grows by 10 % a pass, and a face needs at least 3 neighbouring hits. On a
        // 640×360 picture a twentieth is 18, so the floor of 20 applies; on 1920×1080 the smallest
        // face is 54.
        cascade.detectMultiScale(gray, found, 1.1, 3, 0, cv::Size(smallest, smallest));
        std::vector<Box> out;
        for (const cv::Rect& r : found) out.push_back({double(r.x), double(r.y), double(r.width), double(r.height)});
        return out;
    }

    std::vector<Box> yunetFaces(const cv::Mat& bgra) {
        cv::Mat bgr, found;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        // Must come before detect, which expects a picture of exactly the size set; the size given
        // at creation is replaced here for every picture.
        yunet->setInputSize(bgr.size());
        yunet->detect(bgr, found);
        std::vector<Box> out;
        for (int i = 0; i < found.rows; ++i) {
            // A row starts with x, y, width and height in pixels. The score needs no test here
            // because kYuNetScore was given to the network at creation.
            const float* row = found.ptr<float>(i);
            out.push_back(clamped(row[0], row[1], row[0] + row[2], row[1] + row[3], bgr.cols, bgr.rows));
        }
        return out;
    }

    std::vector<Box> ssdFaces(const cv::Mat& bgra) {
        cv::Mat bgr;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        // The picture is squeezed to the square input without cropping, so the returned fractions
        // scale back by the full width and height separately.
        ssd.setInput(cv::dnn::blobFromImage(bgr, 1.0, kSsdInput, kSsdMean, false, false));
        cv::Mat result = ssd.forward();
        // [1, 1, N, 7]: image id, class, score, x0, y0, x1, y1 (fractions).
        if (result.dims != 4 || result.size[3] != 7)
            throw TovikError("O modelo de rostos não devolveu rostos.", "formato de saída do SSD inesperado");
        // Shares result's buffer, so result has to stay alive while the rows are read.
        cv::Mat rows(result.size[2], 7, CV_32F, result.ptr<float>());
        std::vector<Box> out;
        for (int i = 0; i < rows.rows; ++i) {
            const float* row = rows.ptr<float>(i);
            if (row[2] < kSsdScore) continue;
            Box b = clamped(row[3] * bgr.cols, row[4] * bgr.rows, row[5] * bgr.cols, row[6] * bgr.rows, bgr.cols,
                            bgr.rows);
            // Clamping can leave a box with no area, and corners in reverse order give a negative
            // size; neither is a face.
            if (b.width > 0 && b.height > 0) out.push_back(b);
        }
        return out;
    }
};

// A configured model wins outright: the cascade path is then not even checked.
Detector::Detector(const Settings& settings) : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (settings.model) {
        const fs::path& model = *settings.model;
        const std::string sentence = "Não deu para carregar o modelo de rostos " + model.filename().string();
        if (!readable(model)) throw TovikError(sentence, "nenhum arquivo de modelo em " + model.string());
        if (settings.config && !readable(*settings.config))
            throw TovikError(sentence, "nenhuma descrição de rede em " + settings.config->string());
        try {
            // The extension alone picks the kind, and the comparison is case-sensitive.
            if (model.extension() == ".onnx") {
                s.kind = State::Kind::yunet;
                s.yunet = cv::FaceDetectorYN::create(model.string(), settings.config ? settings.config->string() : "",
                                                     cv::Size(320, 320), kYuNetScore);
                if (!s.yunet) throw TovikError(sentence, "FaceDetectorYN::create não devolveu nada");
            } else {
                s.kind = State::Kind::ssd;
                s.ssd = cv::dnn::readNet(model.string(), settings.config ? settings.config->string() : "");
                if (s.ssd.empty()) throw TovikError(sentence, "readNet devolveu uma rede vazia");
            }
        } catch (const cv::Exception& e) {
            throw TovikError(sentence, e.what());
        }
        return;
    }
    if (!readable(settings.cascade))
        throw TovikError("Falta o detector de rostos. Instale o pacote opencv-data.",
                         "nenhum cascade em " + settings.cascade.string());
    // A failed load can show itself as a false return or as an exception, and both must end in a
    // TovikError.
    bool loaded = false;
    try {
        loaded = s.cascade.load(settings.cascade.string());
    } catch (const cv::Exception& e) {
        throw TovikError("Não deu para carregar o detector de rostos.", e.what());
    }
    if (!loaded) throw TovikError("Não deu para carregar o detector de rostos.", settings.cascade.string());
}

// Defaulted here because State is complete only in this file, and unique_ptr needs the full type
// to delete it.
Detector::~Detector() = default;
Detector::Detector(Detector&&) noexcept = default;
Detector& Detector::operator=(Detector&&) noexcept = default;

// An empty image has no faces and returns early, since OpenCV's colour conversion throws on an
// empty Mat. A moved-from detector has no state and must not be called with a picture.
std::vector<Box> Detector::faces(const Image& image) {
    if (image.empty()) return {};
    cv::Mat bgra = wrap(image);
    try {
        switch (state_->kind) {
        case State::Kind::cascade: return state_->cascadeFaces(bgra);
        case State::Kind::yunet: return state_->yunetFaces(bgra);
        case State::Kind::ssd: return state_->ssdFaces(bgra);
        }
    } catch (const cv::Exception& e) {
        throw TovikError("Não deu para procurar rostos no quadro.", e.what());
    }
    return {};
}

}  // namespace tovik::faces
