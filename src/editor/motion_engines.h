#pragma once
// What the motion and director commands run on: the motion render cache and
// the two directors. `standard()` is the real engines (the shared motion
// line and the user's AI providers); tests swap members for fakes. Every
// member is blocking and is called on a worker thread with values only.
#include "ai/director.h"
#include "document/project.h"
#include "motion/motion.h"

#include <functional>
#include <optional>

namespace tovik {

struct MotionEngines {
    // The cached movie of a motion, recorded first when missing.
    std::function<Url(const Overlay&, Motion::CanvasSize, double, const Motion::Progress&)> render;
    // The explainer cards over a project (`Director::explain`).
    std::function<Director::Directed(const Project&)> explain;
    // The advanced edit at an intensity (`Director::direct`).
    std::function<Director::Directed(const Project&, Director::Intensity)> direct;

    static MotionEngines standard();
};

// The render size of a project's format: vertical (also none) 1080×1920,
// square 1080×1080, portrait 1080×1350, horizontal 1920×1080.
Motion::CanvasSize motionCanvas(const Project& project);

// The length of a motion's movie in `project`: its duration cut at the end
// of the timeline, from where its source moment plays. Nothing when that
// moment is on no clip or no length is left (such a motion is not drawn).
std::optional<double> motionLength(const Project& project, const Overlay& motion);
// The cached movie of a motion as `project` shows it (the canvas of its
// format, `motionLength`), when it has been rendered; never renders. What
// the composition's motion lanes draw.
std::optional<Url> motionRender(const Project& project, const Overlay& motion);

}  // namespace tovik
