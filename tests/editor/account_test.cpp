// The account link and the explainer as screens use them: answers on the
// main thread, failures as sentences, answers dropped with their screen.
#include "document/json_coding.h"
#include "editor/account.h"
#include "editor/explainer.h"
#include "editor/sheets.h"
#include "editor_fixture.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"

#include "platform/secrets/secrets.h"

#include <QThread>

namespace tovik::testing {
namespace {

// Signs in against a fake hub and checks what a screen gets to see: answers, change signals and
// refusals. The hub's handler accepts a password request whose body contains "certa", refuses
// other passwords with 400, and names the user when the account is asked for. Tests get their
// editor from editor(), which puts this account among the services; SetUp has to run first, as it
// creates conta.
class AccountFeature : public EditorTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;

    void SetUp() override {
        EditorTest::SetUp();
        conta = fake::accountOn(hub);
        hub.answer([](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos) {
                if (r.body.find("certa") == std::string::npos)
                    return {400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})"};
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            }
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1","email":"a@b.c"}})"};
            return {404, "{}"};
        });
    }
    Editor& editor() {
        auto s = services();
        s.conta = conta;
        return make(s);
    }
};

TEST_F(AccountFeature, SignInAnswersOnTheMainThreadAndTellsEveryChangeThere) {
    Editor& e = editor();
    AccountLink& link = e.account().link();
    std::vector<bool> changesOnMain;
    // Connected without a context object, the lambda runs in whichever thread emits the signal, so
    // it records the real one.
    QObject::connect(&link, &AccountLink::contaChanged, [&] {
        changesOnMain.push_back(QThread::currentThread() == qApp->thread());
    });
    QObject screen;

    // The outer optional is empty until the answer comes; the inner one holds the refusal, or
    // nothing on success.
    std::optional<std::optional<std::string>> refused;
    link.entrar("a@b.c", "errada", &screen, [&](std::optional<std::string> f) { refused = f; });
    ASSERT_TRUE(spinUntil([&] { return refused.has_value(); }));
    ASSERT_TRUE(refused->has_value());
    EXPECT_FALSE((*refused)->empty());
    EXPECT_FALSE(link.entrou());

    std::optional<std::optional<std::string>> accepted;
    link.entrar("a@b.c", "certa", &screen, [&](std::optional<std::string> f) { accepted = f; });
    ASSERT_TRUE(spinUntil([&] { return accepted.has_value(); }));
    EXPECT_EQ(*accepted, std::nullopt);
    EXPECT_TRUE(link.entrou());
    // The signal may come later than the answer, so it is waited for.
    ASSERT_TRUE(spinUntil([&] { return !changesOnMain.empty(); }));
    for (bool onMain : changesOnMain) EXPECT_TRUE(onMain);
}

TEST_F(AccountFeature, AnAnswerForAScreenThatIsGoneIsDropped) {
    Editor& e = editor();
    bool answered = false;
    {
        QObject screen;
        e.account().link().entrar("a@b.c", "certa", &screen, [&](std::optional<std::string>) { answered = true; });
    }
    // The sign-in itself still completes; the wait after it gives a late callback time to show up.
    ASSERT_TRUE(spinUntil([&] { return e.account().link().entrou(); }));
    settle(50);
    EXPECT_FALSE(answered);
}

TEST_F(AccountFeature, TheExplainerVoiceNeedsTheAccountAndSaysSo) {
    Editor& e = editor();
    QObject screen;
    std::optional<Explainer::End> end;
    e.explainer().render(Json::object(), std::nullopt, "marin", true, CancelToken(), &screen, {},
                         [&](Explainer::End x) { end = x; });
    // No spinning here: without an account the end is reported before render returns.
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->cancelled);
    EXPECT_EQ(end->erro, "Entre com a sua conta TOVIK.");
    EXPECT_TRUE(e.sheets().loginOpen());
}

}  // namespace
}  // namespace tovik::testing
