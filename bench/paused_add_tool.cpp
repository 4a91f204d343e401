// Press to picture of an item added while paused: from the command a
// library tile calls to the first exact frame of the new build on the
// studio's own preview player. Makes its own 30 s 1080 × 1920 H.264 video
// (ffmpeg's lavfi sources) in a private home, pauses between two ticks of
// the composition clock, and adds a text, an emoji and a title card ten
// times each, each undone before the next. Prints the median and the 90th
// percentile per kind and over all.
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "ui/player/preview_player.h"
#include "ui/shell/editor_window.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

template <class F>
bool spin(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double at(std::vector<double> v, double share) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * share))];
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-add-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    const fs::path video = root / "fala.mp4";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=30 "
        "-c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p '" + video.string() + "'";
    if (std::system(command.c_str()) != 0) return 1;

    auto* window = new tovik::ui::EditorWindow;
    window->resize(1440, 900);
    window->show();
    QApplication::processEvents();
    tovik::Editor& ed = window->editor();
    auto* player = dynamic_cast<tovik::ui::PreviewPlayer*>(&ed.player());
    tovik::Project p;
    p.source = tovik::Url::file(video.string());
    tovik::Clip c;
    c.start = 0, c.end = 30;
    p.clips = {c};
    ed.setProject(p);
    ed.flushPendingCommit();
    const double paused = 12.3456;
    if (!player || !spin([&] { return ed.previews().preview() && !player->frame().isNull(); }, 60000)) return 1;
    ed.timeline().seekClamped(paused);
    if (!spin([&] { return player->frameExact() && player->frameTime() == paused; }, 60000)) return 1;

    struct Kind {
        const char* name;
        std::function<void()> add;
    };
    const std::vector<Kind> kinds = {
        {"text", [&] { ed.overlays().add(tovik::Overlay::Kind::text); }},
        {"emoji", [&] { ed.overlays().addEmoji("😀"); }},
        {"card", [&] { ed.overlays().addCard(tovik::CardKind::title); }},
    };
    std::vector<double> all;
    for (const Kind& kind : kinds) {
        std::vector<double> took;
        for (int i = 0; i < 10; ++i) {
            // The picture of the new build: a frame shown after the build that has the item.
            bool fresh = false;
            QObject scope;
            QObject::connect(&ed.previews(), &tovik::Previews::previewChanged, &scope, [&] { fresh = false; });
            QObject::connect(player, &tovik::ui::PreviewPlayer::frameChanged, &scope, [&] {
                fresh = fresh || (ed.previews().preview() && !ed.previews().building() &&
                                  ed.previews().preview()->overlay.root.count() > 1 && player->frameExact());
            });
            const std::size_t before = ed.project().overlays.size();
            QElapsedTimer timer;
            timer.start();
            kind.add();
            const bool shown = spin([&] { return ed.project().overlays.size() == before + 1 && fresh; }, 20000);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!shown) {
                std::fprintf(stderr, "%s %d: not shown\n", kind.name, i);
                return 1;
            }
            took.push_back(ms);
            all.push_back(ms);
            QObject::disconnect(&scope, nullptr, nullptr, nullptr);
            // Back to the bare video, its picture shown, before the next add.
            ed.undo();
            spin([&] { return !ed.previews().building() && ed.previews().preview() &&
                              ed.previews().preview()->overlay.root.count() == 1; }, 20000);
            spin([] { return false; }, 50);
        }
        std::printf("paused add of a %s to its picture: median %.1f ms, 90th percentile %.1f ms (10 adds)\n",
                    kind.name, at(took, 0.5), at(took, 0.9));
    }
    std::printf("paused add to its picture (1080x1920 H.264, preview at %.2f): median %.1f ms, 90th percentile "
                "%.1f ms (%zu adds; goal: median at most 50 ms)\n",
                player->scale(), at(all, 0.5), at(all, 0.9), all.size());
    delete window;
    fs::remove_all(root);
    return 0;
}
