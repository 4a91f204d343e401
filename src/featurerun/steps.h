#pragma once
// The steps of the video course, each a function of the run. They are
// listed, in their order, by the course table (course.cpp).
#include "featurerun/run.h"

namespace tovik::featurerun {

// --- Loading, automatic edit and the first steps (first_steps.cpp) ---
QCoro::Task<void> loadStep(Run& run);           // new project from the videos, unedited length
QCoro::Task<void> autoEditStep(Run& run);       // silences, words, retakes, face; hook with --ia
QCoro::Task<void> faceReportStep(Run& run);     // "rosto:"
QCoro::Task<void> reviewStep(Run& run);         // --ia: "revisão:", "cortes:", "post:"
// The speech translated to the flag's value, the original kept or not.
QCoro::Task<void> translateBy(Run& run, std::string_view flag, bool keepOriginal);
QCoro::Task<void> translateStep(Run& run);      // --traduzir
QCoro::Task<void> brollMatchStep(Run& run);     // --broll: "mídia:" lines, the matching

// --- Background to checkup (early_steps.cpp) ---
QCoro::Task<void> brollReportStep(Run& run);    // "b-roll:", the overlays appended
QCoro::Task<void> backgroundStep(Run& run);     // --fundo: "fundo tratado em N.N s"
QCoro::Task<void> endCardStep(Run& run);        // --tela-final, --marca
QCoro::Task<void> bilingualStep(Run& run);      // --bilingue
QCoro::Task<void> keywordsStep(Run& run);       // --destaques
QCoro::Task<void> keywordZoomStep(Run& run);    // --zoom-chave
QCoro::Task<void> titleStep(Run& run);          // --titulo-ia: "título:"
QCoro::Task<void> callToActionStep(Run& run);   // --chamada-ia: "chamada:"
QCoro::Task<void> emojiStep(Run& run);          // --emojis
QCoro::Task<void> captionStyleStep(Run& run);   // --estilo, --legenda-entrada, --legenda-saida, --legenda-peso
QCoro::Task<void> transitionStep(Run& run);     // --transicao zoom
QCoro::Task<void> checkupStep(Run& run);        // "raio-x:"
QCoro::Task<void> faceMotionStep(Run& run);     // "rosto em movimento:"
QCoro::Task<void> voiceStep(Run& run);          // --voz

// --- Save, exports and summary (ending.cpp) ---
QCoro::Task<void> saveStep(Run& run);           // --salvar
QCoro::Task<void> exportStep(Run& run);         // --audio, else the movie (--menor)
QCoro::Task<void> summaryStep(Run& run);        // "original …", "trechos:", "legendas:"

}  // namespace tovik::featurerun
