#pragma once
// The build's view of media files, read through platform/media. Only local
// files are opened; any other URL fails like a missing file.
#include "compose/services.h"

namespace tovik::Composer {

class FileProbe : public MediaProbe {
public:
    MediaInfo probe(const Url& file) const override;
};

// The transform that turns a picture stored `clockwise` degrees off upright,
// with the upright picture's corner at the origin.
AffineTransform uprightTransform(int clockwise, Size natural);

}  // namespace tovik::Composer
