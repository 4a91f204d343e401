/*
 * Runs the agent's AI commands on small projects with scripted answers and checks what the user
 * would see: the notice or error, the changed project and the number of undo steps. A test builds
 * a project, sets the answer, calls the command and lets finish() run the job to its end before it
 * looks at the result. The answer has to be in place before the command that uses it. Several
 * tests keep one editor through many commands, so later expectations build on the state that
 * earlier ones left.
 */
#include "agent_fixture.h"
#include "compose/text_boxes.h"
#include "document/edits.h"
#include "editor/templates.h"
#include "editor/agent.h"
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "platform/media/picture_file.h"
#include "tools/colour_measures.h"
#include "editor/exports.h"

#include <cmath>
#include <fstream>
#include <functional>

using namespace tovik;
using namespace tovik::testing;

namespace {

// Builds the answer of the caption tasks, where n counts caption lines from 1: {{2, "falar"}}
// becomes {"lines": [{"n": 2, "text": "falar"}]}. Starting from json::array() keeps an empty list
// an empty array instead of null.
json lines(std::vector<std::pair<int, std::string>> items) {
    json out = json::array();
    for (auto& [n, text] : items) out.push_back({{"n", n}, {"text", text}});
    return {{"lines", out}};
}

// One caption line per clip: its words spread over the clip's first second.
Project spoken(std::vector<std::string> sentences, double length = 2.0) {
    Project p = withClips(std::vector<double>(sentences.size(), length));
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        std::vector<std::string> pieces;
        std::string piece;
        // The added space closes the last word, which would otherwise stay in piece and be lost;
        // runs of spaces give no empty words.
        for (char c : sentences[i] + " ") {
            if (c != ' ') piece += c;
            else if (!piece.empty()) pieces.push_back(std::exchange(piece, {}));
        }
        // With length 3, the second sentence "hoje eu vou falar" has four words and a step of
        // 0.25, so "vou" runs from 3.5 to 3.73 s. The 0.02 s taken off leaves a gap between
        // neighbours, and the rest of the clip stays silent, which keeps the sentences apart.
        const double step = 1.0 / double(pieces.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const double at = double(i) * length + step * double(k);
            p.words.push_back(Word{pieces[k], at, at + step - 0.02});
        }
    }
    return p;
}

// The opening candidates of the hook task: lines 2 (3–11 s) and 3 (12.5–14 s).
Project hookProject(const std::string& video) {
    Project p = withClips({28}, video);
    p.words = {Word{"Abertura.", 0, 2},     Word{"Exata.", 3.0, 11.0}, Word{"Curta.", 11.5, 12.0},
               Word{"Mínima.", 12.5, 14.0}, Word{"Longa", 15, 20},     Word{"demais.", 20, 24},
               Word{"Terceira", 25, 26},    Word{"frase.", 26, 27}};
    return p;
}

// Answers the folder panel at once, inside the call, with whatever folder holds at that moment.
// Left unset it acts as a user who cancels, so a test can change the answer between two commands
// on the same shell.
class FolderShell : public HeadlessShell {
public:
    std::optional<fs::path> folder;
    int asked = 0;
    std::string prompt;  // the panel's button
    void chooseFolder(const std::string&, const std::string& button,
                      ShellAnswer<std::optional<fs::path>> answer) override {
        ++asked;
        prompt = button;
        answer(folder);
    }
};

}  // namespace

using AiCommands = AgentTest;

TEST_F(AiCommands, CaptionNoticesCountWithTheirPlurals) {
    Editor& e = agentEditor(spoken({"voce ta bem", "hoje eu vou falar", "obrigado pessoal"}, 3));
    // The cases run in order on one editor, so each starts from the captions the one before left.
    // An empty answer is not treated alike: the review then makes no undo step, while keywords and
    // emojis still make one and report 0.
    struct Case {
        std::function<void()> command;
        json answer;
        std::string notice;
        int steps;
    } cases[] = {
        {[&] { e.agent().reviewCaptions(); }, lines({{1, "Você tá bem?"}}), "1 frase corrigida (Ctrl+Z desfaz)", 1},
        {[&] { e.agent().reviewCaptions(); }, lines({{2, "Hoje eu vou falar."}, {3, "Obrigado, pessoal!"}}),
         "2 frases corrigidas (Ctrl+Z desfaz)", 1},
        {[&] { e.agent().reviewCaptions(); }, lines({}), "Legendas revisadas: nada a corrigir", 0},
        {[&] { e.agent().aiKeywords(); }, lines({{2, "falar"}}), "1 palavra-chave em destaque (Ctrl+Z desfaz)", 1},
        {[&] { e.agent().aiKeywords(); }, lines({}), "0 palavras-chave em destaque (Ctrl+Z desfaz)", 1},
        {[&] { e.agent().aiEmojis(); }, lines({}), "0 emojis na legenda (Ctrl+Z desfaz)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // Restarts the count, so that steps(e) below gives this case's steps alone and not the sum
        // of the cases so far.
        stepsFromHere(e);
        taskAnswers(c.answer);
        c.command();
        finish(e);
        EXPECT_EQ(e.error(), std::nullopt);
        EXPECT_EQ(e.notice(), c.notice);
        EXPECT_EQ(steps(e), c.steps);
    }
}

TEST_F(AiCommands, TitleAndCallToActionOverlays) {
    // A 2 s video whose clip plays from second 12 of its file.
    Project p = spoken({"Como fazer pão em casa"});
    // Word times are times of the source file, so they move by the same 12 s as the clip: "fazer"
    // goes from 0.2 to 12.2 s. Moving the clip alone would leave it without speech and the
    // commands without captions.
    p.clips[0].start = 12, p.clips[0].end = 14;
    for (Word& w : p.words) w.start += 12, w.end += 12;
    Editor& e = agentEditor(p);

    taskAnswers({{"text", "Pão em casa"}});
    e.agent().aiTitle();
    finish(e);
    EXPECT_EQ(e.notice(), "Título no começo (Ctrl+Z desfaz)");
    taskAnswers({{"action", "salvar"}, {"word", ""}, {"reward", ""}});
    e.agent().aiCallToAction();
    finish(e);
    EXPECT_EQ(e.notice(), "Chamada no fim (Ctrl+Z desfaz)");

    ASSERT_EQ(e.project().overlays.size(), 2u);
    const Overlay& title = e.project().overlays[0];
    const Overlay& cta = e.project().overlays[1];
    // On a 2 s video both show at once: the call steps down off the title.
    struct Expected {
        // Both overlays start at source second 12, the clip's first moment, and the call's 3 s
        // outlast the video, so they overlap from the start. That is why the call lies 0.1 lower
        // than its usual 0.86.
        const Overlay& o;
        double duration, size, y;
    } rows[] = {{title, 2, 100, 0.86}, {cta, 3, 84, 0.76}};
    for (const auto& r : rows) {
        EXPECT_EQ(r.o.kind, Overlay::Kind::text);
        EXPECT_DOUBLE_EQ(r.o.sourceStart, 12);  // source time, not timeline 0
        EXPECT_FALSE(r.o.file);
        EXPECT_DOUBLE_EQ(r.o.duration, r.duration);
        EXPECT_NEAR(r.o.y, r.y, 1e-9);
        EXPECT_DOUBLE_EQ(r.o.scale, 1.25);
        EXPECT_EQ(r.o.size, r.size);
        EXPECT_EQ(r.o.box, true);
        EXPECT_FALSE(r.o.animation);
        EXPECT_FALSE(r.o.color);
        EXPECT_FALSE(r.o.smooth);
    }
    EXPECT_EQ(title.text, "Pão em casa");
    EXPECT_FALSE(cta.text.empty());
    EXPECT_EQ(steps(e), 2);

    // The agent keeps one post, and a later answer replaces it. The first answer also has an empty
    // hashtag list, which must not stop the command.
    taskAnswers({{"title", "Primeiro"}, {"caption", "a"}, {"hashtags", json::array()}});
    e.agent().writePost();
    finish(e);
    taskAnswers({{"title", "Segundo"}, {"caption", "b"}, {"hashtags", {"pao"}}});
    e.agent().writePost();
    finish(e);
    ASSERT_TRUE(e.agent().post());
    EXPECT_EQ(e.agent().post()->title, "Segundo");
}

// The window, the chat agent's tool and a reference edit lay the AI's title
// (and the first two its call) by one rule on the same project: at the
// usual height where nothing is there, else moved off the texts there, to
// the same clear height by every route.
TEST_F(AiCommands, EveryRouteLaysTheTitleAndCallAlike) {
    const Project plain = spoken({"Como fazer pão em casa", "Receita simples de pão"}, 4.0);
    Project busy = plain;
    // Puts a text at the usual height over 0–3 s and 5–8 s of the 8 s video, the stretches at its
    // start and end where the title and the call go. sourceTime() turns the timeline time into
    // source time, and both times must lie inside the video for its result to be read.
    for (double at : {0.0, 5.0}) {
        Overlay o = edits::freshOverlay(Overlay::Kind::text, *plain.sourceTime(at));
        o.text = "Aula 1 de pão", o.y = 0.86, o.duration = 3, o.size = 100, o.box = true;
        busy.overlays.push_back(o);
    }
    for (const Project& start : {plain, busy}) {
        const bool crowded = !start.overlays.empty();
        // New overlays are appended, so in each project the title is found at index n and the call
        // at n + 1, after the texts that were there.
        const std::size_t n = start.overlays.size();
        Editor& window = agentEditor(start);
        taskAnswers({{"text", "Pão fácil"}});
        window.agent().aiTitle();
        finish(window);
        taskAnswers({{"action", "salvar"}, {"word", ""}, {"reward", ""}});
        window.agent().aiCallToAction();
        finish(window);
        Editor& chat = agentEditor(start);
        taskAnswers({{"text", "Pão fácil"}});
        tool(chat, "recurso", {{"nome", "titulo_no_comeco"}});
        taskAnswers({{"action", "salvar"}, {"word", ""}, {"reward", ""}});
        tool(chat, "recurso", {{"nome", "chamada_no_fim"}});
        // The reference route lays only the title here, so it is compared at index n alone; the
        // call is compared between window and chat.
        Project reference = start;
        ASSERT_TRUE(Templates::addOpeningTitle(reference, "Pão fácil"));

        const Project& w = window.project();
        ASSERT_EQ(w.overlays.size(), n + 2) << crowded;
        ASSERT_EQ(chat.project().overlays.size(), n + 2) << crowded;
        for (std::size_t i : {n, n + 1}) {
            const double y = w.overlays[i].y;
            // Exact equality is meant, with no tolerance: the routes must share one calculation,
            // not merely come close.
            EXPECT_EQ(chat.project().overlays[i].y, y) << crowded << " " << i;
            if (crowded) {
                EXPECT_NE(y, 0.86) << i;
                EXPECT_EQ(Composer::clearHeight(w, i), y) << i;  // nothing under it
            } else {
                EXPECT_EQ(y, 0.86) << i;
            }
        }
        EXPECT_EQ(reference.overlays[n].y, w.overlays[n].y) << crowded;
    }
}

TEST_F(AiCommands, NoCaptionsOrNoProviderIsTheError) {
    Editor& e = agentEditor(withClips({5}));
    e.agent().aiTitle();
    finish(e);
    EXPECT_EQ(e.error(), "Gere as legendas antes (Legendar, em cima da timeline)");
    // The missing captions are noticed before anything is sent, so the AI gets no request.
    EXPECT_TRUE(bodies().empty());

    Editor& f = agentEditor(spoken({"uma frase qualquer"}));
    // This project does have captions, so the error can only come from the missing provider and
    // not from the check above.
    noKey();
    f.agent().reviewCaptions();
    finish(f);
    EXPECT_EQ(f.error(), AI::unavailableSentence("http://127.0.0.1:1"));
    EXPECT_TRUE(f.project().overlays.empty());
}

TEST_F(AiCommands, HookExportsAreNamedAfterTheVideoOrTheProjectFile) {
    auto shell = std::make_shared<FolderShell>();
    shell->folder = folder_ / "saida";
    Editor& e = agentEditor(hookProject("/tmp/mervex-nao-existe/clip.mov"), servicesWith(shell));
    // An exporter that does nothing lets the jobs reach the queue without rendering, which the
    // missing video file could not provide. Only the number of jobs and their file names matter
    // here.
    e.exports().exporter = [](const ExportJob&, const ProgressFn&) {};
    taskAnswers({{"picks", {2, 1}}});
    e.agent().exportHooks();
    finish(e);
    ASSERT_EQ(e.exports().jobs().size(), 2u);
    // The versions are numbered by their place in the queue, so the first is 1 although the picks
    // came as 2, 1. Without a project file the name comes from the video, clip.mov.
    EXPECT_EQ(fs::path(e.exports().jobs()[0].url.path()), folder_ / "saida" / "clip - gancho 1.mp4");
    EXPECT_EQ(fs::path(e.exports().jobs()[1].url.path()).filename(), "clip - gancho 2.mp4");
    EXPECT_EQ(e.notice(), "2 versões com ganchos diferentes na fila");
    // The versions exist only as export jobs; the open project gets no undo step from them.
    EXPECT_EQ(steps(e), 0);

    // The last argument gives the project a file of its own, and its name then wins over the
    // video's: "Aula" instead of "clip".
    Editor& named = agentEditor(hookProject("/tmp/mervex-nao-existe/clip.mov"), servicesWith(shell),
                                folder_ / "Aula.darivuvazar");
    named.exports().exporter = e.exports().exporter;
    taskAnswers({{"picks", {1}}});
    named.agent().exportHooks();
    finish(named);
    ASSERT_EQ(named.exports().jobs().size(), 1u);
    EXPECT_EQ(fs::path(named.exports().jobs()[0].url.path()).filename(), "Aula - gancho 1.mp4");
    EXPECT_EQ(named.notice(), "1 versões com ganchos diferentes na fila");

    // No main video: not even the folder panel.
    Project none = hookProject("/tmp/x.mov");
    none.source = std::nullopt;
    Editor& without = agentEditor(none, servicesWith(shell));
    // The shell is shared with the editors above and has already counted their panels, so the
    // count is compared with itself and not with 0.
    const int asked = shell->asked;
    without.agent().exportHooks();
    EXPECT_EQ(shell->asked, asked);
    EXPECT_FALSE(without.busy());
}

// The hook was chosen on the project the job started with; it lands where
// the same speech plays when the answer arrives.
TEST_F(AiCommands, AHookFollowsEditsMadeWhileTheAiWorks) {
    Editor& e = agentEditor(hookProject("/tmp/mervex-nao-existe/fala.mov"));
    // Picks count the candidates and not the caption lines: 2 is the second candidate, "Mínima.",
    // at 12.5–14 s.
    const std::string picks = reply(json::array({textBlock(json({{"picks", {2}}}).dump())}), "end_turn").dump();
    anthropic.reply("/v1/messages", {200, picks, "application/json", 300});
    e.agent().aiHook();
    // Waits until the request has gone out, so that the edit below falls between the question and
    // the answer. Edited earlier, the project would already be the one the AI is asked about, and
    // the test would prove nothing.
    spinUntil([&] { return !anthropic.requests("/v1/messages").empty(); });
    e.editProject([](Project& p) { p.removeRange(0, 5); });  // the hook (12.5–14 s of the file) moves to 7.5 s
    finish(e);
    EXPECT_EQ(e.notice(), "Gancho no começo (Ctrl+Z desfaz)");
    ASSERT_GE(e.project().clips.size(), 2u);
    // Clip times are source times, so the copied hook still reads 12.5–14 although the speech had
    // moved to 7.5 s on the timeline.
    EXPECT_NEAR(e.project().clips[0].start, 12.5, 0.01);
    EXPECT_NEAR(e.project().clips[0].end, 14.0, 0.01);
    EXPECT_EQ(seeks(e).back(), 0);

    // Cut out meanwhile: nothing to copy.
    anthropic.reply("/v1/messages", {200, picks, "application/json", 300});
    const Project before = e.project();
    e.agent().aiHook();
    // The server still holds the first command's request, so the second one is out when the count
    // reaches 2.
    spinUntil([&] { return anthropic.requests("/v1/messages").size() == 2; });
    // Clip 0 is the hook copied above, so cutting down to it alone would still leave the speech
    // playing. The next edit turns it to 0–2 s of the file, and then 12.5–14 s plays nowhere.
    e.editProject([](Project& p) { p.clips.resize(1); });  // only the copied hook stays
    e.editProject([](Project& p) { p.clips[0].start = 0, p.clips[0].end = 2; });
    finish(e);
    EXPECT_EQ(e.notice(), "Nenhuma frase curta boa para gancho");
}

TEST_F(AiCommands, CutSuggestionsReplaceAndGrow) {
    // Sentences of 10, 5, 5 and 10 s: lines 1–2 and 3–4 are clips of 15 s.
    Project p = withClips({31});
    p.words = {Word{"Um.", 0, 10}, Word{"Dois.", 10, 15}, Word{"Três.", 15, 20}, Word{"Quatro.", 20, 30}};
    Editor& e = agentEditor(p);
    auto clip = [](int first, int last) {
        return json{{"first_line", first}, {"last_line", last}, {"score", 50}, {"title", "Título"}, {"hook", "G"},
                    {"summary", "R"}, {"reason", "P"}, {"tags", {"a"}}};
    };
    taskAnswers({{"clips", json::array({clip(1, 2)})}});
    e.agent().findCuts();
    finish(e);
    EXPECT_EQ(e.notice(), "1 corte sugerido");
    ASSERT_EQ(e.agent().cuts().size(), 1u);
    taskAnswers({{"clips", json::array({clip(3, 4)})}});
    e.agent().moreCuts("pão");
    finish(e);
    EXPECT_EQ(e.notice(), "1 corte a mais");
    ASSERT_EQ(e.agent().cuts().size(), 2u);
    EXPECT_DOUBLE_EQ(e.agent().cuts()[1].start, 15);  // after the earlier one
    // What the user typed must reach the request. dump() leaves UTF-8 unescaped by default, so the
    // accented word can be searched for as it is.
    EXPECT_NE(bodies().back().dump().find("pão"), std::string::npos);

    // Plants an old cut so that the empty answer has something to clear; on an empty list the
    // check below would pass even if findCuts kept what was there.
    e.agent().setCuts({AI::Cut{"antigo", 0, 1, {}, {}, {}, {}, {}}});
    taskAnswers({{"clips", json::array()}});
    e.agent().findCuts();
    finish(e);
    EXPECT_TRUE(e.agent().cuts().empty());
    EXPECT_EQ(e.notice(), "Nenhum trecho bom achado");
    taskAnswers({{"clips", json::array()}});
    e.agent().moreCuts("");
    finish(e);
    EXPECT_EQ(e.notice(), "Nenhum corte novo");
}

// The suggested clips are times of the timeline: every edit moves them with
// what they play, an undo moves them back, and a clip cut away is left out
// until an undo brings it back.
TEST_F(AiCommands, CutSuggestionsFollowTheEdits) {
    Editor& e = agentEditor(withClips({10, 10, 10}));
    // The first cut lies inside clip 1, while the second runs from clip 2 into clip 3, so that an
    // edit to clip 1 changes the first and merely shifts the second.
    const AI::Cut first{"Primeiro", 2, 6, {}, {}, {}, {}, {}}, second{"Segundo", 12, 25, {}, {}, {}, {}, {}};
    e.agent().setCuts({first, second});
    auto times = [&] {
        std::vector<std::pair<double, double>> out;
        for (const AI::Cut& c : e.agent().cuts()) out.emplace_back(c.start, c.end);
        return out;
    };
    using Times = std::vector<std::pair<double, double>>;
    auto near = [](const Times& a, const Times& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i].first - b[i].first) > 1e-6 || std::abs(a[i].second - b[i].second) > 1e-6) return false;
        return true;
    };
    struct Step {
        const char* what;
        std::function<void()> edit;
        Times expected;
    };
    // Each edit is followed by its undo, so the edits all start from 2–6 and 12–25. At double
    // speed clip 1 takes 5 s instead of 10: 2–6 halves to 1–3, and 12–25 moves 5 s earlier to
    // 7–20. With clip 1 gone its cut drops out, and the other moves 10 s earlier to 2–15.
    const std::vector<Step> steps = {
        // 3.9 s of the second clip copied to the start: everything moves on by 3.9 s.
        {"a hook at the start", [&] { e.change([](Project& p) { p.copyToStart(13, 16.9); }); }, {{5.9, 9.9}, {15.9, 28.9}}},
        {"undo", [&] { e.undo(); }, {{2, 6}, {12, 25}}},
        {"a clip sped up", [&] { e.change([](Project& p) { p.clips[0].speed = 2, p.clips[0].end = 10; }); },
         {{1, 3}, {7, 20}}},
        {"undo", [&] { e.undo(); }, {{2, 6}, {12, 25}}},
        {"the first clip cut away", [&] { e.change([](Project& p) { p.clips.erase(p.clips.begin()); }); }, {{2, 15}}},
        {"undo", [&] { e.undo(); }, {{2, 6}, {12, 25}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        int told = 0;
        // Ends the connection with this round. It is declared after told and therefore destroyed
        // first, so a later signal cannot write to a counter that no longer exists.
        QObject scope;
        QObject::connect(&e.agent(), &Agent::cutsChanged, &scope, [&] { ++told; });
        step.edit();
        EXPECT_TRUE(near(times(), step.expected)) << ::testing::PrintToString(times());
        // One edit or undo gives exactly one signal, even when several cuts move.
        EXPECT_EQ(told, 1);
        ASSERT_FALSE(e.agent().cuts().empty());
        EXPECT_EQ(e.agent().cuts().back().title, "Segundo");
    }
}

TEST_F(AiCommands, BeatZoomsNeedMusic) {
    Editor& e = agentEditor(withClips({10}));
    // Without music the command stops before it starts a job, so the error is there at once and
    // finish() is not needed.
    e.agent().beatZooms();
    EXPECT_EQ(e.error(), "Escolha uma música antes");
    EXPECT_FALSE(e.busy());

    Project p = withClips({10});
    p.music = Music{Url::file("/tmp/mervex-nao-existe/musica.mp3"), 0.5, {}, {}};
    Editor& f = agentEditor(p);
    // Three beats give three zoom overlays in a single undo step. The empty list further down
    // stands for music in which nothing was found, which gives a notice and not an error.
    beats = {{1.0, 3.0, 5.0}, 10};
    f.agent().beatZooms();
    finish(f);
    EXPECT_EQ(f.notice(), "3 zooms na batida (Ctrl+Z desfaz)");
    EXPECT_EQ(f.project().overlays.size(), 3u);
    EXPECT_EQ(steps(f), 1);

    beats = {{}, 10};
    f.agent().beatZooms();
    finish(f);
    EXPECT_EQ(f.notice(), "Não achei batidas fortes na música");
}

TEST_F(AiCommands, ResolveRunsTheFixOfEachCheckupItem) {
    Project p = withClips({2, 2, 2});
    p.words = {Word{"olá", 0.1, 0.5}};
    // Gives the second rhythm call its keyword: one emphasised word, hence one zoom overlay.
    p.words[0].emphasis = true;
    Editor& e = agentEditor(p);
    e.agent().resolve(Project::Check::Fix::rhythm);  // no clip zoom yet: the alternating zoom
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_TRUE(e.project().overlays.empty());
    e.agent().resolve(Project::Check::Fix::rhythm);  // now the keyword zooms
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].kind, Overlay::Kind::zoom);

    // Where cuts are far apart, "Resolver" makes its row pass, in one step.
    for (bool zoomed : {false, true}) {
        SCOPED_TRACE(zoomed ? "with clip zooms" : "without");
        Project slow = withClips({20, 20});
        if (zoomed) slow.clips[0].scale = 1.2;
        Editor& f = agentEditor(slow);
        // Reads the checkup anew at each call, since the row has to fail before the fix and pass
        // after it.
        auto rhythm = [&] {
            for (const Project::Check& c : f.project().checkup())
                if (c.fix == Project::Check::Fix::rhythm) return c;
            return Project::Check{};
        };
        ASSERT_FALSE(rhythm().ok);
        // Taken just before the fix, so that the zooms on the clips and the added overlays
        // together must count as one step.
        const std::size_t steps = f.history().size();
        f.agent().resolve(Project::Check::Fix::rhythm);
        EXPECT_TRUE(rhythm().ok) << rhythm().title;
        EXPECT_EQ(f.history().size(), steps + 1);
        // A clip zoom already in the project is left as the user set it, and clip 1 then gets
        // none. Only without one does the alternating zoom give clip 1 its 1.15, and the notice
        // names it too.
        EXPECT_EQ(f.project().clips[1].scale, zoomed ? std::nullopt : std::optional(1.15));
        EXPECT_EQ(f.notice(), zoomed ? "8 zooms onde nada mudava (Ctrl+Z desfaz)"
                                     : "Zoom alternado nos cortes e 8 zooms onde nada mudava (Ctrl+Z desfaz)");
    }

    e.agent().resolve(Project::Check::Fix::voice);  // the voice switch's own job (these clips have no files to treat)
    EXPECT_EQ(e.busy(), "Tratando a voz…");
    finish(e);
    // Clears whatever error the voice job left, so that the title starts from a clean state.
    e.setError(std::nullopt);

    taskAnswers({{"text", "Olá"}});
    e.agent().resolve(Project::Check::Fix::title);
    EXPECT_EQ(e.busy(), "A IA está escrevendo o título…");
    finish(e);
    EXPECT_EQ(e.notice(), "Título no começo (Ctrl+Z desfaz)");
}

TEST_F(AiCommands, AutoColourKeepsTheLookAndMakesOneStepEachTime) {
    Project p = withClips({10});
    ColorAdjust hand;
    // Look and amount have to survive the automatic colour, while vignette and exposure must give
    // way to the measured values.
    hand.look = "noir", hand.amount = 0.5, hand.vignette = 0.3, hand.exposure = 0.2;
    p.color = hand;
    Editor& e = agentEditor(p);
    // Neutral once corrected: mean 0.48, spread 0.75, chroma 0.15, red/blue 1.08.
    const Medidas neutral{0.48, 0.1, 0.85, 0.15, 0.54, 0.5};
    const Medidas dark{0.3, 0.1, 0.5, 0.15, 0.54, 0.5};
    std::optional<Medidas> measured = dark;
    AutoEditEngines engines = e.automatic().autoEditEngines();
    // Only the measuring is replaced; the other engines stay as they were. The capture by
    // reference lets the test change the next measurement by assigning to measured, and an empty
    // value means that the colour could not be measured.
    engines.medidas = [&measured](const Project&) { return measured; };
    e.automatic().setAutoEditEngines(engines);

    e.agent().autoColor();
    EXPECT_EQ(e.busy(), "Medindo a cor…");
    finish(e);
    EXPECT_EQ(e.notice(), "Cor automática (Ctrl+Z desfaz)");
    ColorAdjust expected = tools::autoColor(dark);
    expected.look = "noir", expected.amount = 0.5;  // the look stays, the hand controls go
    EXPECT_EQ(e.project().color, expected);
    // The same measurement gives the same colour again, and the run still counts as a step of its
    // own.
    e.agent().autoColor();
    finish(e);
    EXPECT_EQ(steps(e), 2);

    // Neutral values and no look: no colour at all, and still the notice.
    e.editProject([](Project& q) { q.color->look.reset(), q.color->amount.reset(); });
    measured = neutral;
    // The earlier runs left the very same text, so without this the check below could pass on an
    // old notice.
    e.setNotice(std::nullopt);
    e.agent().autoColor();
    finish(e);
    EXPECT_FALSE(e.project().color);
    EXPECT_EQ(e.notice(), "Cor automática (Ctrl+Z desfaz)");

    measured.reset();
    const Project before = e.project();
    e.agent().autoColor();
    finish(e);
    EXPECT_EQ(e.error(), "Não deu para medir a cor do vídeo");
    EXPECT_EQ(e.project(), before);
}

// The folder's pictures are described in plain name order, other files are
// never shown to the AI, and the answer's pairs become overlays in one step.
TEST_F(AiCommands, AutoBrollDescribesTheFolderAndPlacesWhatTheAiPairs) {
    const fs::path pasta = folder_ / "broll";
    fs::create_directories(pasta);
    Image green(64, 48);
    for (int y = 0; y < green.height(); ++y)
        for (int x = 0; x < green.width(); ++x) {
            std::uint8_t* px = green.row(y) + 4 * x;
            px[0] = 30, px[1] = 200, px[2] = 40, px[3] = 255;
        }
    // Written out of order on purpose. Plain name order puts capitals first, B, a, b, where an
    // order that ignores case would start with a.
    for (const char* name : {"b.png", "B.png", "a.png"}) media::writePicture(green, pasta / name);
    std::ofstream(pasta / "notas.txt") << "texto";
    // Has a picture's extension but not its content, so it must be dropped on reading and not by
    // its name.
    std::ofstream(pasta / "quebrada.jpg") << "não é uma foto";

    // No folder is set yet, which is the cancelled panel: the user is asked once and no job
    // starts.
    auto shell = std::make_shared<FolderShell>();
    Editor& cancelled = agentEditor(spoken({"olha o parque verde"}), servicesWith(shell));
    cancelled.agent().autoBroll();
    EXPECT_EQ(shell->asked, 1);
    EXPECT_FALSE(cancelled.busy());

    shell->folder = pasta;
    Project p = withClips({8});
    p.words = {Word{"Olha", 0, 1},      Word{"o", 1, 1.5}, Word{"parque.", 1.5, 3},
               Word{"Agora", 4, 5}, Word{"a", 5, 5.5}, Word{"cidade.", 5.5, 7.5}};
    Editor& e = agentEditor(p, servicesWith(shell));
    // Both numbers count from 1: sentence 2 is "Agora a cidade." and media 3 is b.png, the last in
    // the order B, a, b. Sorted in another way, the number would place a different picture.
    taskAnswers({{"pairs", json::array({json{{"sentence", 2}, {"media", 3}}})}});
    e.agent().autoBroll();
    EXPECT_EQ(shell->prompt, "Usar esta pasta");
    EXPECT_EQ(e.busy(), "Olhando as fotos e vídeos…");
    finish(e);
    EXPECT_EQ(e.error(), std::nullopt);
    EXPECT_EQ(e.notice(), "1 mídia de B-roll (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(fs::path(e.project().overlays[0].media->path()).filename(), "b.png");
    const std::string sent = bodies().back().dump();
    const std::size_t upper = sent.find("[1] B: "), lower = sent.find("[2] a: "), last = sent.find("[3] b: ");
    EXPECT_NE(upper, std::string::npos);
    EXPECT_LT(upper, lower);
    EXPECT_LT(lower, last);
    EXPECT_EQ(sent.find("notas"), std::string::npos);
    EXPECT_EQ(sent.find("quebrada"), std::string::npos);

    taskAnswers({{"pairs", json::array()}});
    e.agent().autoBroll();
    finish(e);
    EXPECT_EQ(e.notice(), "Nenhuma mídia combinou com a fala");
    // Still the one step from before: an answer without pairs leaves the history alone.
    EXPECT_EQ(steps(e), 1);

    // Only files that do not read: nothing to show the AI.
    const fs::path ruins = folder_ / "ruinas";
    fs::create_directories(ruins);
    // Once its unreadable file is dropped the folder counts as empty, which is an error of its own
    // and not the notice about nothing matching.
    std::ofstream(ruins / "x.jpg") << "nada";
    shell->folder = ruins;
    e.agent().autoBroll();
    finish(e);
    EXPECT_EQ(e.error(), "A pasta não tem fotos nem vídeos");
    EXPECT_EQ(steps(e), 1);
}
