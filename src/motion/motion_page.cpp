// The offscreen motion page: the page in the headless browser, sought frame
// by frame and captured at device scale 1 with its transparency, and the
// recorder that writes those frames into an alpha movie.
#include "motion/motion.h"

#include "document/tovik_error.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/media/movie_writer.h"

#include <charconv>
#include <cmath>

namespace tovik::Motion {

namespace {

// The shortest decimal text that reads back as the same double.
std::string shortest(double t) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, t);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

int frameCount(double duration) {
    if (!std::isfinite(duration) || duration <= 0) return 1;
    return std::max(1, int(std::lround(duration * 30)));
}

void open(std::string_view page, int width, int height) {
    browser::Chromium::shared().load(page, width, height);
}

Image frame(double t, int width) {
    auto& browser = browser::Chromium::shared();
    browser.evaluate("window.__tovikSeek(" + shortest(t) + "); 1");
    return draw::decodePng(browser.capturePng(width), "O motion não desenhou");
}

void record(std::string_view page, int width, int height, double duration, const std::filesystem::path& destination,
            const Progress& progress) {
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        throw TovikError("Não deu para gravar o motion",
                         "canvas " + std::to_string(width) + "x" + std::to_string(height));
    open(page, width, height);
    std::error_code made;
    std::filesystem::create_directories(destination.parent_path(), made);
    if (made) throw TovikError("Não deu para gravar o motion", made.message() + ": " + destination.string());

    media::MovieWriter::VideoSettings video;
    video.width = width;
    video.height = height;
    video.frameRate = {30, 1};
    video.codec = media::MovieWriter::VideoCodec::qtrle;
    media::MovieWriter writer(destination, {video, std::nullopt});
    const int n = frameCount(duration);
    for (int i = 0; i < n; ++i) {
        Image image = frame(i / 30.0, width);
        if (image.width() != width || image.height() != height)
            throw TovikError("O motion não desenhou", "frame of " + std::to_string(image.width()) + "x" +
                                                          std::to_string(image.height()));
        writer.writeVideo(image, i / 30.0);
        if (progress) progress(double(i + 1) / n);
    }
    writer.finish();
}

}  // namespace tovik::Motion
