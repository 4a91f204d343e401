/*
 * Walks the clips in order and throws at the first constant speed outside the accepted range; the
 * sentence shown counts clips from 1, the detail beside it from 0.
 */
#include "compose/clip_speeds.h"

#include "document/tovik_error.h"

#include <string>

namespace tovik::Composer {

void checkSpeeds(const Project& project) {
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        const Clip& clip = project.clips[i];
        // A curve takes precedence: a clip that has one passes whatever its constant speed holds.
        if (clip.curve || !clip.speed) continue;
        const double speed = *clip.speed;
        if (speed > 0 && speed <= kFastestSpeed) continue;  // NaN fails both
        throw TovikError(
            "O trecho " + std::to_string(i + 1) +
                " está com uma velocidade que não dá para exportar; escolha uma entre 0,1× e 10×.",
            "trecho " + std::to_string(i) + " (" + clip.id.text() + ") tem velocidade " + std::to_string(speed));
    }
}

}  // namespace tovik::Composer
