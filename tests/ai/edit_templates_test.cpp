// Ready-made edits written by an AI: one provider per request, the lenient
// reader of its answer, and the request each provider is sent.
#include "ai/edit_templates.h"
#include "ai_fixture.h"

namespace tovik::testing {
namespace {

class EditTemplates : public AiTest {
protected:
    // A complete answer whose values differ from the reader's defaults wherever a check depends on
    // them, so a field that was ignored would show.
    static json fullAnswer() {
        return {{"nome", "Receita"}, {"descricao", "Calmo"},  {"legenda", "Caixa"}, {"ritmo", "Natural"},
                {"filtro", "Vivo"},  {"efeito", "nenhum"},    {"destaque", "#ffcc00"}, {"zoom", false},
                {"barra", true},     {"sons", false},         {"fade", true}};
    }
};

TEST_F(EditTemplates, theReaderMapsAnswersOntoKnownNamesAndDefaults) {
    // The object is picked out of the surrounding prose, and fields missing from it take the
    // defaults checked below.
    auto only = AI::modeloDaIA("Aqui está: {\"nome\": \"Receita\"} espero que ajude");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->nome, "Receita");
    EXPECT_EQ(only->legenda, "Destaque");
    EXPECT_EQ(only->ritmo, "Dinâmico");
    EXPECT_EQ(only->filtro, "Normal");
    EXPECT_FALSE(only->efeito);
    EXPECT_FALSE(only->destaque);
    // Zoom is the one switch that is on by default; the other three start off.
    EXPECT_TRUE(only->zoom);
    EXPECT_FALSE(only->barra || only->sons || only->fade);
    EXPECT_EQ(only->icone, "sparkles");
    EXPECT_EQ(only->cores, (std::vector<std::string>{"#E9B865", "#B5582A"}));

    // Names match without regard to case or accents and come back in their listed spelling, and
    // the colour comes back in capitals.
    auto folded = AI::modeloDaIA(
        R"({"legenda":"caixa","ritmo":"intenso","filtro":"vintage","efeito":"faixas de cinema","destaque":"#a1b2c3"})");
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->legenda, "Caixa");
    EXPECT_EQ(folded->ritmo, "Intenso");
    EXPECT_EQ(folded->filtro, "Vintage");
    EXPECT_EQ(folded->efeito, VideoEffect::letterbox);
    EXPECT_EQ(folded->destaque, "#A1B2C3");
    EXPECT_EQ(AI::modeloDaIA(R"({"ritmo":"DINAMICO","efeito":"vhs"})")->efeito, VideoEffect::vhs);

    struct Colour {
        const char* given;
        // A colour needs the # followed by exactly six hex digits. A bad one is dropped on its
        // own, and the rest of the answer is still used.
        bool kept;
    } colours[] = {{"#00ff00", true}, {"00ff00", false}, {"# 00ff00", false}, {"#00ff000", false}};
    for (const Colour& c : colours)
        EXPECT_EQ(AI::modeloDaIA(json{{"destaque", c.given}}.dump())->destaque.has_value(), c.kept) << c.given;

    EXPECT_EQ(AI::modeloDaIA(json{{"nome", std::string(40, 'x')}}.dump())->nome, std::string(24, 'x'));
    EXPECT_EQ(AI::modeloDaIA(R"({"nome":"   "})")->nome, "Modelo da IA");
    // A value of the wrong type is treated more strictly than a missing one: text in place of a
    // boolean rejects the whole answer.
    EXPECT_FALSE(AI::modeloDaIA(R"({"zoom":"sim"})"));
    EXPECT_FALSE(AI::modeloDaIA("sem objeto nenhum"));
    // Both braces are present but in the wrong order, so they enclose no object.
    EXPECT_FALSE(AI::modeloDaIA("} antes de {"));
}

TEST_F(EditTemplates, theRulesListEveryPresetAndEffect) {
    std::string rules = AI::regrasDeModelo();
    // Six line breaks make seven lines, with none after the last. The closing full stop matters
    // because the backend's request continues directly after this text.
    EXPECT_EQ(std::count(rules.begin(), rules.end(), '\n'), 6);
    EXPECT_NE(rules.find("legenda: Destaque, Caixa,"), std::string::npos);
    EXPECT_NE(rules.find("filtro (cor do vídeo): Normal,"), std::string::npos);
    EXPECT_NE(rules.find("quase sempre \"nenhum\"): nenhum, Preto e branco, Sépia,"), std::string::npos);
    EXPECT_NE(rules.find("Vórtice."), std::string::npos);
    EXPECT_EQ(rules.back(), '.');
}

TEST_F(EditTemplates, claudeIsAskedAloneWithTheTrimmedRequest) {
    EXPECT_THROW(
        {
            try {
                AI::criarModelo(" \n\t ", providers());
            } catch (const TovikError& e) {
                EXPECT_STREQ(e.what(), "Descreva o vídeo que você quer.");
                // Thrown again so that the outer check sees the exception after its message has
                // been compared.
                throw;
            }
        },
        TovikError);
    EXPECT_EQ(requestsSent(), 0u);

    useClaude();
    claudeAnswers(fullAnswer());
    EdicaoPronta made = AI::criarModelo("  " + std::string(2000, 'a') + "  ", providers());
    EXPECT_EQ(made.nome, "Receita");
    EXPECT_EQ(made.destaque, "#FFCC00");
    EXPECT_TRUE(made.barra && made.fade && !made.zoom);
    auto bodies = claudeBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Trimming comes before the cut to 600 characters. The other way round, the two leading blanks
    // would use up part of the limit.
    EXPECT_EQ(bodies[0]["messages"][0]["content"], std::string(600, 'a'));
    EXPECT_EQ(bodies[0]["max_tokens"], 1000);
    EXPECT_EQ(bodies[0]["system"], AI::regrasDeModelo());

    // Claude failing is the answer: the local model is never asked
    settings().setText(AI::localURLKey, local.url());
    anthropic.reply("/v1/messages", {500, R"({"type":"error","error":{"message":"boom"}})"});
    EXPECT_THROW(AI::criarModelo("vídeo calmo", providers()), TovikError);
    EXPECT_TRUE(localBodies().empty());
}

TEST_F(EditTemplates, theBackendThenTheLocalModelThenNothing) {
    // signed in: the backend is asked, and an answer without "texto" is out of format
    std::vector<json> sent;
    // The first function reports whether the backend can be used, and the second sends the body
    // and returns its reply. Recording each body also shows that there was a single attempt.
    AI::HubText hub{[] { return true; }, [&](const json& body, int timeout) {
                        sent.push_back(body);
                        EXPECT_EQ(timeout, 60);
                        return json{{"outro", 1}};
                    }};
    try {
        AI::criarModelo("vídeo calmo", providers(), &hub);
        ADD_FAILURE() << "no error";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A IA respondeu fora do formato. Tente de novo.");
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["max_tokens"], 600);
    EXPECT_EQ(sent[0]["mensagens"][1]["content"], "vídeo calmo");
    // Skips as many bytes as the rules are long and compares the 31 that follow. The count is in
    // bytes, and "ó" takes two of them in UTF-8.
    EXPECT_EQ(sent[0]["mensagens"][0]["content"].get<std::string>().substr(AI::regrasDeModelo().size(), 31),
              " Responda só com um objeto JSO");

    useLocal();
    localAnswers(fullAnswer());
    // Called without a hub, so the choice falls to the local model, whose complete answer goes
    // through the same reader.
    EXPECT_EQ(AI::criarModelo("vídeo calmo", providers()).legenda, "Caixa");
    ASSERT_EQ(localBodies().size(), 1u);

    noProvider();
    try {
        AI::criarModelo("vídeo calmo", providers());
        ADD_FAILURE() << "no error";
    } catch (const TovikError& e) {
        // Only part of the message is compared, so the wording around it may change freely.
        EXPECT_NE(std::string(e.what()).find("Ligue a IA para criar modelos"), std::string::npos);
    }
}

}  // namespace
}  // namespace tovik::testing
