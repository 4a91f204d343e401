// Opening a 10-minute project into the studio: from the open call to the
// studio shown (the load done) and to the first preview frame painted, with
// the project's video read for the first time and read again. Makes its own
// 10-minute 1080 × 1920 video with sound (ffmpeg's lavfi sources, a key frame
// every 2 s) and a project over it (120 clips, 2,000 words, 100 texts) in a
// private home; prints the median of 3 runs of each.
#include "document/project.h"
#include "document/project_file.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/player/preview_player.h"
#include "ui/shell/editor_window.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Opened {
    double studioMs = 0;
    double frameMs = 0;
};

Opened openOnce(const fs::path& file) {
    auto* window = new tovik::ui::EditorWindow;
    window->show();
    QApplication::processEvents();
    tovik::Editor& ed = window->editor();
    auto* player = dynamic_cast<tovik::ui::PreviewPlayer*>(&ed.player());
    QElapsedTimer timer;
    timer.start();
    ed.files().load(tovik::Url::file(file.string()));
    Opened out;
    while (ed.busy() || !window->showsStudio()) {
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        if (timer.elapsed() > 120000 || ed.error()) {
            std::fprintf(stderr, "the project did not open: %s\n", ed.error() ? ed.error()->c_str() : "timeout");
            std::exit(1);
        }
    }
    window->grab();
    out.studioMs = timer.nsecsElapsed() / 1e6;
    while (!player || player->frame().isNull()) {
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        if (timer.elapsed() > 120000) {
            std::fprintf(stderr, "no preview frame\n");
            std::exit(1);
        }
    }
    window->grab();
    out.frameMs = timer.nsecsElapsed() / 1e6;
    ed.files().closeProject();
    delete window;
    QApplication::processEvents();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-studio-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    const fs::path video = root / "aula.mp4";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=600 "
        "-f lavfi -i sine=frequency=220:duration=600 -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p "
        "-c:a aac -shortest '" + video.string() + "'";
    if (std::system(command.c_str()) != 0) return 1;

    tovik::Project p;
    p.source = tovik::Url::file(video.string());
    for (int i = 0; i < 2000; ++i) p.words.push_back({"palavra" + std::to_string(i % 97), i * 0.3, i * 0.3 + 0.25});
    for (int i = 0; i < 120; ++i) {
        tovik::Clip c;
        c.start = i * 5.0, c.end = i * 5.0 + 4.5;
        p.clips.push_back(c);
    }
    for (int i = 0; i < 100; ++i) {
        tovik::Overlay o;
        o.sourceStart = i * 5.5;
        o.duration = 2;
        o.text = "Texto " + std::to_string(i);
        p.overlays.push_back(o);
    }
    const fs::path file = root / "Aula longa.darivuvazar";
    std::ofstream(file) << tovik::projectFileText(p);

    std::vector<double> studio, frame;
    for (int run = 0; run < 3; ++run) {
        Opened o = openOnce(file);
        studio.push_back(o.studioMs);
        frame.push_back(o.frameMs);
    }
    std::printf("10-minute project (120 clips, 2,000 words, 100 texts) to the studio: %.0f ms, to the first preview frame: %.0f ms (median of 3)\n",
                tovik::bench::median(studio), tovik::bench::median(frame));
    fs::remove_all(root);
    return 0;
}
