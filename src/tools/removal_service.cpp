#include "tools/removal_service.h"

#include "tools/backdrop.h"
#include "tools/removal.h"

namespace tovik::tools::removal {

std::vector<Remocao> RemovalProcessing::validas(const std::vector<Remocao>& removals) {
    return usable(removals, defaultFolders().patches);
}

Url RemovalProcessing::removed(const Url& video, const std::vector<Remocao>& removals) {
    if (removals.empty()) return video;
    // A failed render fails the build: a preview or export that quietly
    // showed the object again would pass for a removal that worked.
    return Url::file(processed(video.path(), removals, defaultFolders()).string());
}

std::optional<Composer::VideoProcessing::Part> RemovalProcessing::backdrop(const Url& video,
                                                                           const Background& background, double from,
                                                                           double to) {
    // Drawn over the video's own pictures: a new background writes no copy.
    return Part{video, 0, backdrop::blended(video.path(), background, from, to, backdrop::defaultFolder())};
}

Composer::Services withProcessing(Composer::Services services) {
    services.processing = std::make_shared<RemovalProcessing>();
    return services;
}

}  // namespace tovik::tools::removal
