#include "editor/render_services.h"

#include "audio/sound_lanes.h"
#include "editor/motion_engines.h"
#include "tools/prepared_media.h"
#include "tools/removal_service.h"

namespace tovik {

namespace {

class PreparedCopies : public Composer::PreparedMedia {
public:
    std::optional<Copy> prepared(const Overlay& media) override {
        auto copy = tools::preparedFor(media, tools::preparedFolder());
        if (!copy) return std::nullopt;
        return Copy{Url::file(copy->file.string()), copy->start};
    }
};

// The motion movies as this project shows them: its canvas and lengths.
class ProjectMotions : public Composer::MotionRenders {
public:
    explicit ProjectMotions(Project project) : project_(std::move(project)) {}
    std::optional<Url> rendered(const Overlay& motion) override { return motionRender(project_, motion); }

private:
    Project project_;
};

}  // namespace

Composer::Services renderServices(const Project& project) {
    Composer::Services s = tools::removal::withProcessing(Sounds::services());
    s.prepared = std::make_shared<PreparedCopies>();
    s.motionRenders = std::make_shared<ProjectMotions>(project);
    return s;
}

}  // namespace tovik
