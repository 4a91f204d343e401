#pragma once
// Motion overlays and the director: motions added or changed are rendered
// into the motion cache before they reach the project, so the composition
// finds their movies; the directors' results are applied as one step.
#include "document/enums.h"
#include "document/progress.h"
#include "document/project.h"
#include "editor/feature.h"
#include "platform/image/image.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct MotionEngines;  // what these commands run on (motion_engines.h)
namespace Director {
enum class Intensity;
}

class Motions : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // A template's sample motion at the playhead, rendered first, then added
    // and selected as one step.
    void addMotion(MotionTemplate kind);
    // A template's sample texts and items, the defaults a changed template
    // takes its missing items and number from.
    static Overlay sample(MotionTemplate kind);
    // One motion overlay changed from the inspector: the changed look is
    // rendered before the change is applied as one step.
    void setMotion(const Uuid& id, std::function<void(Overlay&)> change);
    // The director's explainer cards, each rendered, applied as one step.
    void explain();
    // The director's advanced edit at an intensity, applied as one step.
    void advanced(Director::Intensity intensity);
    // The intensities a screen offers, in order, with their shown names;
    // screens reach the director's enum only through these.
    struct IntensityChoice {
        Director::Intensity value;
        std::string_view name;
    };
    static const std::vector<IntensityChoice>& intensities();
    // Where a new picker starts ("Equilibrada").
    static Director::Intensity startingIntensity();
    // The engines these commands run on (motion_engines.h).
    MotionEngines motionEngines() const;
    void setMotionEngines(MotionEngines engines);

    // A still, or the sentence that says why none could be drawn.
    struct Still {
        std::optional<Image> image;
        std::string failure;  // empty when `image` is there
    };
    // A still of a template's sample in `theme` at `at` seconds, `width`
    // pixels wide, taken on the motion line off the main thread.
    static QCoro::Task<Still> still(MotionTemplate kind, MotionTheme theme, double at, int width);

private:
    // Renders one motion overlay into the motion cache with progress under
    // `label`; an overlay off the timeline or with no length left is skipped.
    QCoro::Task<> draw(Overlay overlay, std::string label, std::optional<Project> in, CancelToken cancel = {});

    std::shared_ptr<const MotionEngines> motionEngines_;
};

}  // namespace tovik
