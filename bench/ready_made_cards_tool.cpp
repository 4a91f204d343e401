// The filtered frames of the eight built-in ready-made cards on a 1080 × 1920
// still (offscreen platform): each card's frame alone on one thread (its
// colour look and effect on the whole frame, 300 pixels wide), then the
// section's eight cards shown at once, from their making to the first and to
// the last frame on screen (renders on the worker pool), and the caption
// samples of the eight cards drawn cold on their first paint. Prints medians
// of 5 runs (RUNS=n for another count). Run under `taskset -c 0,1` for the
// two-core figure.
#include "editor/whole_look.h"
#include "editor/worker.h"
#include "ui/home/ready_made_tile.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A frame with detail everywhere, so no filter meets a flat picture.
tovik::Image still() {
    tovik::Image image(1080, 1920);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            std::uint8_t* px = image.row(y) + 4 * x;
            px[0] = std::uint8_t((x * 3 + y) & 255);
            px[1] = std::uint8_t((x ^ y) & 255);
            px[2] = std::uint8_t((y * 2) & 255);
            px[3] = 255;
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/mervex-ready-made-bench-XXXXXX";
    const fs::path root = tovik::bench::privateHome(pattern);
    auto app = tovik::bench::windowApp(argc, argv);
    const int runs = getenv("RUNS") ? std::max(1, atoi(getenv("RUNS"))) : 5;
    const tovik::Image frame = still();
    const auto& prontas = tovik::EdicaoPronta::prontas();
    using tovik::ui::AmostraDaEdicao;

    // The caption samples, cold: the first paint of the eight cards draws them.
    QElapsedTimer timer;
    {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        for (size_t i = 0; i < prontas.size(); ++i)
            grid->addWidget(new tovik::ui::CartaoDeModelo(prontas[i], std::nullopt, 0.75, nullptr), int(i) / 2,
                            int(i) % 2);
        page.resize(260, 1200);
        page.show();
        QApplication::processEvents();
        timer.start();
        page.grab();
        std::printf("caption samples of the eight cards, drawn cold on the first paint: %.1f ms\n",
                    timer.nsecsElapsed() / 1e6);
    }

    // Each card's frame alone, on this thread.
    std::printf("one card's filtered frame, 1080 × 1920 → 300 px wide, one thread (median of %d):\n", runs);
    double total = 0;
    for (const tovik::EdicaoPronta& m : prontas) {
        const auto filters = AmostraDaEdicao::filtros(m, {double(frame.width()), double(frame.height())});
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            timer.restart();
            tovik::Image made = tovik::wholeLookOf(frame, filters, AmostraDaEdicao::larguraDoQuadro);
            times.push_back(timer.nsecsElapsed() / 1e6);
            if (made.width() != AmostraDaEdicao::larguraDoQuadro)
                std::fprintf(stderr, "%s: no frame\n", m.nome.c_str());
        }
        const double ms = tovik::bench::median(times);
        total += ms;
        std::printf("  %-8s %6.1f ms  (%zu filters)\n", m.nome.c_str(), ms, filters.size());
    }
    std::printf("  all eight one after the other: %.1f ms\n", total);

    // The section's eight cards at once, as the section shows them: one
    // frame shared by every card.
    std::vector<double> first, last;
    for (int run = 0; run < runs; ++run) {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        std::vector<tovik::ui::CartaoDeModelo*> cards;
        timer.restart();
        for (size_t i = 0; i < prontas.size(); ++i) {
            cards.push_back(new tovik::ui::CartaoDeModelo(prontas[i], frame, 0.75, nullptr));
            grid->addWidget(cards.back(), int(i) / 2, int(i) % 2);
        }
        page.resize(260, 1200);
        page.show();
        double firstMs = -1;
        while (true) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            const auto done = std::count_if(cards.begin(), cards.end(),
                                            [](auto* c) { return !c->amostra()->quadro().isNull(); });
            if (done > 0 && firstMs < 0) firstMs = timer.nsecsElapsed() / 1e6;
            if (done == long(cards.size())) break;
            if (timer.elapsed() > 60000) {
                std::fprintf(stderr, "the cards did not finish\n");
                return 1;
            }
        }
        page.grab();
        first.push_back(firstMs);
        last.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("the section's eight cards shown at once (worker pool of %d threads): first frame %.1f ms, "
                "last %.1f ms, painted (median of %d)\n",
                tovik::workPool().maxThreadCount(), tovik::bench::median(first),
                tovik::bench::median(last), runs);
    app.reset();
    fs::remove_all(root);
    return 0;
}
