#pragma once
// Object removal: a painted object on one frame is filled from its
// surroundings into a patch (picture, soft alpha, frame rectangle), saved
// under the removal's id, and carried through every frame of the video,
// following the scene and matched to each frame's tone, into a cached
// processed copy. Frame coordinates here are pixels of the frame as the
// frame pipeline delivers it (upright, longer side at most 3840), origin at
// the top-left corner.
#include "document/records.h"
#include "platform/image/image.h"
#include "platform/media/pixel_size.h"
#include "platform/retouch/retouch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::neural {
class InpaintInstaller;
struct InpaintSettings;
}  // namespace tovik::neural

namespace tovik::tools::removal {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

using retouch::GreyPlane;

// The side of the square the filler works on.
inline constexpr int kModelSide = 800;

// The crop around a box: a square of 1.5 × its longer side, at least 512,
// cut to the frame's sides, centred on the box and pushed inside the frame.
PixelBox cropAround(Box box, media::PixelSize frame);
// How far the painted area grows into the hole given to the filler.
double holeRadius(PixelBox crop);

// Continues the surroundings' tone into the filled hole of `output` (n × n,
// n ≥ 100) on a 100 × 100 grid of cells; leaves it untouched when the sizes
// disagree or the hole is empty or everything.
void matchTone(Image& output, const Image& original, const GreyPlane& hole);
// The grain (noise deviation in full-range units, 0–0.05) of the frame in a
// ring around `r`.
double grain(const Image& frame, Box r);

// Fills the hole (non-zero bytes) of a kModelSide square picture.
class Inpainter {
public:
    virtual ~Inpainter() = default;
    virtual Image fill(const Image& picture, const GreyPlane& hole) = 0;
};
// The built-in filler: the hole copied from the best-matching place of its
// surroundings, OpenCV's inpainting when no place fits.
std::shared_ptr<Inpainter> classicalInpainter();
// The inpainting model (installed first when needed, `step` told the
// download and preparation texts) when the user's settings give its
// addresses, else the built-in filler. A model that fails while filling is
// set aside so that the next call installs it again. Throws TovikError.
std::shared_ptr<Inpainter> configuredInpainter(const std::function<void(const std::string&)>& step = {});
// The model of `installer` as a filler (installed first when needed).
std::shared_ptr<Inpainter> modelInpainter(neural::InpaintInstaller& installer, const neural::InpaintSettings& settings,
                                          const std::function<void(const std::string&)>& step = {});

struct Patch {
    Image picture;     // opaque, rect's size
    GreyPlane alpha;   // 255 = the patch covers the frame
    PixelBox rect;     // in the frame
};
// The patch hiding the painted `mask` (frame-sized, non-zero on the object)
// inside `box`. Throws TovikError "Não deu para montar o remendo" when the
// box does not meet the frame.
Patch makePatch(const Image& frame, const GreyPlane& mask, Box box, Inpainter& filler);

// The frame shown at `seconds`, upright at the pipeline's size.
Image frameAt(const std::filesystem::path& video, double seconds);

struct Folders {
    std::filesystem::path patches;  // "<id>.png" and "<id>-mascara.png"
    std::filesystem::path copies;   // "<digest>.mov"
};
Folders defaultFolders();

// The removal record of a patch made on a frame of `frame` size at `seconds`.
Remocao recordFor(const Patch& patch, media::PixelSize frame, double seconds, double grao);
// Writes the patch and its mask under the removal's id. Throws TovikError
// "Não deu para guardar o remendo".
void savePatch(const Patch& patch, const Remocao& removal, const std::filesystem::path& folder);
std::filesystem::path patchFile(const Remocao& removal, const std::filesystem::path& folder);
std::filesystem::path maskFile(const Remocao& removal, const std::filesystem::path& folder);

// The removals, in order, whose patch and mask files exist.
std::vector<Remocao> usable(const std::vector<Remocao>& removals, const std::filesystem::path& patches);
// 16 hex digits of the SHA-256 of the video's path, size, modification time
// and the removal ids in order.
std::string copyName(const std::filesystem::path& video, const std::vector<Remocao>& removals);
// The processed copy when it is already made.
std::optional<std::filesystem::path> ready(const std::filesystem::path& video, const std::vector<Remocao>& removals,
                                           const Folders& folders);
// The processed copy, rendered first when missing (one render per name at a
// time; the copy is written under a partial name and moved into place).
// Throws TovikError: "O remendo desta remoção não está mais no computador.
// Desfaça a remoção e faça de novo." when no patch loads, "O vídeo não tem
// imagem", "Não deu para remover o objeto".
std::filesystem::path processed(const std::filesystem::path& video, const std::vector<Remocao>& removals,
                                const Folders& folders, const std::function<void(double)>& progress = {});

}  // namespace tovik::tools::removal
