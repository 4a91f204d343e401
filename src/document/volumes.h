#pragma once
// The gains of a project as the mix reads them: each within the range its
// control offers, so a value written elsewhere (a hand-edited file, another
// version) can neither clip the mix nor turn a sound upside down. A value
// that is not a number reads as the field's default.
#include "document/clip.h"
#include "document/overlay.h"
#include "document/records.h"

namespace tovik {

// The music's gain under speech, 0 to 1; 0.15 when not a number.
double musicVolume(const Music& music);
// A clip's own sound, 0 to 1; 1 when absent.
double clipVolume(const Clip& clip);
// A sound overlay's gain, 0 to 2; 1 when absent.
double soundVolume(const Overlay& overlay);
// A media overlay's own sound, 0 to 1; 0 (silent) when absent.
double mediaVolume(const Overlay& overlay);

}  // namespace tovik
