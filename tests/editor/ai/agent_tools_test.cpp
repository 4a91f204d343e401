/*
 * Compares the whole list of tool definitions as text with a stored JSON file, then checks its
 * schemas by rule and by sample, so that a failure there names the broken rule or list rather than
 * a text difference.
 */
#include "agent_fixture.h"
#include "editor/agent.h"

#include <fstream>
#include <sstream>

using namespace tovik;
using namespace tovik::testing;

using AgentTools = AgentTest;

// The definitions as the model reads them, key order included.
TEST_F(AgentTools, DefinitionsMatchTheGoldenFile) {
    const std::string golden = readText(fs::path(MERVEX_GOLDEN_DIR) / "agent_tools.json");
    const std::string made = Agent::agentTools().dump(2) + "\n";
    // MERVEX_WRITE_GOLDEN=1 writes the file anew, to be read and committed by hand.
    if (golden != made && std::getenv("MERVEX_WRITE_GOLDEN"))
        writeText(fs::path(MERVEX_GOLDEN_DIR) / "agent_tools.json", made);
    // The golden text was read before the rewrite, so the run that writes the file still fails and
    // only the next one can pass.
    EXPECT_EQ(made, golden);
    EXPECT_EQ(Agent::agentTools(), Agent::agentTools());
}

TEST_F(AgentTools, EverySchemaIsClosedAndEveryPropertyRequired) {
    Json tools = Agent::agentTools();
    ASSERT_EQ(tools.size(), 13u);
    std::map<std::string, Json> byName;
    for (const Json& t : tools) {
        EXPECT_EQ(t.size(), 4u);
        EXPECT_EQ(t["strict"], true);
        EXPECT_EQ(t["input_schema"]["additionalProperties"], false);
        EXPECT_EQ(t["input_schema"]["required"].size(), t["input_schema"]["properties"].size());
        byName[t["name"]] = t["input_schema"];
    }
    EXPECT_EQ(byName["cena"]["required"], Json({"duracao", "inicio", "itens", "kicker", "sub", "texto", "tipo"}));
    EXPECT_EQ(byName["forma"]["required"], Json({"duracao", "forma", "inicio", "x", "y"}));
    // A null would also count 0 entries and get through the size check above, so the kinds are
    // checked on their own.
    EXPECT_TRUE(byName["cortar_silencios"]["properties"].is_object());
    EXPECT_TRUE(byName["gerar_legendas"]["required"].is_array());
    struct List {
        const char* tool;
        const char* property;
        std::size_t size;
        const char* first;
    } lists[] = {{"por_texto", "entrada", 13, "pulo"}, {"transicao", "tipo", 18, "nenhuma"},
                 {"efeito", "efeito", 41, "nenhum"},  {"estilo_da_legenda", "estilo", 23, "Destaque"},
                 {"som", "som", 12, "vush"},           {"cena", "tipo", 6, "title"},
                 {"recurso", "nome", 12, "seguir_rosto"}};
    for (const auto& l : lists) {
        // The size catches an added or dropped value, the front a changed start; a swap further in
        // shows only in the golden test.
        const Json& values = byName[l.tool]["properties"][l.property]["enum"];
        EXPECT_EQ(values.size(), l.size) << l.tool;
        EXPECT_EQ(values.front(), l.first) << l.tool;
    }
}
