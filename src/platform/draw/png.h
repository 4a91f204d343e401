#pragma once
// PNG bytes in memory to our premultiplied BGRA image (libpng through
// Cairo, which premultiplies as it reads).
#include "platform/image/image.h"

#include <string_view>

namespace tovik::draw {

// Throws TovikError `sentence` when the bytes are not a PNG picture.
Image decodePng(std::string_view bytes, const char* sentence = "A imagem veio corrompida");
// The same, written into `into` when it is a picture of that size whose
// pixels no other Image shares, so a stream of frames reuses one buffer
// (fresh memory is slow to map); otherwise into a new picture.
Image decodePng(std::string_view bytes, const char* sentence, Image&& into);

}  // namespace tovik::draw
