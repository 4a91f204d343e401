// The inspector with nothing selected, in a fresh process (offscreen
// platform): the whole-video view with all eight groups open, built, shown
// and painted whole (goal ≤ 30 ms), and one group opened and closed by its
// header. Each run is a process of its own; prints the median of 5 runs
// (RUNS=n for another count) and the quickest. Run under `taskset -c 0,1`
// for the two-core figure.
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/inspetor.h"
#include "window_bench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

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
    double allOpenMs = 0;
    double allOpenCpuMs = 0;
    double againMs = 0;
    double openMs = 0;
    double openCpuMs = 0;
    double closeMs = 0;
    double writeMs = 0;
};

Figures measure(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-inspector-bench-XXXXXX";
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
    QApplication::processEvents();

    // The studio is on screen before the inspector shows: the widget kinds
    // have been made and painted once.
    {
        QWidget warm;
        auto* column = new QVBoxLayout(&warm);
        column->addWidget(new QComboBox(&warm));
        column->addWidget(new QSlider(Qt::Horizontal, &warm));
        column->addWidget(new QLabel(QStringLiteral("Uma linha"), &warm));
        column->addWidget(new tovik::ui::BotaoDoPainel(QStringLiteral("Botão"), &warm));
        // The rail and the top bar have drawn their symbols in both fonts.
        auto* icon = new QLabel(&warm);
        icon->setPixmap(tovik::ui::Icons::pixmap("sparkles", 16, Qt::white, 1));
        column->addWidget(icon);
        auto* bold = new QLabel(QStringLiteral("Título"), &warm);
        bold->setFont(tovik::ui::sistema(13, QFont::DemiBold));
        column->addWidget(bold);
        warm.show();
        QApplication::processEvents();
        warm.grab();
    }

    Figures out;
    tovik::bench::Stopwatch timer;
    auto* inspector = new tovik::ui::Inspector(*ed, nullptr);
    inspector->resize(tovik::ui::Inspector::largura, 900);
    inspector->show();
    QApplication::processEvents();
    auto* view = inspector->findChild<QScrollArea*>("inspetorVideo");
    view->viewport()->grab();
    view->widget()->grab();  // the rest of the column, as scrolling shows it
    out.allOpenMs = timer.wallMs();
    out.allOpenCpuMs = timer.cpuMs();

    // The same view made again (back from an item): fonts and symbols loaded.
    delete inspector;
    timer.restart();
    inspector = new tovik::ui::Inspector(*ed, nullptr);
    inspector->resize(tovik::ui::Inspector::largura, 900);
    inspector->show();
    QApplication::processEvents();
    view = inspector->findChild<QScrollArea*>("inspetorVideo");
    view->viewport()->grab();
    view->widget()->grab();
    out.againMs = timer.wallMs();

    // "Imagem e cor" closed and opened by its header, each time painted.
    auto* header = inspector->findChild<QAbstractButton*>("grupo-imagem");
    const int turns = getenv("TURNS") ? std::max(1, atoi(getenv("TURNS"))) : 50;
    double opening = 0, closing = 0, openingCpu = 0;
    for (int i = 0; i < turns; ++i) {
        timer.restart();
        header->click();
        QApplication::processEvents();
        view->viewport()->grab();
        closing += timer.wallMs();
        timer.restart();
        header->click();
        QApplication::processEvents();
        view->viewport()->grab();
        opening += timer.wallMs();
        openingCpu += timer.cpuMs();
    }
    out.openMs = opening / turns;
    out.openCpuMs = openingCpu / turns;
    out.closeMs = closing / turns;

    // What of a click is the settings file: one write of the open set.
    timer.restart();
    for (int i = 0; i < turns; ++i) {
        services.defaults->setText("secoesAbertas", i % 2 ? "Visual" : "Som,Visual");
        services.defaults->sync();
    }
    out.writeMs = timer.wallMs() / turns;

    delete inspector;
    ed.reset();
    fs::remove_all(root);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> all, allCpu, again, opened, openedCpu, closed, written;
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
        all.push_back(f.allOpenMs);
        allCpu.push_back(f.allOpenCpuMs);
        openedCpu.push_back(f.openCpuMs);
        again.push_back(f.againMs);
        written.push_back(f.writeMs);
        opened.push_back(f.openMs);
        closed.push_back(f.closeMs);
    }
    std::printf("inspector, whole video with all eight groups open, built and painted: %.1f ms, CPU %.1f ms "
                "(goal <= 30 ms)\n",
                tovik::bench::median(all), tovik::bench::median(allCpu));
    std::printf("the same view made again in the process (fonts and symbols loaded): %.1f ms\n",
                tovik::bench::median(again));
    std::printf("one group (\"Imagem e cor\") opened by its header and painted: %.2f ms, CPU %.2f ms\n",
                tovik::bench::median(opened), tovik::bench::median(openedCpu));
    std::printf("the same group closed and painted: %.2f ms\n", tovik::bench::median(closed));
    std::printf("of each click, the write of \"secoesAbertas\" to the settings file: %.2f ms\n",
                tovik::bench::median(written));
    std::printf("(median of %d processes; the quickest: %.1f ms, %.1f ms, %.2f ms, %.2f ms)\n", runs,
                *std::min_element(all.begin(), all.end()), *std::min_element(again.begin(), again.end()),
                *std::min_element(opened.begin(), opened.end()), *std::min_element(closed.begin(), closed.end()));
    return 0;
}
