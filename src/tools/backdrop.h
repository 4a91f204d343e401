#pragma once
// Background replacement: a cached copy of a video in which the person stays
// and the rest becomes a colour, a picture or a blurred copy of the frame.
// The person is found by a segmenter behind one interface: the shipped person
// network when it is installed (or the user's own), else the classical one,
// which seeds GrabCut with the face (OpenCV's detector) at about 320 pixels
// and carries each frame's mask into the next.
#include "compose/composition.h"
#include "document/records.h"
#include "platform/image/image.h"
#include "platform/retouch/retouch.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovik::tools::backdrop {

// Person masks of consecutive frames, in order. Not shared between threads.
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;
    // The person mask (255 on the person) at a size of its own, or nothing
    // when no person is found.
    virtual std::optional<retouch::GreyPlane> next(const Image& frame) = 0;
    // The longest side of the frames it needs (0: as they come). A frame
    // read at that size decodes and shrinks for far less than a full one.
    virtual int frameLength() const { return 0; }
};
// The face-seeded GrabCut segmenter; a full pass every `fullEvery` frames.
std::unique_ptr<PersonSegmenter> classicalSegmenter(int fullEvery = 8);
// A person network (ONNX taking side × side pictures, or .tflite at its own
// size); no person when under 0.5 % of its mask is the person. Its masks are
// smoothed from frame to frame, opaque inside the person and without small
// enclosed pockets of background. Throws TovikError "Não deu para carregar o
// modelo de pessoas <name>" when the file is missing or not a network.
std::unique_ptr<PersonSegmenter> networkSegmenter(const std::filesystem::path& onnx, int side);
// The shipped network at `file`, checked against its digest first (the same
// error when it differs).
std::unique_ptr<PersonSegmenter> shippedSegmenter(const std::filesystem::path& file);
// The person network to use: the user's own ("fundo/modelo") when one is
// set, else the shipped one where the installer put it; nothing when neither
// is there. The background replacement and a media overlay's person cut-out
// both find their network here.
struct PersonNetwork {
    std::filesystem::path file;
    bool shipped = false;
    int side = 256;  // an ONNX network's input side
    // Names the network in the names of copies made with it: another
    // network, or the same file changed, makes other copies.
    std::string key() const;
};
std::optional<PersonNetwork> personNetwork();
// Its segmenter. Throws TovikError "Não deu para carregar o modelo de pessoas
// <name>" when it does not load (a shipped one that differs from its digest too).
std::unique_ptr<PersonSegmenter> segmenterFor(const PersonNetwork& network);
// The network of `personNetwork()`, else the classical segmenter. A configured network
// that does not load is an error; a shipped one that is missing or differs
// leaves the classical segmenter with a notice, given once per process.
std::unique_ptr<PersonSegmenter> configuredSegmenter();
inline constexpr const char* kMissingModelNotice =
    "O modelo de pessoas não está instalado: o fundo foi trocado pelo método simples, que erra mais nas bordas.";
inline constexpr const char* kBrokenModelNotice =
    "O modelo de pessoas instalado está danificado: o fundo foi trocado pelo método simples. Reinstale o programa.";
// The notice of a fallback to the classical segmenter, once: nothing after.
std::optional<std::string> takeSegmenterNotice();

// The background for a frame of that size: nothing for blur.
std::optional<Image> backgroundPicture(const Background& background, int width, int height);
// The frame over `backdrop` (the blurred frame when none) through the mask.
Image composite(const Image& frame, const retouch::GreyPlane& person, const std::optional<Image>& backdrop);

// 16 hex digits naming the copy of `source` with `background`.
std::string copyName(const std::filesystem::path& source, const Background& background);
std::filesystem::path defaultFolder();
// The copy, rendered first when missing (one render per name at a time,
// written under a partial name and moved into place). Throws TovikError
// "Não deu para trocar o fundo", "O vídeo não tem imagem".
std::filesystem::path processed(const std::filesystem::path& source, const Background& background,
                                const std::filesystem::path& folder, const std::function<void(double)>& progress = {});

// A copy of part of the source: its file and the source time of its time 0.
struct Part {
    std::filesystem::path file;
    double start = 0;
};
// The copy of source seconds [from, to] only (widened to whole tenths;
// its name ends in "-a-b", the range in tenths), rendered first when missing.
// The person is found once per part of a source (`person_mattes.h`): a
// second background over the same part reuses the masks.
Part processedPart(const std::filesystem::path& source, const Background& background, double from, double to,
                   const std::filesystem::path& folder, const std::function<void(double)>& progress = {});
// Whether the person of that part is already found, so a new background
// only blends (the busy text says which).
bool separated(const std::filesystem::path& source, double from, double to, const std::filesystem::path& folder);
// Finds and keeps the person of that part, when not already kept: all a new
// background needs before it is drawn. Throws as `processedPart`.
void separate(const std::filesystem::path& source, double from, double to, const std::filesystem::path& folder,
              const std::function<void(double)>& progress = {});
// The background drawn over the source's own pictures through the kept
// masks of that part (found first when missing): the picture of
// `processedPart` without a copy, so another background writes no file.
// Pictures may come at any scale, in the file's stored orientation.
std::shared_ptr<const Composer::FrameTreatment> blended(const std::filesystem::path& source,
                                                        const Background& background, double from, double to,
                                                        const std::filesystem::path& folder,
                                                        const std::function<void(double)>& progress = {});

}  // namespace tovik::tools::backdrop
