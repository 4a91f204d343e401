#pragma once
// A Gaussian blur of an 8-bit alpha plane, approximated by three box blurs
// each way (within a few per cent of the true curve, at a fixed cost per
// pixel whatever the radius). Used for text shadows and glows.
#include <cstdint>

namespace tovik::draw {

// Blurs `plane` (width × height, rows `stride` bytes apart) in place with
// standard deviation `sigma` pixels. Below a quarter pixel nothing changes.
void blurAlpha(std::uint8_t* plane, int width, int height, int stride, double sigma);

}  // namespace tovik::draw
