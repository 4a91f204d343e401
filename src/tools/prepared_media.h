#pragma once
// Keyed and shaped copies of media overlays. A video range becomes a
// ProRes 4444 movie with alpha (upright, long side at most 1920, the
// source's frame times shifted so that the copy's start is time 0); a
// picture becomes a PNG with alpha. Copies are named by a digest of the
// source's path, size, modification time and the recipe, plus the range in
// tenths of a second for movies; a movie copy that covers a later request
// is reused, and copies reach 3 s past the asked end so that small timing
// changes find them.
#include "document/overlay.h"
#include "document/url.h"
#include "tools/recipe.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace tovik::tools {

struct PreparedCopy {
    std::filesystem::path file;
    double start = 0;  // source seconds shown at the copy's time 0 (0 for pictures)
    friend bool operator==(const PreparedCopy&, const PreparedCopy&) = default;
};

// The folder of prepared copies: the user's cache + "chroma".
std::filesystem::path preparedFolder();

// The 16-hex-digit digest of a source and a recipe.
std::string preparedDigest(const std::filesystem::path& source, const Recipe& recipe);

// A finished movie copy in `folder` that covers [from, to] of `source`.
std::optional<PreparedCopy> findPreparedMovie(const std::filesystem::path& source, const Recipe& recipe, double from,
                                              double to, const std::filesystem::path& folder);

// The movie copy for [from, to] (a range ending before its start is taken
// from `from` to `from`), rendered when none covers it. Serialised: one
// preparation at a time. Throws TovikError "A mídia não tem vídeo" for a
// file without video, "A mídia não tem quadros entre A e B s" when the
// range holds no frame, "A gravação da mídia preparada parou" (with the
// reason when one is known, such as a full disk) when the writer fails,
// "Sem memória para preparar a mídia" when frames find no memory, and the
// reader's own error when the source does not decode.
PreparedCopy prepareMovie(const std::filesystem::path& source, const Recipe& recipe, double from, double to,
                          const std::filesystem::path& folder, const std::function<void(double)>& progress = {});

// The prepared picture's PNG, made when missing. Throws TovikError
// "Não deu para ler a imagem" when the picture does not read.
std::filesystem::path preparePicture(const std::filesystem::path& source, const Recipe& recipe,
                                     const std::filesystem::path& folder);

// For the composition: the prepared copy of a media overlay whose recipe is
// not empty, when it is already in `folder` (nothing is rendered); nothing
// for an empty recipe or a copy not made yet.
std::optional<PreparedCopy> preparedFor(const Overlay& media, const std::filesystem::path& folder);
// The same, rendering the copy when missing (the media commands do this
// before a change enters the project). Nothing for an empty recipe.
std::optional<PreparedCopy> prepareFor(const Overlay& media, const std::filesystem::path& folder,
                                       const std::function<void(double)>& progress = {});

// What of the overlay's look its prepared copy leaves out, as a sentence: a
// person cut-out while there is no person network (`backdrop::personNetwork`,
// the background replacement's); with one, copies are cut by it (and named
// by it too).
std::optional<std::string> leftOutOf(const Overlay& media);

// The colour of a picture's or video's (at 0.5 s) pixel in column 8, row 8,
// as "#RRGGBB". Throws TovikError "Não deu para ler a cor do fundo" for a
// picture under 9 × 9 pixels, "O trecho não tem imagem" for sound only.
std::string cornerColor(const std::filesystem::path& media);

}  // namespace tovik::tools
