// Which AI serves, as the AI tab reads it: asked on a worker, and asked
// again when the AI settings change or the engines are replaced.
#include "agent_fixture.h"
#include "editor/ai_settings.h"

#include <future>

namespace tovik::testing {
namespace {

class AiProvider : public AgentTest {};

TEST_F(AiProvider, ReadOnAWorkerAndAgainWhenTheSettingsChange) {
    Editor& e = agentEditor(withClips({10}));
    int heard = 0;
    QObject::connect(&e.agent(), &Agent::aiProviderChanged, &e, [&] { ++heard; });

    // Nobody asked yet: the settings' notice reads nothing.
    AiSettingsChanges::instance().announce();
    settle(50);
    EXPECT_EQ(e.agent().aiProvider(), std::nullopt);
    EXPECT_FALSE(e.agent().aiAvailable());
    EXPECT_EQ(heard, 0);

    e.agent().readAiProvider();
    ASSERT_TRUE(spinUntil([&] { return heard == 1; }));
    EXPECT_EQ(e.agent().aiProvider(), "Claude (Anthropic)");
    EXPECT_TRUE(e.agent().aiAvailable());
    EXPECT_TRUE(e.agent().claudeEnabled());

    // The key goes away in the settings: "nenhuma" once they say so.
    noKey();
    AiSettingsChanges::instance().announce();
    ASSERT_TRUE(spinUntil([&] { return heard == 2; }));
    EXPECT_EQ(e.agent().aiProvider(), "nenhuma");
    EXPECT_FALSE(e.agent().aiAvailable());
    EXPECT_FALSE(e.agent().claudeEnabled());

    // New engines are read at once; engines that cannot even be made count as
    // none. The older read is held until the newer one has landed, and then
    // dropped: it neither lands nor overwrites.
    settle(50);
    const int before = heard;
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    AiEngines slow = engines();
    slow.providers = [opened, base = slow.providers] {
        opened.wait();
        return base();
    };
    AiEngines broken;
    broken.providers = []() -> AI::Providers { throw TovikError("sem provedores"); };
    e.agent().setAiEngines(slow);
    e.agent().setAiEngines(broken);
    EXPECT_TRUE(spinUntil([&] { return heard == before + 1; }));  // the held read must still be let go
    EXPECT_EQ(e.agent().aiProvider(), "nenhuma");
    gate->set_value();
    settle(100);
    EXPECT_EQ(heard, before + 1);  // the older read was dropped
    EXPECT_EQ(e.agent().aiProvider(), "nenhuma");
}

}  // namespace
}  // namespace tovik::testing
