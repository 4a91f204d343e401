// The "Visual", "Formato e enquadramento" and "Legendas" groups (offscreen
// platform): their in-place update per step of a slider drag (one plain
// change of the project, as a slider of the inspector writes it, with and
// without the three groups open, and the groups' share alone: the Editor's
// signal with every row re-read), and the "Aplicar modelo" menu opened over
// a folder of 500 templates (the folder listed, the entries filled in, the
// list shown). Prints medians; the machine's load moves the whole-step
// figures by more than the groups cost.
#include "document/json_coding.h"
#include "document/template.h"
#include "editor/editor.h"
#include "editor/templates.h"
#include "ui/properties/properties_groups.h"
#include "window_bench.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

tovik::Project sample() {
    tovik::Project p;
    p.source = tovik::Url::file("/tmp/mervex-nao-existe/aula.mp4");
    for (int i = 0; i < 2000; ++i) p.words.push_back({"palavra" + std::to_string(i % 97), i * 0.3, i * 0.3 + 0.25});
    for (int i = 0; i < 120; ++i) {
        tovik::Clip c;
        c.start = i * 5.0;
        c.end = i * 5.0 + 5;
        p.clips.push_back(c);
    }
    return p;
}

// Microseconds per plain change of the colour's brightness, `steps` of them.
double stepMicros(tovik::Editor& ed, int steps) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i) {
        const double brightness = (i % 200) * 0.001;
        ed.editProject([brightness](tovik::Project& p) {
            tovik::ColorAdjust c = p.color.value_or(tovik::ColorAdjust{});
            c.brightness = brightness;
            p.color = c;
        });
    }
    return timer.nsecsElapsed() / 1e3 / steps;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-inspector-look-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);

    tovik::EditorServices services = tovik::EditorServices::standard();
    services.shell = std::make_shared<tovik::HeadlessShell>();
    services.player = std::make_shared<tovik::SilentPlayer>();
    auto ed = tovik::Editor::create(services);
    ed->setProject(sample());
    ed->flushPendingCommit();
    ed->setVideoSize(tovik::Size{1080, 1920});
    QApplication::processEvents();

    // 500 templates, read by the menu only as directory entries.
    const fs::path folder = tovik::Templates::templatesFolder();
    fs::create_directories(folder);
    const std::string bytes = tovik::encode(tovik::Template(ed->project()));
    for (int i = 0; i < 500; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Modelo %03d.tovikmodelo", i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    const int steps = 1000;
    stepMicros(*ed, steps);  // warm: the first steps pay for allocations

    // Runs with and without the groups alternate, so drift hits both alike.
    QWidget column;
    column.setFixedWidth(288);
    auto* layout = new QVBoxLayout(&column);
    column.show();
    std::vector<QWidget*> groups;
    auto open = [&] {
        groups = {tovik::ui::makeVisualGroup(*ed, &column), tovik::ui::makeFormatGroup(*ed, &column),
                  tovik::ui::makeCaptionsGroup(*ed, &column)};
        for (QWidget* g : groups) layout->addWidget(g);
        QApplication::processEvents();
        column.grab();
    };
    std::vector<double> bare, withGroups;
    for (int run = 0; run < 7; ++run) {
        bare.push_back(stepMicros(*ed, steps));
        open();
        withGroups.push_back(stepMicros(*ed, steps));
        for (QWidget* g : groups) delete g;
        groups.clear();
    }
    open();

    // The groups' share alone: the Editor's signal of a step, which only
    // the views listen to, with every row re-read.
    std::vector<double> signalOnly;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < steps; ++i) emit ed->projectChanged();
        signalOnly.push_back(timer.nsecsElapsed() / 1e3 / steps);
    }

    auto* menu = column.findChild<QComboBox*>("aplicarModelo");
    if (!menu || !menu->isVisibleTo(&column)) {
        std::fprintf(stderr, "no template menu\n");
        return 1;
    }
    std::vector<double> menuMs;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        menu->showPopup();
        QApplication::processEvents();
        menuMs.push_back(timer.nsecsElapsed() / 1e6);
        menu->hidePopup();
        QApplication::processEvents();
    }
    std::vector<double> listingMs;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto files = tovik::Templates::files();
        listingMs.push_back(timer.nsecsElapsed() / 1e6);
        if (files.size() != 500) std::fprintf(stderr, "found %zu templates\n", files.size());
    }
    if (menu->count() != 501) std::fprintf(stderr, "listed %d entries\n", menu->count() - 1);

    const double with = tovik::bench::median(withGroups), without = tovik::bench::median(bare);
    std::printf("one slider step (plain change, 2,000 words, 120 clips), no group open: %.1f µs\n", without);
    std::printf("the same with Visual, Formato e enquadramento and Legendas open: %.1f µs "
                "(the three groups' in-place update: %.1f µs)\n",
                with, with - without);
    std::printf("the three groups' in-place update per step, measured alone: %.1f µs\n",
                tovik::bench::median(signalOnly));
    std::printf("\"Aplicar modelo\" opened over 500 templates (listed, filled, shown): %.2f ms (median of %zu)\n",
                tovik::bench::median(menuMs), menuMs.size());
    std::printf("of which the folder's listing (directory entries, sorted): %.2f ms\n", tovik::bench::median(listingMs));

    column.hide();
    ed.reset();
    fs::remove_all(root);
    return 0;
}
