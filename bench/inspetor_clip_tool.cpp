// The clip section of the inspector over a long project (300 clips, 500
// overlays; offscreen platform): its first showing (built, laid out at the
// panel's 288 px and painted), and its update in place per step of the
// volume slider (the write through the clip's binding, the editor's signal
// and every row of the section re-read). Prints the median of 5 rounds
// (RUNS=n for another count) and the quickest.
#include "editor/editor.h"
#include "quiet_services.h"
#include "ui/properties/properties_items.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-inspector-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    auto ed = tovik::Editor::create(tovik::bench::quietServices(root / "settings.ini"));

    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 300; ++i) {
        tovik::Clip c;
        c.start = i * 2.0, c.end = i * 2.0 + 2;
        p.clips.push_back(c);
    }
    for (int i = 0; i < 500; ++i) {
        tovik::Overlay o;
        o.text = "Texto " + std::to_string(i);
        o.sourceStart = i * 1.2;
        o.duration = 1;
        p.overlays.push_back(o);
    }
    ed->setProject(p);
    ed->flushPendingCommit();
    const tovik::Clip chosen = ed->project().clips[150];
    ed->setSelection(chosen.id);
    QApplication::processEvents();

    std::vector<double> open, step;
    const int runs = getenv("RUNS") ? atoi(getenv("RUNS")) : 5;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(tovik::ui::makeClipSections(*ed, chosen, nullptr));
        scroll->resize(288, 900);
        scroll->show();
        QApplication::processEvents();
        scroll->viewport()->grab();
        open.push_back(timer.nsecsElapsed() / 1e6);

        auto* slider = scroll->findChild<QSlider*>("volume");
        const int steps = 400;
        timer.restart();
        for (int i = 0; i < steps; ++i)
            slider->setValue(slider->minimum() + (i * 7) % (slider->maximum() - slider->minimum()));
        step.push_back(timer.nsecsElapsed() / 1e6 / steps);
        ed->flushPendingCommit();
        delete scroll;
        QApplication::processEvents();
    }
    std::printf("clip section, first showing at 288 px (300 clips, 500 overlays): %.1f ms\n",
                tovik::bench::median(open));
    std::printf("clip section, one volume slider step updated in place: %.3f ms\n", tovik::bench::median(step));
    std::printf("(median of %d rounds; the quickest: %.1f ms, %.3f ms)\n", runs,
                *std::min_element(open.begin(), open.end()), *std::min_element(step.begin(), step.end()));
    ed.reset();
    fs::remove_all(root);
    return 0;
}
