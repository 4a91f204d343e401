// The "Imagem e cor" group of the inspector (offscreen platform): its
// opening (built, shown and painted, the look gallery closed) and its update
// in place per step of a slider drag (the write, the editor's signal and
// every row re-read), over a project of 2,000 words and 200 clips. Prints
// the median of 7 runs (RUNS=n for another count) and the quickest. Run
// under `taskset -c 0,1` for the two-core figure.
#include "editor/editor.h"
#include "quiet_services.h"
#include "ui/properties/properties_groups.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-inspector-image-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    auto ed = tovik::Editor::create(tovik::bench::quietServices(root / "settings.ini"));
    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 2000; ++i) p.words.push_back({"palavra" + std::to_string(i % 97), i * 0.3, i * 0.3 + 0.25});
    for (int i = 0; i < 200; ++i) {
        tovik::Clip c;
        c.start = i * 3, c.end = i * 3 + 2.5;
        p.clips.push_back(c);
    }
    tovik::ColorAdjust look;
    look.look = "cinema";
    p.color = look;
    ed->setProject(p);
    ed->flushPendingCommit();
    QApplication::processEvents();

    const int runs = getenv("RUNS") ? atoi(getenv("RUNS")) : 7;
    std::vector<double> open, step;
    for (int run = 0; run < runs; ++run) {
        QWidget host;
        host.setFixedWidth(288);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        QElapsedTimer timer;
        timer.start();
        QWidget* group = tovik::ui::makeImageGroup(*ed, &host);
        column->addWidget(group);
        host.show();
        QApplication::processEvents();
        host.grab();
        open.push_back(timer.nsecsElapsed() / 1e6);

        auto* slider = group->findChild<QSlider*>("brilho");
        const int steps = 400;
        timer.restart();
        for (int i = 0; i < steps; ++i) slider->setValue(100 + (i * 7) % 800);
        step.push_back(timer.nsecsElapsed() / 1e6 / steps);
        ed->flushPendingCommit();
    }
    std::printf("\"Imagem e cor\" opened (built, shown and painted): %.1f ms\n", tovik::bench::median(open));
    std::printf("\"Imagem e cor\", one step of the \"Brilho\" slider updated in place: %.3f ms\n",
                tovik::bench::median(step));
    std::printf("(median of %d runs; the quickest: %.1f ms, %.3f ms)\n", runs, *std::min_element(open.begin(), open.end()),
                *std::min_element(step.begin(), step.end()));
    ed.reset();
    fs::remove_all(root);
    return 0;
}
