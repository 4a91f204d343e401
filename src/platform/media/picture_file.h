#pragma once
// Still pictures on disk. Reading takes PNG, JPEG, WebP, BMP and TIFF
// through the video reader (a picture is a video of one frame); writing
// makes JPEG (quality about 90 %) when the extension is "jpg" or "jpeg" in
// any letter case, otherwise PNG with its alpha. Written as a partial
// (partial_file.h) and moved into place. Any thread; no shared state.
#include "platform/image/image.h"
#include "platform/media/video_reader.h"

#include <filesystem>

namespace tovik::media {

// The picture, upright, scaled to fit inside `box` when one is given (never
// enlarged). Throws TovikError "Não deu para abrir " + file name.
Image readPicture(const std::filesystem::path& path, PixelSize box = {});

// Throws TovikError "Não deu para gravar " + file name; the old target stays.
void writePicture(const Image& image, const std::filesystem::path& target);

}  // namespace tovik::media
