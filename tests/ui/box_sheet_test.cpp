// The cloud box sheet against a backend on 127.0.0.1.
#include "editor/sheets.h"
#include "ui/kit/row_kit.h"
#include "ui_fixture.h"

#include "online/conta.h"
#include "online/fake_hub.h"
#include "hub_account.h"
#include "platform/secrets/secrets.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>

namespace tovik::testing {
namespace {

// Runs the cloud box sheet against a fake hub that answers sign-in, account, quota and folder
// listings with canned JSON. SetUp installs the answers and then signs in; each test hands the
// signed-in account to a window, marks the box open and waits until three rows are drawn. The
// answers read the fixture's fields at request time, so a test steers the hub by changing a field
// before the next request.
class BoxScreens : public WindowTest {
protected:
    // Members are destroyed in reverse order, so the fixture lets go of conta before the hub it
    // was made for goes away.
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    int limitsStatus = 200;
    std::string exportedName = "Aula final.mp4", originalName = "BRUTO.MOV";

    void SetUp() override {
        WindowTest::SetUp();
        conta = fake::contaNoHub(hub);
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1","email":"a@b.c"}})"};
            // The body is the same for every status: with 200 the numbers feed the quota line,
            // with 500 the message ends up in the error label.
            if (r.target == "/rest/v1/rpc/drav_box_limites")
                return {limitsStatus, R"({"uso":734003200,"cota":1073741824,"max_arquivo":104857600,"message":"cota fora do ar"})"};
            if (r.target == "/storage/v1/object/list/drav-box") {
                // The folder is told apart by the request body alone; a listing that does not
                // mention Exportados gets the single original. Two rows plus one make the three
                // the tests wait for.
                if (r.body.find("Exportados") != std::string::npos)
                    return {200, R"([{"name":")" + exportedName +
                                     R"(","id":"1","metadata":{"size":52400000},"updated_at":"2025-03-01T10:00:00Z"},
                                    {"name":"roteiro.txt","id":"2","metadata":{"size":1200}}])"};
                return {200, R"([{"name":")" + originalName + R"(","id":"3","metadata":{"size":83000000}}])"};
            }
            return {404, "{}"};
        });
        conta->entrar("a@b.c", "x");
    }
};

TEST_F(BoxScreens, TheSheetListsBothFoldersWithTheQuota) {
    auto s = services();
    s.conta = conta;
    auto* w = window(s);
    w->editor().sheets().setBoxOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("box");
    ASSERT_TRUE(sheet);
    // The lists and the quota arrive in one answer.
    ASSERT_TRUE(spinUntil([&] { return sheet->findChildren<QWidget*>("item").size() == 3; }));
    EXPECT_TRUE(sheet->findChild<QProgressBar*>("cota")->isVisible());
    const QString quota = sheet->findChild<QLabel*>("rotuloCota")->text();
    // Sizes are shown in decimal units with one place: 734003200 bytes read 734,0 MB, 1073741824
    // read 1,1 GB and 104857600 read 104,9 MB.
    EXPECT_TRUE(quota.startsWith("734,0 MB de 1,1 GB · arquivos de até 104,9 MB")) << quota.toStdString();
    // Videos (any case of the extension) open in the editor; other files do not.
    EXPECT_EQ(sheet->findChildren<QAbstractButton*>("abrir").size(), 2);
    snapshot(sheet, "box_sheet");

    // Only the quota call fails from here on; both listings still answer 200.
    limitsStatus = 500;
    sheet->findChild<QAbstractButton*>("atualizar")->click();
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QLabel*>("erro")->isVisible(); }));
    EXPECT_EQ(sheet->findChild<QLabel*>("erro")->text().toStdString(), "O TOVIK Hub recusou (500): cota fora do ar");
    // The rows drawn before the answer go by deferred deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Rows still awaiting deletion would be found by name too and push the count above three.
    EXPECT_EQ(sheet->findChildren<QWidget*>("item").size(), 3);  // the earlier lists stay
    snapshot(sheet, "box_sheet_error");
}

TEST_F(BoxScreens, AHundredCharacterNameIsCutInTheMiddleAndEveryOpenButtonStaysInSight) {
    exportedName = "Entrevista com a equipe de produto sobre o lançamento da nova linha de cosméticos veganos - corte final.mp4";
    originalName = "GRAVACAO_BRUTA_camera_A_entrevista_com_a_equipe_de_produto_sobre_o_lancamento_da_nova_linha_V2_final.MOV";
    // size() counts UTF-8 bytes, so ç and é count twice: 109 bytes for 107 characters. The other
    // name is plain ASCII, 104 either way.
    ASSERT_GE(exportedName.size(), 100u);
    ASSERT_GE(originalName.size(), 100u);
    auto s = services();
    s.conta = conta;
    auto* w = window(s);
    w->editor().sheets().setBoxOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("box");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(spinUntil([&] { return sheet->findChildren<QWidget*>("item").size() == 3; }));
    settle(5);
    EXPECT_EQ(sheet->height(), 520);
    const QList<QAbstractButton*> buttons = sheet->findChildren<QAbstractButton*>("abrir");
    ASSERT_EQ(buttons.size(), 2);
    for (QAbstractButton* open : buttons) {
        // Wholly inside the sheet, not pushed past the list's right edge.
        const QRect inSheet(open->mapTo(sheet, QPoint(0, 0)), open->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet)) << inSheet.x() << "+" << inSheet.width();
        // Lying inside the sheet's rectangle is not enough, since a parent in between can still
        // clip the button; the visible region shows such a cut.
        EXPECT_TRUE(open->visibleRegion().boundingRect().width() == open->width());
    }
    for (ui::rows::LinhaCortada* name : sheet->findChildren<ui::rows::LinhaCortada*>("nome")) {
        // Skips roteiro.txt, which is short enough to need no cut.
        if (name->full().size() < 100) continue;
        EXPECT_TRUE(name->text().contains(QChar(0x2026))) << name->text().toStdString();
        // An ellipsis with the extension still at the end means the cut fell before the ending, so
        // the file type stays readable.
        EXPECT_TRUE(name->text().endsWith(".mp4") || name->text().endsWith(".MOV")) << "the end of the name stays";
    }
    snapshot(sheet, "box_sheet_long_names");
}

}  // namespace
}  // namespace tovik::testing
