#pragma once
// Frame readers for the automatic editing: a short description of a picture
// or video file, and the timeline time whose frame shows a face best.
// There is no image-classification model on this platform: descriptions
// are made of what can be measured (faces, brightness, the main colour, the
// words Tesseract reads with its Portuguese data).
#include "document/project.h"
#include "platform/faces/detector.h"
#include "platform/image/image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ocr {
class Reader;
}

namespace tovik::tools {

struct Description {
    std::string about;  // "<name with - and _ as blanks>: <label>, <label>…"
    double length = 0;  // seconds; infinity for a picture
};
// The words Tesseract reads in pictures, its Portuguese data loaded once
// (loading costs about a third of a CPU-second, more than reading a picture):
// one for a folder described in turn. Used by one thread at a time.
class PictureWords {
public:
    PictureWords();
    ~PictureWords();
    PictureWords(const PictureWords&) = delete;
    PictureWords& operator=(const PictureWords&) = delete;
    // Words of at least three letters, at most four; none when the data is
    // not installed.
    std::vector<std::string> in(const Image& picture);

private:
    std::unique_ptr<ocr::Reader> reader_;
    bool missing_ = false;
};

// The labels of one picture: up to six measured words ("rosto", "claro",
// "verde", "texto OFERTA HOJE", …). Without `words`, the data is loaded for
// this picture alone.
std::vector<std::string> labelsOf(const Image& picture, faces::Detector* detector, PictureWords* words = nullptr);
// Nothing when a picture does not read, a video's duration is not positive
// or its middle frame does not decode.
std::optional<Description> describe(const std::filesystem::path& file, faces::Detector* detector,
                                    PictureWords* words = nullptr);

// The times tried, before overlays and cards are left out: from 0.3 s in
// steps of max(duration / 60, 0.5) while below duration − 0.2.
std::vector<double> coverCandidates(double duration);
// Candidates that no media overlay covers and no card clip holds.
std::vector<double> coverTimes(const Project& project);
// How well a frame shows a face, 0…1 (face size and position, sharpness);
// nothing without a face.
std::optional<double> faceQuality(const Image& frame, faces::Detector& detector);
// The best candidate (the earlier on a tie), or min(duration / 2, 1) when
// no frame has a face.
double bestFrame(const Project& project, faces::Detector& detector);

}  // namespace tovik::tools
