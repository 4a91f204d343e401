/*
 * Checks the list of eight findings a project gets about how well it would hold viewers, from its
 * length and first words to its call to action. The list has a fixed order, so tests pick a
 * finding by position. One builder makes a video that passes everything, and a table of small
 * changes then breaks or strains a single finding while the other seven must stay good. Findings
 * are judged in edited time and on the rounded numbers they display, and overlays are anchored in
 * source time, so cuts and repeated clips matter.
 */
#include "document/checkup.h"
#include "document/overlay_span.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovik {
namespace {

using Fix = Project::Check::Fix;

// The advice is compared in full. It does not depend on the outcome, except for length, where a
// video that is too long gets its own text.
const std::string lengthTip = "Menos de 7 s quase não conta como visualização.";
const std::string longTip = "Vídeo curto segura mais: corte ou divida em dois (cortes da IA).";
const std::string startTip = "Comece falando no 1º segundo: corte o silêncio do começo ou abra com o gancho.";
const std::string titleTip = "Um texto grande no começo diz do que é o vídeo.";
const std::string rhythmTip = "Corte, zoom ou mídia a cada 3–4 s prende mais (o Zoom alternado ajuda).";
const std::string pauseTip = "Corte os silêncios: pausa longa faz a pessoa passar.";
const std::string callTip = "Termine pedindo algo: comentar, salvar, seguir ou clicar no link.";
const std::string voiceTip = "Ligue Melhorar a voz (Áudio › Voz).";

Clip clip(double start, double end) {
    Clip c;
    c.start = start, c.end = end;
    return c;
}

// The start is a moment of the source, not of the edit; where the overlay shows depends on the
// clips that play that moment.
Overlay overlayAt(Overlay::Kind kind, double sourceStart, double duration, std::string text = "") {
    Overlay o;
    o.kind = kind, o.sourceStart = sourceStart, o.duration = duration, o.text = std::move(text);
    return o;
}

// A 20 s video that passes every finding: five 4 s clips, speech from 0.5 s,
// a title at the start, a call to action in the last caption, treated voice.
Project passing() {
    Project p;
    p.source = fixture::media("fala.mov");
    // The clips follow each other without gaps, so source and edited times agree until a test
    // changes them.
    for (int i = 0; i < 5; ++i) p.clips.push_back(clip(i * 4, i * 4 + 4));
    p.words = {{"Olá", 0.5, 0.9},       {"pessoal.", 1.0, 1.5}, {"Hoje", 2.0, 2.4},
               {"vamos", 2.5, 2.9},     {"falar.", 3.0, 3.5},   {"Comenta", 18.0, 18.4},
               {"aí!", 18.5, 18.8}};
    // Runs from 4.0 to 17.5, filling the stretch between "falar.", which ends at 3.5, and
    // "Comenta" at 18.0 with pauses of half a second.
    for (int i = 0; i < 14; ++i) p.words.push_back(Word{"bla", 4.0 + i, 4.5 + i});  // pauses of 0.5 s
    // The filler was added after the closing words. Tests count on the sorted order: index 5 is
    // the first "bla" and the last but one is "Comenta".
    std::sort(p.words.begin(), p.words.end(), [](const Word& a, const Word& b) { return a.start < b.start; });
    p.overlays = {overlayAt(Overlay::Kind::text, 0, 2, "Como *editar*")};
    p.voice = true;
    return p;
}

// Nothing to measure gives 0,0 s for rhythm and pauses, which is within their limits. Without
// speech there is no silence to cut, so that finding offers no fix.
TEST(Checkup, anEmptyProjectFailsAllButRhythmAndPauses) {
    std::vector<Project::Check> expected = {
        {false, "Duração: 0 s", lengthTip, std::nullopt},
        {false, "Legenda", "Muita gente assiste sem som: gere a legenda.", Fix::captions},
        {false, "Sem fala reconhecida", startTip, std::nullopt},
        {false, "Título nos 3 primeiros segundos", titleTip, Fix::title},
        {true, "Algo muda na tela a cada 0,0 s", rhythmTip, Fix::rhythm},
        {true, "Maior pausa: 0,0 s", pauseTip, Fix::silence},
        {false, "Chamada para ação no fim", callTip, Fix::cta},
        {false, "Voz tratada", voiceTip, Fix::voice},
    };
    auto checks = Project{}.checkup();
    // Stops here on a different count, since the loop below indexes both lists together.
    ASSERT_EQ(checks.size(), expected.size());
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(checks[i], expected[i]) << i + 1;
}

// The rhythm is the length over the number of clips: 20 / 5 = 4,0 s. The finding on the start of
// speech now offers to cut silence, unlike in a project without words.
TEST(Checkup, aWellMadeVideoPassesEveryFinding) {
    auto checks = passing().checkup();
    ASSERT_EQ(checks.size(), 8u);
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_TRUE(checks[i].ok) << i + 1 << " " << checks[i].title;
    EXPECT_EQ(checks[0].title, "Duração: 20 s");
    EXPECT_EQ(checks[2].title, "A fala começa em 0,5 s");
    EXPECT_EQ(checks[2].fix, Fix::silence);
    EXPECT_EQ(checks[4].title, "Algo muda na tela a cada 4,0 s");
    EXPECT_EQ(checks[5].title, "Maior pausa: 0,5 s");
}

// The length is rounded first and then held against 7 and 90: 90.4 shows 90 and passes, 90.5 shows
// 91 and fails, 6.6 shows 7 and passes. A verdict can thus not contradict its own title.
TEST(Checkup, durationIsJudgedOnTheWholeSecondsItShows) {
    struct Case {
        double length;
        bool ok;
        const char* title;
        const std::string& tip;
    } cases[] = {
        {90.4, true, "Duração: 90 s", lengthTip}, {90.5, false, "Duração: 91 s", longTip},
        {90.6, false, "Duração: 91 s", longTip},  {6.4, false, "Duração: 6 s", lengthTip},
        {6.6, true, "Duração: 7 s", lengthTip},   {30, true, "Duração: 30 s", lengthTip},
    };
    for (const auto& c : cases) {
        // No words or overlays are needed, because just the first finding is read.
        Project p;
        p.clips = {clip(0, c.length)};
        Project::Check check = p.checkup()[0];
        EXPECT_EQ(check, (Project::Check{c.ok, c.title, c.tip, std::nullopt})) << c.length;
    }
}

// Each row also guards the other findings: a change that upsets a second one fails the test.
TEST(Checkup, eachFindingFailsOnItsOwnFault) {
    // Pauses are set by moving the first "bla" against the end of "falar." at 3.5: a start of 4.54
    // gives 1.04, shown as 1,0, and 4.56 gives 1.06, shown as 1,1. Rhythm is set by the last
    // clip's end: 20.2 / 5 = 4.04 passes and 20.3 / 5 = 4.06 fails.
    struct Case {
        const char* what;
        // Applied to a fresh copy of the passing video, so rows do not affect each other.
        std::function<void(Project&)> change;
        size_t check;  // 1-based
        bool ok;
        std::string title;
    } cases[] = {
        {"speech from exactly 1 s", [](Project& p) { p.words[0] = Word{"Olá", 1.0, 1.4}; p.words[1].start = 1.5; }, 3, false,
         "A fala começa em 1,0 s"},
        // Each judged on the tenths its line shows, never on hidden decimals.
        {"speech from 0.96 s shows 1,0 s", [](Project& p) { p.words[0] = Word{"Olá", 0.96, 1.4}; p.words[1].start = 1.5; },
         3, false, "A fala começa em 1,0 s"},
        {"speech from 0.94 s shows 0,9 s", [](Project& p) { p.words[0] = Word{"Olá", 0.94, 1.4}; p.words[1].start = 1.5; },
         3, true, "A fala começa em 0,9 s"},
        {"a change every 4.04 s shows 4,0 s", [](Project& p) { p.clips.back().end = 20.2; }, 5, true,
         "Algo muda na tela a cada 4,0 s"},
        {"a change every 4.06 s shows 4,1 s", [](Project& p) { p.clips.back().end = 20.3; }, 5, false,
         "Algo muda na tela a cada 4,1 s"},
        {"a pause of 1.04 s shows 1,0 s", [](Project& p) { p.words[5].start = 4.54; p.words[5].end = 4.9; }, 6, true,
         "Maior pausa: 1,0 s"},
        {"a pause of 1.06 s shows 1,1 s", [](Project& p) { p.words[5].start = 4.56; p.words[5].end = 4.9; }, 6, false,
         "Maior pausa: 1,1 s"},
        {"no title", [](Project& p) { p.overlays.clear(); }, 4, false, "Título nos 3 primeiros segundos"},
        {"a title at 3 s is late", [](Project& p) { p.overlays[0].sourceStart = 3; }, 4, false,
         "Título nos 3 primeiros segundos"},
        {"a title in a cut-out part does not count",
         [](Project& p) { p.clips[0].start = 1; p.overlays[0].sourceStart = 0.5; }, 4, false,
         "Título nos 3 primeiros segundos"},
        {"a zoom is no title", [](Project& p) { p.overlays[0].kind = Overlay::Kind::zoom; }, 4, false,
         "Título nos 3 primeiros segundos"},
        {"four clips of 20 s", [](Project& p) { p.clips.pop_back(); p.clips.back().end = 20; }, 5, false,
         "Algo muda na tela a cada 5,0 s"},
        {"a pause of 1.1 s", [](Project& p) { p.words[5].start = 4.6; p.words[5].end = 4.9; }, 6, false,
         "Maior pausa: 1,1 s"},
        {"a pause of exactly 1 s still passes", [](Project& p) { p.words[5].start = 4.5; p.words[5].end = 4.9; }, 6,
         true, "Maior pausa: 1,0 s"},
        {"no call in the last captions", [](Project& p) { p.words[p.words.size() - 2].text = "Tchau"; }, 7, false,
         "Chamada para ação no fim"},
        {"a call in an early text that ends 5 s before the end",
         [](Project& p) {
             // Takes the call out of the captions; otherwise "Comenta" would satisfy the finding
             // and the overlay would not be tested.
             p.words[p.words.size() - 2].text = "Tchau";
             // Shows from 13 to 15 in a 20 s video, too far from the end to count.
             p.overlays.push_back(overlayAt(Overlay::Kind::text, 13, 2, "Siga para mais"));
         },
         7, false, "Chamada para ação no fim"},
        {"a call in a text that ends 3 s before the end",
         [](Project& p) {
             p.words[p.words.size() - 2].text = "Tchau";
             // Ends at 17, near enough to the end. The asterisks around the word must not hide it
             // from the search.
             p.overlays.push_back(overlayAt(Overlay::Kind::text, 15, 2, "*Siga* para mais"));
         },
         7, true, "Chamada para ação no fim"},
        {"a call in a cut-out text does not count",
         [](Project& p) {
             p.words[p.words.size() - 2].text = "Tchau";
             // Second 25 lies past the last clip's end at 20, so this text is not on screen at
             // all.
             p.overlays.push_back(overlayAt(Overlay::Kind::text, 25, 2, "Clica no link"));
         },
         7, false, "Chamada para ação no fim"},
        {"untreated voice", [](Project& p) { p.voice = false; }, 8, false, "Voz tratada"},
    };
    for (const auto& c : cases) {
        Project p = passing();
        c.change(p);
        auto checks = p.checkup();
        ASSERT_EQ(checks.size(), 8u) << c.what;
        EXPECT_EQ(checks[c.check - 1].ok, c.ok) << c.what;
        EXPECT_EQ(checks[c.check - 1].title, c.title) << c.what;
        // The finding under test is skipped because it may rightly be false.
        for (size_t i = 0; i < 8; ++i)
            if (i != c.check - 1) {
                EXPECT_TRUE(checks[i].ok) << c.what << ": check " << i + 1;
            }
    }
}

// A hook copies the last 4 s to the start: a call anchored in them is drawn
// at its last showing (the end) and a title at its first (the start), and
// the findings judge them there.
TEST(Checkup, aCallPlayedTwiceCountsAtTheEndAndATitleAtTheStart) {
    Project p = passing();
    p.words[p.words.size() - 2].text = "Tchau";
    // The copy plays from 0 to 4 and the video now lasts 24 s, with the original of that stretch
    // from 20 to 24.
    p.clips.insert(p.clips.begin(), clip(16, 20));
    p.overlays = {overlayAt(Overlay::Kind::text, 17, 2, "Siga para mais")};
    auto checks = p.checkup();
    EXPECT_FALSE(checks[3].ok) << checks[3].title;  // the call is no title at 1 s
    EXPECT_TRUE(checks[6].ok) << checks[6].title;
    // Source second 17 plays at 1 and at 21; the later showing is the one used for a call.
    EXPECT_EQ(overlaySpan(p, p.overlays[0], p.duration())->start, 21);

    // Source 16.5 plays at 0.5 and at 20.5. This text asks for nothing, so it takes the earlier
    // showing and serves as the title.
    p.overlays.push_back(overlayAt(Overlay::Kind::text, 16.5, 2, "Como *editar*"));
    checks = p.checkup();
    EXPECT_TRUE(checks[3].ok) << checks[3].title;
    EXPECT_EQ(overlaySpan(p, p.overlays[1], p.duration())->start, 0.5);
}

// Ten clips and two zooms make twelve changes in 60 s, or 5,0 s each. Counting the text as a
// thirteenth would show 4,6 s.
TEST(Checkup, textOverlaysAreNoChangeOnScreen) {
    Project p;
    for (int i = 0; i < 10; ++i) p.clips.push_back(clip(i * 6, i * 6 + 6));
    p.overlays = {overlayAt(Overlay::Kind::zoom, 1, 1), overlayAt(Overlay::Kind::zoom, 20, 1)};
    EXPECT_EQ(p.checkup()[4].title, "Algo muda na tela a cada 5,0 s");
    EXPECT_FALSE(p.checkup()[4].ok);
    p.overlays.push_back(overlayAt(Overlay::Kind::text, 30, 1, "Oi"));
    EXPECT_EQ(p.checkup()[4].title, "Algo muda na tela a cada 5,0 s");
}

}  // namespace
}  // namespace tovik
