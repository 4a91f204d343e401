/*
 * Checks the writing tasks: headline, call to action, post, script and the reading of a reference
 * video. Most tests queue a model answer through the fixture, run one task, then compare the
 * cleaned result and the request body that was sent. Tests with useClaude() and useLocal() differ
 * because the local request carries its schema inside the prompt, cuts long speech and guides list
 * lengths. Tests declared with TEST call the pure text builders and need no model.
 */
#include "ai_fixture.h"
#include "document/unicode_text.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

// The prompt is the last message, after any system message.
std::string userText(const json& body) { return body["messages"].back()["content"].get<std::string>(); }

// The prompt part of a local model request (the schema follows it).
std::string localPrompt(const json& body) {
    // If the marker is absent, find gives npos and the whole content is returned.
    std::string content = userText(body);
    return content.substr(0, content.find("\n\nResponda só com JSON neste esquema:\n"));
}

}  // namespace

using Headline = AiTest;

// Only the ends are trimmed: the point inside "2.0" stays, and an answer of nothing but periods
// becomes an empty title.
TEST_F(Headline, TrimsSpacesLineBreaksAndPeriodsAtTheEnds) {
    useClaude();
    Project p = transcript({"Como eu perdi dez quilos.", "Sem academia."});
    struct Case {
        std::string answer, title;
    } cases[] = {{"Perdi 10 kg sem academia.", "Perdi 10 kg sem academia"},
                 {"  \nO método 2.0 que funciona...\n", "O método 2.0 que funciona"},
                 {"...", ""}};
    for (const auto& c : cases) {
        claudeAnswers({{"text", c.answer}});
        EXPECT_EQ(AI::headline(p, providers()), c.title);
    }
    json body = claudeBodies().at(0);
    // The transcript's sentences reach the model joined by one space.
    EXPECT_EQ(userText(body), "Como eu perdi dez quilos. Sem academia.");
    EXPECT_EQ(body["output_config"]["format"]["schema"], Claude::object({{"text", Claude::string()}}));
}

TEST_F(Headline, OnDeviceTheSpeechIsCutTo4000Characters) {
    useLocal();
    std::vector<std::string> sentences;
    // One hundred sentences of 48 or 49 characters come to nearly 5000 with the spaces between
    // them, enough to pass the limit.
    for (int i = 0; i < 100; ++i) sentences.push_back("Esta é a frase número " + std::to_string(i) + " da fala, com mais texto.");
    Project p = transcript(sentences);
    localAnswers({{"text", "Título."}});
    EXPECT_EQ(AI::headline(p, providers()), "Título");
    std::string sent = localPrompt(localBodies().at(0));
    // Decoded characters are counted, not bytes, because each accented letter takes two bytes in
    // UTF-8.
    EXPECT_EQ(unicode::decode(sent).size(), 4000u);
    json schema = localBodies().at(0)["response_format"]["json_schema"]["schema"];
    // The local schema describes the length it wants, while the Claude schema in the test above is
    // a bare string.
    EXPECT_EQ(schema["properties"]["text"]["description"], "Título curto e chamativo, de 3 a 6 palavras, sem ponto final");
}

using CallToAction = AiTest;

// The arguments are action, word, reward and language. The reward's capital is lowered to fit
// mid-sentence, so "A Lista" becomes "a lista".
TEST(CallToActionTemplates, PickTheRowByLanguageAndFallBackToSave) {
    EXPECT_EQ(AI::callToAction("comentar", "RECEITA", "A Lista", "pt"), "Comenta RECEITA que eu te mando a lista");
    EXPECT_EQ(AI::callToAction("comentar", "RECIPE", "the list", "en"), "Comment RECIPE and I'll send you the list");
    EXPECT_EQ(AI::callToAction("comentar", "RECETA", "la lista", "es"), "Comenta RECETA y te envío la lista");
    // Without a reward there is nothing to promise, so "comentar" falls back to the save sentence.
    EXPECT_EQ(AI::callToAction("comentar", "RECEITA", "", "pt"), "Salva este vídeo para não esquecer");
    EXPECT_EQ(AI::callToAction("mandar", "", "", "es"), "Envíalo a quien lo necesita");
    EXPECT_EQ(AI::callToAction("mandar", "", "", "en"), "Send this to someone who needs it");
    // An unknown action in a language without a row of its own ends at the Portuguese save
    // sentence.
    EXPECT_EQ(AI::callToAction("outra", "", "", "fr"), "Salva este vídeo para não esquecer");
    EXPECT_EQ(AI::callToAction("salvar", "", "", "pt-BR"), "Salva este vídeo para não esquecer");
}

TEST_F(CallToAction, WordTakesTheTranscriptSpellingAndRewardIsTrimmed) {
    useClaude();
    Project p = transcript({"Hoje eu vou ensinar a minha receita de pão de queijo.",
                            "É a melhor receita que você vai encontrar, com polvilho azedo.",
                            "Comenta aí embaixo que eu respondo todo mundo."});
    // Of "POLVILHO extra" only the word found in the speech is kept. The reward is lowercased and
    // stops after five words, which drops "hoje, grátis".
    claudeAnswers({{"action", "comentar"}, {"word", "POLVILHO extra"}, {"reward", "A Receita completa em PDF hoje, grátis"}});
    EXPECT_EQ(AI::ask(p, providers()), "Comenta POLVILHO que eu te mando a receita completa em pdf");

    // "pao" matches "pão" without its accent, and the sentence then uses the transcript's spelling
    // in capitals. The reward's final period is dropped.
    claudeAnswers({{"action", "comentar"}, {"word", "pao"}, {"reward", "o passo a passo."}});
    EXPECT_EQ(AI::ask(p, providers()), "Comenta PÃO que eu te mando o passo a passo");

    json body = claudeBodies().at(0);
    EXPECT_EQ(body["output_config"]["format"]["schema"]["properties"]["action"]["enum"],
              json({"comentar", "salvar", "mandar"}));
    EXPECT_NE(body["system"].get<std::string>().find("Em `reward`:"), std::string::npos);
}

// No language is passed in: the Spanish row follows from the speech itself.
TEST_F(CallToAction, SpanishSpeechGetsTheSpanishSentence) {
    useLocal();
    Project p = transcript({"Hoy les voy a enseñar cómo hacer un pastel de zanahoria con cobertura de chocolate.",
                            "Es la receta que hacía mi abuela todos los domingos por la tarde."});
    localAnswers({{"action", "mandar"}, {"word", ""}, {"reward", ""}});
    EXPECT_EQ(AI::ask(p, providers()), "Envíalo a quien lo necesita");
    json body = localBodies().at(0);
    // The local system message leaves out the field-by-field guidance, but the schema still limits
    // the action to the same three values.
    EXPECT_EQ(body["messages"][0]["content"].get<std::string>().find("Em `action`"), std::string::npos);
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"]["properties"]["action"]["enum"],
              json({"comentar", "salvar", "mandar"}));
}

using PostText = AiTest;

// The 75-letter title is not shortened and the caption keeps its outer spaces. A lone "#" becomes
// an empty tag that stays in the list, so positions and count match the answer.
TEST_F(PostText, HashtagsLoseHashesAndSpacesAndNothingElseChanges) {
    useClaude();
    Project p = transcript({"Três erros que todo mundo comete no café."});
    std::string longTitle(75, 'T');
    claudeAnswers({{"title", longTitle}, {"caption", " Legenda. "}, {"hashtags", {"#café coado", "#", "Barista", "café"}}});
    AI::Post post = AI::post(p, providers());
    EXPECT_EQ(post, (AI::Post{longTitle, " Legenda. ", {"cafécoado", "", "Barista", "café"}}));
}

TEST_F(PostText, MissingFieldIsTheDecodingFailure) {
    useClaude();
    Project p = transcript({"Uma frase."});
    claudeAnswers({{"title", "x"}, {"caption", "y"}});
    // EXPECT_THROW checks only the type, so the inner catch compares the message and then rethrows
    // for the outer check.
    EXPECT_THROW(
        {
            try {
                AI::post(p, providers());
            } catch (const Claude::Failure& e) {
                EXPECT_STREQ(e.what(), "Resposta do Claude fora do formato esperado");
                throw;
            }
        },
        Claude::Failure);
}

TEST_F(PostText, OnDeviceHashtagCountIsGuidedAndSpeechCutTo5000) {
    useLocal();
    // 120 sentences of 49 characters pass 5000 easily. They are plain ASCII, so size() below
    // counts characters as well as bytes.
    std::vector<std::string> sentences(120, "Uma frase de exemplo com algumas palavras a mais.");
    Project p = transcript(sentences);
    localAnswers({{"title", "T"}, {"caption", "C"}, {"hashtags", {"a", "b", "c", "d", "e"}}});
    AI::post(p, providers());
    json body = localBodies().at(0);
    EXPECT_EQ(localPrompt(body).size(), 5000u);
    json tags = body["response_format"]["json_schema"]["schema"]["properties"]["hashtags"];
    // The bounds sit in the schema, which guides the model while it writes the list.
    EXPECT_EQ(tags["minItems"], 5);
    EXPECT_EQ(tags["maxItems"], 8);
}

using Script = AiTest;

// The answer always has six points, so 6 in the table means no limit was applied. 10 and 1 are out
// of range and skipped, which lets "1 dica e 3 truques e 5" reach 3. A 4 followed by a comma or a
// line break is not taken as a number, while "+3" is.
TEST_F(Script, TheFirstNumberFromTwoToSevenLimitsThePoints) {
    useClaude();
    json six = {{"hook", "Gancho."}, {"body", {"p1", "p2", "p3", "p4", "p5", "p6"}}, {"cta", "Segue."}};
    struct Case {
        std::string topic;
        int points;
    } cases[] = {{"5 dicas de sono", 5},  {"10 dicas", 6},         {"1 dica e 3 truques e 5", 3},
                 {"dicas 4,", 6},        {"dicas 4\nmais", 6},     {"sem número", 6},
                 {"+3 coisas", 3}};
    for (const auto& c : cases) {
        claudeAnswers(six);
        std::string out = AI::script(c.topic, "", providers());
        std::string expected = "Gancho.";
        for (int i = 1; i <= c.points; ++i) expected += "\n\np" + std::to_string(i);
        EXPECT_EQ(out, expected + "\n\nSegue.") << c.topic;
    }
    claudeAnswers({{"hook", "G"}, {"body", json::array()}, {"cta", "C"}});
    // An empty body leaves no blank paragraph between hook and closing.
    EXPECT_EQ(AI::script("5 coisas", " ", providers()), "G\n\nC");
    // A style sample of one space is not empty, so it is still quoted in the prompt; the empty
    // sample of the first request adds nothing.
    EXPECT_EQ(userText(claudeBodies().back()), "Assunto: 5 coisas\n\nEscreva no mesmo jeito de falar deste trecho:\n ");
    EXPECT_EQ(userText(claudeBodies().front()), "Assunto: 5 dicas de sono");
}

TEST_F(Script, OnDeviceThePointsAreGuidedFromThreeToFive) {
    useLocal();
    localAnswers({{"hook", "G"}, {"body", {"a", "b", "c", "d"}}, {"cta", "C"}});
    // The model gave four points, and the 3 in the topic cuts them after the answer arrives. The
    // schema's range of 3 to 5 does not depend on the topic.
    EXPECT_EQ(AI::script("3 ideias", "", providers()), "G\n\na\n\nb\n\nc\n\nC");
    json body = localBodies().at(0)["response_format"]["json_schema"]["schema"]["properties"]["body"];
    EXPECT_EQ(body["minItems"], 3);
    EXPECT_EQ(body["maxItems"], 5);
}

using Leitura = AiTest;

// A line of speech closes after a word ending in "?" or "...", but not after one ending in a
// quotation mark, so "fim" joins "isso." on the same line. Repeated screen texts keep the first in
// list order, which is why DICA stands at 7.0 and not 1.0, and sorting by time comes after that.
// Texts listed as fixed are left out. 1.25 prints as 1.2, an exact half going to the even digit.
TEST(LeituraPrompt, WritesMeasuresCutsSpeechAndScreenTexts) {
    AI::ReferenceFacts r;
    r.resumo = {{"Duração", "30,0 s · 9:16"}, {"Cortes", "12"}};
    r.cortes = {1.25, 3.0};
    r.palavras = {Word{"Você", 3.27, 3.5}, Word{"sabia?", 3.5, 3.9}, Word{"Então", 4.0, 4.3},
                  Word{"olha...", 4.3, 4.8}, Word{"\"isso.\"", 5.0, 5.2}, Word{"fim", 5.3, 5.5}};
    r.textos = {{7.0, "DICA"}, {1.0, "DICA"}, {0.5, "@perfil"}, {1.5, "TÍTULO"}, {2.0, "@perfil"}};
    r.textosFixos = {"@perfil"};
    EXPECT_EQ(AI::leituraPrompt(r),
              "Medidas: Duração: 30,0 s · 9:16; Cortes: 12.\nCortes em (s): 1.2, 3.0.\nFala:\n"
              "[3.3 s] Você sabia?\n[4.0 s] Então olha...\n[5.0 s] \"isso.\" fim\nTexto na tela:\n"
              "[1.5 s] TÍTULO\n[7.0 s] DICA");
}

// Eight words of seven letters with their spaces make 63 characters, the first length past sixty,
// so the next line starts at 8.0 s. The screen texts arrive latest first, and finding 40 but not
// 41 shows that they are sorted before the limit is applied.
TEST(LeituraPrompt, LongSpeechLinesCloseAfterSixtyCharactersAndScreenKeepsForty) {
    AI::ReferenceFacts r;
    for (int i = 0; i < 20; ++i) r.palavras.push_back(Word{"palavra", double(i), double(i) + 0.5});
    for (int i = 50; i > 0; --i) r.textos.push_back({double(i), "texto " + std::to_string(i)});
    std::string prompt = AI::leituraPrompt(r);
    EXPECT_NE(prompt.find("Cortes em (s): .\nFala:\n[0.0 s] palavra palavra palavra palavra palavra palavra palavra "
                          "palavra\n[8.0 s] "),
              std::string::npos);
    EXPECT_NE(prompt.find("[40.0 s] texto 40"), std::string::npos);
    EXPECT_EQ(prompt.find("[41.0 s]"), std::string::npos);
}

TEST_F(Leitura, ReturnsTheAnswerAsGiven) {
    useClaude();
    claudeAnswers({{"porque", " Prende. "}, {"partes", {"0–3 s · Gancho", "3–9 s · Meio"}}});
    auto leitura = AI::leitura(AI::ReferenceFacts{}, providers());
    EXPECT_EQ(leitura.porque, " Prende. ");
    EXPECT_EQ(leitura.partes, (std::vector<std::string>{"0–3 s · Gancho", "3–9 s · Meio"}));
    // Empty facts still produce every heading, and " Prende. " above keeps its spaces.
    EXPECT_EQ(userText(claudeBodies().at(0)), "Medidas: .\nCortes em (s): .\nFala:\n\nTexto na tela:\n");
}
