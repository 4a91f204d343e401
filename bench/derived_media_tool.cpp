// The making of each derived medium at 1080×1920, in frames per second: a
// motion title recorded in the headless browser, a keyed and a heart-shaped
// copy of a movie, a reversed copy, a background replaced by a colour (the
// used 2 s of a 10 s source), and a circle picture with a border (one
// frame). Every render starts from an empty cache.
//   mervex_derived_media [seconds]
#include "document/records.h"
#include "motion/motion.h"
#include "platform/media/picture_file.h"
#include "tools/backdrop.h"
#include "tools/prepared_media.h"
#include "tools/recipe.h"
#include "tools/reverse.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tovik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

void ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> all{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) std::exit(2);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
}

void timed(const char* what, int frames, const std::function<void()>& render) {
    const auto start = Clock::now();
    render();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-44s %4d frames  %7.2f s  %7.1f fps\n", what, frames, s, frames / s);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3;
    const int frames = int(seconds * 30 + 0.5);
    char pattern[] = "/tmp/derived_bench_XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);

    const std::string d = std::to_string(seconds);
    const fs::path speaker = folder / "fala.mp4", green = folder / "verde.mp4", long10 = folder / "longo.mp4";
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=" + d, "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", speaker.string()});
    ffmpeg({"-f", "lavfi", "-i",
            "color=c=0x00FF00:size=1080x1920:rate=30:duration=" + d +
                ",drawbox=x=300:y=600:w=480:h=700:color=white:t=fill",
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", green.string()});
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=10", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", long10.string()});

    Overlay title = Motion::sample(MotionTemplate::title);
    timed("motion title (browser, qtrle)", frames, [&] { Motion::rendered(title, {1080, 1920}, seconds); });

    tools::Recipe keyed;
    keyed.key = "#00FF00";
    timed("keyed movie copy (ProRes 4444)", frames, [&] {
        tools::prepareMovie(green, keyed, 0, seconds, folder / "chroma");
    });
    tools::Recipe heart;
    heart.shape = WindowShape::heart;
    heart.border = "#FFFFFF";
    timed("heart window with border (ProRes 4444)", frames, [&] {
        tools::prepareMovie(speaker, heart, 0, seconds, folder / "chroma");
    });
    timed("reversed copy (H.264)", frames, [&] { tools::reverse(speaker, 0, seconds, folder / "reverso"); });

    Background colour;
    colour.kind = Background::Kind::color;
    colour.color = "#2060C0";
    timed("background colour, used 2 s of 10 s", 60, [&] {
        tools::backdrop::processedPart(long10, colour, 4, 6, folder / "fundo");
    });

    const fs::path picture = folder / "foto.png";
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1080x1920", "-frames:v", "1", picture.string()});
    tools::Recipe circle;
    circle.shape = WindowShape::circle;
    circle.border = "#FFFFFF";
    timed("circle picture with border", 1, [&] { tools::preparePicture(picture, circle, folder / "chroma"); });

    fs::remove_all(folder);
    return 0;
}
