// The library's effects, filters, transitions and elements tabs (offscreen
// platform): the switch to each tab until its section is painted, on a
// 10-minute project of 300 clips, with no still to make thumbnails from;
// the effects gallery's 41 thumbnails at 152 px over a real 1080 × 1920
// frame, the time to the first and to the last; and a second visit to the
// elements tab once its motion stills are in the run's cache. Prints
// medians of 5 (RUNS=n for another count). Run under `taskset -c 0,1` for
// the two-core figures.
#include "document/enum_table.h"
#include "editor/editor.h"
#include "quiet_services.h"
#include "ui/library/library.h"
#include "ui/library/motion_thumb.h"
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
using tovik::Aba;

namespace {

void spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 2);
}

// `clips` clips over `seconds` of the main video.
tovik::Project project(const fs::path& video, int clips, double seconds) {
    tovik::Project p;
    p.source = tovik::Url::file(video.string());
    for (int i = 0; i < clips; ++i) {
        tovik::Clip c;
        c.start = seconds * i / clips;
        c.end = seconds * (i + 1) / clips;
        if (i % 7 == 3) c.effect = tovik::VideoEffect::vhs;
        if (i % 5 == 2) c.transition = tovik::Transition::dissolve;
        p.clips.push_back(c);
    }
    return p;
}

// Milliseconds from asking for `aba` to its section painted whole.
double switchTo(tovik::Editor& ed, tovik::ui::Biblioteca& library, Aba aba) {
    ed.setAba(Aba::midia);
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    ed.setAba(aba);
    QApplication::processEvents();
    library.grab();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-library-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    const int runs = getenv("RUNS") ? std::max(1, atoi(getenv("RUNS"))) : 5;

    const fs::path video = root / "fala.mp4";
    const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=4 "
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + video.string() + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }

    // The tab switch: a main file that does not exist, so no still and no thumbnail.
    {
        auto ed = tovik::Editor::create(tovik::bench::quietServices(root / "settings.ini"));
        ed->setProject(project(root / "nao-existe.mp4", 300, 600));
        ed->flushPendingCommit();
        tovik::ui::Biblioteca library(*ed);
        library.resize(tovik::ui::Biblioteca::largura, 1000);
        library.show();
        QApplication::processEvents();
        ed->setTime(301);
        for (Aba aba : {Aba::efeitos, Aba::filtros, Aba::transicoes, Aba::elementos}) {
            std::vector<double> ms;
            switchTo(*ed, library, aba);  // the widget kinds made once
            if (aba == Aba::elementos) {
                // The first visit takes the motion stills on the motion line.
                auto thumbs = library.findChildren<tovik::ui::MotionThumb*>();
                auto all = [&] {
                    return std::all_of(thumbs.begin(), thumbs.end(), [](auto* t) { return t->hasStill(); });
                };
                QElapsedTimer timer;
                timer.start();
                spin(all, 180000);
                std::printf("elements tab, first visit: the six motion stills in %.0f ms%s\n",
                            timer.nsecsElapsed() / 1e6, all() ? "" : " (not all made: is Chromium installed?)");
            }
            for (int i = 0; i < runs; ++i) ms.push_back(switchTo(*ed, library, aba));
            std::printf("tab switch to %s, painted (300 clips, 10 min): %.1f ms\n",
                        tovik::rawValue(aba).data(), tovik::bench::median(ms));
        }
    }

    // The effects gallery over a real frame.
    {
        auto ed = tovik::Editor::create(tovik::bench::quietServices(root / "settings.ini"));
        ed->setProject(project(video, 4, 4));
        ed->flushPendingCommit();
        tovik::ui::Biblioteca library(*ed);
        library.resize(tovik::ui::Biblioteca::largura, 1000);
        library.show();
        std::vector<double> first, last;
        for (int i = 0; i < runs; ++i) {
            ed->setAba(Aba::midia);
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            ed->setAba(Aba::efeitos);
            QApplication::processEvents();
            auto* gallery = library.findChild<tovik::ui::GaleriaQuadro*>("galeriaDeEfeitos");
            spin([&] { return gallery->thumbnails() > 0; }, 20000);
            first.push_back(timer.nsecsElapsed() / 1e6);
            spin([&] { return gallery->thumbnails() == 41; }, 60000);
            last.push_back(timer.nsecsElapsed() / 1e6);
            if (gallery->thumbnails() != 41) std::fprintf(stderr, "only %d thumbnails\n", gallery->thumbnails());
        }
        std::printf("effects gallery, 41 thumbnails at 152 px over a 1080x1920 frame: first %.0f ms, last %.0f ms\n",
                    tovik::bench::median(first), tovik::bench::median(last));

        // A second visit: the stills come from the run's cache, nothing renders.
        std::vector<double> again;
        for (int i = 0; i < runs; ++i) again.push_back(switchTo(*ed, library, Aba::elementos));
        int shown = 0;
        for (auto* t : library.findChildren<tovik::ui::MotionThumb*>()) shown += t->hasStill();
        std::printf("elements tab, second visit painted with %d of 6 stills from the cache: %.1f ms\n", shown,
                    tovik::bench::median(again));
    }
    fs::remove_all(root);
    return 0;
}
