/*
 * Renders one frame of a project as an opaque cover picture, optionally with a title, and can
 * write it to a local file. The title is put into a copy of the project as a text overlay, and
 * that copy is built and drawn like any other.
 */
#include "compose/cover.h"

#include "compose/build.h"
#include "compose/renderer.h"
#include "compose/time_base.h"
#include "document/tovik_error.h"
#include "platform/media/picture_file.h"

#include <algorithm>

namespace tovik::Composer {

double coverTime(const Project& project, double time) {
    double e = std::min(project.duration() - 0.1, time);
    // The lower bound is applied last and so wins: a project of 0.15 s gives 0.1, not 0.05.
    return std::max(e, 0.1);
}

Project withCoverTitle(Project project, double time, const std::optional<std::string>& title) {
    if (!title || title->empty()) return project;
    // The title is anchored to the source moment playing half a second before the cover time, so
    // it begins ahead of the picture; if nothing plays there, the project comes back unchanged,
    // captions included.
    auto at = project.sourceTime(std::max(time - 0.5, 0.0));
    if (!at) return project;
    project.words.clear();  // no captions under the title
    std::erase_if(project.overlays, [](const Overlay& o) { return o.kind == Overlay::Kind::text; });
    Overlay o;
    o.kind = Overlay::Kind::text;
    o.sourceStart = at->time;
    o.duration = 1.5;
    o.text = *title;
    o.y = 0.3;
    o.scale = 1.25;
    o.mediaStart = 0;
    o.file = at->file;
    o.size = 110;
    o.box = true;
    project.overlays.push_back(std::move(o));
    return project;
}

Image coverPicture(const Project& project, double time, const std::optional<std::string>& title,
                   const Services& services, int widest) {
    Project copy = withCoverTitle(project, time, title);
    Built built = build(copy, services);
    // Never past the last frame of a very short video.
    double at = std::clamp(coverTime(copy, time), 0.0, std::max(0.0, built.duration - 1.0 / 60));
    const int natural = renderSize(built).width;
    // Only ever shrinks: 1080 wide with `widest` 540 gives 0.5, and a `widest` of 0 keeps the
    // natural size.
    const double scale = widest > 0 && natural > widest ? double(widest) / natural : 1.0;
    ReaderFrames frames(built.composition);
    Image picture = scale == 1.0 ? renderFrame(built, ticks(at), frames) : renderFrame(built, ticks(at), frames, scale);
    if (picture.empty()) throw TovikError("Não deu para gravar a capa", "o desenho não gerou imagem");
    // A cover is opaque: whatever the frame leaves uncovered shows as black.
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.row(y);
        // Colours are premultiplied, so raising alpha alone equals laying the picture over black.
        for (int x = 0; x < picture.width(); ++x) row[x * 4 + 3] = 255;
    }
    return picture;
}

void cover(const Project& project, double time, const Url& to, const std::optional<std::string>& title,
           const Services& services) {
    // Checked before the build, so a bad destination fails without rendering.
    if (!to.isFile() || to.path().empty())
        throw TovikError("Não deu para gravar a capa", "não é um arquivo local: " + to.text());
    media::writePicture(coverPicture(project, time, title, services), to.path());
}

}  // namespace tovik::Composer
