// A removal's files: its patch and mask under its id, and the name of the
// processed copy.
#include "tools/removal.h"

#include "document/tovik_error.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/picture_file.h"
#include "tools/cache_names.h"

#include <charconv>

namespace tovik::tools::removal {

namespace fs = std::filesystem;

// Keeps a removal on disk between the making of its patch and the render that draws it. Picture
// and mask are saved as two files named after the removal's id, so the record needs its final id
// before saving. The render and the lookup of a finished copy derive the same digest name, so both
// must be given the same removals in the same order.
Folders defaultFolders() {
    // Patches are the user's work (undo and redo need them): not in the cache.
    return {folders::appData() / "remocoes", folders::cache() / "remocao"};
}

Remocao recordFor(const Patch& patch, media::PixelSize frame, double seconds, double grao) {
    Remocao r;
    // Fractions keep the place independent of pixel size: x 960 in a 3840 wide frame is stored as
    // 0.25, and processed multiplies it back.
    r.x = double(patch.rect.x) / frame.width;
    r.y = double(patch.rect.y) / frame.height;
    r.w = double(patch.rect.w) / frame.width;
    r.h = double(patch.rect.h) / frame.height;
    r.tempo = seconds;
    r.grao = grao;
    return r;
}

fs::path patchFile(const Remocao& removal, const fs::path& folder) { return folder / (removal.id.text() + ".png"); }
fs::path maskFile(const Remocao& removal, const fs::path& folder) {
    return folder / (removal.id.text() + "-mascara.png");
}

void savePatch(const Patch& patch, const Remocao& removal, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não deu para guardar o remendo", error.message());
    Image alpha(patch.alpha.width, patch.alpha.height);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x) {
            const std::uint8_t v = patch.alpha.at(x, y);
            std::uint8_t* p = alpha.row(y) + 4 * x;
            // Opaque grey, so the mask value sits in the colour channels; processed reads it back
            // from the second one.
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    try {
        media::writePicture(patch.picture, patchFile(removal, folder));
        // If this write fails, the picture already written stays behind, but usable passes over a
        // removal lacking either file.
        media::writePicture(alpha, maskFile(removal, folder));
    } catch (const TovikError& e) {
        throw TovikError("Não deu para guardar o remendo", e.what());
    }
}

std::vector<Remocao> usable(const std::vector<Remocao>& removals, const fs::path& patches) {
    std::vector<Remocao> out;
    std::error_code error;
    for (const Remocao& r : removals)
        if (fs::is_regular_file(patchFile(r, patches), error) && fs::is_regular_file(maskFile(r, patches), error))
            out.push_back(r);
    return out;
}

std::string copyName(const fs::path& video, const std::vector<Remocao>& removals) {
    const FileStamp stamp = stampOf(video);
    char modified[64];
    const auto end = std::to_chars(modified, modified + sizeof modified, stamp.modified).ptr;
    std::string when(modified, end);
    // A whole number such as 12 becomes "12.0"; text with a point or exponent stays as it is.
    if (when.find_first_of(".e") == std::string::npos) when += ".0";
    std::string key = video.string() + "|" + std::to_string(stamp.size) + "|" + when + "|chaves|";
    // Only ids enter the key, not patch contents, so a changed patch needs a new id to get a new
    // copy.
    for (std::size_t i = 0; i < removals.size(); ++i) key += (i ? "," : "") + removals[i].id.text();
    return sha256Hex(key).substr(0, 16);
}

std::optional<fs::path> ready(const fs::path& video, const std::vector<Remocao>& removals, const Folders& folders) {
    if (removals.empty()) return std::nullopt;
    const fs::path file = folders.copies / (copyName(video, removals) + ".mov");
    if (cached::intact(file)) return file;
    return std::nullopt;
}
}  // namespace tovik::tools::removal
