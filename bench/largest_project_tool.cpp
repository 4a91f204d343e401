// The largest project a file may hold, in the window: every count at its
// bound at once (200,000 words, 20,000 clips, 5,000 texts, 5,000 markers)
// over a 60 s 1080 × 1920 recording. `make FOLDER` writes the recording and
// the project; `window FILE` opens it in the studio, makes one edit and waits
// for its autosave, and prints each phase's seconds and peak resident memory
// (the peak is reset between phases). The export is timed by the script
// bench/largest_project, as a command.
#include "document/project.h"
#include "document/project_file.h"
#include "document/project_limits.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "platform/folders/atomic_file.h"
#include "ui/shell/editor_window.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 60;

// The largest resident size since the last reset, in MB; then resets it.
double peakMBAndReset() {
    double kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) kb = std::atof(line.c_str() + 6);
    std::ofstream("/proc/self/clear_refs") << "5";
    return kb / 1024;
}

int make(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path video = folder / "gravacao.mp4";
    if (!fs::exists(video)) {
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=60 "
            "-f lavfi -i sine=frequency=220:duration=60 -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p "
            "-c:a aac -shortest '" + video.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
    }
    tovik::Project p;
    p.source = tovik::Url::file(video.string());
    // Words of a few letters, each a slice of the minute.
    const double word = kSeconds / double(tovik::kMaxWords);
    p.words.reserve(tovik::kMaxWords);
    for (std::size_t i = 0; i < tovik::kMaxWords; ++i)
        p.words.push_back({"palavra" + std::to_string(i % 97), double(i) * word, double(i + 1) * word * 0.999});
    // Clips a little shorter than their share, so that each is a cut.
    const double clip = kSeconds / double(tovik::kMaxClips);
    for (std::size_t i = 0; i < tovik::kMaxClips; ++i) {
        tovik::Clip c;
        c.start = double(i) * clip;
        c.end = c.start + clip * 0.9;
        p.clips.push_back(c);
    }
    // Texts of some 50 bytes: all of them together stay within the bound on
    // their bytes.
    const std::size_t textBytes = tovik::kMaxOverlayTextBytes / tovik::kMaxOverlays;
    for (std::size_t i = 0; i < tovik::kMaxOverlays; ++i) {
        tovik::Overlay o;
        o.sourceStart = kSeconds * double(i) / double(tovik::kMaxOverlays);
        o.duration = 1;
        std::string text = "Texto " + std::to_string(i) + " ";
        while (text.size() + 8 <= textBytes) text += "palavra ";
        o.text = text;
        p.overlays.push_back(o);
    }
    p.markers.emplace();
    for (std::size_t i = 0; i < tovik::kMaxMarkers; ++i) {
        tovik::Marker m;
        m.sourceTime = kSeconds * double(i) / double(tovik::kMaxMarkers);
        p.markers->push_back(m);
    }
    const fs::path file = folder / "Maior projeto.darivuvazar";
    tovik::writeAtomically(file, tovik::projectFileText(p));
    std::printf("%s: %.1f MB\n", file.c_str(), double(fs::file_size(file)) / 1e6);
    return 0;
}

template <typename Done>
void waitFor(const char* what, QElapsedTimer& timer, Done done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 300000) {
            std::fprintf(stderr, "%s took more than 300 s\n", what);
            std::exit(1);
        }
    }
}

int window(const fs::path& file) {
    auto* window = new tovik::ui::EditorWindow;
    window->show();
    QApplication::processEvents();
    tovik::Editor& ed = window->editor();
    peakMBAndReset();

    QElapsedTimer timer;
    timer.start();
    ed.files().load(tovik::Url::file(file.string()));
    waitFor("opening", timer, [&] { return (!ed.busy() && window->showsStudio()) || ed.error(); });
    if (ed.error()) {
        std::fprintf(stderr, "the project did not open: %s\n", ed.error()->c_str());
        return 1;
    }
    window->grab();
    std::printf("open: %.1f s, peak %.0f MB\n", double(timer.nsecsElapsed()) / 1e9, peakMBAndReset());

    timer.restart();
    ed.change([](tovik::Project& p) { p.overlays.front().text = "Editado"; });
    window->grab();
    std::printf("edit: %.1f s, peak %.0f MB\n", double(timer.nsecsElapsed()) / 1e9, peakMBAndReset());

    timer.restart();
    const auto before = fs::last_write_time(file);
    waitFor("the autosave", timer, [&] { return fs::last_write_time(file) != before; });
    std::printf("save: %.1f s, peak %.0f MB (from the edit to the file written, the debounce included)\n",
                double(timer.nsecsElapsed()) / 1e9, peakMBAndReset());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "make") return make(argv[2]);
    if (argc != 3 || std::string(argv[1]) != "window") {
        std::fprintf(stderr, "usage: %s make FOLDER | window FILE\n", argv[0]);
        return 2;
    }
    const fs::path file = fs::absolute(argv[2]);
    char pattern[] = "/tmp/mervex-largest-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    const int status = window(file);
    fs::remove_all(root);
    std::fflush(stdout);
    std::_Exit(status);  // the window's teardown is not what is measured
}
