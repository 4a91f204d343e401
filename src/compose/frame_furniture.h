#pragma once
// The overlay layers that belong to the video as a whole: the full-frame
// flashes of the flash, fade and light transitions (just above the
// pictures), and on top of everything else the end screens of end-card
// clips, the creator's handle, the corner logo, the fade from and to black
// and the progress bar, in that order.
#include "compose/geometry.h"
#include "compose/layer.h"
#include "platform/draw/color.h"
#include "platform/image/image.h"
#include "document/project.h"

#include <memory>
#include <vector>

namespace tovik::Composer {

// The flash of each clip whose transition is flash, fade or light.
void flashPass(const Project& project, Layer& root);
// End screens, handle label, logo, fades and progress bar.
void furniturePasses(const Project& project, Layer& root);

// A picture fitted inside bounds of `size`, keeping its aspect, centred.
class PictureContents : public Contents {
public:
    PictureContents(Image picture, Size size);
    ~PictureContents() override;
    Image image(double scale) const override;
    const Image& picture() const { return picture_; }

private:
    Image picture_;
    Size size_;
    struct Kept;
    std::unique_ptr<Kept> kept_;  // the last image drawn, with its scale
};

// A linear gradient through evenly spaced colours from the top-left corner
// to the bottom-right corner of the bounds.
class GradientContents : public Contents {
public:
    GradientContents(Size size, std::vector<draw::Color> colors);
    ~GradientContents() override;
    Image image(double scale) const override;
    const std::vector<draw::Color>& colors() const { return colors_; }

private:
    Size size_;
    std::vector<draw::Color> colors_;
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

}  // namespace tovik::Composer
