#pragma once
// A cover picture: the finished video's frame at a timeline time, drawn by
// the same renderer as export (framing, effects, colour, overlays), with an
// optional big title laid over it as an ordinary text overlay. JPEG when the
// target ends in ".jpg" or ".jpeg" in any letter case, PNG otherwise; the
// file is written under a partial name and renamed, so a failure leaves the
// old file.
#include "compose/services.h"
#include "document/project.h"

#include <optional>
#include <string>

namespace tovik::Composer {

// The timeline time whose frame `cover` takes for `time`: kept 0.1 s inside
// the end, and at least 0.1 s in.
double coverTime(const Project& project, double time);

// The copy of `project` that `cover` draws: with a non-empty title, the words
// and text overlays give way to one title overlay that came on 0.5 s before
// `time`; when that moment lies past the end the copy is unchanged.
Project withCoverTitle(Project project, double time, const std::optional<std::string>& title);

// The picture `cover` writes, opaque: the frame at `time` as the export
// draws it, no wider than `widest` pixels when that is above 0 (the same
// drawing, smaller). Fails with the build's TovikError, or "Não deu para
// gravar a capa" when the renderer makes none.
Image coverPicture(const Project& project, double time, const std::optional<std::string>& title,
                   const Services& services = Services::standard(), int widest = 0);

// Draws the cover of `project` at `time` into the local file `to`. Fails with
// the build's TovikError, or "Não deu para gravar a capa".
void cover(const Project& project, double time, const Url& to, const std::optional<std::string>& title,
           const Services& services = Services::standard());

}  // namespace tovik::Composer
