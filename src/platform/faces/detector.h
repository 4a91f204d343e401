#pragma once
// Finds face rectangles in one picture. Made from `Settings`: the Haar
// cascade unless a DNN model is configured. A detector is loaded once and
// used for many frames; it is not shared between threads (OpenCV's cascade
// and networks keep per-call buffers), so each thread makes its own.
#include "platform/faces/settings.h"
#include "platform/image/image.h"

#include <memory>
#include <vector>

namespace tovik::faces {

// A face rectangle in picture pixels (origin top left, y down).
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double area() const noexcept { return width * height; }
    friend bool operator==(const Box&, const Box&) = default;
};

class Detector {
public:
    // Throws TovikError when the cascade is missing (naming the package to
    // install) or a configured model does not load; never falls back to
    // another detector quietly.
    explicit Detector(const Settings& settings);
    ~Detector();
    Detector(Detector&&) noexcept;
    Detector& operator=(Detector&&) noexcept;

    // The faces in `image`, in the detector's own order. Throws TovikError
    // when the detector fails on the picture.
    std::vector<Box> faces(const Image& image);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::faces
