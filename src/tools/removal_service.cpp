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

std::optional<Url> RemovalProcessing::backdrop(const Url& video, const Background& background) {
    return Url::file(backdrop::processed(video.path(), background, backdrop::defaultFolder()).string());
}

Composer::Services withProcessing(Composer::Services services) {
    services.processing = std::make_shared<RemovalProcessing>();
    return services;
}

}  // namespace tovik::tools::removal
