/*
 * Turns what the platform reader finds in a local file into the build's picture and sound
 * description, and supplies the standard services with that probe.
 */
#include "compose/media_probe.h"

#include "document/tovik_error.h"
#include "platform/media/asset.h"

namespace tovik::Composer {

AffineTransform uprightTransform(int clockwise, Size n) {
    // The double remainder brings negative angles into 0–359, so -90 is handled as 270. The
    // translation brings the turned frame back to the origin: at 90, a 1920 × 1080 frame's corner
    // (0, 1080) lands on (0, 0). Angles that are not quarter turns get the identity.
    switch (((clockwise % 360) + 360) % 360) {
    case 90: return {0, 1, -1, 0, n.height, 0};
    case 180: return {-1, 0, 0, -1, n.width, n.height};
    case 270: return {0, -1, 1, 0, 0, n.width};
    default: return {};
    }
}

MediaInfo FileProbe::probe(const Url& file) const {
    if (!file.isFile())
        throw TovikError("Não deu para abrir " + file.lastComponent(), "não é um arquivo local: " + file.text());
    media::Asset asset = media::probe(file.path());
    MediaInfo info;
    if (asset.video) {
        const media::VideoTrack& v = *asset.video;
        Size natural{double(v.width), double(v.height)};
        info.video = MediaInfo::Video{natural, uprightTransform(v.rotation, natural),
                                      TimeRange::between(ticks(v.start), ticks(v.start + v.duration)),
                                      v.frameRate.value()};
    }
    if (asset.audio)
        info.audio = MediaInfo::Audio{TimeRange::between(ticks(asset.audio->start), ticks(asset.audio->start + asset.audio->duration))};
    return info;
}

Services Services::standard() {
    Services s;
    s.probe = std::make_shared<FileProbe>();
    return s;
}

}  // namespace tovik::Composer
