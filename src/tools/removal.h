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

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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
// The grain a filled patch already has where its alpha is full.
double patchGrain(const Image& patch, const GreyPlane& alpha);

// Fills the hole (non-zero bytes) of a kModelSide square picture.
class Inpainter {
public:
    virtual ~Inpainter() = default;
    virtual Image fill(const Image& picture, const GreyPlane& hole) = 0;
    // The same, never copying from `avoid` (non-zero: the faces in the
    // picture); a filler that copies nothing from the picture ignores it.
    virtual Image fillAvoiding(const Image& picture, const GreyPlane& hole, const GreyPlane& avoid) {
        (void)avoid;
        return fill(picture, hole);
    }
    // The same with the faces still being found: a filler that can begin
    // without them does, and waits for them only where it needs them.
    virtual Image fillAvoidingLater(const Image& picture, const GreyPlane& hole, std::shared_future<GreyPlane> avoid) {
        return fillAvoiding(picture, hole, avoid.get());
    }
};
// The built-in filler: the hole copied from the best-matching place of its
// surroundings (never a face), OpenCV's Telea inpainting when no place
// predicts the hole's rim better than Telea does.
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
// inside `box`; the faces found on the frame are never copied into it. Throws TovikError "Não deu para montar o remendo" when the
// box does not meet the frame.
Patch makePatch(const Image& frame, const GreyPlane& mask, Box box, Inpainter& filler);

// ---- Following a patch through the video, re-keying, matching, drawing ----

using retouch::Shift;

// Where a painted mask (at `rect`'s size) shows: the box of its pixels of at
// least 6, in frame pixels; `rect` itself when none shows.
PixelBox visibleBox(const GreyPlane& mask, PixelBox rect);

// One placed patch and the reference picture that finds its place again.
struct Key {
    Image cor;                              // at rect's size
    std::shared_ptr<const GreyPlane> alfa;  // rect's size, 255 = cover
    PixelBox rect;
    PixelBox visivel;                       // visible box of alfa on the key's frame
    PixelBox lugar;                         // reference area and search window, inside the frame
    std::shared_ptr<const GreyPlane> ref;   // grey of the key's frame inside lugar
    Shift andou;                            // shift of lugar from the removal's own key
    double tempo = -std::numeric_limits<double>::infinity();  // when re-keyed
    Shift est;                              // how far the scene has moved since
    // Where ref shows structure in one direction only (stripes), that
    // direction (unit length): a move is measured only along it, as any
    // shift along the stripes matches as well. Zero on a flat ref: no move
    // is measured. Absent: both ways.
    std::optional<Shift> eixo;
    std::optional<std::vector<float>> membrana;  // colour offsets per cell, once drawn
};
// The direction a picture's structure lets a move be measured along, when
// only one does (see Key::eixo): its gradient tensor's main axis, where the
// mean square gradient is under 5 % of the main axis's across it; zero where
// it is under 4 along both.
std::optional<Shift> stripeAxis(const GreyPlane& grey);
// A key for a patch on `frame`; nothing when its place misses the frame.
std::optional<Key> makeKey(const Image& cor, std::shared_ptr<const GreyPlane> alfa, PixelBox rect,
                           const Image& frame, Shift andou, double tempo);

// The translation that carries `reference` onto `window` (same size), or
// nothing. The built-in one is phase correlation with a Hanning window.
using Registration = std::function<std::optional<Shift>(const GreyPlane& reference, const GreyPlane& window)>;
Registration phaseRegistration();

// Updates the key's estimate on `frame`; a missing or implausible
// measurement (a third of the window or more) leaves it as it was.
void follow(Key& key, const Image& frame, bool damp, const Registration& registration);

// How far a key may drift before the patch is made again on a later frame.
double moveLimit(PixelBox visible);
inline constexpr int kMostPatches = 16;
inline constexpr double kCrossFade = 0.3;

class SceneMemory;  // tools/scene_memory.h

// The state of one removal during a render.
struct Item {
    Key chave;
    std::optional<Key> saindo;    // the replaced key, for kCrossFade seconds
    GreyPlane pintado;            // the hard painted mask at the own key's rect size
    PixelBox pintadoRect;         // where it lies on the removal's own frame
    PixelBox caixa;               // the own key's visible box
    double grao = 0;
    double brilho = 0.5;
    // The grain the filler left in the own patch: the added grain only
    // makes up what is missing, as the built-in filler copies texture.
    double graoDoRemendo = 0;
    int feitas = 1;
    // The scene seen around the object on other frames, when measured.
    std::shared_ptr<SceneMemory> cena;
};

// A removal's state on its own frame: the patch and its soft mask at rect's
// size. Nothing when the reference cannot be taken.
std::optional<Item> startItem(const Image& patch, const GreyPlane& alpha, PixelBox rect, const Image& removalFrame);

// One frame's upkeep of a removal's keys: follow the current key and, once
// the scene has moved far enough (and no person stands over the object, at
// most every `spacing` seconds and kMostPatches times), make a new patch on
// this frame, keeping the old key for the cross-fade. `person` is the
// frame-sized person matte, when there is one.
// With `object` (the painted object's move from the removal's own frame)
// the keys are placed by it instead of following the scene. With `carry`, a
// re-key where the key's place still shows what the key saw (moved, at most
// kStillPlace of it changed) moves the current patch there with a reference
// taken anew, not filling again: only a change around the object needs a fill.
// With `followed`, the current key was already followed on this frame.
inline constexpr double kStillPlace = 0.02;
// A frame's person matte, segmented only when first asked for: a key whose
// place shows what it showed when made has nobody in front of it, so a
// frame where every key's place is as it was is never segmented.
class LazyMatte {
public:
    LazyMatte(std::nullptr_t = nullptr) {}
    LazyMatte(const GreyPlane* plane) : plane_(plane), made_(true) {}
    explicit LazyMatte(std::function<const GreyPlane*()> make) : make_(std::move(make)) {}
    const GreyPlane* get() const {
        if (!made_) plane_ = make_ ? make_() : nullptr, made_ = true;
        return plane_;
    }
    // Whether `get` may give a matte: without one, nobody asks whether a
    // key's place changed.
    bool possible() const { return made_ ? plane_ != nullptr : bool(make_); }

private:
    std::function<const GreyPlane*()> make_;
    mutable const GreyPlane* plane_ = nullptr;
    mutable bool made_ = false;
};
void upkeep(Item& item, const Image& frame, double t, long n, const LazyMatte& person, double spacing,
            Inpainter& filler, const Registration& registration, const std::optional<Shift>& object = std::nullopt,
            bool carry = false, bool followed = false);

// Brightness (0–1) of the frame outside the mask within rect; the whole
// rect's mean when the mask leaves 2 % or less of it.
double brightness(const Image& frame, const GreyPlane& alpha, PixelBox rect);

// The matching grid: 32 cells on the longer side, at least 2 on each.
struct Grid {
    int w = 0, h = 0;
    friend bool operator==(const Grid&, const Grid&) = default;
};
Grid membraneGrid(double width, double height);
// One matching step on coarse cells: weight w, frame × weight and patch ×
// weight (0–1). Cells of weight over 0.33 are fixed to the measured offset
// (±0.15, halfway from the stored one on a warm start), the rest relaxed
// smoothly (40 sweeps warm, 300 cold). False, and `state` untouched, when
// no cell is fixed.
bool relaxMembrane(Grid grid, const std::vector<float>& weight, const std::vector<std::array<float, 3>>& frameWeighted,
                   const std::vector<std::array<float, 3>>& patchWeighted, std::optional<std::vector<float>>& state);

// Grain strength for a grain level and the brightness around the object;
// 0 when the grain is 0.0015 or less.
double grainAmplitude(double grao, double brilho);
// The grain still to add over a patch that already has `present`.
double missingGrain(double grao, double present);
// Where the fixed noise picture sits on frame n.
std::pair<int, int> grainOffset(long n);
// The strength of a new key `elapsed` seconds after its re-key.
double newKeyStrength(double elapsed);

// The per-frame removal treatment of one render. `step` runs in frame order
// (following, re-keying, matching) and returns the drawing of that frame,
// which draws into the frame it is handed when nobody else holds it.
class Treatment {
public:
    using Matte = std::function<std::optional<GreyPlane>(const Image& frame)>;  // frame-sized
    Treatment(std::vector<Item> items, double spacing, std::shared_ptr<Inpainter> filler, Matte person,
              Registration registration);
    std::function<Image(Image frame)> step(const Image& frame, double t);
    const std::vector<Item>& items() const { return items_; }
    long frames() const { return count_; }

private:
    std::vector<Item> items_;
    double spacing_;
    std::shared_ptr<Inpainter> filler_;
    Matte person_;
    Registration registration_;
    long count_ = 0;
};

// The frame shown at `seconds`, upright at the pipeline's size. Throws
// TovikError "Não deu para ler o quadro do vídeo" when the video gives none.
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
