// A click on the ruler while paused, to the readout and the picture both
// showing the clicked time: the click goes in through the window as the
// system delivers it, over the studio's own preview player. Makes its own
// 60 s 1080 × 1920 H.264 video with sound (ffmpeg's lavfi sources, a key
// frame every 2 s) in a private home; clicks 40 times at times spread over
// the video (most fall inside a group of pictures, some far from the last
// place shown) and prints the median and the slowest tenth.
#include "document/number_text.h"
#include "document/project.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "ui/kit/tabular.h"
#include "ui/player/preview_player.h"
#include "ui/player/transport.h"
#include "ui/shell/editor_window.h"
#include "ui/timeline/timeline_view.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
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

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-seek-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    const fs::path video = root / "fala.mp4";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=60 "
        "-f lavfi -i sine=frequency=220:duration=60 -c:v libx264 -preset veryfast -g 60 -keyint_min 60 "
        "-sc_threshold 0 -pix_fmt yuv420p -c:a aac -shortest '" + video.string() + "'";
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
    c.start = 0, c.end = 60;
    p.clips = {c};
    ed.setProject(p);
    ed.flushPendingCommit();
    if (!player || !spin([&] { return ed.previews().preview() && !player->frame().isNull(); }, 60000)) {
        std::fprintf(stderr, "no preview frame\n");
        return 1;
    }
    auto* timeline = window->findChild<tovik::ui::TimelineView*>();
    auto* transport = window->findChild<tovik::ui::Transporte*>();
    if (!timeline || !transport) return 1;

    std::mt19937 random(7);
    std::vector<double> took, readouts;
    for (int i = 0; i < 40; ++i) {
        // A time within the visible half either side of the playhead, on no frame boundary.
        const double now = ed.time();
        std::uniform_real_distribution<double> pick(std::max(0.5, now - 25), std::min(59.5, now + 25));
        const double target = pick(random);
        const QPoint at = timeline->mapTo(window, QPointF(timeline->xOf(target), 10).toPoint());
        const double pps = timeline->scale().pps();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        double readoutMs = -1;
        const bool done = spin(
            [&] {
                const double t = ed.time();
                const std::string shown = tovik::clock(t) + " / " + tovik::clock(60);
                const bool readout = std::abs(t - target) < 1.5 / pps && transport->tempo()->texto().toStdString() == shown;
                if (readout && readoutMs < 0) readoutMs = timer.nsecsElapsed() / 1e6;
                return readout && player->frameTime() == player->currentTime() && player->currentTime() == t;
            },
            10000);
        if (!done) {
            std::fprintf(stderr, "click %d at %.3f s: not shown (time %.3f, picture %.3f)\n", i, target, ed.time(),
                         player->frameTime());
            return 1;
        }
        took.push_back(timer.nsecsElapsed() / 1e6);
        readouts.push_back(readoutMs);
        spin([] { return false; }, 30);  // the next click comes a moment later
    }
    std::sort(took.begin(), took.end());
    std::sort(readouts.begin(), readouts.end());
    std::printf("paused ruler click to the readout alone: median %.1f ms, slowest %.1f ms\n",
                tovik::bench::median(readouts), readouts.back());
    std::printf("paused ruler click to readout and picture (1080x1920 H.264, key frame every 2 s, preview at %.2f): "
                "median %.1f ms, 90th percentile %.1f ms, slowest %.1f ms (40 clicks)\n",
                player->scale(), tovik::bench::median(took), took[took.size() * 9 / 10], took.back());
    delete window;
    fs::remove_all(root);
    return 0;
}
