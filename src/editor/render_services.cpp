/*
 * Assembles the services a movie build draws with, adding to the sound and object-removal services
 * three adapters that supply prepared media, motion movies and reversed copies. Each adapter hands
 * its work to a media tool or the motion engine and passes progress on under a step text of its
 * own. An adapter returns nothing when it has no file to offer.
 */
#include "editor/render_services.h"

#include "audio/sound_lanes.h"
#include "editor/motion_engines.h"
#include "tools/prepared_media.h"
#include "tools/removal_service.h"
#include "tools/reverse.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tovik {

namespace {

// A progress callback of one step: its text and the fraction done.
std::function<void(double)> stepOf(const ProgressFn& progress, std::string step) {
    // With no listener the result is an empty function, not a wrapper that would call an empty
    // `progress` and throw.
    if (!progress) return {};
    return [progress, step = std::move(step)](double fraction) { progress({step, fraction}); };
}

class PreparedCopies : public Composer::PreparedMedia {
public:
    explicit PreparedCopies(ProgressFn progress) : progress_(std::move(progress)) {}

    std::optional<Copy> prepared(const Overlay& media) override {
        auto copy = tools::prepareFor(media, tools::preparedFolder(), stepOf(progress_, "Preparando a mídia…"));
        if (!copy) return std::nullopt;
        return Copy{Url::file(copy->file.string()), copy->start, tools::leftOutOf(media)};
    }

private:
    ProgressFn progress_;
};

// The motion movies as this project shows them: its canvas and lengths.
class ProjectMotions : public Composer::MotionRenders {
public:
    // Keeps its own copy of the project, so lengths and canvas stay those of the project being
    // built even if the editor moves on.
    ProjectMotions(Project project, ProgressFn progress) : project_(std::move(project)), progress_(std::move(progress)) {}

    std::optional<Url> rendered(const Overlay& motion) override {
        auto length = motionLength(project_, motion);
        if (!length) return std::nullopt;
        return Motion::rendered(motion, motionCanvas(project_), *length, stepOf(progress_, "Desenhando o motion…"));
    }

private:
    Project project_;
    ProgressFn progress_;
};

class ReversedAgain : public Composer::ReversedCopies {
public:
    explicit ReversedAgain(ProgressFn progress) : progress_(std::move(progress)) {}

    // Remakes a reversed copy only when its file is gone and the source is a local file; an
    // existing copy gives nothing. The `exists` overload with an error code returns false on
    // failure, so a copy that can't be checked counts as missing.
    std::optional<Url> restored(const Url& copy, const Url& source, const Reverso& r) override {
        std::error_code error;
        if (!copy.isFile() || !source.isFile() || std::filesystem::exists(copy.path(), error)) return std::nullopt;
        const auto made = tools::reverse(source.path(), r.start, r.end, tools::reversedFolder(),
                                         stepOf(progress_, "Invertendo o trecho…"));
        return Url::file(made.string());
    }

private:
    ProgressFn progress_;
};

}  // namespace

Composer::Services renderServices(const Project& project, ProgressFn progress) {
    Composer::Services s = tools::removal::withProcessing(Sounds::services());
    s.prepared = std::make_shared<PreparedCopies>(progress);
    s.motionRenders = std::make_shared<ProjectMotions>(project, progress);
    // The last use of `progress`, so it is moved; the two lines above need copies.
    s.reversed = std::make_shared<ReversedAgain>(std::move(progress));
    return s;
}

// Updates without a usable fraction or a step text are dropped, leaving the last sentence on show.
// Percentages are cut, not rounded: 0.999 shows 99%, and 1.7 is clamped to 100%.
ProgressFn shownSteps(std::function<void(std::string)> show) {
    return [show = std::move(show)](const Progress& at) {
        if (!at.fraction || !std::isfinite(*at.fraction) || at.step.empty()) return;
        show(at.step + " " + std::to_string(int(std::clamp(*at.fraction, 0.0, 1.0) * 100)) + "%");
    };
}

}  // namespace tovik
