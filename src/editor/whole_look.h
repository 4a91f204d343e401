#pragma once
// A whole still through a chain of filters, small, for previews that show
// the full frame (the ready-made edit cards); `MediaProcessing::lookOf`
// makes the centre square instead.
#include "compose/filters.h"
#include "platform/image/image.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tovik {

// `frame` through `filters`, `width` pixels wide and its height in
// proportion; empty for an empty frame.
Image wholeLookOf(const Image& frame, const std::vector<Composer::Filter>& filters, int width);
// `make` run on a worker: its image, or nothing when it failed (logged) or
// came out empty. The looks' samples are made this way.
QCoro::Task<std::optional<Image>> imageOnWorker(std::function<Image()> make);
// The same, made on a worker; nothing when it failed or came out empty.
QCoro::Task<std::optional<Image>> wholeLookSample(Image frame, std::vector<Composer::Filter> filters, int width);

}  // namespace tovik
