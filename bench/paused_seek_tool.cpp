// Paused clicks on the ruler in the video a person opened, through the window
// as the system delivers them, over the studio's own preview player. It
// compares, click by click, three moments after the click: the readout
// showing the clicked time, the first picture of that time (a stand-in from
// pictures at hand, or the exact frame when that comes first) and the exact
// frame decoded from the opened source; once with the film strip at hand for
// the stand-ins and once without it (as right after opening, before the
// timeline's pictures are made), where stand-ins come only from frames the
// preview decoded lately. Makes its own 60 s 1080 × 1920 H.264 video with
// sound (ffmpeg's lavfi sources, a key frame every 2 s) in a private home,
// opens it as a person does and waits until its timeline pictures are made,
// so nothing else reads the file meanwhile. Three rounds of 40 clicks each
// way (most inside a group of pictures, some far from the last place shown):
// each round's median, 90th percentile and slowest, then the median of the
// rounds' figures with their range.
#include "document/number_text.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/project_files.h"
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

#include <algorithm>
#include <cmath>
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

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

struct Figures {
    double median = 0, p90 = 0, slowest = 0;
};

Figures figures(const std::vector<double>& v) { return {quantile(v, 0.5), quantile(v, 0.9), quantile(v, 1)}; }

// One way of clicking over the rounds: per round, per moment.
struct Way {
    const char* name;
    bool strip;
    std::vector<Figures> readout, first, exact;
    std::vector<int> standIns;
};

std::string range(const std::vector<Figures>& rounds, double Figures::*field) {
    std::vector<double> v;
    for (const Figures& f : rounds) v.push_back(f.*field);
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f (%.1f-%.1f)", v[v.size() / 2], v.front(), v.back());
    return text;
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
    const tovik::Url source = tovik::Url::file(video.string());
    ed.files().load(source);
    // Opened, its preview on screen and its timeline pictures made.
    const bool opened = spin(
        [&] {
            const tovik::Previews& previews = ed.previews();
            return !ed.busy() && window->showsStudio() && player && previews.preview() && !player->frame().isNull() &&
                   previews.strips().count(source) && previews.stripping.empty() && !previews.building();
        },
        120000);
    if (!opened) {
        std::fprintf(stderr, "the video did not open: %s\n", ed.error() ? ed.error()->c_str() : "no preview or strip");
        return 1;
    }
    const double length = ed.project().duration();
    const tovik::Strip strip = ed.previews().strips().at(source);
    // The whole video on the ruler (opening zooms in), so every click lands on it.
    ed.timeline().setZoom(1);
    QApplication::processEvents();
    auto* timeline = window->findChild<tovik::ui::TimelineView*>();
    auto* transport = window->findChild<tovik::ui::Transporte*>();
    if (!timeline || !transport) return 1;

    // The pictures of the clicked time, as the player hands them to the view.
    double target = -1, before = -1;
    double firstMs = -1, exactMs = -1;
    bool firstExact = false;
    QElapsedTimer timer;
    QObject::connect(player, &tovik::ui::PreviewPlayer::frameChanged, [&] {
        const double t = player->currentTime();
        if (target < 0 || t == before || player->frameTime() != t) return;
        if (std::abs(t - target) >= 1.5 / timeline->scale().pps()) return;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (firstMs < 0) firstMs = ms, firstExact = player->frameExact();
        if (exactMs < 0 && player->frameExact()) exactMs = ms;
    });

    std::vector<Way> ways{{"with the film strip", true, {}, {}, {}, {}},
                          {"without it", false, {}, {}, {}, {}}};
    const int rounds = 3, clicks = 40;
    for (int round = 0; round < rounds; ++round)
        for (Way& way : ways) {
            if (way.strip)
                player->setStrip(video.string(), strip.step, strip.frames);
            else
                player->setStrip(video.string(), 0, {});
            std::mt19937 random(7 + unsigned(round));
            std::vector<double> readouts, firsts, exacts;
            int standIns = 0;
            for (int i = 0; i < clicks; ++i) {
                // A time within the visible half either side of the playhead, on no frame boundary.
                const double now = ed.time();
                std::uniform_real_distribution<double> pick(std::max(0.5, now - 25), std::min(length - 0.5, now + 25));
                target = pick(random);
                before = player->currentTime();
                firstMs = exactMs = -1;
                const QPoint at = timeline->mapTo(window, QPointF(timeline->xOf(target), 10).toPoint());
                const double pps = timeline->scale().pps();
                timer.start();
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
                double readoutMs = -1;
                const bool done = spin(
                    [&] {
                        const double t = ed.time();
                        const std::string shown = tovik::clock(t) + " / " + tovik::clock(length);
                        if (readoutMs < 0 && std::abs(t - target) < 1.5 / pps &&
                            transport->tempo()->texto().toStdString() == shown)
                            readoutMs = timer.nsecsElapsed() / 1e6;
                        return readoutMs >= 0 && exactMs >= 0;
                    },
                    10000);
                if (!done) {
                    std::fprintf(stderr, "click %d at %.3f s: not shown (time %.3f, picture %.3f%s)\n", i, target,
                                 ed.time(), player->frameTime(), player->frameExact() ? "" : ", a stand-in");
                    return 1;
                }
                readouts.push_back(readoutMs);
                firsts.push_back(firstMs);
                exacts.push_back(exactMs);
                standIns += firstExact ? 0 : 1;
                target = -1;
                spin([] { return false; }, 30);  // the next click comes a moment later
            }
            way.readout.push_back(figures(readouts));
            way.first.push_back(figures(firsts));
            way.exact.push_back(figures(exacts));
            way.standIns.push_back(standIns);
            const Figures r = way.readout.back(), f = way.first.back(), e = way.exact.back();
            std::printf("round %d, %-19s readout %5.1f/%5.1f/%5.1f ms  first picture %5.1f/%5.1f/%5.1f ms "
                        "(%2d stand-ins)  exact frame %5.1f/%5.1f/%5.1f ms  (median/p90/slowest)\n",
                        round + 1, way.name, r.median, r.p90, r.slowest, f.median, f.p90, f.slowest, standIns,
                        e.median, e.p90, e.slowest);
        }

    std::printf("paused ruler clicks in the opened source (1080x1920 H.264, 60 s, key frame every 2 s, preview at "
                "%.2f): %d rounds of %d clicks each way, median of the rounds (lowest-highest)\n",
                player->scale(), rounds, clicks);
    for (const Way& way : ways) {
        std::printf("  %s:\n", way.name);
        std::printf("    readout        median %s  p90 %s  slowest %s ms\n", range(way.readout, &Figures::median).c_str(),
                    range(way.readout, &Figures::p90).c_str(), range(way.readout, &Figures::slowest).c_str());
        std::printf("    first picture  median %s  p90 %s  slowest %s ms\n", range(way.first, &Figures::median).c_str(),
                    range(way.first, &Figures::p90).c_str(), range(way.first, &Figures::slowest).c_str());
        std::printf("    exact frame    median %s  p90 %s  slowest %s ms\n", range(way.exact, &Figures::median).c_str(),
                    range(way.exact, &Figures::p90).c_str(), range(way.exact, &Figures::slowest).c_str());
    }
    delete window;
    fs::remove_all(root);
    return 0;
}
