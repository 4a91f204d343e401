// The explainer draft's providers in their order, and the backend's reply
// read from its first "{" to its last "}".
#include "ai/explainer_draft.h"
#include "ai_fixture.h"

namespace tovik::testing {
namespace {

// Builds a draft with 28 fields. Each text field holds its own name, as in "texto de gancho", so
// two swapped fields would break an equality check. As json sorts its keys, dump() writes the
// fields in alphabetical order whatever order they are set in here. A field added to the draft
// must be added here and to the story list in the last test.
json fullDraft() {
    json d = json::object();
    for (const char* text : {"titulo", "gancho", "destaque", "falaDor", "busca", "falaCelular", "tituloCards",
                             "falaCards", "ruim", "bom", "falaComparacao", "virada", "destaqueVirada", "tituloSolucao",
                             "falaSolucao", "recompensa"})
        d[text] = std::string("texto de ") + text;
    d["lugar"] = "loja";
    d["acaoDor"] = "dor";
    d["tela"] = "busca";
    for (const char* list : {"mensagens", "opcoes", "cards", "itensRuins", "itensBons", "solucao"})
        d[list] = {"um", "dois", "três"};
    d["icone1"] = "check";
    d["icone2"] = "x";
    d["icone3"] = "raio";
    return d;
}

class ExplainerDraftTest : public AiTest {
protected:
    // The callback in account reads this through this at call time, so a test can sign out after
    // the fixture is built.
    bool signedIn = true;
    std::vector<std::tuple<std::string, std::string, int, double>> sent;
    std::string reply;
    // Stands in for the backend with two callbacks: one tells whether the user is signed in, the
    // other records its four arguments in sent and returns reply. No network is involved, so
    // requestsSent() stays at zero when the account writes the draft.
    AI::AccountText account{[this] { return signedIn; },
                            [this](const std::string& s, const std::string& u, int tokens, double tempo) {
                                sent.emplace_back(s, u, tokens, tempo);
                                return reply;
                            }};
};

TEST_F(ExplainerDraftTest, SignedInTheBackendWritesBeforeTheLocalModel) {
    useLocal();
    // Prose surrounds the object on both sides but holds no braces itself, so the cut from the
    // first "{" to the last "}" gives back exactly the dumped draft.
    reply = "Segue o roteiro:\n" + fullDraft().dump() + "\nQualquer coisa, pergunte.";
    // Storing the result in a json sorts its keys, so the comparison below covers content and not
    // order. Order has its own test at the end.
    json draft = AI::explainerDraft("assunto", "", "QUERO", providers(), &account);
    EXPECT_EQ(json(draft), fullDraft());
    ASSERT_EQ(sent.size(), 1u);
    const auto& [sistema, usuario, tokens, tempo] = sent[0];
    std::size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped. For "ã" (C3 A3), C3 & C0 is C0 and counts, while A3 & C0 is 80 and does not.
    for (unsigned char c : sistema) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 1220u);
    EXPECT_TRUE(sistema.ends_with("falaSolucao, recompensa."));
    // The empty second argument shows up in the prompt as "pequenas empresas".
    EXPECT_EQ(usuario, "Assunto: assunto\nNegócio ou nicho de quem assiste: pequenas empresas\nPalavra da chamada: QUERO");
    EXPECT_EQ(tokens, 3000);
    EXPECT_EQ(tempo, 120);
    // The local model was switched on but got no request, which shows that the account comes
    // before it.
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(ExplainerDraftTest, RepliesOffTheDraftAreRefusedWithOneSentence) {
    // Valid JSON that lacks one field: parsing succeeds, so the refusal has to come from the check
    // on the draft's fields.
    json noReward = fullDraft();
    noReward.erase("recompensa");
    for (const std::string& bad : {std::string("fim } começo {"), std::string("[1, 2]"),
                                   std::string(""), noReward.dump(), std::string("sem json nenhum")}) {
        // In "fim } começo {" the last "}" stands before the first "{", so the cut would run
        // backwards. "[1, 2]" parses as JSON but has no braces to cut at. The empty reply and the
        // plain sentence have none either.
        reply = bad;
        try {
            AI::explainerDraft("a", "b", "c", providers(), &account);
            // Reached when the call returns instead of throwing. ADD_FAILURE does not leave the
            // test, so the remaining replies are still tried.
            ADD_FAILURE() << bad;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "A IA respondeu fora do formato. Tente de novo.") << bad;
        }
    }
}

TEST_F(ExplainerDraftTest, ClaudeComesFirstAndSignedOutWithoutAIAsksForOne) {
    // signedIn is still true here, so Claude wins over an account that could have answered. The
    // empty sent list proves that the account was not asked.
    useClaude();
    claudeAnswers(fullDraft());
    EXPECT_EQ(json(AI::explainerDraft("a", "", "c", providers(), &account)), fullDraft());
    EXPECT_TRUE(sent.empty());

    noProvider();
    // With no provider and no signed-in account there is nobody left to write the draft, and the
    // call must end with the sentence that asks for an AI.
    signedIn = false;
    try {
        AI::explainerDraft("a", "", "c", providers(), &account);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string_view(e.what()), AI::explainerNoAISentence);
    }
    EXPECT_TRUE(sent.empty());
}

// The on-device model writes in the order its schema lists the fields: the
// story's order, hook before pain before comparison. The schema, its list of
// required fields and the draft handed on all keep that order.
TEST_F(ExplainerDraftTest, TheSchemaAndTheDraftKeepTheStorysOrder) {
    const std::vector<std::string> story{
        "titulo",     "gancho",    "destaque",  "lugar",     "acaoDor",        "falaDor", "tela",
        "busca",      "mensagens", "opcoes",    "falaCelular", "tituloCards",  "cards",   "icone1",
        "icone2",     "icone3",    "falaCards", "ruim",      "itensRuins",     "bom",     "itensBons",
        "falaComparacao", "virada", "destaqueVirada", "tituloSolucao", "solucao", "falaSolucao", "recompensa"};
    useLocal();
    // A signed-in account would answer before the local model, and there would be no local request
    // to inspect.
    signedIn = false;
    localAnswers(fullDraft());  // its fields in alphabetical order
    // auto keeps the returned type and its field order; a json variable would sort the keys and
    // make the order check meaningless.
    const auto draft = AI::explainerDraft("assunto", "", "QUERO", providers(), &account);
    auto keys = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> out;
        for (const auto& item : object.items()) out.push_back(item.key());
        return out;
    };
    EXPECT_EQ(keys(draft), story);
    const auto requests = local.requests("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1u);
    // Parsed as ordered_json for the same reason: plain json would sort the schema's properties
    // before they are compared.
    const auto body = nlohmann::ordered_json::parse(requests[0].body);
    const auto& schema = body["response_format"]["json_schema"]["schema"];
    EXPECT_EQ(keys(schema["properties"]), story);
    EXPECT_EQ(schema["required"].get<std::vector<std::string>>(), story);
    // The prompt shows the model the same schema, in the same order.
    const std::string prompt = body["messages"][1]["content"];
    // In alphabetical order "acaoDor" would come before "gancho", so this comparison fails if the
    // prompt was written from a sorted schema.
    EXPECT_LT(prompt.find("\"gancho\""), prompt.find("\"acaoDor\""));
    EXPECT_LT(prompt.find("\"acaoDor\""), prompt.find("\"bom\""));
}

}  // namespace
}  // namespace tovik::testing
