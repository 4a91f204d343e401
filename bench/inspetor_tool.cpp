// The inspector with nothing selected (offscreen platform): the whole-video
// view with all eight groups open, built and painted as a user meets it
// (goal ≤ 30 ms). First in a fresh process: the window is shown as the
// program shows it, its first paint starts the warm-up the program starts
// (warmInspectorAfterFirstPaint), and the few hundred milliseconds before a
// person could open a project pass with the events handled; then the
// inspector is built in the window's slot, painted into the window's backing
// store, and the rest of its column painted as scrolling shows it. Also, each
// in a process of its own: the first inspector in a window of its own, its
// view and whole column grabbed (a new window and two new pictures the
// program does not make); the same made again; back from a selected clip in
// the window; one group opened and closed by its header. Prints medians of 5
// runs (RUNS=n for another count) with their ranges. Run under
// `taskset -c 0,1` for the two-core figure.
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/properties/properties.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "window_bench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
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
    double firstMs = 0;
    double firstCpuMs = 0;
    double firstScrolledMs = 0;
    double firstScrolledCpuMs = 0;
    double ownWindowMs = 0;
    double ownWindowCpuMs = 0;
    double inWindowMs = 0;
    double inWindowCpuMs = 0;
    double columnMs = 0;
    double allOpenMs = 0;
    double allOpenCpuMs = 0;
    double againMs = 0;
    double openMs = 0;
    double openCpuMs = 0;
    double closeMs = 0;
    double writeMs = 0;
};

QtMessageHandler passOn = nullptr;

// The offscreen platform says so each time the window's size limits change.
void quietSizeHints(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QLatin1String("propagateSizeHints"))) passOn(type, context, text);
}

void handleEventsFor(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// An inspector in a window of its own, shown, its view and then its whole
// column grabbed (the rest of the column, as scrolling shows it).
tovik::ui::Inspector* inspectorGrabbed(tovik::Editor& ed) {
    auto* inspector = new tovik::ui::Inspector(ed, nullptr);
    inspector->resize(tovik::ui::Inspector::largura, 900);
    inspector->show();
    QApplication::processEvents();
    auto* view = inspector->findChild<QScrollArea*>("inspetorVideo");
    view->viewport()->grab();
    view->widget()->grab();
    return inspector;
}

Figures measure(int argc, char** argv, bool ownWindowFirst) {
    passOn = qInstallMessageHandler(quietSizeHints);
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
    const tovik::Uuid clipId = p.clips.front().id;

    // The window is on screen before the inspector can show: the start
    // screen's widget kinds have been made and painted once, and, as every
    // window of the program does, its first paint has started the
    // inspector's warm-up (no project open yet). A person cannot open a
    // project and reach the inspector in the first few hundred
    // milliseconds; that time is let pass with the events handled.
    QWidget start;
    auto* slot = new QWidget(&start);  // the inspector's place once a project is open
    {
        auto* row = new QHBoxLayout(&start);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* column = new QVBoxLayout;
        column->addWidget(new QComboBox(&start));
        column->addWidget(new QSlider(Qt::Horizontal, &start));
        column->addWidget(new QLabel(QStringLiteral("Uma linha"), &start));
        column->addWidget(new tovik::ui::BotaoDoPainel(QStringLiteral("Botão"), &start));
        // The rail and the top bar have drawn their symbols in both fonts.
        auto* icon = new QLabel(&start);
        icon->setPixmap(tovik::ui::Icons::pixmap("sparkles", 16, Qt::white, 1));
        column->addWidget(icon);
        auto* bold = new QLabel(QStringLiteral("Título"), &start);
        bold->setFont(tovik::ui::sistema(13, QFont::DemiBold));
        column->addWidget(bold);
        column->addStretch(1);
        row->addLayout(column, 1);
        slot->setFixedWidth(tovik::ui::Inspector::largura);
        auto* slotColumn = new QVBoxLayout(slot);
        slotColumn->setContentsMargins(0, 0, 0, 0);
        row->addWidget(slot);
        start.resize(1280, 900);
        tovik::ui::warmInspectorAfterFirstPaint(&start, *ed);
        start.show();
        handleEventsFor(400);
    }
    ed->setProject(p);
    ed->flushPendingCommit();
    // The project's own preview work ends first (its source is only a name,
    // so the build fails at once and is logged): it is not the inspector's.
    handleEventsFor(200);

    Figures out;
    tovik::bench::Stopwatch timer;
    if (ownWindowFirst) {
        // The first inspector in a window of its own, its view and then its
        // whole column grabbed: a new window's backing store and two new
        // pictures, which the program does not make, are paid for too.
        auto* inspector = inspectorGrabbed(*ed);
        out.ownWindowMs = timer.wallMs();
        out.ownWindowCpuMs = timer.cpuMs();
        delete inspector;
        ed.reset();
        fs::remove_all(root);
        return out;
    }

    // The first inspector of the process as a person meets it: the project
    // opens in the window, the inspector is built in its slot and painted
    // into the window's backing store, then the rest of its column is
    // painted as scrolling shows it, a page at a time.
    timer.restart();
    auto* first = new tovik::ui::Inspector(*ed, slot);
    slot->layout()->addWidget(first);
    first->show();
    tovik::bench::settle();
    first->repaint();
    out.firstMs = timer.wallMs();
    out.firstCpuMs = timer.cpuMs();
    {
        auto* view = first->findChild<QScrollArea*>("inspetorVideo");
        QScrollBar* bar = view->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            tovik::bench::settle();
        }
    }
    out.firstScrolledMs = timer.wallMs();
    out.firstScrolledCpuMs = timer.cpuMs();
    delete first;
    tovik::bench::settle();

    // The same view in a window of its own, its view and its whole column
    // grabbed.
    timer.restart();
    auto* inspector = inspectorGrabbed(*ed);
    auto* view = inspector->findChild<QScrollArea*>("inspetorVideo");
    out.allOpenMs = timer.wallMs();
    out.allOpenCpuMs = timer.cpuMs();
    // The window's view below must be this one: every group open.
    const qsizetype columnWidgets = view->widget()->findChildren<QWidget*>().size();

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
        tovik::bench::settle();
        view->viewport()->grab();
        closing += timer.wallMs();
        timer.restart();
        header->click();
        tovik::bench::settle();
        view->viewport()->grab();
        opening += timer.wallMs();
        openingCpu += timer.cpuMs();
    }
    out.openMs = opening / turns;
    out.openCpuMs = openingCpu / turns;
    out.closeMs = closing / turns;

    delete inspector;

    // In the window: the inspector in its slot beside the rest of the studio,
    // shown with a clip selected; then the selection is cleared, as when the
    // user clicks the timeline's empty space, and the view is built and
    // painted into the window's backing store, which lives as long as the
    // window.
    {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        auto* slot = new tovik::ui::Inspector(*ed, &window);
        slot->setFixedWidth(tovik::ui::Inspector::largura);
        row->addWidget(slot);
        window.resize(1280, 900);
        window.show();
        QApplication::processEvents();
        QImage scrolled;  // where the column is painted whole, kept like a backing store
        std::vector<double> wall, cpu, column;
        const int backs = getenv("BACKS") ? std::max(1, atoi(getenv("BACKS"))) : 20;
        for (int i = 0; i < backs; ++i) {
            ed->select(clipId, std::nullopt);
            tovik::bench::settle();
            slot->repaint();
            timer.restart();
            ed->select(std::nullopt, std::nullopt);
            tovik::bench::settle();
            slot->repaint();
            wall.push_back(timer.wallMs());
            cpu.push_back(timer.cpuMs());
            QWidget* content = slot->findChild<QScrollArea*>("inspetorVideo")->widget();
            if (content->findChildren<QWidget*>().size() != columnWidgets) {
                std::fprintf(stderr, "the view in the window is not the one with every group open\n");
                std::_Exit(1);
            }
            if (scrolled.size() != content->size()) {
                scrolled = QImage(content->size(), QImage::Format_ARGB32_Premultiplied);
                scrolled.fill(Qt::transparent);
            }
            timer.restart();
            content->render(&scrolled);
            column.push_back(timer.wallMs());
        }
        out.inWindowMs = tovik::bench::median(wall);
        out.inWindowCpuMs = tovik::bench::median(cpu);
        out.columnMs = tovik::bench::median(column);
    }

    // What of a click is the settings file: one write of the open set.
    timer.restart();
    for (int i = 0; i < turns; ++i) {
        services.defaults->setText("secoesAbertas", i % 2 ? "Visual" : "Som,Visual");
        services.defaults->sync();
    }
    out.writeMs = timer.wallMs() / turns;

    ed.reset();
    fs::remove_all(root);
    return out;
}

// One measure in a process of its own.
bool inChild(int argc, char** argv, bool ownWindowFirst, Figures& f) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Figures measured = measure(argc, argv, ownWindowFirst);
        if (write(pipeEnds[1], &measured, sizeof measured) != sizeof measured) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    const bool got = read(pipeEnds[0], &f, sizeof f) == sizeof f;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> first, firstCpu, scrolled, scrolledCpu, own, ownCpu, inWindow, inWindowCpu, column, all,
        allCpu, again, opened, openedCpu, closed, written;
    const int runs = getenv("RUNS") ? atoi(getenv("RUNS")) : 5;
    for (int run = 0; run < runs; ++run) {
        // The two first-open processes alternate which goes first.
        Figures f, o;
        const bool ownFirst = run % 2 == 1;
        if (ownFirst && !inChild(argc, argv, true, o)) return 1;
        if (!inChild(argc, argv, false, f)) return 1;
        if (!ownFirst && !inChild(argc, argv, true, o)) return 1;
        first.push_back(f.firstMs);
        firstCpu.push_back(f.firstCpuMs);
        scrolled.push_back(f.firstScrolledMs);
        scrolledCpu.push_back(f.firstScrolledCpuMs);
        own.push_back(o.ownWindowMs);
        ownCpu.push_back(o.ownWindowCpuMs);
        inWindow.push_back(f.inWindowMs);
        inWindowCpu.push_back(f.inWindowCpuMs);
        column.push_back(f.columnMs);
        all.push_back(f.allOpenMs);
        allCpu.push_back(f.allOpenCpuMs);
        openedCpu.push_back(f.openCpuMs);
        again.push_back(f.againMs);
        written.push_back(f.writeMs);
        opened.push_back(f.openMs);
        closed.push_back(f.closeMs);
    }
    const auto range = [](const std::vector<double>& v) {
        return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
    };
    using tovik::bench::median;
    std::printf("first inspector of a fresh process, whole video with all eight groups open, built in the window "
                "and painted: %.1f ms (%.1f-%.1f), CPU %.1f ms\n",
                median(first), range(first).first, range(first).second, median(firstCpu));
    std::printf("  and the rest of its column painted as scrolling shows it: %.1f ms (%.1f-%.1f), CPU %.1f ms "
                "(goal <= 30 ms)\n",
                median(scrolled), range(scrolled).first, range(scrolled).second, median(scrolledCpu));
    std::printf("first inspector of a fresh process in a window of its own, view and whole column grabbed: %.1f ms "
                "(%.1f-%.1f), CPU %.1f ms\n",
                median(own), range(own).first, range(own).second, median(ownCpu));
    std::printf("the same in a window of its own, after the first in the window: %.1f ms, CPU %.1f ms\n",
                median(all), median(allCpu));
    std::printf("made again in that process (fonts and symbols loaded): %.1f ms (%.1f-%.1f)\n", median(again),
                range(again).first, range(again).second);
    std::printf("built and painted in the window, back from a clip: %.1f ms (%.1f-%.1f), CPU %.1f ms (goal <= 30 "
                "ms)\n",
                median(inWindow), range(inWindow).first, range(inWindow).second, median(inWindowCpu));
    std::printf("the rest of the column, painted as scrolling shows it: %.1f ms\n", median(column));
    std::printf("one group (\"Imagem e cor\") opened by its header and painted: %.2f ms, CPU %.2f ms\n",
                median(opened), median(openedCpu));
    std::printf("the same group closed and painted: %.2f ms\n", median(closed));
    std::printf("of each click, the write of \"secoesAbertas\" to the settings file: %.2f ms\n", median(written));
    std::printf("(medians of %d processes each, with their ranges)\n", runs);
    return 0;
}
