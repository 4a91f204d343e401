// The library's text and audio tabs on a 10-minute project of 300 clips
// (offscreen platform): a tab switch to the section built, laid out and
// painted (the text looks' samples drawn beforehand: they are the tiles'
// thumbnails, drawn once per process), and the audio section's update in
// place for one step of the music volume. Prints the median of 25 switches
// per tab and of 400 steps.
#include "editor/editor.h"
#include "editor/editor_types.h"
#include "ui/captions/style_gallery.h"
#include "ui/screens.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-library-bench-XXXXXX";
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
        c.start = i * 2.0, c.end = i * 2.0 + 2.0;
        p.clips.push_back(c);
    }
    p.music = tovik::Music{tovik::Url::file((root / "trilha.mp3").string()), 0.15, {}, {}};
    ed->setProject(p);
    ed->flushPendingCommit();

    QWidget* library = tovik::ui::makeLibrary(*ed, nullptr);
    library->resize(288, 1000);
    library->show();
    tovik::ui::textSamples();  // the thumbnails, excluded
    // Every widget kind both sections use made and painted once.
    for (tovik::Aba aba : {tovik::Aba::texto, tovik::Aba::audio}) {
        ed->setAba(aba);
        QApplication::processEvents();
        library->grab();
    }

    std::vector<double> text, audio;
    QElapsedTimer timer;
    for (int i = 0; i < 25; ++i) {
        for (tovik::Aba aba : {tovik::Aba::texto, tovik::Aba::audio}) {
            timer.start();
            ed->setAba(aba);
            QApplication::processEvents();
            library->grab();
            (aba == tovik::Aba::texto ? text : audio).push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    auto* slider = library->findChild<QSlider*>("volumeDaMusica");
    std::vector<double> steps;
    for (int i = 0; i < 400; ++i) {
        timer.start();
        slider->setValue(100 + i % 300);
        QApplication::processEvents();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("library, switch to the text tab, painted (300 clips, 10 min): %.1f ms\n", tovik::bench::median(text));
    std::printf("library, switch to the audio tab, painted (300 clips, 10 min): %.1f ms\n", tovik::bench::median(audio));
    std::printf("audio tab, one volume step written and shown: %.3f ms\n", tovik::bench::median(steps));
    delete library;
    ed.reset();
    fs::remove_all(root);
    return 0;
}
