#pragma once
// The shared read-process-write run of the frame tools: a video read as
// upright frames of a bounded size at a constant rate, each frame handed to
// a function, the results written as a silent H.264 movie with BT.709 tags
// (or ProRes 4444 when they carry alpha). Frames are independent, so they
// are processed several at a time on all cores and written in order.
#include "platform/image/image.h"
#include "platform/media/pixel_size.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tovik::tools {

// The delivered rate: `qps` when given, else the nominal rate rounded
// (halves away from zero), at least 24 (also for an unreadable rate) and at
// most 60.
int pipelineRate(std::optional<int> qps, double nominal);
// The frame size: never enlarged, the longer side at most `lado`, both sides
// even.
media::PixelSize pipelineSize(double uprightWidth, double uprightHeight, double lado);
// taxa × 16 000 000 × max(area / (1080 × 1920), 1) bits per second, truncated.
long pipelineBitRate(int width, int height, double taxa);

// A frame's picture, its time in seconds and the frame size; returns the
// picture to write (of that size). Called from several threads at once.
using FrameFunction = std::function<Image(const Image& frame, double seconds, media::PixelSize size)>;

struct PipelineOptions {
    double lado = 1920;
    std::optional<int> qps;
    double taxa = 1;
    // A constant quality for H.264 copies, the bit rate of `taxa` then only
    // its cap (over two seconds): a plain picture takes the bits its quality
    // needs, not the rate's. Absent: the rate is the average.
    std::optional<int> quality;
    bool alpha = false;  // ProRes 4444 in a QuickTime movie
    // x264's preset for H.264 copies: a copy that is only a step towards an
    // export may trade some compression for speed at its bit rate.
    std::string preset = "medium";
    // Source seconds [from, to) to run, from its start at the copy's time 0;
    // absent: the whole video.
    std::optional<std::pair<double, double>> range;
};

// Runs the whole video of `source` through `perFrame` into `target`
// (written as a partial, moved into place at the end). Progress 0–1 after
// each frame. Throws TovikError "O vídeo não tem imagem" for a file without
// video, "Não deu para ler o vídeo" when a frame does not decode, the
// writer's error when it refuses a frame, and whatever `perFrame` throws.
void runPipeline(const std::filesystem::path& source, const std::filesystem::path& target,
                 const PipelineOptions& options, const std::function<void(double)>& progress,
                 const FrameFunction& perFrame);

// A frame function in two stages: the first is called strictly one frame
// after another, in order (for work that carries state from frame to
// frame); the drawing it returns is then run with the other frames of its
// batch on all cores, on the same frame. The drawing is handed the frame
// itself: it may draw into it and return it when `frame.unique()` (nobody
// kept a copy in the first stage), which spares a new picture per frame.
using FrameDrawing = std::function<Image(Image frame)>;
using OrderedFrameFunction = std::function<FrameDrawing(const Image& frame, double seconds, media::PixelSize size)>;
void runPipelineInOrder(const std::filesystem::path& source, const std::filesystem::path& target,
                        const PipelineOptions& options, const std::function<void(double)>& progress,
                        const OrderedFrameFunction& inOrder);

}  // namespace tovik::tools
