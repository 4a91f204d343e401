// Scrolling the inspector's whole-video view with the wheel (offscreen
// platform): all eight groups open, the pointer resting over the column, one
// notch per frame as a 60 Hz wheel sends them. Each frame is the notch (which
// passes over the drop-downs and sliders under the pointer to the scroll
// area) and the view painted again. Prints the median, 90th percentile and
// worst frame time of NOTCHES notches (default 240, down to the end and back)
// and how many passed 16 ms (goal: none). Run under `taskset -c 0,1` for the
// two-core figure.
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/properties/properties.h"
#include "ui/kit/wheel_guard.h"
#include "window_bench.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-wheel-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    {
        tovik::Defaults defaults;
        defaults.setText("secoesAbertas", "Cortes automáticos,Exportação,Formato e enquadramento,Imagem e cor,"
                                          "Legendas,Som,Sua marca,Visual");
        defaults.setFlag("guiaVisto", false);
        defaults.sync();
    }
    tovik::EditorServices services = tovik::EditorServices::standard();
    services.shell = std::make_shared<tovik::HeadlessShell>();
    services.player = std::make_shared<tovik::SilentPlayer>();
    auto ed = tovik::Editor::create(services);
    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 40; ++i) {
        tovik::Clip c;
        c.start = i * 15;
        c.end = i * 15 + 14;
        p.clips.push_back(c);
    }
    ed->setProject(p);
    ed->flushPendingCommit();

    auto* inspector = new tovik::ui::Inspector(*ed, nullptr);
    inspector->resize(tovik::ui::Inspector::largura, 900);
    inspector->show();
    QApplication::processEvents();
    auto* view = inspector->findChild<QScrollArea*>("inspetorVideo");
    QScrollBar* bar = view->verticalScrollBar();
    const QPoint aim(view->viewport()->width() * 3 / 4, view->viewport()->height() / 2);
    const tovik::Project before = ed->project();

    const int notches = getenv("NOTCHES") ? std::max(2, atoi(getenv("NOTCHES"))) : 240;
    std::vector<double> frames;
    int down = -120, wheelTaken = 0, overControls = 0;
    tovik::bench::Stopwatch timer;
    for (int i = 0; i < notches; ++i) {
        if (bar->value() == bar->maximum()) down = 120;
        if (bar->value() == bar->minimum()) down = -120;
        timer.restart();
        // A control under the resting pointer gets the notch (and the guard
        // passes it on); anything else passes it up to the viewport, as the
        // system's own notch would climb there.
        QWidget* under = view->viewport()->childAt(aim);
        if (!tovik::ui::wheelPassesOver(under)) under = view->viewport();
        const QPointF at = under->mapFrom(view->viewport(), QPointF(aim));
        QWheelEvent notch(at, under->mapToGlobal(at), QPoint(), QPoint(0, down), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        const int was = bar->value();
        if (under != view->viewport()) ++overControls;
        QApplication::sendEvent(under, &notch);
        QApplication::processEvents();
        inspector->repaint();
        frames.push_back(timer.wallMs());
        if (bar->value() != was) ++wheelTaken;
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames[std::min(frames.size() - 1, size_t(q * frames.size()))]; };
    const long late = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; });
    std::printf("inspector, whole video, wheel scroll: %zu notches, median %.2f ms, p90 %.2f ms, worst %.2f ms, "
                "%ld over 16 ms (goal: none); %d notches scrolled the view, %d of them over a control; project %s\n",
                frames.size(), at(0.5), at(0.9), frames.back(), late, wheelTaken, overControls,
                ed->project() == before ? "unchanged" : "CHANGED");
    delete inspector;
    ed.reset();
    fs::remove_all(root);
    return ed == nullptr && late == 0 ? 0 : 1;
}
