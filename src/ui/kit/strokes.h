#pragma once
// Strokes the kit's looks share.
#include <QRectF>

namespace tovik::ui {

// A cosmetic border drawn inside the shape, as the looks ask: the rectangle
// whose outline of `width` stays within `r`.
inline QRectF inset(const QRectF& r, double width) { return r.adjusted(width / 2, width / 2, -width / 2, -width / 2); }

}  // namespace tovik::ui
