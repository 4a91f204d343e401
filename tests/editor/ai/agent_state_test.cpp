#include "agent_fixture.h"
#include "editor/agent.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

Overlay over(Overlay::Kind kind, double source, double duration, std::string text) {
    Overlay o;
    o.kind = kind;
    o.sourceStart = source;
    o.duration = duration;
    o.text = std::move(text);
    return o;
}

}  // namespace

using AgentState = AgentTest;

TEST_F(AgentState, SegmentsOverlaysAndSpeechInTimelineSeconds) {
    Project p = withClips({5, 5});
    p.clips[1].start = 10, p.clips[1].end = 15;  // source 5–10 is cut out
    p.clips[1].transition = Transition::fade;
    p.clips[1].effect = VideoEffect::bw;
    p.overlays = {over(Overlay::Kind::text, 1, 2, "Olá"),
                  over(Overlay::Kind::media, 7, 1, "cortado"),  // plays nowhere
                  over(Overlay::Kind::zoom, 12, 5, "")};        // runs past the end
    p.words = {Word{"Bom", 0.5, 0.9}, Word{"dia", 1.0, 1.4}, Word{"gente", 11.0, 11.5}};
    Editor& e = opened(p);
    EXPECT_EQ(e.agent().agentState(),
              "Duração: 10.0 s. Formato 9:16.\nTrechos:\n"
              "0. 0.0\u20135.0 s\n"
              "1. 5.0\u201310.0 s transição fade efeito bw\n"
              "Por cima do vídeo:\n"
              "text 1.0\u20133.0 s Olá\n"
              "zoom 7.0\u201310.0 s \n"
              "Fala:\n"
              "[0.5\u20131.4] Bom dia\n"
              "[6.0\u20136.5] gente");
}

TEST_F(AgentState, AnEmptyProjectAndWordsOffTheTimeline) {
    Project none;
    none.format = Format::horizontal;
    EXPECT_EQ(opened(none).agent().agentState(), "Duração: 0.0 s. Formato 16:9.\nTrechos:\nSem legendas ainda.");

    Project cut = withClips({2});
    cut.words = {Word{"fora", 5, 6}};
    EXPECT_EQ(opened(cut).agent().agentState(), "Duração: 2.0 s. Formato 9:16.\nTrechos:\n0. 0.0\u20132.0 s\nSem legendas ainda.");
}
