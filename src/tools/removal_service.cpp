#include "tools/removal_service.h"

#include "tools/backdrop.h"
#include "tools/removal.h"

#include <exception>

namespace tovik::tools::removal {

std::vector<Remocao> RemovalProcessing::validas(const std::vector<Remocao>& removals) {
    return usable(removals, defaultFolders().patches);
}

Url RemovalProcessing::removed(const Url& video, const std::vector<Remocao>& removals) {
    if (removals.empty()) return video;
    try {
        return Url::file(processed(video.path(), removals, defaultFolders()).string());
    } catch (const std::exception&) {
        return video;
    }
}

std::optional<Url> RemovalProcessing::backdrop(const Url& video, const Background& background) {
    try {
        return Url::file(backdrop::processed(video.path(), background, backdrop::defaultFolder()).string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Composer::Services withProcessing(Composer::Services services) {
    services.processing = std::make_shared<RemovalProcessing>();
    return services;
}

}  // namespace tovik::tools::removal
