// The scripted run's AI title and call to action lay their texts by the
// window's rule: at the usual height where nothing is there, else at the
// nearest clear one, the same heights the window and the chat agent give
// this project. The AI is a fake Claude on 127.0.0.1.
#include "compose/text_boxes.h"
#include "document/edits.h"
#include "fake_http_server.h"
#include "featurerun/steps.h"
#include "late_fixture.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace tovik::featurerun::testing {
namespace {

using nlohmann::json;

// Two sentences of talk over two clips of 4 s, as the window's test has them.
Project talk() {
    Project p = lengthProject(8);
    p.clips[0].end = 4;
    Clip second;
    second.start = 4, second.end = 8;
    p.clips.push_back(second);
    const std::vector<std::vector<std::string>> sentences{{"Como", "fazer", "pão", "em", "casa"},
                                                          {"Receita", "simples", "de", "pão"}};
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const double step = 1.0 / double(sentences[i].size());
        for (std::size_t k = 0; k < sentences[i].size(); ++k) {
            const double at = double(i) * 4 + step * double(k);
            p.words.push_back(Word{sentences[i][k], at, at + step - 0.02});
        }
    }
    return p;
}

TEST(AiTextSteps, TheTitleAndCallMoveOffWhatIsThereAndOnlyThen) {
    fake::HttpServer claude;
    claude.answer([](const fake::Recorded& r) {
        // The call's answer is the only one asked for a "reward".
        const bool call = r.body.find("\"reward\"") != std::string::npos;
        const json value = call ? json{{"action", "salvar"}, {"word", ""}, {"reward", ""}} : json{{"text", "Pão fácil"}};
        const json reply = {{"id", "msg_1"},
                            {"type", "message"},
                            {"content", json::array({{{"type", "text"}, {"text", value.dump()}}})},
                            {"stop_reason", "end_turn"}};
        return fake::Reply{200, reply.dump()};
    });
    ::setenv("ANTHROPIC_API_KEY", "sk-ant-teste", 1);
    ::setenv("MERVEX_CLAUDE_URL", claude.url().c_str(), 1);

    const Project plain = talk();
    Project busy = plain;
    for (double at : {0.0, 5.0}) {
        Overlay o = edits::freshOverlay(Overlay::Kind::text, *plain.sourceTime(at));
        o.text = "Aula 1 de pão", o.y = 0.86, o.duration = 3, o.size = 100, o.box = true;
        busy.overlays.push_back(o);
    }
    for (const Project& start : {plain, busy}) {
        const bool crowded = !start.overlays.empty();
        const std::size_t n = start.overlays.size();
        LateRun r({"--titulo-ia", "--chamada-ia"}, start);
        r.ok(titleStep);
        r.ok(callToActionStep);
        ASSERT_EQ(r.project().overlays.size(), n + 2) << crowded;
        for (std::size_t i : {n, n + 1}) {
            const double y = r.project().overlays[i].y;
            if (crowded) {
                EXPECT_NE(y, 0.86) << i;
                EXPECT_EQ(Composer::clearHeight(r.project(), i), y) << i;
            } else {
                EXPECT_EQ(y, 0.86) << i;
            }
        }
    }
    ::unsetenv("ANTHROPIC_API_KEY");
    ::unsetenv("MERVEX_CLAUDE_URL");
}

}  // namespace
}  // namespace tovik::featurerun::testing
