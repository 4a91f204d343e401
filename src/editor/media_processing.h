#pragma once
// Media processing: clips played backwards, media overlays keyed or shaped,
// objects removed from a video and the background replaced. The processed
// copies are made on a worker before the change enters the project, so the
// preview rebuilt after the commit finds them ready in the cache.
#include "compose/filters.h"
#include "document/progress.h"
#include "document/project.h"
#include "editor/feature.h"
#include "platform/image/image.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

class MediaProcessing : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // --- Reversal and keying (media_processing.cpp) ---
    // Turns a clip backwards (rendering its reversed copy) or forwards again.
    void toggleReverse(const Uuid& id);
    // The key colour ("#RRGGBB", "canto" for the media's corner, nothing for
    // none) and its tolerance (nothing keeps the overlay's).
    void setChroma(const Uuid& id, std::optional<std::string> key, std::optional<double> tolerance);
    // Any other change of a media overlay's processing, under `label`.
    void setMedia(const Uuid& id, const std::string& label, std::function<void(Overlay&)> edit);

    // --- Object removal (object_removal.cpp) ---
    // Fills the object painted on `mascara` (the frame of `video` at `tempo`,
    // at the frame's pixel size; painted where alpha or colour is not zero)
    // from its surroundings, saves the patch, renders the processed copy of
    // `video` with every removal of that file, and records the removal
    // (tagged with the clip's own `file`) as one step.
    void removerObjeto(const Url& video, std::optional<Url> file, double tempo, const Image& mascara);
    // Drops every removal of one file (none: the project's source) as one step.
    void desfazerRemocoes(const std::optional<Url>& file);
    // The frame the removal brush paints on, read on a worker; `error` holds
    // the sentence to show when it could not be read.
    struct FrameToPaint {
        std::optional<Image> frame;
        std::string error;
    };
    static QCoro::Task<FrameToPaint> frameToPaint(Url video, double tempo);

    // --- Background replacement (object_removal.cpp) ---
    // Renders every file's copy with `background`, then sets it as one step;
    // nothing restores the recorded video at once.
    void setBackground(std::optional<Background> background);
    // Asks for a picture and sets it as the background.
    void chooseBackgroundImage();

    // --- Look samples (media_processing.cpp) ---
    // The centre square of `frame` through `filters`, `side` pixels on a
    // side (empty for an empty frame).
    static Image lookOf(const Image& frame, const std::vector<Composer::Filter>& filters, int side);
    // The same, made on a worker; nothing when it failed or came out empty.
    static QCoro::Task<std::optional<Image>> lookSample(Image frame, std::vector<Composer::Filter> filters, int side);

private:
    // Prepares the changed overlay's processed media, then applies `edit`
    // as one step to the overlay as it is by then.
    QCoro::Task<> updateMedia(Uuid id, std::string label, std::function<void(Overlay&)> edit, CancelToken cancel);
};

}  // namespace tovik
