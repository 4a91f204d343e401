// The inspector following the selection over 300 clips and 500 overlays
// (offscreen platform): from the selection signal to a painted panel, going
// round a clip, a text, a media window and a motion (goal <= 16 ms each);
// one step of the text's size slider updated in place (goal <= 2 ms); and
// the first showing of the text style grid (18 samples drawn), then a
// second one from the cache. Prints medians of 40 rounds.
#include "editor/editor.h"
#include "ui/captions/style_gallery.h"
#include "ui/properties/properties.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSlider>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-selection-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    tovik::EditorServices services = tovik::EditorServices::standard();
    services.shell = std::make_shared<tovik::HeadlessShell>();
    services.player = std::make_shared<tovik::SilentPlayer>();
    auto ed = tovik::Editor::create(services);

    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 300; ++i) {
        tovik::Clip c;
        c.start = i * 2.0;
        c.end = i * 2.0 + 1.9;
        p.clips.push_back(c);
    }
    for (int i = 0; i < 500; ++i) {
        tovik::Overlay o;
        o.sourceStart = i * 1.2;
        o.duration = 1;
        o.kind = i % 4 == 0 ? tovik::Overlay::Kind::text
                 : i % 4 == 1 ? tovik::Overlay::Kind::media
                 : i % 4 == 2 ? tovik::Overlay::Kind::motion
                              : tovik::Overlay::Kind::zoom;
        o.text = "Um texto de exemplo";
        if (o.kind == tovik::Overlay::Kind::media) {
            o.media = tovik::Url::file((root / "tela.mp4").string());
            o.layout = tovik::MediaLayout::window;
        }
        p.overlays.push_back(o);
    }
    ed->setProject(p);
    ed->flushPendingCommit();

    auto* inspector = new tovik::ui::Inspector(*ed, nullptr);
    inspector->resize(tovik::ui::Inspector::largura, 900);
    inspector->show();
    QApplication::processEvents();

    // The text style grid's samples: drawn on the first showing, cached after.
    QElapsedTimer timer;
    timer.start();
    (void)tovik::ui::textSamples();
    const double firstGrid = timer.nsecsElapsed() / 1e6;
    timer.restart();
    (void)tovik::ui::textSamples();
    const double secondGrid = timer.nsecsElapsed() / 1e6;

    const tovik::Uuid items[] = {p.clips[150].id, p.overlays[200].id, p.overlays[201].id, p.overlays[202].id};
    auto paint = [&] {
        tovik::bench::settle();
        inspector->grab();
    };
    std::vector<double> changes, changesCpu, byKind[4];
    tovik::bench::Stopwatch watch;
    for (int round = 0; round < (getenv("ROUNDS") ? atoi(getenv("ROUNDS")) : 40); ++round)
        for (int k = 0; k < 4; ++k) {
            watch.restart();
            ed->setSelection(items[k]);
            paint();
            changes.push_back(watch.wallMs());
            changesCpu.push_back(watch.cpuMs());
            byKind[k].push_back(changes.back());
        }

    // One slider step of the selected text, shown in place.
    ed->setSelection(items[1]);
    paint();
    auto* size = inspector->findChild<QSlider*>("tamanho");
    std::vector<double> steps;
    for (int i = 0; size && i < (getenv("STEPS") ? atoi(getenv("STEPS")) : 40); ++i) {
        timer.restart();
        size->setValue(size->value() + (i % 2 ? -5 : 5));
        QApplication::processEvents();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }

    // The same write with no panel listening: what the Editor itself costs.
    inspector->hide();
    delete inspector;
    inspector = nullptr;
    std::vector<double> bare;
    for (int i = 0; i < 40; ++i) {
        timer.restart();
        ed->editProject([i](tovik::Project& p) { p.overlays[200].size = 90 + i % 2; });
        QApplication::processEvents();
        bare.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("the same change with no panel: %.2f ms\n", tovik::bench::median(bare));
    std::printf("selection change between a clip, a text, a media window and a motion, signal to painted panel: "
                "%.1f ms median (CPU %.1f ms), %.1f ms slowest (goal <= 16 ms)\n",
                tovik::bench::median(changes), tovik::bench::median(changesCpu),
                *std::max_element(changes.begin(), changes.end()));
    const auto slowest = std::max_element(changes.begin(), changes.end()) - changes.begin();
    std::printf("  the slowest was change %d (round %d, kind %d)\n", int(slowest), int(slowest / 4), int(slowest % 4));
    std::printf("  the first time in the process: a clip %.1f ms, a text %.1f ms, a media window %.1f ms, "
                "a motion %.1f ms\n",
                byKind[0].front(), byKind[1].front(), byKind[2].front(), byKind[3].front());
    std::printf("  to a clip %.1f ms, a text %.1f ms, a media window %.1f ms, a motion %.1f ms\n",
                tovik::bench::median(byKind[0]), tovik::bench::median(byKind[1]), tovik::bench::median(byKind[2]),
                tovik::bench::median(byKind[3]));
    if (!steps.empty())
        std::printf("one step of the text's size slider updated in place: %.2f ms (goal <= 2 ms)\n",
                    tovik::bench::median(steps));
    std::printf("the text style grid's 18 samples: %.1f ms the first time, %.3f ms from the cache\n", firstGrid,
                secondGrid);
    ed.reset();
    fs::remove_all(root);
    return 0;
}
