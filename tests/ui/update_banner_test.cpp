// The start screen's update banner: shown once the manifest offers a newer
// version, with its notes, the progress and the failure.
#include "ui_fixture.h"
#include "update_fixture.h"

#include <QAbstractButton>
#include <QLabel>

namespace tovik::testing {
namespace {

class UpdateBanner : public WindowTest {
protected:
    std::unique_ptr<OnlineScreens> online;

    void SetUp() override {
        WindowTest::SetUp();
        online = std::make_unique<OnlineScreens>(folder_);
    }
    void TearDown() override {
        online->atualizacao->aguardar();
        WindowTest::TearDown();
        online.reset();
    }
};

TEST_F(UpdateBanner, AppearsWithTheOfferAndShowsProgressThenTheFailure) {
    auto s = services();
    s.atualizacao = online->atualizacao;
    online->manifestStatus = 404;
    auto* w = window(s);
    auto* banner = w->findChild<QWidget*>("bannerAtualizacao");
    ASSERT_TRUE(banner);
    // The window's first look checks the manifest; nothing offered, no banner.
    ASSERT_TRUE(spinUntil([&] { return online->hub.requests("/downloads/").size() == 1; }));
    ASSERT_TRUE(spinUntil(workersIdle));  // the check ends
    settle(50);                           // a negative check: its failure shows no banner
    EXPECT_FALSE(banner->isVisible());

    online->manifestStatus = 200;
    online->atualizacao->conferir(true, "0.1");
    ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->findChild<QLabel*>("tituloAtualizacao")->text(), "TOVIK Mervex 2.0 disponível");
    auto* atualizar = banner->findChild<QAbstractButton*>("atualizar");
    ASSERT_TRUE(atualizar);
    EXPECT_TRUE(atualizar->isVisible());
    snapshot(w, "home_update_banner");

    online->packageDelayMs = 800;
    atualizar->click();
    auto* andamento = banner->findChild<QLabel*>("andamentoAtualizacao");
    ASSERT_TRUE(spinUntil([&] { return andamento->isVisible(); }));
    EXPECT_TRUE(andamento->text().startsWith("Baixando a versão 2.0…"));
    EXPECT_FALSE(atualizar->isVisible());
    snapshot(banner, "home_update_banner_progress");
    auto* erro = banner->findChild<QLabel*>("erroAtualizacao");
    ASSERT_TRUE(spinUntil([&] { return erro->isVisible() && atualizar->isVisible(); }, 10000));
    EXPECT_EQ(erro->text(), "O arquivo baixado não confere (sha256). Tente de novo.");
    EXPECT_EQ(online->quits, 0);
    snapshot(w, "home_update_banner_error");

    // A later manifest with nothing newer withdraws the offer and the banner.
    online->atualizacao->conferir(true, "2.0");
    ASSERT_TRUE(spinUntil([&] { return !banner->isVisible(); }));
}

}  // namespace
}  // namespace tovik::testing
