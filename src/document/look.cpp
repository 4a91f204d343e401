/*
 * Copies the presentation fields between a Project and a Look, one by one in each direction, so a
 * field added to Look must also be added by hand to the constructor, to apply and to fields().
 */
#include "document/look.h"

#include "document/project.h"

namespace tovik {

Look::Look(const Project& p)
    : captionStyle(p.captionStyle), font(p.font), color(p.color), progressBar(p.progressBar), logo(p.logo),
      format(p.format), blur(p.blur), sfx(p.sfx), voice(p.voice), handle(p.handle), showHandle(p.showHandle),
      name(p.name), role(p.role), fades(p.fades) {}

void Look::apply(Project& p) const {
    p.captionStyle = captionStyle, p.font = font, p.color = color, p.progressBar = progressBar, p.logo = logo;
    p.format = format, p.blur = blur, p.sfx = sfx, p.voice = voice, p.handle = handle;
    p.showHandle = showHandle, p.name = name, p.role = role, p.fades = fades;
}

}  // namespace tovik
