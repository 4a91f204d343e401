#pragma once
// Picture overlays: a still picture file laid over the video by its media
// layout (whole frame over black, half of a split, the frame with a hole at
// the react box, or a window), growing slowly while on screen. The picture
// is read once per build and scaled into its frame once per scale.
#include "compose/geometry.h"
#include "compose/layer.h"
#include "document/overlay.h"
#include "platform/image/image.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

class PreparedMedia;

// Whether `media`'s file name extension names a still picture.
bool isPicture(const Url& media);

// Whether an overlay's media shows as it is: no colour key, no person
// cut-out and, for a window, no shape, border or feather. Otherwise its
// prepared copy is what is drawn.
bool plainMedia(const Overlay& overlay);

// How a picture fills its layer's bounds.
enum class Gravity { stretch, fit, fill };

// Contents showing `picture` in bounds of `size` with `gravity`.
std::shared_ptr<const Contents> pictureContents(Image picture, Size size, Gravity gravity);

// The picture layer of `overlay`, shown from `from` to `to`, added to the
// right layer under `root`: its prepared picture (keyed, cut out, shaped,
// bordered) when the overlay asks for one and `prepared` makes it. A file
// that cannot be read adds nothing and one sentence naming it to `notDrawn`;
// so does a look that cannot be made, over the picture as it is. Returns the
// size of the picture drawn (nothing when none is).
std::optional<Size> addPicture(const Overlay& overlay, double from, double to, Layer& root,
                               std::vector<std::string>& notDrawn, PreparedMedia* prepared = nullptr);

}  // namespace tovik::Composer
