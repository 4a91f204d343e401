/*
 * Checks how requests are listed, fetched by id, marked and their media downloaded, using the
 * ContaTest fixture. row() supplies the JSON of one request, which the tests wrap in an array as
 * the hub's reply or parse straight into a Pedido. Calls that read or change requests sign in
 * first, while the media downloads run signed out. The last recorded hub request shows the exact
 * query or body that was sent.
 */
#include "conta_fixture.h"
#include "online/equipe.h"

#include "document/json_coding.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace tovik::online {
namespace {

using fake::HubReply;
using fake::HubRequest;

// The first eight characters, 3f2a9c1e, come back in the names of the downloaded files.
const std::string kId = "3f2a9c1e-0000-4000-8000-000000000001";

// extra is spliced in after the last field, so it must start with a comma. The null briefing is
// there to show that null reads as absent.
std::string row(const std::string& extra = "") {
    return R"({"id":")" + kId + R"(","cliente_id":"c1","titulo":"Dica da semana","midias":[],"status":"novo","briefing":null)" +
           extra + "}";
}

TEST_F(ContaTest, OpenRequestsAreListedWithTheirQuery) {
    entrar();
    hub.answer([](const HubRequest&) { return HubReply{200, "[" + row() + "," + row(R"(,"cliente_nome":"Loja")") + "]"}; });
    auto list = equipe::abertos(*conta);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].briefing, std::nullopt);
    EXPECT_EQ(list[1].cliente_nome, "Loja");
    EXPECT_EQ(hub.requests("/rest/v1/mervex_pedidos").back().target,
              "/rest/v1/mervex_pedidos?select=id,cliente_id,cliente_nome,titulo,briefing,midias,legenda,agendar_para,"
              "agente,status,created_at&status=in.(novo,editando)&order=created_at.desc&limit=30");
    // An empty body means no open requests, not an error.
    hub.answer([](const HubRequest&) { return HubReply{200, ""}; });
    EXPECT_TRUE(equipe::abertos(*conta).empty());
    // The second row lacks status and briefing. It fails the whole call, even though the row
    // before it is good, instead of being skipped.
    hub.answer([](const HubRequest&) {
        return HubReply{200, "[" + row() + R"(,{"id":"x","cliente_id":"c","titulo":"t","midias":[]}])"};
    });
    EXPECT_THROW(equipe::abertos(*conta), TovikError);
}

// Walking such a value recursively could exhaust the stack, so depth must be refused with an
// ordinary sentence wherever it appears: at the top, inside a row, or in the account's user.
TEST_F(ContaTest, AnAnswerNestedAHundredThousandDeepIsRefusedNotWalked) {
    entrar();
    // The brackets balance, so this is well-formed JSON of 200,000 characters; its depth is the
    // reason for refusal, not its syntax.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    hub.answer([&](const HubRequest&) { return HubReply{200, deep}; });
    EXPECT_EQ(sentenceOf([&] { equipe::abertos(*conta); }), "O TOVIK Hub mandou uma resposta que não dá para ler.");
    // Under a key of a row, and in the account refresh's user, the same.
    std::string nested = "[" + row(R"(,"legenda":)" + deep) + "]";
    hub.answer([&](const HubRequest&) { return HubReply{200, nested}; });
    EXPECT_EQ(sentenceOf([&] { equipe::abertos(*conta); }), "O TOVIK Hub mandou uma resposta que não dá para ler.");
    hub.answer([&](const HubRequest&) { return HubReply{200, R"({"usuario":{"id":"u","x":)" + deep + "}}"}; });
    EXPECT_EQ(sentenceOf([&] { conta->atualizar(); }), "O TOVIK Hub mandou uma resposta que não dá para ler.");
    // The failed refresh leaves the state from entrar() in place.
    EXPECT_EQ(conta->estado()->id, "u-1");
}

// The id goes into the query as it is, so its shape is checked before anything is sent. Otherwise
// the "&select=*" below would become a parameter of its own. Upper-case hex digits are accepted
// and passed on unchanged.
TEST_F(ContaTest, OneRequestByIdAndItsMarks) {
    entrar();
    auto before = hub.requests().size();
    EXPECT_EQ(sentenceOf([&] { equipe::pedido(*conta, "abc"); }), "Pedido inválido.");
    EXPECT_EQ(sentenceOf([&] { equipe::pedido(*conta, kId + "&select=*"); }), "Pedido inválido.");
    EXPECT_EQ(hub.requests().size(), before);
    hub.answer([](const HubRequest&) { return HubReply{200, "[]"}; });
    std::string upper = "3F2A9C1E-0000-4000-8000-00000000000A";
    EXPECT_EQ(sentenceOf([&] { equipe::pedido(*conta, upper); }), "Pedido não encontrado (ou é de outra conta).");
    EXPECT_TRUE(hub.requests().back().target.ends_with("&id=eq." + upper));

    hub.answer([](const HubRequest&) { return HubReply{200, ""}; });
    // The body for "editando" holds just the id; "pub-1" is not sent.
    equipe::marcar(*conta, kId, "editando", "pub-1");
    EXPECT_EQ(nlohmann::json::parse(hub.requests().back().body), nlohmann::json({{"_id", kId}}));
    // With a publication id, "pronto" goes through its own remote procedure. Without one, as in
    // the next call, it is a plain PATCH of the row's status.
    equipe::marcar(*conta, kId, "pronto", "pub-1");
    EXPECT_EQ(hub.requests().back().target, "/rest/v1/rpc/mervex_pedido_pronto");
    equipe::marcar(*conta, kId, "pronto");
    EXPECT_EQ(hub.requests().back().method, "PATCH");
    EXPECT_EQ(hub.requests().back().target, "/rest/v1/mervex_pedidos?id=eq." + kId);
    EXPECT_EQ(nlohmann::json::parse(hub.requests().back().body), nlohmann::json({{"status", "pronto"}}));
}

TEST(Equipe, NamesLabelsAndExtensions) {
    // Each forbidden character becomes one space and runs are not merged, so ": " turns into two
    // spaces. The ends are trimmed, and a name with nothing left becomes "Pedido".
    EXPECT_EQ(equipe::nomeDeArquivo("Reels: dica/semana"), "Reels  dica semana");
    EXPECT_EQ(equipe::nomeDeArquivo("  ??  "), "Pedido");
    EXPECT_EQ(equipe::nomeDeArquivo("linha\nnova"), "linha nova");
    EXPECT_EQ(equipe::nomeDeArquivo(std::string(80, 'a')), std::string(60, 'a'));
    EXPECT_EQ(equipe::nomeDeArquivo(std::string(70, 'e') + ""), std::string(60, 'e'));
    std::string accents;
    // An "e" with a combining accent is two code points and 3 bytes but counts as one character.
    // Sixty of them make exactly 180 bytes, so both limits are met at once.
    for (int i = 0; i < 70; ++i) accents += "e\u0301";
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "e\u0301";
    EXPECT_EQ(equipe::nomeDeArquivo(accents), sixty);
    // Sixty characters can be far more than a file name holds: the stem stops
    // at 180 bytes, between whole characters (a family emoji is 25 bytes, and
    // one letter under 200 accents is a single character of 401).
    std::string families;
    for (int i = 0; i < 60; ++i) families += "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    // Seven emoji take 175 bytes; an eighth would reach 200 and pass the 180-byte limit, so it is
    // dropped whole.
    EXPECT_EQ(equipe::nomeDeArquivo(families), families.substr(0, 7 * 25));
    std::string stacked = "a";
    for (int i = 0; i < 200; ++i) stacked += "\u0301";
    // Here the first character alone is over the limit, so the cut falls between code points: one
    // more accent would make 181 bytes.
    const std::string cut = equipe::nomeDeArquivo(stacked);
    EXPECT_EQ(cut, stacked.substr(0, 179));  // "a" and 89 accents of 2 bytes
    Pedido p;
    // Labels match the exact lower-case status; anything else, including "NOVO", is shown as it
    // came.
    for (auto [status, label] : {std::pair{"novo", "Novo"}, {"pronto", "Pronto"}, {"NOVO", "NOVO"}, {"arquivado", "arquivado"}}) {
        p.status = status;
        EXPECT_EQ(equipe::situacao(p), label);
    }
    // The extension is taken from the last path segment and lower-cased. Dots in a folder name or
    // in the query do not count, and one that is missing, too long or holds other characters than
    // letters and digits gives "mp4".
    EXPECT_EQ(equipe::extensao("https://h/a/b.MOV"), "mov");
    EXPECT_EQ(equipe::extensao("https://h/a/b"), "mp4");
    EXPECT_EQ(equipe::extensao("https://h/a.d/b"), "mp4");
    EXPECT_EQ(equipe::extensao("https://h/a/b.mp4?x=.sh"), "mp4");
    EXPECT_EQ(equipe::extensao("https://h/a/b.toolong"), "mp4");
    EXPECT_EQ(equipe::extensao("https://h/a/b.m%2F"), "mp4");
}

TEST_F(ContaTest, RequestMediaAreDownloadedOnceUnderTheirNames) {
    auto folder = std::filesystem::temp_directory_path() / "equipe_test_media";
    // Files left by an earlier run would pass for finished downloads and lower the request count
    // checked below.
    std::filesystem::remove_all(folder);
    Pedido p = fromJson<Pedido>(nlohmann::ordered_json::parse(row()));
    p.midias = {hub.url() + "/storage/v1/object/public/pedidos/a.mp4", hub.url() + "/storage/v1/object/public/pedidos/b.MOV",
                hub.url() + "/storage/v1/object/public/pedidos/c"};
    hub.answer([](const HubRequest& r) { return HubReply{200, "bytes of " + r.target}; });
    auto files = equipe::baixar(*conta, p, folder / "Pedidos");
    ASSERT_EQ(files.size(), 3u);
    // The name joins the title, the first eight characters of the id, the position counted from 1
    // and the extension.
    EXPECT_EQ(files[0].filename(), "Dica da semana-3f2a9c1e-1.mp4");
    EXPECT_EQ(files[1].filename(), "Dica da semana-3f2a9c1e-2.mov");
    EXPECT_EQ(files[2].filename(), "Dica da semana-3f2a9c1e-3.mp4");
    EXPECT_EQ(hub.requests().size(), 3u);
    // All three files exist by now, so the second call returns without asking the hub again.
    equipe::baixar(*conta, p, folder / "Pedidos");
    EXPECT_EQ(hub.requests().size(), 3u);
    p.midias.resize(1);
    // A single medium gets no position number, so its name differs from the "-1" file above.
    EXPECT_EQ(equipe::baixar(*conta, p, folder / "Pedidos")[0].filename(), "Dica da semana-3f2a9c1e.mp4");

    // A medium must lie under the public storage path of the configured hub. The rows break this
    // by plain http on another host, a different path, another https host, and ".." segments that
    // climb out of the folder.
    for (std::string bad : {std::string("http://hub.exemplo.com/storage/v1/object/public/a.mp4"), hub.url() + "/rest/v1/a.mp4",
                            std::string("https://outro.exemplo.com/storage/v1/object/public/a.mp4"),
                            hub.url() + "/storage/v1/object/public/../../rest/a.mp4"}) {
        p.midias = {bad};
        EXPECT_EQ(sentenceOf([&] { equipe::baixar(*conta, p, folder); }), "O vídeo do pedido não está no TOVIK Hub: " + bad);
    }
    p.midias.clear();
    EXPECT_EQ(sentenceOf([&] { equipe::baixar(*conta, p, folder); }), "O pedido não tem vídeo.");
    p.midias = {hub.url() + "/storage/v1/object/public/pedidos/a.mp4"};
    // The id becomes part of the file name, so a malformed one is refused even when the medium's
    // address is fine.
    p.id = "../../../../tmp/x";
    EXPECT_EQ(sentenceOf([&] { equipe::baixar(*conta, p, folder); }), "Pedido inválido.");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovik::online
