// The motion page's screenshot as the browser answers it: the protocol's
// result with the PNG in base64, then the PNG read into our image, fresh
// and into a reused buffer. Input that is not a JSON object is taken as the
// PNG itself, sent through the same answer. Failures are TovikError only;
// a picture has premultiplied pixels and reads the same either way.
#include "harnesses.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/encoding/base64.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tovik::fuzz {

namespace {

constexpr const char* kNotDrawn = "O motion não desenhou";

void premultiplied(const Image& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixel(x, y);
            const std::uint32_t a = p >> 24;
            require(((p >> 16) & 0xff) <= a && ((p >> 8) & 0xff) <= a && (p & 0xff) <= a,
                    "a pixel's colour is premultiplied by its alpha");
        }
}

void decoded(const std::string& png) {
    Image image;
    try {
        image = draw::decodePng(png, kNotDrawn);
    } catch (const TovikError&) {
        return;
    }
    require(!image.empty(), "a picture has pixels");
    premultiplied(image);
    // Into a spare of the same size (the frame stream's path), and of another.
    Image same = draw::decodePng(png, kNotDrawn, Image(image.width(), image.height()));
    require(same.samePixels(image), "a picture reads the same into a reused buffer");
    Image other = draw::decodePng(png, kNotDrawn, Image(1, 1));
    require(other.samePixels(image), "a picture reads the same into a buffer of another size");
}

}  // namespace

int fuzzScreenshot(const uint8_t* data, size_t size) {
    const std::string_view bytes = text(data, size);
    tovik::Json answer;
    if (!bytes.empty() && bytes.front() == '{') {
        auto read = answerJson(bytes);
        if (!read) return 0;
        answer = std::move(*read);
    } else {
        answer = tovik::Json{{"data", base64::encoded(bytes)}};
    }
    std::string png;
    try {
        png = browser::screenshotPng(answer);
    } catch (const TovikError&) {
        return 0;
    }
    if (bytes.empty() || bytes.front() != '{') require(png == bytes, "the PNG comes out of its answer whole");
    decoded(png);
    return 0;
}

}  // namespace tovik::fuzz
