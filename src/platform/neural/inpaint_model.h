#pragma once
// The inpainting model of object removal: an ONNX network run through
// OpenCV's DNN module. It is not part of the program: the installer
// downloads a zip holding "LaMa.onnx" once per machine (from the first of two
// configured addresses that answers with the configured SHA-256), unpacks it
// into a private working folder, checks that it loads, keeps it on disk and
// keeps the loaded network for the life of the process. The addresses and
// the digest are the user's settings; none is built in.
#include "platform/image/image.h"
#include "platform/retouch/retouch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {
class Defaults;
}

namespace tovik::neural {

// The side of the square pictures the model takes and gives.
inline constexpr int kInpaintSide = 800;

// A loaded inpainting network. Inputs "image" (1×3×800×800, RGB from 0 to 1)
// and "mask" (1×1×800×800, 1 where to fill, 0 elsewhere); output "output"
// (1×3×800×800, RGB from 0 to 255 as LaMa's exports give it, or from 0 to 1:
// a largest value of 2 or less is read that way). One run at a time.
class InpaintModel {
public:
    // Throws TovikError "Não deu para carregar a IA de remoção".
    static std::shared_ptr<InpaintModel> load(const std::filesystem::path& onnx);
    ~InpaintModel();

    // Fills the hole (non-zero) of an opaque 800 × 800 picture; the answer is
    // opaque and of the same size. Throws TovikError "A IA de remoção não
    // devolveu a imagem" when the output is missing or of another shape, "A
    // IA de remoção falhou" when the network fails, std::bad_alloc when the
    // machine has no memory for it (the model itself is then not at fault).
    Image fill(const Image& picture, const retouch::GreyPlane& hole);

private:
    InpaintModel();
    struct State;
    std::unique_ptr<State> state_;
};

// Where the model comes from, read from the user's settings, each with an
// environment variable that overrides it for scripts:
//
//   remocao/origem1   MERVEX_INPAINT_ORIGIN1   the archive's first address
//   remocao/origem2   MERVEX_INPAINT_ORIGIN2   the address tried next
//   remocao/sha256    MERVEX_INPAINT_SHA256    the archive's digest, 64 hex digits
//
// With no address the built-in classical filler is used.
struct InpaintSettings {
    std::vector<std::string> origins;
    std::string digest;

    bool configured() const { return !origins.empty(); }
    static InpaintSettings load(const Defaults& defaults);
    static InpaintSettings load();
};

// The texts of the installation's two steps.
inline constexpr const char* kDownloadStep = "Baixando a IA de remoção (196 MB, só na 1ª vez)…";
inline constexpr const char* kPrepareStep = "Preparando a IA de remoção…";
// When no address gave the archive with the expected digest.
inline constexpr const char* kDownloadFailed = "Não consegui baixar a IA de remoção. Confira a internet e tente de novo.";

using Step = std::function<void(const std::string&)>;

class InpaintInstaller {
public:
    struct Options {
        std::filesystem::path installed;  // the installed model file
        std::filesystem::path temporary = std::filesystem::temp_directory_path();
        std::uintmax_t maxBytes = std::uintmax_t(1) << 30;          // the largest archive taken
        std::uintmax_t maxUnpackedBytes = std::uintmax_t(2) << 30;  // all its files together, unpacked
        double timeout = 3600;                               // one download, seconds
    };
    explicit InpaintInstaller(Options options);

    // The loaded model: the one in memory, else the installed file, else a
    // download and installation. `step` hears the download and preparation
    // texts only when a download starts. Installing refuses an empty or
    // malformed digest before anything is fetched; an installed file that
    // does not load is set aside so that the next call installs again.
    // Serialised: overlapping first uses wait for one another. Throws
    // TovikError (kDownloadFailed when no address served the archive).
    std::shared_ptr<InpaintModel> model(const InpaintSettings& settings, const Step& step = {});

    // `failed` broke while running: it is forgotten and its file set aside,
    // so that the next call installs again.
    void setAside(const std::shared_ptr<InpaintModel>& failed);

    const Options& options() const { return options_; }
    // Where a model that failed is kept (the last one only).
    std::filesystem::path setAsidePath() const;

private:
    std::shared_ptr<InpaintModel> install(const InpaintSettings& settings, const Step& step);
    void moveAside();

    Options options_;
    std::mutex mutex_;
    std::shared_ptr<InpaintModel> loaded_;
};

// The process's installer: the model under the application data folder
// ("ia/LaMa.onnx").
InpaintInstaller& inpaintInstaller();

}  // namespace tovik::neural
