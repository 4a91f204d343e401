/*
 * Checks how the box and scheduling commands treat the account, with a fake hub in place of the
 * network. The fixture builds one account on that hub and hands it to the editor, so signing in
 * through conta changes what the editor may do. Signed out, the commands open the login sheet and
 * send the hub nothing; signed in, a box video is downloaded into the cache and opened as a
 * project.
 */
#include "editor/account.h"
#include "editor/sheets.h"
#include "editor/project_files.h"
#include "editor_fixture.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"

#include "online/box.h"
#include "online/conta.h"
#include "online/instagram.h"
#include "platform/folders/folders.h"
#include "platform/secrets/secrets.h"

namespace tovik::testing {
namespace {

class BoxCommands : public EditorTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;

    void SetUp() override {
        EditorTest::SetUp();
        conta = fake::accountOn(hub);
        // Signing in and opening a box video use these replies: the password gives the tokens, the
        // account call the user id, the sign call a relative address, and that address under
        // /storage/v1 the bytes. Anything else gets a 404, so a wrongly built path fails the test.
        hub.answer([](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1"}})"};
            if (r.target == "/storage/v1/object/sign/drav-box/u-1/Mervex/Originais/aula%20box.mov")
                return {200, R"({"signedURL":"/object/sign/drav-box/x?token=t"})"};
            if (r.target == "/storage/v1/object/sign/drav-box/x?token=t") return {200, "video"};
            return {404, "{}"};
        });
        // The downloaded bytes are just the text "video", so the length has to come from the fake
        // media, keyed by file name.
        media->durations["aula box.mov"] = 12;
    }
    Editor& editor() {
        auto s = services();
        s.conta = conta;
        return make(s);
    }
};

TEST_F(BoxCommands, SignedOutTheBoxCommandsAskForTheAccount) {
    Editor& e = editor();
    e.account().sendToBox();
    EXPECT_TRUE(e.sheets().loginOpen());
    // Closed by hand so that the next check passes only if its own command opens the sheet.
    e.sheets().setLoginOpen(false);
    e.account().openFromBox({"u-1/Mervex/Originais/a.mov", "a.mov", 5, std::nullopt});
    EXPECT_TRUE(e.sheets().loginOpen());
    e.sheets().setLoginOpen(false);
    // With no video nothing starts; with one, the account is asked for first.
    e.account().scheduleReels({"c1", "loja", std::nullopt}, "oi", std::nullopt, std::nullopt);
    EXPECT_FALSE(e.sheets().loginOpen());
    EXPECT_FALSE(e.busy());
    Project p;
    p.source = Url::file((folder_ / "a.mov").string());
    e.setProject(p);
    e.account().scheduleReels({"c1", "loja", std::nullopt}, "oi", std::nullopt, online::instagram::Teste::manual);
    EXPECT_TRUE(e.sheets().loginOpen());
    EXPECT_FALSE(e.busy());
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(BoxCommands, ABoxVideoOpensAsANewProjectFromTheCache) {
    conta->entrar("a@b.c", "x");
    Editor& e = editor();
    e.account().openFromBox({"u-1/Mervex/Originais/aula box.mov", "aula box.mov", 5, std::nullopt});
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_EQ(e.error(), std::nullopt);
    ASSERT_TRUE(e.project().source);
    EXPECT_EQ(e.project().source->path(), (folders::cache() / "DRAV Box" / "aula box.mov").string());
    EXPECT_EQ(fs::path(e.files().fileURL()->path()).filename(), "aula box.darivuvazar");
}

}  // namespace
}  // namespace tovik::testing
