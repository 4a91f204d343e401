/*
 * Runs the box's listing, limits, downloads and resumable uploads against a scripted backend.
 * `BoxPeer` answers the requests and keeps the uploaded bytes, while `BoxTest` signs in, routes
 * the hub to it and replaces waiting and time with recorders. An upload asks for a slot, creates a
 * tus upload with POST, sends its parts with PATCH, and after a failure asks with HEAD where to go
 * on. As a wait merely moves the `wall` clock, deadlines of about two hours pass at once.
 */
#include "conta_fixture.h"
#include "online/box.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace tovik::online {
namespace {

using fake::HubReply;
using fake::HubRequest;

// The backend's box paths with a small tus store of its own, whose PATCH
// answers can be scripted one by one.
struct BoxPeer {
    // Held through a whole answer, so requests are handled one at a time.
    std::mutex mutex;
    std::map<std::string, std::string> uploads;
    std::map<std::string, std::int64_t> lengths;
    std::vector<int> patchFaults;  // statuses answered (and data dropped) before accepting
    bool stuck = false;            // PATCH answers 204 at offset 0 and keeps nothing
    int stuckParts = 0;
    std::optional<std::int64_t> claimed;  // HEAD's offset, in place of what it holds
    std::string listing = "[]";
    std::string limits = "{}";

    HubReply operator()(const HubRequest& r) {
        std::lock_guard lock(mutex);
        const std::string tus = "/storage/v1/upload/resumable/sign";
        if (r.target == "/rest/v1/rpc/drav_box_limites") return {200, limits};
        if (r.target == "/storage/v1/object/list/drav-box") return {200, listing};
        if (r.target == "/functions/v1/drav-mail") {
            auto body = nlohmann::json::parse(r.body);
            // The slot is placed under Exportados whichever folder the request names, so in these
            // tests an upload to Originais returns a path under Exportados too.
            return {200, nlohmann::json{{"caminho", "u-1/Mervex/Exportados/" + body["nome"].get<std::string>()},
                                        {"token", "sig"}}.dump()};
        }
        if (r.method == "POST" && r.target == tus) {
            std::string id = "up" + std::to_string(uploads.size() + 1);
            // Creates the empty entry. Without it the next id would be the same again, as ids
            // count the entries: up1, then up2.
            uploads[id];
            lengths[id] = std::stoll(r.header("upload-length"));
            // The host in this address is not the hub's. The parts arrive here just when the
            // client takes the path from it and keeps its own host.
            return {201, "", {{"Location", "http://elsewhere" + tus + "/" + id}}};
        }
        if (r.target.starts_with(tus + "/")) {
            auto id = r.target.substr(tus.size() + 1);
            auto& data = uploads[id];
            if (r.method == "HEAD")
                return {200, "", {{"Upload-Offset", std::to_string(claimed.value_or(std::int64_t(data.size())))},
                                  {"Upload-Length", std::to_string(lengths[id])}}};
            if (r.method == "PATCH") {
                // Each fault is used once and the part's bytes are dropped, so the client has to
                // send them again.
                if (!patchFaults.empty()) {
                    int status = patchFaults.front();
                    patchFaults.erase(patchFaults.begin());
                    return {status, ""};
                }
                // Stuck, but gives up after a thousand parts so a client that
                // never counts it as a failure ends with a refusal, not a hang.
                if (stuck) return ++stuckParts > 1000 ? HubReply{403, ""} : HubReply{204, "", {{"Upload-Offset", "0"}}};
                // The rule of tus: a part has to start where the stored data ends. A client that
                // guesses its position gets 409 and stores nothing, so a doubled or skipped part
                // cannot go unnoticed.
                if (std::stoll(r.header("upload-offset")) != std::int64_t(data.size())) return {409, ""};
                data += r.body;
                return {204, "", {{"Upload-Offset", std::to_string(data.size())}}};
            }
        }
        return {404, "{}"};
    }
};

class BoxTest : public ContaTest {
protected:
    BoxPeer peer;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "box_test";
    std::vector<std::optional<double>> progress;
    std::vector<double> waits;
    double wall = 1'800'000'000;
    box::Envio envio;

    void SetUp() override {
        entrar();
        hub.answer([this](const HubRequest& r) { return peer(r); });
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        envio.progresso = [this](std::optional<double> v) { progress.push_back(v); };
        // Records the wait and moves the clock by it, so that the upload's own deadline sees the
        // time pass.
        envio.esperar = [this](double s) { waits.push_back(s), wall += s; };
        envio.agora = [this] { return wall; };
        // Small enough that files of a few thousand bytes need several parts.
        envio.parte = 1000;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path file(const std::string& name, std::size_t size) {
        std::string bytes(size, '\0');
        // Two bytes 1000 apart differ by 7000 plus 76 or 77, which is 164 or 165 modulo 256 and
        // never 0. A part stored in its neighbour's place therefore changes the content.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 13);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }
    std::string content(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(BoxTest, ListingSkipsFoldersAndHiddenFilesAndReadsDates) {
    peer.listing = R"([{"name":"sub","id":null},{"name":".emptyFolderPlaceholder","id":"1"},
        {"name":"a.mp4","id":"2","metadata":{"size":1234},"updated_at":"2025-03-01T10:00:00.250Z"},
        {"name":"b.mp4","id":"3","updated_at":"2025-03-01T10:00:00Z"},
        {"name":"c.mp4","id":"4","metadata":"x","updated_at":"ontem"}])";
    auto items = box::listar(*conta, "Exportados");
    // Five entries come in. The one without an id is a folder and the one starting with a dot is
    // hidden, which leaves three.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].caminho, "u-1/Mervex/Exportados/a.mp4");
    EXPECT_EQ(items[0].tamanho, 1234);
    // 10:00 UTC on that day, with the quarter second kept.
    EXPECT_DOUBLE_EQ(*items[0].atualizado, 1740823200.25);
    EXPECT_DOUBLE_EQ(*items[1].atualizado, 1740823200);
    // The metadata is a text and the date is a word. Both fall back, to size 0 and no date, and
    // the entry stays in the list.
    EXPECT_EQ(items[2].tamanho, 0);
    EXPECT_EQ(items[2].atualizado, std::nullopt);
    auto sent = nlohmann::json::parse(hub.requests("/storage/v1/object/list/drav-box").back().body);
    EXPECT_EQ(sent["prefix"], "u-1/Mervex/Exportados/");
    EXPECT_EQ(sent["sortBy"]["column"], "updated_at");
    // An answer that is not a list counts as an empty one, not as an error.
    peer.listing = R"({"a":1})";
    EXPECT_TRUE(box::listar(*conta, "Originais").empty());
    conta->sair();
    EXPECT_EQ(sentenceOf([&] { box::listar(*conta, "Originais"); }), "Entre com a sua conta TOVIK para usar o DRAV Box.");
}

TEST_F(BoxTest, LimitsAndTheFitCheck) {
    EXPECT_EQ(box::limites(*conta), box::Limites{});
    peer.limits = R"({"uso":5,"cota":"x","max_arquivo":7.0})";
    // Each field falls back by itself: the text for `cota` gives the default of 1 GiB, while 5 and
    // the whole number 7.0 are taken.
    EXPECT_EQ(box::limites(*conta), (box::Limites{5, 1073741824, 7}));
    const std::int64_t MiB = 1048576;
    EXPECT_EQ(sentenceOf([&] { box::caber({}, 150 * MiB); }), "O DRAV Box do seu plano aceita arquivos de até 100 MB; este tem 150 MB.");
    // At 200 MB the file is within the limit of 300 for one file, but 900 + 200 is more than the
    // 1024 of the quota.
    EXPECT_EQ(sentenceOf([&] { box::caber({900 * MiB, 1024 * MiB, 300 * MiB}, 200 * MiB); }),
              "Não cabe no seu DRAV Box (900 MB de 1 GB usados).");
    // A file that fills the quota and the limit to the last byte still fits.
    EXPECT_EQ(sentenceOf([&] { box::caber({0, 100, 100}, 100); }), "");
    // Numbers no 64-bit integer holds, or negative ones, leave the default;
    // a usage near the top cannot wrap around into room.
    peer.limits = R"({"uso":1e300,"cota":-5,"max_arquivo":9223372036854775807})";
    EXPECT_EQ(box::limites(*conta), (box::Limites{0, 1073741824, INT64_MAX}));
    peer.limits = R"({"uso":-1e300,"cota":1e19,"max_arquivo":-1})";
    EXPECT_EQ(box::limites(*conta), box::Limites{});
    // Adding 100 to this usage would overflow a signed 64-bit integer, so the check has to compare
    // in a way that avoids the sum.
    EXPECT_TRUE(sentenceOf([&] { box::caber({INT64_MAX - 10, INT64_MAX, INT64_MAX}, 100); }).starts_with("Não cabe"));
    // With usage already above the quota even an empty file is refused.
    EXPECT_NE(sentenceOf([&] { box::caber({2 * MiB, 1 * MiB, 100 * MiB}, 0); }), "");
    // Sizes are cut down, not rounded: one byte below 1 GiB is 1023 MB, and 1.5 GiB is 1 GB.
    EXPECT_EQ(box::textoTamanho(1073741823), "1023 MB");
    EXPECT_EQ(box::textoTamanho(1610612736), "1 GB");
    // Slashes stay, double ones too, and the other special characters are escaped, so a name with
    // ? or # cannot end the path.
    EXPECT_EQ(box::url("/a b//c?#/"), "/a%20b//c%3F%23/");
}

TEST_F(BoxTest, SignedDownloadsAreCachedBySize) {
    hub.answer([this](const HubRequest& r) -> HubReply {
        // This comes first because the download link also starts with the signing path, and the
        // general rule below would answer it with another link.
        if (r.target == "/storage/v1/object/sign/drav-box/x?token=t") return {200, "12345"};
        if (r.target.starts_with("/storage/v1/object/sign/")) return {200, R"({"signedURL":"/object/sign/drav-box/x?token=t"})"};
        return peer(r);
    });
    box::Item item{"u-1/Mervex/Originais/meu vídeo.mp4", "meu vídeo.mp4", 5, std::nullopt};
    auto local = box::baixar(*conta, item, folder);
    EXPECT_EQ(local, folder / "DRAV Box" / "meu vídeo.mp4");
    EXPECT_EQ(content(local), "12345");
    auto sign = hub.requests("/storage/v1/object/sign/drav-box/u-1");
    ASSERT_EQ(sign.size(), 1u);
    EXPECT_EQ(sign[0].method, "POST");
    EXPECT_EQ(sign[0].target, "/storage/v1/object/sign/drav-box/u-1/Mervex/Originais/meu%20v%C3%ADdeo.mp4");
    // The local file already has the item's 5 bytes, so no second link is asked for.
    box::baixar(*conta, item, folder);
    EXPECT_EQ(hub.requests("/storage/v1/object/sign/drav-box/u-1").size(), 1u);
    // The name becomes part of a local path, and this one would leave the download folder.
    item.nome = "../fora.mp4";
    EXPECT_THROW(box::baixar(*conta, item, folder), TovikError);
    hub.answer([this](const HubRequest& r) -> HubReply {
        if (r.target.starts_with("/storage/v1/object/sign/")) return {200, R"({"url":"x"})"};
        return peer(r);
    });
    item = {"u-1/Mervex/Originais/b.mp4", "b.mp4", 9, std::nullopt};
    EXPECT_EQ(sentenceOf([&] { box::baixar(*conta, item, folder); }), "O DRAV Box não deu o link do arquivo.");
}

TEST_F(BoxTest, AnUploadResumesAfterDroppedAndRefusedParts) {
    auto source = file("fala.MOV", 4500);
    // A server error and an offset conflict are both answered by waiting and going on, with the
    // second wait twice the first.
    peer.patchFaults = {500, 409};
    auto path = box::subir(*conta, source, "Exportados", std::nullopt, envio);
    EXPECT_EQ(path, "u-1/Mervex/Exportados/fala.MOV");
    EXPECT_EQ(peer.uploads["up1"], content(source));
    EXPECT_EQ(waits, (std::vector<double>{2, 4}));
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], 0.0);
    // No value while the upload is interrupted, in contrast to the 0.0 at its start.
    EXPECT_EQ(progress[1], std::nullopt);
    EXPECT_EQ(progress.back(), 1.0);
    auto create = hub.requests("/storage/v1/upload/resumable/sign")[0];
    EXPECT_EQ(create.header("upload-length"), "4500");
    EXPECT_EQ(create.header("x-signature"), "sig");
    EXPECT_EQ(create.header("tus-resumable"), "1.0.0");
    EXPECT_NE(create.header("upload-metadata").find("contentType dmlkZW8vcXVpY2t0aW1l"), std::string::npos);
    auto slot = nlohmann::json::parse(hub.requests("/functions/v1/drav-mail")[0].body);
    // The caller passes just "Exportados"; the app's own folder is put in front of it.
    EXPECT_EQ(slot["pasta"], "Mervex/Exportados");
    EXPECT_EQ(slot["tamanho"], 4500);
}

TEST_F(BoxTest, WaitsGrowToThirtySecondsAndTheDeadlineEndsThem) {
    auto source = file("a.mp4", 10);
    peer.patchFaults = std::vector<int>(7, 503);
    box::subir(*conta, source, "Originais", std::nullopt, envio);
    // The wait doubles up to a cap: 32 would follow 16 and becomes 30.
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 30, 30, 30}));
    waits.clear();
    // More faults than the deadline leaves time for: the first four waits make 30 s and the later
    // ones 30 s each, so about 237 waits use up the 7000 s.
    peer.patchFaults = std::vector<int>(1000, 502);
    EXPECT_EQ(sentenceOf([&] { box::subir(*conta, source, "Originais", std::nullopt, envio); }),
              "A internet ficou fora por muito tempo e o envio ao DRAV Box parou. Mande de novo.");
    double waited = 0;
    for (double w : waits) waited += w;
    // The first upload had already moved the clock by 120 s. Reaching at least 6970 s here shows
    // that the time counts from the start of each upload. The last wait may pass the deadline by
    // less than its own length.
    EXPECT_GE(waited, 7000 - 30);
    EXPECT_LT(waited, 7000 + 30);
}

TEST_F(BoxTest, AServerThatNeverMovesTheOffsetRunsIntoTheDeadline) {
    auto source = file("a.mp4", 2500);
    // A 204 with an unchanged offset looks like success. Unless it is counted as a failure, the
    // client would send the same part again without pause.
    peer.stuck = true;
    EXPECT_EQ(sentenceOf([&] { box::subir(*conta, source, "Originais", std::nullopt, envio); }),
              "A internet ficou fora por muito tempo e o envio ao DRAV Box parou. Mande de novo.");
    double waited = 0;
    for (double w : waits) waited += w;
    EXPECT_GE(waited, 7000 - 30);
    EXPECT_LT(waited, 7000 + 30);
    EXPECT_EQ(waits.front(), 2);
    // About 237 tries with one PATCH and one HEAD each make some 475 requests; a loop without
    // waits would go well beyond 600.
    EXPECT_LT(hub.requests("/storage/v1/upload/resumable/sign/up1").size(), 600u);
}

// After a failed part the server's offset is where to go on from: one past
// the file's size is no upload of it and is refused, never taken as done;
// one at its size is a last part whose answer was lost.
TEST_F(BoxTest, AnOffsetPastTheFileAfterAFailureIsRefused) {
    struct Case {
        std::int64_t claimed;
        std::string sentence;  // empty: the upload ends
    };
    for (const Case& c : {Case{2501, "O DRAV Box diz ter recebido mais do que a.mp4 tem, então o envio parou. Mande de novo."},
                          Case{1'000'000, "O DRAV Box diz ter recebido mais do que a.mp4 tem, então o envio parou. Mande de novo."},
                          Case{2500, ""}}) {
        // One failure is needed to make the client ask for the offset, which is then answered with
        // `claimed` instead of the bytes held.
        peer.patchFaults = {500};
        peer.claimed = c.claimed;
        progress.clear();
        EXPECT_EQ(sentenceOf([&] { box::subir(*conta, file("a.mp4", 2500), "Originais", std::nullopt, envio); }),
                  c.sentence)
            << c.claimed;
        // The final 1.0 may be reported just for an upload that ended; a refused one must not look
        // complete.
        EXPECT_EQ(progress.back() == 1.0, c.sentence.empty()) << c.claimed;
    }
}

TEST_F(BoxTest, UploadEndingsAndNames) {
    auto empty = file("vazio.mp4", 0);
    box::subir(*conta, empty, "Originais", std::nullopt, envio);
    EXPECT_EQ(progress, (std::vector<std::optional<double>>{0.0, 1.0}));
    // The trailing slash leaves out the POST that creates the upload, so this shows that no part
    // was sent for an empty file.
    EXPECT_TRUE(hub.requests("/storage/v1/upload/resumable/sign/").empty());

    // A 403 is a decision, not a disturbance, so the upload ends instead of waiting and trying
    // again.
    peer.patchFaults = {403};
    EXPECT_EQ(sentenceOf([&] { box::subir(*conta, file("b.mp4", 10), "Originais", std::nullopt, envio); }),
              "O DRAV Box parou de aceitar o envio (403).");

    // The name is taken, so the new file gets an addition between name and extension instead of
    // replacing the old one.
    peer.listing = R"([{"name":"b.mp4","id":"1"}])";
    auto stamped = box::subir(*conta, file("b.mp4", 10), "Originais", std::nullopt, envio);
    EXPECT_TRUE(stamped.starts_with("u-1/Mervex/Exportados/b ")) << stamped;
    EXPECT_TRUE(stamped.ends_with(".mp4"));
    // The folder part "u-1/Mervex/Exportados/" is 22 characters long. A slash after it, from a
    // date for instance, would put the file into a subfolder.
    EXPECT_EQ(stamped.find('/', 22), std::string::npos) << stamped;

    peer.limits = R"({"max_arquivo":5})";
    // Compared in bytes, 10 against 5, although both sizes are shown as 0 MB.
    EXPECT_EQ(sentenceOf([&] { box::subir(*conta, file("c.mp4", 10), "Originais", std::nullopt, envio); }),
              "O DRAV Box do seu plano aceita arquivos de até 0 MB; este tem 0 MB.");
}

}  // namespace
}  // namespace tovik::online
