// The captions tab in a fresh process (offscreen platform): its first open
// with the 23 caption samples drawn cold (the panel built, shown and painted
// whole), the 18 text samples drawn cold, and the panel's update in place
// per step of a slider drag (the write, the editor's signal and every row
// re-read). Each run is a process of its own, so every sample is drawn from
// nothing; prints the median of 5 runs (RUNS=n for another count) and the
// quickest. Run under `taskset -c 0,1` for the two-core figure.
#include "editor/editor.h"
#include "ui/captions/style_gallery.h"
#include "ui/kit/controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/screens.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QSlider>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Figures {
    double openMs = 0;
    double textMs = 0;
    double stepMs = 0;
};

Figures measure(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-captions-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    tovik::EditorServices services = tovik::EditorServices::standard();
    services.shell = std::make_shared<tovik::HeadlessShell>();
    services.player = std::make_shared<tovik::SilentPlayer>();
    auto ed = tovik::Editor::create(services);
    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 2000; ++i) p.words.push_back({"palavra" + std::to_string(i % 97), i * 0.3, i * 0.3 + 0.25});
    tovik::Clip c;
    c.end = 600;
    p.clips = {c};
    ed->setProject(p);
    ed->flushPendingCommit();
    QApplication::processEvents();

    // The studio is on screen before its tabs open: the widget kinds the
    // panel uses have been made and painted once.
    {
        tovik::ui::Secao warm(QStringLiteral("Seção"));
        warm.legenda(QStringLiteral("Uma linha"));
        warm.corpo()->addWidget(new QComboBox(&warm));
        warm.corpo()->addWidget(new QSlider(Qt::Horizontal, &warm));
        warm.corpo()->addWidget(new QSpinBox(&warm));
        warm.corpo()->addWidget(new tovik::ui::Interruptor(&warm));
        warm.corpo()->addWidget(new tovik::ui::BotaoDoPainel(QStringLiteral("Botão"), &warm));
        warm.show();
        QApplication::processEvents();
        warm.grab();
    }

    Figures out;
    QElapsedTimer timer;
    timer.start();
    QWidget* panel = tovik::ui::makeCaptionsPanel(*ed, nullptr);
    panel->resize(288, 900);
    panel->show();
    QApplication::processEvents();
    static_cast<QScrollArea*>(panel)->viewport()->grab();
    // The rest of the column too, as scrolling would show it.
    panel->findChild<QWidget*>("colunaLegendas")->grab();
    out.openMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    const auto& texts = tovik::ui::textSamples();
    out.textMs = timer.nsecsElapsed() / 1e6;
    if (texts.size() != 18) std::fprintf(stderr, "text samples: %zu\n", texts.size());

    auto* slider = panel->findChild<QSlider*>("tamanho");
    const int steps = 400;
    timer.restart();
    for (int i = 0; i < steps; ++i) slider->setValue(slider->minimum() + (i * 7) % (slider->maximum() - slider->minimum()));
    out.stepMs = timer.nsecsElapsed() / 1e6 / steps;

    delete panel;
    ed.reset();
    fs::remove_all(root);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> open, text, step;
    const int runs = getenv("RUNS") ? atoi(getenv("RUNS")) : 5;
    for (int run = 0; run < runs; ++run) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            Figures f = measure(argc, argv);
            if (write(pipeEnds[1], &f, sizeof f) != sizeof f) _exit(1);
            _exit(0);
        }
        close(pipeEnds[1]);
        Figures f;
        const bool got = read(pipeEnds[0], &f, sizeof f) == sizeof f;
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got) return 1;
        open.push_back(f.openMs);
        text.push_back(f.textMs);
        step.push_back(f.stepMs);
    }
    std::printf("captions tab, first open with the 23 caption samples drawn cold: %.1f ms\n",
                tovik::bench::median(open));
    std::printf("the 18 text samples drawn cold: %.1f ms\n", tovik::bench::median(text));
    std::printf("captions panel, one slider step updated in place (2,000 words): %.3f ms\n",
                tovik::bench::median(step));
    std::printf("(median of %d processes; the quickest: %.1f ms, %.1f ms, %.3f ms)\n", runs,
                *std::min_element(open.begin(), open.end()), *std::min_element(text.begin(), text.end()),
                *std::min_element(step.begin(), step.end()));
    return 0;
}
