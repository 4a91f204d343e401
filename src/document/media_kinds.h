#pragma once
// What a media file is, told by its name alone.
#include "document/url.h"

namespace tovik {

// Whether `media` names a still picture, by its extension (any case).
bool namesPicture(const Url& media);

}  // namespace tovik
