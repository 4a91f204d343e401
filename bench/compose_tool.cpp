// The composition engine as a command, timed whole against the ffmpeg CLI by
// bench/export_vs_ffmpeg:
//   mervex_compose export SOURCE OUT [CLIPS]   the 60 s, 10-clip face-following project
//   mervex_compose export-look SOURCE OUT [CLIPS]   the same with a blurred background,
//                                   a colour look and two effects (bench/looks_vs_plain)
//   mervex_compose export-graded SOURCE OUT [CLIPS]   the same with the look and the
//                                   effects only (bench/looks_vs_plain)
//   mervex_compose build SOURCE        build time of a 40-clip project (ms)
//   mervex_compose project FILE OUT    a saved project exported as the export queue does
// The project's cuts and face track are the ones the script gives ffmpeg.
#include "compose/build.h"
#include "compose/export.h"
#include "document/color_adjust.h"
#include "document/project_file.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

using namespace tovik;

namespace {

// Clip k plays source [2 + 6.5 k, 8 + 6.5 k); the face sways around the middle.
Project project(const std::string& source, int clips) {
    Project p;
    p.source = Url::file(std::filesystem::absolute(source).string());
    for (int k = 0; k < clips; ++k) {
        Clip c;
        c.start = 2 + 6.5 * k, c.end = c.start + 6;
        std::vector<FacePoint> track;
        for (double s = c.start; s <= c.end + 1e-9; s += 0.5)
            track.push_back({s, 0.5 + 0.25 * std::sin(2 * std::numbers::pi * s / 6), 0.5});
        c.track = track;
        p.clips.push_back(c);
    }
    return p;
}

// The same project with a colour look over everything and two effects
// taking turns clip by clip; letter-boxed over its blurred background when
// `blurred`.
Project dressed(const std::string& source, int clips, bool blurred) {
    Project p = project(source, clips);
    if (blurred) p.blur = true;
    ColorAdjust c;
    c.look = "cinema", c.warmth = 0.3, c.contrast = 1.1, c.saturation = 1.15, c.vignette = 0.4;
    p.color = c;
    for (std::size_t k = 0; k < p.clips.size(); ++k) p.clips[k].effect = k % 2 ? VideoEffect::glow : VideoEffect::vivid;
    return p;
}

// A probe that answers with what was read once.
struct Known : Composer::MediaProbe {
    explicit Known(Composer::MediaInfo info) : info(info) {}
    Composer::MediaInfo probe(const Url&) const override { return info; }
    Composer::MediaInfo info;
};

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if ((args.size() == 3 || args.size() == 4) && (args[0] == "export" || args[0] == "export-look" || args[0] == "export-graded")) {
            int clips = args.size() == 4 ? std::stoi(args[3]) : 10;
            auto t0 = std::chrono::steady_clock::now();
            Project p = args[0] == "export" ? project(args[1], clips) : dressed(args[1], clips, args[0] == "export-look");
            Composer::exportMovie(p, Url::file(std::filesystem::absolute(args[2]).string()));
            std::printf("exported in %.3f s\n", since(t0));
            return 0;
        }
        if (args.size() == 3 && args[0] == "project") {
            std::ifstream in(args[1], std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Project saved = readProjectFile(text);
            auto t0 = std::chrono::steady_clock::now();
            Composer::exportMovie(saved, Url::file(std::filesystem::absolute(args[2]).string()), {}, {});
            std::printf("exported in %.3f s\n", since(t0));
            return 0;
        }
        if (args.size() == 2 && args[0] == "build") {
            Project p = project(args[1], 40);
            // Once reading the file's header each time, once with the header read before.
            Composer::Services probing = Composer::Services::standard();
            Composer::Services known = probing;
            known.probe = std::make_shared<Known>(probing.probe->probe(*p.source));
            for (auto [label, services] : {std::pair{"with the file's header read", &probing},
                                           std::pair{"alone", &known}}) {
                std::vector<double> times;
                for (int i = 0; i < 50; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    Composer::Built b = Composer::build(p, *services);
                    times.push_back(since(t0) * 1000);
                }
                std::sort(times.begin(), times.end());
                std::printf("build of 40 clips, %s: median %.2f ms, best %.2f ms\n", label, times[times.size() / 2],
                            times[0]);
            }
            return 0;
        }
        std::fprintf(stderr, "usage: mervex_compose export|export-look|export-graded SOURCE OUT [CLIPS] | build SOURCE | project FILE OUT\n");
        return 2;
    } catch (const TovikError& e) {
        std::printf("ERRO: %s (%s)\n", e.what(), e.detail().c_str());
        return 1;
    }
}
