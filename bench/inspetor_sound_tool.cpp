// The "Som" and "Cortes automáticos" groups of the inspector (offscreen
// platform): building one group at 288 px and painting it, and the update in
// place per step of a slider drag (the write, the editor's signal and every
// row of the group read again). The sound group runs over a 10-minute edit
// with 2,000 words, 60 keywords and 40 zooms, the automatic sounds on and
// music, so each step also counts the sounds note. Prints the median of 5
// rounds of 400 steps and the quickest.
#include "editor/editor.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_sound_rules.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

tovik::Project longEdit(const fs::path& root) {
    tovik::Project p;
    p.source = tovik::Url::file((root / "aula.mp4").string());
    for (int i = 0; i < 2000; ++i) {
        tovik::Word w{"palavra" + std::to_string(i % 97), i * 0.3, i * 0.3 + 0.25};
        if (i % 33 == 0) w.emphasis = true;
        p.words.push_back(w);
    }
    tovik::Clip c;
    c.end = 600;
    p.clips = {c};
    for (int i = 0; i < 40; ++i) {
        tovik::Overlay zoom;
        zoom.kind = tovik::Overlay::Kind::zoom;
        zoom.sourceStart = 10 + i * 14;
        zoom.duration = 1;
        p.overlays.push_back(zoom);
    }
    p.sfx = true;
    p.music = tovik::Music{tovik::Url::file((root / "trilha.mp3").string()), 0.15, {}, {}};
    return p;
}

struct Figures {
    double openMs;
    double stepMs;
};

// Builds the group, shows and paints it, then drags `slider` over 400 steps.
Figures measure(QWidget* (*maker)(tovik::Editor&, QWidget*), tovik::Editor& ed, const char* slider) {
    QElapsedTimer timer;
    timer.start();
    QWidget host;
    host.setFixedWidth(288);
    auto* column = new QVBoxLayout(&host);
    column->addWidget(maker(ed, &host));
    host.show();
    QApplication::processEvents();
    host.grab();
    Figures out{timer.nsecsElapsed() / 1e6, 0};

    auto* control = host.findChild<QSlider*>(slider);
    if (!control) std::abort();
    const int steps = 400;
    const int span = control->maximum() - control->minimum();
    timer.restart();
    for (int i = 0; i < steps; ++i) control->setValue(control->minimum() + (i * 7 + 1) % span);
    out.stepMs = timer.nsecsElapsed() / 1e6 / steps;
    // The commit point's pause ends here, outside the timing.
    QApplication::processEvents();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-inspector-sound-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    {
        tovik::EditorServices services = tovik::EditorServices::standard();
        services.shell = std::make_shared<tovik::HeadlessShell>();
        services.player = std::make_shared<tovik::SilentPlayer>();
        auto ed = tovik::Editor::create(services);
        ed->setProject(longEdit(root));
        ed->flushPendingCommit();
        QApplication::processEvents();
        measure(tovik::ui::makeSoundGroup, *ed, "volumeDaMusica");  // warm: the widget kinds painted once

        std::vector<double> soundOpen, soundStep, cutsOpen, cutsStep;
        for (int round = 0; round < 5; ++round) {
            const Figures sound = measure(tovik::ui::makeSoundGroup, *ed, "volumeDaMusica");
            soundOpen.push_back(sound.openMs);
            soundStep.push_back(sound.stepMs);
            const Figures cuts = measure(tovik::ui::makeCutsGroup, *ed, "pausaMinima");
            cutsOpen.push_back(cuts.openMs);
            cutsStep.push_back(cuts.stepMs);
        }
        QElapsedTimer timer;
        timer.start();
        std::size_t length = 0;
        for (int i = 0; i < 400; ++i) length += tovik::ui::sound::soundsNote(ed->project()).size();
        const double noteMs = timer.nsecsElapsed() / 1e6 / 400;
        if (length == 0) std::abort();
        auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        std::printf("\"Som\" built and painted (2,000 words, sounds on, music): %.2f ms (quickest %.2f)\n",
                    tovik::bench::median(soundOpen), least(soundOpen));
        std::printf("\"Som\", one step of \"Volume da música\" updated in place: %.3f ms (quickest %.3f)\n",
                    tovik::bench::median(soundStep), least(soundStep));
        std::printf("  of which the sounds note alone: %.3f ms\n", noteMs);
        std::printf("\"Cortes automáticos\" built and painted: %.2f ms (quickest %.2f)\n",
                    tovik::bench::median(cutsOpen), least(cutsOpen));
        std::printf("\"Cortes automáticos\", one step of \"Pausa mínima\" updated in place: %.3f ms (quickest %.3f)\n",
                    tovik::bench::median(cutsStep), least(cutsStep));
        std::printf("(median of 5 rounds of 400 steps)\n");
    }
    fs::remove_all(root);
    return 0;
}
