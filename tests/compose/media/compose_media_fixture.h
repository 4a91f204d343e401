#pragma once
// Source files for the composition's media tests, made by ffmpeg's lavfi
// sources in a private folder: a portrait and a landscape talking head with
// a 440 Hz voice, and a silent clip stored on its side.
#include "compose/build.h"
#include "platform/image/image.h"
#include "platform/media/media_fixture.h"

#include <cmath>
#include <string>
#include <utility>

namespace tovik::compose_test {

using namespace tovik::Composer;
namespace fs = std::filesystem;

inline const std::vector<std::string> kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                            "-g", "30"};

// One motion movie for every motion overlay.
struct OneMotion : MotionRenders {
    Url movie;
    explicit OneMotion(Url m) : movie(std::move(m)) {}
    std::optional<Url> rendered(const Overlay&) override { return movie; }
};

// Luma PSNR of two same-size opaque images, in dB (BT.709 weights).
inline double lumaPsnr(const Image& a, const Image& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint8_t* p = a.row(y) + x * 4;  // BGRA
            const std::uint8_t* q = b.row(y) + x * 4;
            const double d = 0.0722 * (p[0] - q[0]) + 0.7152 * (p[1] - q[1]) + 0.2126 * (p[2] - q[2]);
            sum += d * d;
        }
    const double mse = sum / (double(a.width()) * a.height());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

class ComposeMedia : public testing::MediaFolder {
protected:
    // testsrc2 (a picture that changes every frame, with a frame counter) and a tone.
    fs::path talking(const std::string& name, const std::string& size, double seconds = 10) {
        std::string d = std::to_string(seconds);
        std::vector<std::string> extra = kH264;
        extra.insert(extra.end(), {"-c:a", "aac", "-ar", "48000", "-ac", "2", "-shortest"});
        return make(name, {"testsrc2=size=" + size + ":rate=30:duration=" + d,
                           "sine=frequency=440:sample_rate=48000:duration=" + d},
                    extra);
    }
    // A silent landscape clip whose display matrix turns it a quarter clockwise.
    fs::path onItsSide(const std::string& name) {
        fs::path plain = make("plano-" + name, {"testsrc2=size=320x180:rate=30:duration=4"}, kH264);
        fs::path rotated = folder_ / name;
        testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy",
                      "-metadata:s:v:0", "rotate=270", rotated.string()});
        return rotated;
    }

    static Url url(const fs::path& p) { return Url::file(p.string()); }
    static Clip clip(double start, double end, std::optional<fs::path> file = std::nullopt) {
        Clip c;
        c.start = start, c.end = end;
        if (file) c.file = url(*file);
        return c;
    }

    // Mean absolute difference of the colour channels over a box of two same-size images.
    static double difference(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = a.row(y) + x * 4;
                const std::uint8_t* q = b.row(y) + x * 4;
                for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
                n += 3;
            }
        return sum / double(n);
    }
    static double difference(const Image& a, const Image& b) { return difference(a, b, 0, 0, a.width(), a.height()); }

    // Root mean square of interleaved samples [from, to) seconds at 48 kHz stereo.
    static double rms(const std::vector<float>& s, double from, double to) {
        size_t a = size_t(from * 48000) * 2, b = std::min(s.size(), size_t(to * 48000) * 2);
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0;
    }
};

}  // namespace tovik::compose_test
