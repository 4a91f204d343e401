/*
 * Runs the built program's explainer modes as a child process, with a fake HTTP server in the
 * place of the local model. The script mode turns a model's draft into a scene script and prints
 * it with its list of problems. The video mode joins a script file and a narration into a movie,
 * and the sample mode draws one picture. The tests judge the printed text, the exit status and
 * what is measured in the files written.
 */
#include "app/media/mervex_run.h"

#include <nlohmann/json.hpp>

namespace tovik::testing {
namespace {

using Explicativo = MervexRun;

// A complete answer that gives no errors, which other tests spoil in one field at a time. It holds
// four messages where the script keeps three, and its third icon is "x" although there are only
// two cards.
nlohmann::json draft() {
    nlohmann::json d = {
        {"titulo", "Agenda cheia"}, {"gancho", "Cliente some quando você demora?"}, {"destaque", "demora"},
        {"lugar", "loja"}, {"acaoDor", "preocupado"}, {"falaDor", "A Ana mandou mensagem e ninguém respondeu."},
        {"tela", "whatsapp"}, {"busca", "bolo de pote"},
        {"mensagens", {"Oi, tem horário?", "Alguém aí?", "Vou procurar outro", "quarta"}},
        {"opcoes", {"Doce Lar", "Bolo Bom", "Casa da Ana"}}, {"falaCelular", "Ela esperou uma hora e desistiu."},
        {"tituloCards", "Por que perde"}, {"cards", {"Resposta lenta", "Sem preço"}}, {"icone1", "relogio"},
        {"icone2", "dinheiro"}, {"icone3", "x"}, {"falaCards", "Demora e falta de preço afastam quem quer comprar."},
        {"ruim", "Demorado"}, {"itensRuins", {"Responde amanhã", "Sem preço", "Some"}}, {"bom", "Rápido"},
        {"itensBons", {"Responde já", "Preço claro", "Agenda"}}, {"falaComparacao", "Quem responde primeiro vende."},
        {"virada", "Rapidez vende mais que desconto."}, {"destaqueVirada", "Rapidez"}, {"tituloSolucao", "Faça hoje"},
        {"solucao", {"Resposta pronta", "Preço fixado", "Horários"}}, {"falaSolucao", "Deixe respostas prontas."},
        {"recompensa", "o modelo de respostas"}};
    return d;
}

// Answers any number of requests. The draft is dumped to text first because a chat completion
// carries its content as a string, so the JSON ends up inside JSON.
void answerWith(fake::HttpServer& local, const nlohmann::json& content) {
    local.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
    nlohmann::json reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content.dump()}}}}}}};
    local.always("/v1/chat/completions", {200, reply.dump()});
}

TEST_F(Explicativo, roteiroPrintsTheEngineScriptAndItsErrors) {
    answerWith(peer, draft());
    // The topic comes first, the next argument is left empty, and the last is the word for the
    // closing scene.
    Finished run = mervex({"--explicativo-roteiro", "responder rápido", "", "guia!"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The first line of output is the script as JSON, and the rest is the error list.
    const auto newline = run.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    nlohmann::json script = nlohmann::json::parse(run.out.substr(0, newline));
    EXPECT_EQ(script["titulo"], "Agenda cheia");
    ASSERT_EQ(script["cenas"].size(), 8u);
    // The draft's fourth message is dropped.
    EXPECT_EQ(script["cenas"][2]["mensagens"].size(), 3u);
    // "guia!" loses its punctuation and is put in capitals.
    EXPECT_EQ(script["cenas"][7]["palavra"], "GUIA");
    EXPECT_EQ(run.out.substr(newline + 1), "erros: []\n");
    const std::string body = peer.requests("/v1/chat/completions").at(0).body;
    EXPECT_NE(body.find("pequenas empresas"), std::string::npos);
    EXPECT_NE(body.find("recompensa"), std::string::npos);  // the schema travels with the prompt
}

TEST_F(Explicativo, roteiroListsTheEngineProblemsOfTheDraft) {
    nlohmann::json d = draft();
    // A value the engine does not know still decodes, so the run prints the script, lists the
    // problem and ends with status 0. A missing field, tried in the next test, ends it with status
    // 1.
    d["acaoDor"] = "voando";
    answerWith(peer, d);
    Finished run = mervex({"--explicativo-roteiro", "responder rápido"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nerros: [\"Cena 2: ação \\\"voando\\\" não existe"), std::string::npos) << run.out;
}

TEST_F(Explicativo, roteiroOffTheSchemaOrWithoutAIFails) {
    Finished none = mervex({"--explicativo-roteiro", "responder rápido"});  // no model at the peer
    EXPECT_EQ(none.out,
              "ERRO: Ligue a IA (entre na conta TOVIK, o Claude nas Configurações ou o modelo local do computador) ou cole "
              "um roteiro pronto.\n");
    nlohmann::json d = draft();
    // Without this field the answer no longer fits the schema, so no script is printed.
    d.erase("recompensa");
    answerWith(peer, d);
    Finished off = mervex({"--explicativo-roteiro", "responder rápido"});
    EXPECT_TRUE(off.out.starts_with("ERRO: ")) << off.out;
    EXPECT_EQ(off.status, 1);
}

// A four-scene script of the test's own, spoken in English so the word
// timing is really aligned (the run's speech language is en-US).
constexpr const char* kShortScript =
    R"({"titulo":"Pronto: a/b?","cenas":[{"tipo":"frase","fala":"Answer fast","destaque":"fast"},)"
    R"({"tipo":"numero","valor":42,"sufixo":"%","fala":"forty two"},)"
    R"({"tipo":"cards","itens":[{"texto":"clear prices","icone":"dinheiro"}],"fala":"clear prices"},)"
    R"({"tipo":"cta","palavra":"guide"}]})";

fs::path writeText(const fs::path& file, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child process reads it.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

TEST_F(Explicativo, videoFromAScriptAndAnEnglishNarration) {
    fs::path script = writeText(folder_ / "roteiro.json", kShortScript);
    fs::path voice = folder_ / "voz.wav";
    // The narration speaks the three scenes that have speech, in order; the closing scene has none
    // and adds its own time.
    run({"espeak-ng", "-v", "en-us", "-w", voice.string(), "Answer fast. Forty two. Clear prices."});
    fs::path out = folder_ / "saida.mp4";
    Finished r = mervex({"--explicativo-video", script.string(), voice.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The progress lines come in a fixed order: listening, joining the sounds, then drawing.
    EXPECT_TRUE(r.out.starts_with("Ouvindo a narração…\nJuntando os sons…\nDesenhando ")) << r.out;
    EXPECT_NE(r.out.find("Desenhando 100%\nFinalizando…\nexplicativo: " + out.string() + " "), std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(" s\n"));
    // Picture and sound share the plan's length, within a frame.
    const double video = std::stod(probed(out, "v:0", "duration"));
    const double audio = std::stod(probed(out, "a:0", "duration"));
    const double voiceSeconds = std::stod(probed(voice, "a:0", "duration"));
    // One frame at 30 frames per second is the largest difference allowed.
    EXPECT_NEAR(video, audio, 1.0 / 30);
    EXPECT_GT(video, 2.4);  // the closing call alone lasts 2.4 s
    EXPECT_LT(video, voiceSeconds + 5.0);  // lead-in, tails and the closing call
    EXPECT_EQ(probed(out, "v:0", "width"), "1080");
    EXPECT_EQ(probed(out, "v:0", "height"), "1920");
    // The named movie moved out of the explainer folder.
    EXPECT_FALSE(fs::exists(home() / "Videos" / "TOVIK Mervex" / "Explicativos" / "Pronto ab.mov"));
}

TEST_F(Explicativo, videoRefusesABadScriptOrANarrationWithoutSound) {
    // Two scenes, one of an unknown type, break two rules at once, and both are reported in a
    // single run, one per line.
    fs::path bad = writeText(folder_ / "ruim.json", R"({"cenas":[{"tipo":"frase","fala":"a"},{"tipo":"video","fala":"b"}]})");
    fs::path voice = folder_ / "voz.wav";
    run({"espeak-ng", "-v", "en-us", "-w", voice.string(), "Answer fast."});
    Finished r = mervex({"--explicativo-video", bad.string(), voice.string(), (folder_ / "o.mp4").string()});
    EXPECT_EQ(r.out,
              "ERRO: O roteiro precisa de pelo menos 3 cenas.\nCena 2: tipo \"video\" não existe (use pessoa, "
              "celular, cards, comparacao, numero, frase, cta).\n");

    // Fifty thousand levels deep (100 KB) is refused before anything copies it.
    fs::path deep = writeText(folder_ / "fundo.json",
                              R"({"cenas":)" + std::string(50000, '[') + std::string(50000, ']') + "}");
    Finished d = mervex({"--explicativo-video", deep.string(), voice.string(), (folder_ / "o.mp4").string()});
    EXPECT_EQ(d.out, "ERRO: O roteiro não é um JSON válido.\n");
    EXPECT_EQ(d.status, 1);

    fs::path script = writeText(folder_ / "roteiro.json", kShortScript);
    // The narration may be a video file, but this one has only a picture stream. The script is
    // valid, so the refusal comes after the listening line has been printed.
    fs::path mute = make("mudo.mp4", {"testsrc2=size=64x64:rate=10:duration=1"});
    Finished m = mervex({"--explicativo-video", script.string(), mute.string(), (folder_ / "o.mp4").string()});
    EXPECT_EQ(m.out, "Ouvindo a narração…\nERRO: A narração não tem áudio.\n");
    EXPECT_EQ(m.status, 1);
}

TEST_F(Explicativo, amostraDrawsTheScreenWithTheScript) {
    fs::path script = writeText(folder_ / "roteiro.json", kShortScript);
    fs::path picture = folder_ / "tela.png";
    Finished r = mervex({"--amostra-explicativo", script.string(), picture.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Success prints nothing, so the picture itself has to be checked.
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(fs::exists(picture));
    EXPECT_EQ(probed(picture, "v:0", "width"), "640");
    EXPECT_EQ(probed(picture, "v:0", "height"), "720");
}

}  // namespace
}  // namespace tovik::testing
