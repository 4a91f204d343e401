// The agent does what the buttons do: a tool call and the matching command,
// each on its own editor opened on the same project, leave equal projects.
#include "agent_fixture.h"
#include "editor/overlays.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"
#include "compose/fonts.h"
#include "editor/caption_presets.h"

#include <functional>

using namespace tovik;
using namespace tovik::testing;

namespace {

// New clips and overlays get fresh ids; the rest must match.
Project sameIds(Project p, const Project& as) {
    if (p.clips.size() == as.clips.size())
        for (std::size_t i = 0; i < p.clips.size(); ++i) p.clips[i].id = as.clips[i].id;
    if (p.overlays.size() == as.overlays.size())
        for (std::size_t i = 0; i < p.overlays.size(); ++i) p.overlays[i].id = as.overlays[i].id;
    return p;
}

int presetNamed(const std::string& name) {
    const auto& presets = CaptionStyle::presets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name) return int(i);
    return -1;
}

Project movedCaption() {
    Project p = withClips({10});
    CaptionStyle style;
    style.y = 0.62;  // dragged up by the user
    style.x = 0.4;
    p.captionStyle = style;
    return p;
}

}  // namespace

using AgentAndButtons = AgentTest;

TEST_F(AgentAndButtons, ToolAndCommandLeaveEqualProjects) {
    struct Case {
        const char* what;
        Project project;
        std::function<void(Editor&)> button;
        std::string tool;
        json input;
    } cases[] = {
        {"caption preset on a moved caption",
         movedCaption(),
         [](Editor& e) { e.captionEditing().applyCaptionPreset(presetNamed("Impacto")); },
         "estilo_da_legenda",
         {{"estilo", "Impacto"}}},
        {"caption preset at the default place",
         withClips({10}),
         [](Editor& e) { e.captionEditing().applyCaptionPreset(presetNamed("Neon azul")); },
         "estilo_da_legenda",
         {{"estilo", "Neon azul"}}},
        {"text overlay",
         withClips({4, 4}),
         [](Editor& e) {
             e.setTime(5);
             e.overlays().add(Overlay::Kind::text);
             // The agent's texts are boxed: the inspector's box switch.
             e.editProject([](Project& p) { p.overlays.back().box = true; });
         },
         "por_texto",
         {{"texto", "Seu texto"}, {"inicio", 5}, {"duracao", 3}, {"posicao", ""}, {"entrada", "pulo"}}},
        {"cut between the marks",
         withClips({4, 4}),
         [](Editor& e) {
             e.timeline().setMarkIn(3);
             e.timeline().setMarkOut(6);
             e.timeline().removeMarked();
         },
         "apagar_trecho",
         {{"inicio", 3}, {"fim", 6}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Editor& byButton = opened(c.project);
        c.button(byButton);
        Editor& byAgent = opened(c.project);
        tool(byAgent, c.tool, c.input);
        EXPECT_NE(byButton.project(), c.project);  // the case changes something
        EXPECT_EQ(sameIds(byAgent.project(), byButton.project()), byButton.project());
    }
}

// The third way a preset arrives, a one-click look, keeps a moved caption too.
TEST_F(AgentAndButtons, AVisualLookKeepsAMovedCaptionLikeThePreset) {
    const auto& visuals = Timeline::visuals();
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        SCOPED_TRACE(visuals[i].name);
        Project look = movedCaption();
        Timeline::apply(int(i), look);
        Project preset = movedCaption();
        edits::applyCaptionPreset(preset, CaptionStyle::presets()[std::size_t(presetNamed(visuals[i].captionPreset))],
                                  Composer::fonts());
        EXPECT_EQ(look.captionStyle, preset.captionStyle);
        EXPECT_EQ(look.font, preset.font);
        EXPECT_DOUBLE_EQ(look.style().y, 0.62);
        EXPECT_EQ(look.style().x, 0.4);
    }
}
