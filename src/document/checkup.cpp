/*
 * Judges a project as a short video and returns a list of pass-or-fail lines, each with a tip and,
 * where one applies, the kind of fix to offer. It first gathers measurements from the spoken
 * captions, the overlays and the total length, then turns them into checks in a fixed order.
 * Measured seconds go through a helper that rounds them as printed, so text and verdict rest on
 * the same number.
 */
#include "document/checkup.h"

#include "document/auto_additions.h"
#include "document/number_text.h"
#include "document/overlay_span.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace tovik {
namespace {

using Fix = Project::Check::Fix;

// A value as its line prints it (tenths of a second) and that printed value
// read back: a finding is judged on what the user reads, so "1,0 s" never
// fails a limit of 1 s nor "4,1 s" passes one of 4 s.
struct Shown {
    std::string text;
    double value = std::numeric_limits<double>::quiet_NaN();
};

// Cuts off the two characters of " s" and turns the decimal comma into a point, the form
// `from_chars` reads. So 4.04 prints as "4,0 s" and is judged as 4.0. If nothing can be read the
// value stays NaN, which fails every comparison and so the check.
Shown seconds(double value) {
    Shown shown{decimal(value, 1) + " s"};
    std::string number = shown.text.substr(0, shown.text.size() - 2);
    std::replace(number.begin(), number.end(), ',', '.');
    std::from_chars(number.data(), number.data() + number.size(), shown.value);  // NaN stays on "nan"
    return shown;
}

}  // namespace

std::size_t screenChanges(const Project& p) {
    return p.clips.size() + static_cast<std::size_t>(std::count_if(p.overlays.begin(), p.overlays.end(), [](const Overlay& o) {
               return o.kind != Overlay::Kind::text;
           }));
}

std::vector<Project::Check> Project::checkup() const {
    // Passing 30 words and a 1 s gap overrides the word limit of the caption style, so the
    // verdicts don't vary with it. A pause above 1 s always parts two captions and is measured
    // below; shorter ones may stay inside a caption, where they couldn't fail the limit anyway.
    const std::vector<Caption> spoken = captions(30, 1);
    const double total = duration();

    const double firstSpeech = spoken.empty() ? 0 : spoken.front().start;
    // Starting from 0 makes captions that touch or overlap count as no pause.
    double longestPause = 0;
    for (size_t k = 0; k + 1 < spoken.size(); ++k)
        longestPause = std::max(longestPause, spoken[k + 1].start - spoken[k].end);

    const std::size_t changes = screenChanges(*this);

    bool titleAtStart = false;
    bool callAtEnd = false;
    // Looks at the last two captions: with five, indices 3 and 4. The size test keeps the unsigned
    // subtraction from wrapping when there are fewer than two.
    for (size_t k = spoken.size() > 2 ? spoken.size() - 2 : 0; k < spoken.size() && !callAtEnd; ++k)
        callAtEnd = asksForAction(spoken[k].text);
    for (const auto& overlay : overlays) {
        if (overlay.kind != Overlay::Kind::text) continue;
        auto span = overlaySpan(*this, overlay, total);
        if (!span) continue;
        if (span->start < 3) titleAtStart = true;
        // A text overlay also counts as the call when it ends within the last 4 s: in a 30 s
        // video, after second 26.
        if (!callAtEnd && span->end > total - 4 && asksForAction(overlay.text)) callAtEnd = true;
    }

    std::vector<Check> checks;
    checks.reserve(8);

    // Judged on the whole seconds shown, so the line never contradicts its mark.
    const double whole = std::isfinite(total) ? std::round(total) : 0;
    // A length of 90.4 s shows as 90 and passes, 90.5 s shows as 91 and fails. A total that isn't
    // finite becomes 0 and fails as too short.
    checks.push_back({whole >= 7 && whole <= 90, "Duração: " + decimal(whole, 0) + " s",
                      whole > 90 ? "Vídeo curto segura mais: corte ou divida em dois (cortes da IA)."
                                 : "Menos de 7 s quase não conta como visualização.",
                      std::nullopt});

    // Tests the project's words, not the captions on the timeline, so this can pass while the next
    // check finds no speech because the clips play none of the words.
    checks.push_back({!words.empty(), "Legenda", "Muita gente assiste sem som: gere a legenda.", Fix::captions});

    const std::string startTip = "Comece falando no 1º segundo: corte o silêncio do começo ou abra com o gancho.";
    const Shown start = seconds(firstSpeech);
    if (spoken.empty())
        checks.push_back({false, "Sem fala reconhecida", startTip, std::nullopt});
    else
        checks.push_back({start.value < 1, "A fala começa em " + start.text, startTip, Fix::silence});

    checks.push_back({titleAtStart, "Título nos 3 primeiros segundos", "Um texto grande no começo diz do que é o vídeo.",
                      Fix::title});

    // The floor of 1 avoids dividing by zero in a project without clips or overlays. With 10
    // changes, 40 s gives "4,0 s" and passes, 41 s gives "4,1 s" and fails.
    const Shown every = seconds(total / static_cast<double>(std::max<size_t>(changes, 1)));
    checks.push_back({every.value <= 4, "Algo muda na tela a cada " + every.text,
                      "Corte, zoom ou mídia a cada 3–4 s prende mais (o Zoom alternado ajuda).", Fix::rhythm});

    const Shown pause = seconds(longestPause);
    checks.push_back({pause.value <= 1, "Maior pausa: " + pause.text,
                      "Corte os silêncios: pausa longa faz a pessoa passar.", Fix::silence});

    checks.push_back({callAtEnd, "Chamada para ação no fim",
                      "Termine pedindo algo: comentar, salvar, seguir ou clicar no link.", Fix::cta});

    checks.push_back({voice.value_or(false), "Voz tratada", "Ligue Melhorar a voz (Áudio › Voz).", Fix::voice});
    return checks;
}

}  // namespace tovik
