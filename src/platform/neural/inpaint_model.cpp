/*
 * Fetches, installs and runs the network that paints over a hole in a picture. A request to the
 * installer is answered, under one mutex, by the model in memory, else by loading the installed
 * file, else by a download whose digest is compared before it is unpacked, loaded and moved into
 * place. The model is shared by pointer; a picture goes through it as float blobs and comes back
 * as 8-bit BGRA. A model that failed while running can be handed back: the installer then forgets
 * it and clears its file away, so the next request installs again.
 */
#include "platform/neural/inpaint_model.h"

#include "document/tovik_error.h"
#include "platform/archive/archive.h"
#include "platform/defaults/defaults.h"
#include "platform/folders/folders.h"
#include "platform/http/http.h"
#include "platform/temporary/private_folder.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace tovik::neural {

namespace fs = std::filesystem;

namespace {

const char* const kModelFile = "LaMa.onnx";

// `from` put at `to` (replacing it): renamed when both are on one file
// system, else copied beside `to` and renamed there, so `to` never shows a
// half-written file.
void moveInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return;
    // The rename's error is dropped here: whatever its cause, the copy is tried, and only a
    // failure of the copy or of the second rename is reported.
    const PrivateFolder cleanup(to.parent_path(), ".instalando-");
    const fs::path& partial = cleanup.path();
    fs::copy_file(from, partial / to.filename(), error);
    if (!error) fs::rename(partial / to.filename(), to, error);
    if (error) throw TovikError("Não consegui instalar a IA de remoção.", to.string() + ": " + error.message());
}

}  // namespace

// Keeps OpenCV's types out of the header. `running` guards `net`, which takes its two inputs in
// separate calls before a run.
struct InpaintModel::State {
    std::mutex running;
    cv::dnn::Net net;
};

InpaintModel::InpaintModel() : state_(std::make_unique<State>()) {}
InpaintModel::~InpaintModel() = default;

std::shared_ptr<InpaintModel> InpaintModel::load(const fs::path& onnx) {
    const char* sentence = "Não deu para carregar a IA de remoção";
    std::error_code error;
    if (!fs::is_regular_file(onnx, error)) throw TovikError(sentence, "nenhum arquivo de modelo em " + onnx.string());
    // The constructor is private, so `std::make_shared` could not call it.
    std::shared_ptr<InpaintModel> model(new InpaintModel());
    try {
        model->state_->net = cv::dnn::readNetFromONNX(onnx.string());
    } catch (const cv::Exception& e) {
        throw TovikError(sentence, onnx.string() + ": " + e.what());
    }
    if (model->state_->net.empty()) throw TovikError(sentence, onnx.string() + ": uma rede vazia");
    return model;
}

Image InpaintModel::fill(const Image& picture, const retouch::GreyPlane& hole) {
    const int n = kInpaintSide;
    if (picture.width() != n || picture.height() != n || hole.width != n || hole.height != n)
        throw TovikError("Não deu para montar o remendo", "o modelo recebe imagens de 800 × 800");
    cv::Mat output;
    try {
        // Wraps the picture's memory without copying it, so the const_cast is needed; the
        // conversion below only reads it.
        const cv::Mat bgra(n, n, CV_8UC4, const_cast<std::uint8_t*>(picture.data()), std::size_t(picture.stride()));
        cv::Mat rgb;
        cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
        const cv::Mat image = cv::dnn::blobFromImage(rgb, 1.0 / 255);
        const cv::Mat plane(n, n, CV_8UC1, const_cast<std::uint8_t*>(hole.bytes.data()));
        cv::Mat ones;
        // The comparison gives 255 for a non-zero byte and 0 elsewhere, so the scaling by 1/255
        // yields 1 or 0: a hole value of 7 counts as much as 255.
        const cv::Mat painted = plane > 0;
        painted.convertTo(ones, CV_32F, 1.0 / 255);
        const cv::Mat mask = cv::dnn::blobFromImage(ones);
        // Taken after the blobs are built, so only the run is serialised. It spans both inputs and
        // the run, since another thread's picture could otherwise meet this mask.
        std::lock_guard lock(state_->running);
        state_->net.setInput(image, "image");
        state_->net.setInput(mask, "mask");
        // The network may reuse the memory of its output on the next run, so the copy is made
        // while the lock is held.
        output = state_->net.forward("output").clone();
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem) throw std::bad_alloc();
        throw TovikError("A IA de remoção falhou", e.what());
    }
    // The pointer arithmetic below relies on exactly this shape and type. `dims` is tested first
    // because the sizes are read by position.
    if (output.dims != 4 || output.size[0] != 1 || output.size[1] != 3 || output.size[2] != n || output.size[3] != n ||
        output.depth() != CV_32F)
        throw TovikError("A IA de remoção não devolveu a imagem", "a saída não é de 1×3×800×800 floats");
    double largest = 0;
    cv::minMaxLoc(output.reshape(1, 1), nullptr, &largest);
    // A largest value of 0.98 is read as a range of 0 to 1 and scaled by 255; 243 is already on
    // the byte scale. The limit of 2 leaves room for a slight overshoot above 1.
    const double scale = largest <= 2 ? 255.0 : 1.0;
    const int planeSize[] = {n, n};
    float* r = output.ptr<float>();
    // The planes lie one after another as R, G, B, 640,000 floats each. Listed from last to first,
    // they merge as BGR: blue starts at float 1,280,000.
    const std::vector<cv::Mat> planes{cv::Mat(2, planeSize, CV_32F, r + 2 * std::size_t(n) * n),
                                      cv::Mat(2, planeSize, CV_32F, r + std::size_t(n) * n), cv::Mat(2, planeSize, CV_32F, r)};
    cv::Mat bgr, bgr8;
    cv::merge(planes, bgr);
    // The conversion rounds and clamps, so 1.01 × 255 becomes 255 instead of wrapping round.
    bgr.convertTo(bgr8, CV_8U, scale);
    Image out(n, n);
    cv::cvtColor(bgr8, cv::Mat(n, n, CV_8UC4, out.data(), std::size_t(out.stride())), cv::COLOR_BGR2BGRA);
    return out;
}

InpaintSettings InpaintSettings::load(const Defaults& defaults) {
    InpaintSettings s;
    // Keeps the order of the keys, which is the order of the download attempts. An empty address
    // is dropped, so with only the second one set the list has one entry.
    for (const auto& [key, variable] : {std::pair{"remocao/origem1", "MERVEX_INPAINT_ORIGIN1"},
                                        std::pair{"remocao/origem2", "MERVEX_INPAINT_ORIGIN2"}})
        if (auto origin = defaults.text(key, variable); origin && !origin->empty()) s.origins.push_back(*origin);
    s.digest = defaults.text("remocao/sha256", "MERVEX_INPAINT_SHA256").value_or("");
    return s;
}

InpaintSettings InpaintSettings::load() { return load(Defaults()); }

InpaintInstaller::InpaintInstaller(Options options) : options_(std::move(options)) {}

fs::path InpaintInstaller::setAsidePath() const {
    return options_.installed.parent_path() / (options_.installed.filename().string() + ".recusado");
}

// Makes room first, as one refused file is kept. If the rename fails, the installed file is
// deleted instead: left in place, it would be loaded again rather than replaced. Call with
// `mutex_` held.
void InpaintInstaller::moveAside() {
    std::error_code ignored;
    fs::remove_all(setAsidePath(), ignored);
    fs::rename(options_.installed, setAsidePath(), ignored);
    if (ignored) fs::remove_all(options_.installed, ignored);
}

std::shared_ptr<InpaintModel> InpaintInstaller::model(const InpaintSettings& settings, const Step& step) {
    // Held through the whole download, so a second caller waits and then finds `loaded_` filled
    // instead of downloading again.
    std::lock_guard lock(mutex_);
    if (loaded_) return loaded_;
    std::error_code error;
    if (fs::exists(options_.installed, error)) {
        try {
            loaded_ = InpaintModel::load(options_.installed);
        } catch (const TovikError& e) {
            // Nothing is downloaded in this call; it fails, and the next one no longer finds the
            // file.
            moveAside();
            throw TovikError("A IA de remoção instalada não carregou; ela será baixada de novo na próxima vez.",
                             e.detail());
        }
        return loaded_;
    }
    // When the installation throws, `loaded_` stays empty and a later call starts over.
    loaded_ = install(settings, step);
    return loaded_;
}

void InpaintInstaller::setAside(const std::shared_ptr<InpaintModel>& failed) {
    std::lock_guard lock(mutex_);
    // A late report about a model already replaced is ignored, so it cannot discard the newer one.
    if (!failed || failed != loaded_) return;
    loaded_.reset();
    moveAside();
}

std::shared_ptr<InpaintModel> InpaintInstaller::install(const InpaintSettings& settings, const Step& step) {
    if (settings.origins.empty())
        throw TovikError("A IA de remoção não tem endereço de download nas configurações.", "sem remocao/origem1");
    if (settings.digest.empty())
        throw TovikError("Falta o resumo SHA-256 da IA de remoção nas configurações; sem ele a IA não é instalada.",
                         "remocao/sha256 está vazio");
    const std::optional<std::string> digest = archive::sha256Text(settings.digest);
    if (!digest)
        throw TovikError("O resumo SHA-256 da IA de remoção nas configurações precisa de 64 dígitos hexadecimais.",
                         "remocao/sha256 está malformado");
    const std::string& expected = *digest;

    // Removed with everything in it when the call ends.
    const PrivateFolder working(options_.temporary, "lama-");
    const fs::path zip = working.path() / "LaMa.onnx.zip";
    // Creates an empty file and closes it, so a folder that cannot be written is reported before
    // the download starts.
    if (!std::ofstream(zip, std::ios::binary))
        throw TovikError("Não consegui preparar a IA de remoção.", "não dá para gravar " + zip.string());
    if (step) step(kDownloadStep);

    bool fetched = false;
    for (const std::string& origin : settings.origins) {
        http::Request request;
        request.url = origin;
        request.saveTo = zip;
        request.maxBytes = options_.maxBytes;
        request.secureOnly = true;
        request.timeout = options_.timeout;
        request.connectTimeout = 30;
        // An hour for the whole model; a silent address is left for the next one.
        request.stallTimeout = http::peerStall();
        try {
            // Another status, another digest or a TovikError all lead to the next address.
            if (http::send(request).status != 200) continue;
            if (archive::sha256(zip) != expected) continue;
        } catch (const TovikError&) {
            continue;  // the next address is tried; the reason is not reported
        }
        fetched = true;
        break;
    }
    if (!fetched) throw TovikError(kDownloadFailed, "nenhum endereço deu o arquivo com o resumo esperado");
    if (step) step(kPrepareStep);

    const fs::path package = working.path() / "pacote";
    std::error_code error;
    fs::create_directory(package, error);
    if (error) throw TovikError("Não consegui preparar a IA de remoção.", package.string() + ": " + error.message());
    try {
        archive::unpackZip(zip, package, options_.maxUnpackedBytes);
    } catch (const archive::UnpackError& e) {
        // `unwritable` leaves the switch and takes the general message after it.
        switch (e.kind()) {
        case archive::UnpackError::Kind::refused:
            throw TovikError("O pacote da IA de remoção tem um caminho recusado.", e.detail());
        case archive::UnpackError::Kind::unreadable:
            throw TovikError("O pacote da IA de remoção não abre.", e.detail());
        case archive::UnpackError::Kind::unwritable:
            break;
        }
        throw TovikError("Não consegui preparar a IA de remoção.", e.detail());
    }
    const fs::path onnx = package / kModelFile;
    if (!fs::is_regular_file(onnx, error))
        throw TovikError("O pacote da IA de remoção veio sem o modelo.", std::string("sem ") + kModelFile);
    // Loaded from the package, so a network that does not load is never installed.
    auto model = InpaintModel::load(onnx);
    fs::create_directories(options_.installed.parent_path(), error);
    if (error)
        throw TovikError("Não consegui criar a pasta " + options_.installed.parent_path().string(), error.message());
    fs::remove_all(options_.installed, error);
    // The network is already in memory, so its source file can be moved away.
    moveInto(onnx, options_.installed);
    return model;
}

InpaintInstaller& inpaintInstaller() {
    static InpaintInstaller installer({folders::appData() / "ia" / kModelFile});
    return installer;
}

}  // namespace tovik::neural
