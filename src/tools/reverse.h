#pragma once
// Reversed copies of a video range: the picture of [from, to) with its
// frames from last to first, at the source's stored size, rotation and
// nominal rate, H.264 with BT.709 tags, no sound. Kept in a cache folder
// under a name made from the source's path, size, modification time and
// the range; a copy already there is returned without rendering.
#include "document/project.h"

#include <filesystem>
#include <functional>

namespace tovik::tools {

// The copy's file: the source's stem (cleaned, shortened on a character
// boundary), " (reverso ", eight hex digits of the key's SHA-256, ").mov".
std::filesystem::path reversedName(const std::filesystem::path& source, double from, double to,
                                   const std::filesystem::path& folder);

// The reversed copy of `source` from `from` to `to` seconds, rendered when
// missing. The range is read in half-second windows from its end; progress
// (0–1) once per window. Throws TovikError "O trecho não tem imagem" for a
// file without video, "Não deu para inverter: " + the reason when a window
// or the writer fails or no frame lies in the range.
std::filesystem::path reverse(const std::filesystem::path& source, double from, double to,
                              const std::filesystem::path& folder,
                              const std::function<void(double)>& progress = {});

// Renders again the reversed copy of every reversed clip whose file is
// missing or no longer the copy made (a cleared or damaged cache), from the clip's `reverso` fields, and points
// the clip at it: the same name while the source is unchanged, so the
// project stays as it was. Returns how many were made. Throws TovikError.
int restoreReversed(Project& project, const std::filesystem::path& folder);

// The cache folder of reversed copies: the user's cache + "reverso".
std::filesystem::path reversedFolder();

}  // namespace tovik::tools
