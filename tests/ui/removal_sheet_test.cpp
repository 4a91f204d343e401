// The removal brush screen over a lavfi clip: the frame under the playhead is
// shown, strokes enable the buttons, "Remover" hands the painted mask to the
// editor, and the removals of the video can be undone from the screen.
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "platform/media/media_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>

namespace tovik::testing {
namespace {

class RemoverScreen : public WindowTest {
protected:
    Project clipProject() {
        const fs::path video = folder_ / "cena.mp4";
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=640x360:rate=25:duration=2,drawbox=x=300:y=160:w=40:h=40:color=red:t=fill", "-c:v",
             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()});
        Project p;
        p.source = Url::file(video.string());
        Clip c;
        c.end = 2;
        p.clips = {c};
        return p;
    }
    template <class T>
    T* child(QWidget* in, const char* name) {
        T* found = in->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    void drag(QWidget* area, QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(area, &press);
        for (int i = 1; i <= 5; ++i) {
            const QPointF at = from + (to - from) * (i / 5.0);
            QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(area, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(area, &release);
    }
};

TEST_F(RemoverScreen, PaintsAnObjectAndRemovesItFromTheVideo) {
    auto* w = window(services());
    w->resize(1200, 860);
    Editor& ed = w->editor();
    ed.setProject(clipProject());
    ed.flushPendingCommit();
    ed.setTime(1.0);
    ed.sheets().setRemoverOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("remover");
    ASSERT_NE(screen, nullptr);

    auto* remover = child<QAbstractButton>(screen, "removerBotao");
    auto* limpar = child<QAbstractButton>(screen, "limpar");
    auto* desfazer = child<QAbstractButton>(screen, "desfazerTraco");
    EXPECT_FALSE(remover->isEnabled());
    EXPECT_FALSE(limpar->isEnabled());
    EXPECT_EQ(screen->findChild<QAbstractButton*>("desfazerRemocoes"), nullptr);  // no removals yet

    QWidget* area = child<QWidget>(screen, "area");
    // The frame arrives from a worker; the area is labelled once it shows.
    ASSERT_TRUE(spinUntil([&] { return !area->accessibleName().isEmpty(); }, 30000));
    EXPECT_EQ(area->accessibleName(), "Quadro do vídeo: arraste por cima do objeto para pintar");
    // The frame fills the area's height or width, centred: the box's centre.
    const double s = std::min(area->width() / 640.0, area->height() / 360.0);
    const QPointF origin((area->width() - s * 640) / 2, (area->height() - s * 360) / 2);
    drag(area, origin + QPointF(305, 170) * s, origin + QPointF(335, 190) * s);
    EXPECT_TRUE(remover->isEnabled());
    EXPECT_TRUE(desfazer->isEnabled());
    snapshot(screen, "remover-screen-painted");

    click(desfazer);
    EXPECT_FALSE(remover->isEnabled());
    drag(area, origin + QPointF(305, 170) * s, origin + QPointF(335, 190) * s);
    click(remover);
    EXPECT_FALSE(ed.sheets().removerOpen());
    ASSERT_TRUE(spinUntil([&] { return !ed.busy(); }, 60000));
    ASSERT_TRUE(ed.project().remocoes) << ed.error().value_or("");
    EXPECT_EQ(ed.project().remocoes->size(), 1u);
    EXPECT_NEAR(ed.project().remocoes->front().tempo, 1.0, 0.05);

    // Opened again: one removal of this video can be undone from here. The
    // closed screen goes first (by deferred deletion), then a new one opens.
    ASSERT_TRUE(spinUntil([&] { return w->openSheet("remover") == nullptr; }));
    ed.sheets().setRemoverOpen(true);
    QApplication::processEvents();
    screen = w->openSheet("remover");
    ASSERT_NE(screen, nullptr);
    area = child<QWidget>(screen, "area");
    ASSERT_TRUE(spinUntil([&] { return !area->accessibleName().isEmpty(); }));  // its frame, for the snapshot
    auto* undo = child<QAbstractButton>(screen, "desfazerRemocoes");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Desfazer a remoção deste vídeo");
    snapshot(screen, "remover-screen-undo");
    click(undo);
    EXPECT_FALSE(ed.project().remocoes);
    EXPECT_FALSE(ed.sheets().removerOpen());
}

TEST_F(RemoverScreen, WithoutAFrameTheSpinnerStaysAndNothingCanBeRemoved) {
    auto* w = window(services());
    w->resize(1200, 860);
    Editor& ed = w->editor();
    ed.setProject(clipProject());
    ed.flushPendingCommit();
    ed.setTime(5.0);  // past the end of the timeline: no frame to read
    ed.sheets().setRemoverOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("remover");
    ASSERT_NE(screen, nullptr);
    settle(100);  // a negative check: no frame comes
    QWidget* area = child<QWidget>(screen, "area");
    EXPECT_TRUE(area->accessibleName().isEmpty());
    drag(area, area->rect().center(), area->rect().center() + QPointF(40, 20));
    EXPECT_FALSE(child<QAbstractButton>(screen, "removerBotao")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(screen, "limpar")->isEnabled());
    snapshot(screen, "remover-screen-waiting");
}

}  // namespace
}  // namespace tovik::testing
