// The motion render cache: movies named from a digest of what shapes them,
// recorded once on the motion line and reused by every later build.
#include "motion/motion.h"

#include "document/serial_line.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

namespace tovik::Motion {

namespace {

std::string digestPrefix(const std::string& key, int bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
    std::string out;
    char hex[3];
    for (int i = 0; i < bytes && i < int(length); ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

long whole(double v) { return std::isfinite(v) ? long(std::trunc(v)) : 0; }

}  // namespace

std::filesystem::path folder() {
    static const std::filesystem::path path = folders::cache() / "motion";
    return path;
}

SerialLine& line() {
    static SerialLine motionLine;
    return motionLine;
}

double roundedDuration(double duration) {
    if (!std::isfinite(duration)) return 0;
    return double(std::llround(duration * 30)) / 30;
}

std::filesystem::path cachePath(const Overlay& motion, CanvasSize size, double duration) {
    const double d = roundedDuration(duration);
    const std::string page = html(motion, size, d);
    // The same shortest text for d as the page's own JSON uses.
    const std::string key = "1|" + std::to_string(whole(size.width)) + "x" + std::to_string(whole(size.height)) + "|" +
                            nlohmann::json(d).dump() + "|" + page;
    return folder() / (digestPrefix(key, 10) + ".mov");
}

std::optional<Url> cachedRender(const Overlay& motion, CanvasSize size, double duration) {
    auto path = cachePath(motion, size, duration);
    if (cached::intact(path)) return Url::file(path.string());
    return std::nullopt;
}

Url rendered(const Overlay& motion, CanvasSize size, double duration, const Progress& progress) {
    const double d = roundedDuration(duration);
    const auto path = cachePath(motion, size, d);
    if (cached::intact(path)) return Url::file(path.string());
    const std::string page = html(motion, size, d);
    const int w = int(whole(size.width)), h = int(whole(size.height));
    line().run([&] {
        // An earlier job of the line may have made it meanwhile; a file that
        // is not what was recorded (replaced, cut, grown) is recorded again.
        if (cached::intact(path)) return;
        cached::forget(path);
        record(page, w, h, d, path, progress);
        cached::record(path);
    }).get();
    return Url::file(path.string());
}

Image stillOfPage(const std::string& page, CanvasSize size, double t, int width) {
    const int w = int(whole(size.width)), h = int(whole(size.height));
    return line()
        .run([&] {
            open(page, w, h);
            return frame(t, width);
        })
        .get();
}

Image still(const Overlay& motion, CanvasSize size, double t, int width) {
    return stillOfPage(html(motion, size, motion.duration), size, t, width);
}

}  // namespace tovik::Motion
