// Opening the AI tab: the panel made, laid out at the library's width and
// painted, over a project with a 300-clip, 2,000-word edit, a chat of 50
// lines and 20 suggested Shorts cuts, with Claude as the provider (the
// agent's chat section shown). Each run makes the panel anew, as choosing
// the tab does.
#include "ai/ai_types.h"
#include "ai/providers.h"
#include "compose/built.h"
#include "editor/agent.h"
#include "editor/ai_engines.h"
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"
#include "project_fixture.h"
#include "ui/kit/look.h"
#include "ui/screens.h"

#include "bench_files.h"

#include "quiet_services.h"
#include "window_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <stdlib.h>

#include <memory>

namespace {

using namespace tovik;

QApplication& app() { return bench::offscreenApp("mervex_ai_panel_bench"); }

Editor& editor() {
    static std::shared_ptr<Editor> made = [] {
        app();
        EditorServices services = bench::quietServices(bench::folder() / "ia-settings.ini");
        auto ed = Editor::create(services);
        Project p = fixture::largeProject(2000, 300, 0);
        p.source = Url::file((bench::folder() / "sem-video.mov").string());
        ed->setProject(std::move(p));

        const auto settings = bench::folder() / "ia.ini";
        Defaults(settings).setText(AI::localURLKey, "http://127.0.0.1:1");
        auto keys = std::make_shared<secrets::MemorySecrets>();
        keys->write(std::string(Claude::keyService), std::string(Claude::keyAccount), "sk-ant-bench");
        AiEngines engines;
        engines.providers = [keys, settings] { return AI::Providers(Claude(keys, settings), settings); };
        ed->agent().setAiEngines(engines);
        ed->agent().readAiProvider();
        QElapsedTimer waited;
        waited.start();
        while (!ed->agent().aiProvider() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);

        std::vector<ChatLine> log;
        for (int i = 0; i < 50; ++i)
            log.push_back(
                {i % 2 ? "Claude" : "você", "Linha " + std::to_string(i) + " da conversa sobre cortes e zoom"});
        ed->agent().setChatLog(log);
        std::vector<AI::Cut> cuts;
        for (int i = 0; i < 20; ++i)
            cuts.push_back(AI::Cut{"Corte " + std::to_string(i + 1), i * 20.0, i * 20.0 + 35, 60 + i, "Um gancho forte",
                                   "Resumo do trecho", "Funciona sozinho", {"dica"}});
        ed->agent().setCuts(cuts);
        return ed;
    }();
    return *made;
}

void BM_OpenAiTab(benchmark::State& state) {
    Editor& ed = editor();
    // Argument 0: an empty chat and no cuts, to set the figure against.
    static const auto log = ed.agent().chatLog();
    static const auto cuts = ed.agent().cuts();
    ed.agent().setChatLog(state.range(0) ? log : std::vector<ChatLine>{});
    ed.agent().setCuts(state.range(0) ? cuts : std::vector<AI::Cut>{});
    QWidget frame;
    frame.resize(288, 900);
    frame.show();
    for (auto _ : state) {
        QWidget* panel = ui::makeAiPanel(ed, &frame);
        panel->setGeometry(0, 0, 288, 900);
        panel->show();
        QPixmap painted = frame.grab();
        benchmark::DoNotOptimize(painted);
        state.PauseTiming();
        delete panel;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAiTab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
