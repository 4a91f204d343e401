// Start-up to a painted start screen with 60 projects in the grid, every
// thumbnail in: with the thumbnail cache empty (each project's video is
// opened and a frame decoded) and with it filled by the run before.
// Makes its own videos (ffmpeg's lavfi source) and projects in a private
// home; prints the median of 3 runs of each.
#include "document/project.h"
#include "document/project_file.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/home/project_grid.h"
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

double startScreenMs() {
    QElapsedTimer timer;
    timer.start();
    auto* window = new tovik::ui::EditorWindow;
    window->show();
    auto* grid = window->findChild<tovik::ui::ProjectGrid*>();
    while (grid->loading() || grid->cards().size() < 60) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    window->grab();  // one full paint with every card in
    const double ms = timer.nsecsElapsed() / 1e6;
    delete window;
    QApplication::processEvents();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-home-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    // 60 projects over 6 different 10 s 1080 × 1920 videos.
    const fs::path projects = tovik::ProjectFiles::folder();
    fs::create_directories(projects);
    for (int v = 0; v < 6; ++v) {
        const fs::path video = root / ("video" + std::to_string(v) + ".mp4");
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=10 "
                                    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + video.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
    }
    for (int i = 0; i < 60; ++i) {
        tovik::Project p;
        p.source = tovik::Url::file((root / ("video" + std::to_string(i % 6) + ".mp4")).string());
        tovik::Clip clip;
        clip.start = 1 + (i % 5), clip.end = 9;
        p.clips.push_back(clip);
        std::ofstream(projects / ("Projeto " + std::to_string(i) + ".darivuvazar")) << tovik::projectFileText(p);
    }

    std::vector<double> cold, warm;
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(tovik::ProjectFiles::cache());
        cold.push_back(startScreenMs());
        warm.push_back(startScreenMs());
    }
    std::printf("start screen, 60 projects, thumbnail cache empty: %.0f ms (median of 3)\n", tovik::bench::median(cold));
    std::printf("start screen, 60 projects, thumbnail cache filled: %.0f ms (median of 3)\n", tovik::bench::median(warm));
    fs::remove_all(root);
    return 0;
}
