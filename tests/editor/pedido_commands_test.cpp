/*
 * Runs the opening of a request against a fake hub: it is asked for by object or by link, its
 * media are downloaded, it is marked as being edited and it becomes a project. SetUp installs one
 * handler for the hub, and the tests steer it through markFails, holding and pedido. The requests
 * the hub recorded show what was asked and what was not. A download can be held in the handler
 * until release(), which gives the cancel test its moment to act.
 */
#include "editor/account.h"
#include "editor/sheets.h"
#include "editor/project_files.h"
#include "editor_fixture.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"

#include "document/json_coding.h"
#include "document/project_file.h"
#include "online/conta.h"
#include "platform/secrets/secrets.h"

#include <condition_variable>
#include <mutex>

namespace tovik::testing {
namespace {

using fake::HubReply;
using fake::HubRequest;

// Its first eight characters, 3f2a9c1e, go into the names of the downloaded files.
const std::string kId = "3f2a9c1e-0000-4000-8000-000000000001";

class PedidoCommands : public EditorTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    Pedido pedido;
    bool markFails = false;
    // A download waits here, once asked for, until the test lets it go.
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    // The handler sets downloadAsked and then waits for as long as holding is true; release() ends
    // the wait. With holding false a download passes straight through.
    bool holding = false, downloadAsked = false;
    void release() {
        std::lock_guard lock(holdMutex);
        holding = false;
        holdChanged.notify_all();
    }

    void SetUp() override {
        EditorTest::SetUp();
        conta = fake::accountOn(hub);
        pedido = {kId, "c1", std::nullopt, "Dica da semana", std::nullopt,
                  {hub.url() + "/storage/v1/object/public/p/a.mp4", hub.url() + "/storage/v1/object/public/p/b.mov"},
                  std::nullopt, std::nullopt, std::nullopt, "novo", std::nullopt};
        hub.answer([this](const HubRequest& r) -> HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u"}})"};
            if (r.target == "/rest/v1/rpc/mervex_pedido_editando") return {markFails ? 500 : 200, "{}"};
            // Encoded at the time of the request, so a test that changes pedido changes what the
            // hub answers from then on.
            if (r.target.starts_with("/rest/v1/mervex_pedidos")) return {200, "[" + encode(pedido) + "]"};
            if (r.target.starts_with("/storage/v1/object/public/")) {
                std::unique_lock lock(holdMutex);
                downloadAsked = true;
                holdChanged.notify_all();
                // Waiting gives up the mutex, so the test can read downloadAsked and release() can
                // get in.
                holdChanged.wait(lock, [this] { return !holding; });
                return {200, "vídeo"};
            }
            return {404, "{}"};
        });
        // The names are the title, the start of the id and the place in the list, counted from 1,
        // with the extension of the address: b.mov becomes number 2.
        media->durations["Dica da semana-3f2a9c1e-1.mp4"] = 20;
        media->durations["Dica da semana-3f2a9c1e-2.mov"] = 5;
    }
    Editor& signedIn() {
        conta->entrar("a@b.c", "x");
        auto s = services();
        s.conta = conta;
        return make(s);
    }
    std::size_t downloads() const { return hub.requests("/storage/v1/object/public/").size(); }
};

TEST_F(PedidoCommands, ANewRequestIsDownloadedMarkedAndOpenedOnceThenReopened) {
    for (bool fails : {false, true}) {
        // With the folder left as it was, the second round would find the first round's project
        // and download nothing.
        fs::remove_all(tovik::ProjectFiles::folder());
        markFails = fails;
        Editor& e = signedIn();
        e.account().openPedido(pedido);
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
        ASSERT_EQ(e.error(), std::nullopt);
        ASSERT_TRUE(e.project().pedido);
        EXPECT_EQ(e.project().pedido->status, "editando");
        EXPECT_EQ(e.project().clips.size(), 2u);
        EXPECT_EQ(fs::path(e.files().fileURL()->path()).filename(), "Dica da semana.darivuvazar");
        EXPECT_TRUE(fs::exists(tovik::ProjectFiles::folder() / "Pedidos" / "Dica da semana-3f2a9c1e-2.mov"));
        writeText(e.files().fileURL()->path(), projectFileText(e.project()));  // as the first autosave does
    }
    // One call per round: the round whose mark was answered with 500 still opened without an
    // error, and did not ask again.
    EXPECT_EQ(hub.requests("/rest/v1/rpc/mervex_pedido_editando").size(), 2u);

    // Opened again: its project, no download and no backend call.
    writeText(tovik::ProjectFiles::folder() / "Outro.darivuvazar", "{not a project");
    Editor& again = signedIn();
    // Counted after signing in, which talks to the hub itself.
    auto before = hub.requests().size();
    again.account().openPedido(pedido);
    ASSERT_TRUE(spinUntil([&] { return !again.busy(); }));
    EXPECT_EQ(hub.requests().size(), before) << hub.requests().back().target;
    EXPECT_EQ(fs::path(again.files().fileURL()->path()).filename(), "Dica da semana.darivuvazar");
    EXPECT_EQ(again.project().clips.size(), 2u);
}

TEST_F(PedidoCommands, ARequestBeingEditedIsNotMarkedAndLinksOpenById) {
    pedido.status = "pronto";
    Editor& e = signedIn();
    EXPECT_FALSE(e.account().openLink("darivuvazar://pedidos/" + kId));
    EXPECT_FALSE(e.account().openLink("darivuvazar://pedido/"));
    EXPECT_FALSE(e.account().openLink("tovikmervex://pedido/" + kId));
    EXPECT_TRUE(e.account().openLink("darivuvazar://pedido/" + kId));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_EQ(e.error(), std::nullopt);
    EXPECT_EQ(e.project().pedido->status, "pronto");
    EXPECT_TRUE(hub.requests("/rest/v1/rpc/mervex_pedido_editando").empty());
    EXPECT_EQ(hub.requests("/rest/v1/mervex_pedidos").back().target.substr(0, 35), "/rest/v1/mervex_pedidos?select=id,c");

    e.account().openLink("darivuvazar://pedido/abc");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "Pedido inválido.");
    pedido.midias = {"http://outro.exemplo.com/a.mp4"};
    // A new id, so that the request opened above cannot be taken for this one and the address of
    // the media is looked at.
    pedido.id = "3f2a9c1e-0000-4000-8000-000000000002";
    e.account().openPedido(pedido);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.error(), "O vídeo do pedido não está no TOVIK Hub: http://outro.exemplo.com/a.mp4");
}

TEST_F(PedidoCommands, ACancelDuringTheDownloadOpensNothingAndLeavesNoFile) {
    Editor& e = signedIn();
    // Set before the request is opened, or the download could finish before the cancel.
    holding = true;
    e.account().openPedido(pedido);
    EXPECT_TRUE(e.cancellable());
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(holdMutex);
        return downloadAsked;
    }));
    e.cancelWork();
    // Kept in a variable because a failed ASSERT leaves the function at once, and the handler
    // would then wait on with nothing to release it.
    const bool ended = spinUntil([&] { return !e.busy(); });
    release();
    ASSERT_TRUE(ended);
    EXPECT_EQ(e.error(), std::nullopt);
    EXPECT_FALSE(e.project().pedido);
    EXPECT_FALSE(e.files().fileURL());
    EXPECT_TRUE(hub.requests("/rest/v1/rpc/mervex_pedido_editando").empty());
    const fs::path pasta = tovik::ProjectFiles::folder() / "Pedidos";
    EXPECT_TRUE(!fs::exists(pasta) || fs::is_empty(pasta));
}

TEST_F(PedidoCommands, SignedOutOnlyShowsTheSignInSheet) {
    auto s = services();
    s.conta = conta;
    Editor& e = make(s);
    // The link is accepted, so the result is true, but without a session it goes no further than
    // the sheet.
    EXPECT_TRUE(e.account().openLink("darivuvazar://pedido/" + kId));
    EXPECT_TRUE(e.sheets().loginOpen());
    EXPECT_FALSE(e.busy());
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace tovik::testing
