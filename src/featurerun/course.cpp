/*
 * Awaits the rows of one static table in turn over the same Run, so each step starts from what the
 * earlier ones left in the project and in fields such as the matched B-roll. Row order is
 * therefore part of the result, not only of the timing. Nothing is caught here: a step that throws
 * also keeps the later rows from running, the save and the export included.
 */
#include "featurerun/course.h"

#include "featurerun/steps.h"
#include "featurerun/late_steps.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tovik::featurerun {

// Rows carry no conditions, because the steps read their own flags and return early when they have
// nothing to do. Some rows depend on earlier ones: "relatório do b-roll" lays the overlays that
// "b-roll" left in the Run.
const std::vector<NamedStep>& videoCourse() {
    static const std::vector<NamedStep> course{
        {"carregar", loadStep},
        {"edição automática", autoEditStep},
        {"rosto", faceReportStep},
        {"revisão da IA", reviewStep},
        {"tradução", translateStep},
        {"b-roll", brollMatchStep},
        {"relatório do b-roll", brollReportStep},
        {"fundo", backgroundStep},
        {"tela final", endCardStep},
        {"legendas bilíngues", bilingualStep},
        {"destaques", keywordsStep},
        {"zoom nas palavras-chave", keywordZoomStep},
        {"título da IA", titleStep},
        {"chamada da IA", callToActionStep},
        {"emojis", emojiStep},
        {"estilo das legendas", captionStyleStep},
        {"transição", transitionStep},
        {"rosto em movimento", faceMotionStep},
        {"voz", voiceStep},
        {"animação de amostra", openingSampleStep},
        {"layout da mídia", mediaLayoutStep},
        {"música", musicStep},
        {"cor automática", autoColorStep},
        {"volume automático da música", musicVolumeStep},
        {"zoom na batida", beatZoomStep},
        {"forma", shapeStep},
        {"motion", motionStep},
        {"explicativo", explainerStep},
        {"posição do texto", textXStep},
        {"janela da mídia", mediaWindowStep},
        {"opções dos trechos", clipOptionsStep},
        {"estilo dos textos", textStyleStep},
        {"narração", narrationStep},
        {"fade", fadeStep},
        {"visual", visualLookStep},
        {"som", soundStep},
        {"vitrine", showcaseStep},
        {"itens sem sobreposição", itemsApartStep},
        // Last before the save: the check-up reads the project the run saves
        // and exports, every step's change in it.
        {"raio-x", checkupStep},
        {"salvar", saveStep},
        {"exportar", exportStep},
        {"resumo", summaryStep},
    };
    return course;
}

QCoro::Task<void> runCourse(Run& run) {
    const char* timing = std::getenv("MERVEX_TIMING");
    // An empty MERVEX_TIMING counts as unset, while a non-empty value, even "0", turns the figures
    // on.
    const bool timed = timing && *timing;
    const auto started = std::chrono::steady_clock::now();
    for (const NamedStep& entry : videoCourse()) {
        const auto before = std::chrono::steady_clock::now();
        co_await entry.step(run);
        // An engine's freed memory goes back to the system before the next
        // step: kept by the allocator, the transcriber's and the face
        // search's pages would stay under the export's own.
        ::malloc_trim(0);
        if (timed) {
            const auto now = std::chrono::steady_clock::now();
            // The name is a string_view with no promised terminator, hence the explicit length.
            // The first figure counts from the start of the run, the last is this step's own time,
            // the trim included.
            std::fprintf(stderr, "%.3f passo %.*s %.3f\n", std::chrono::duration<double>(now - started).count(),
                         int(entry.name.size()), entry.name.data(),
                         std::chrono::duration<double>(now - before).count());
        }
    }
}

}  // namespace tovik::featurerun
