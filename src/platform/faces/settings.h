#pragma once
// Which face detector runs, read from the user's settings under "rosto/…",
// each with an environment variable that overrides it for scripts:
//
//   rosto/modelo        MERVEX_FACE_MODEL     a DNN model file; absent: the Haar cascade
//   rosto/configuracao  MERVEX_FACE_CONFIG    the network description some models need
//                                             (a Caffe .prototxt, a TensorFlow .pbtxt)
//   rosto/cascata       MERVEX_FACE_CASCADE   another cascade file in place of Debian's
//
// A ".onnx" model is taken as YuNet (OpenCV's face detector network); any
// other model as an SSD face detector (OpenCV's res10 Caffe or TensorFlow one).
#include <filesystem>
#include <optional>

namespace tovik {
class Defaults;
}

namespace tovik::faces {

// Debian's opencv-data frontal-face cascade.
inline const std::filesystem::path packagedCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml";

struct Settings {
    std::filesystem::path cascade = packagedCascade;
    std::optional<std::filesystem::path> model;
    std::optional<std::filesystem::path> config;

    // The user's settings with the environment's overrides.
    static Settings load(const Defaults& defaults);
    // The user's own settings file (a worker thread's own Defaults object).
    static Settings load();
};

}  // namespace tovik::faces
