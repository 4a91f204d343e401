// Object removal through the Editor over a lavfi clip: patches saved, the
// processed copy rendered before the step, undo and the cache's copies.
#include "editor/editor_fixture.h"
#include "platform/media/media_fixture.h"
#include "tools/backdrop.h"
#include "tools/person_mattes.h"
#include "tools/removal.h"
#include "editor/media_processing.h"

#include <algorithm>

namespace tovik::testing {
namespace {

// Tests hand a hand-painted mask to the removal job, or a background to the backdrop job, then
// compare the project with the files the job left on disk. What is on disk decides which processed
// copies count as usable, so several checks ask the cache again after a change.
class ObjectRemovalMedia : public EditorTest {
protected:
    fs::path clip() {
        fs::path out = folder_ / "cena.mp4";
        // The red box covers x 140 to 170 and y 70 to 100 of a 320x180 picture; the masks below
        // are placed against those numbers.
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=320x180:rate=25:duration=1.5,drawbox=x=140:y=70:w=30:h=30:color=red:t=fill", "-c:v",
             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
        return out;
    }
    // White over the box, transparent elsewhere.
    static Image painted(int x, int y, int w, int h) {
        // The mask has the video's own size, so its coordinates are video pixels. Nothing clips
        // the rectangle: callers must keep it inside 320x180.
        Image mask(320, 180);
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col) {
                // Four bytes for each pixel, all set to 255, so a painted pixel is opaque white.
                std::uint8_t* p = mask.row(row) + 4 * col;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        return mask;
    }
    void idle(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000)); }
};

TEST_F(ObjectRemovalMedia, RemovesRendersAndUndoes) {
    const fs::path video = clip();
    Project p;
    p.source = Url::file(video.string());
    Clip c;
    c.start = 0, c.end = 1.5;
    p.clips = {c};
    Editor& e = opened(p);
    const auto copies = cachedRemovalCopies();

    // The mask leaves 4 pixels around the box: 140 - 4 = 136, 70 - 4 = 66, and 30 + 8 = 38 for
    // each side.
    e.processing().removerObjeto(*p.source, std::nullopt, 0.5, painted(136, 66, 38, 38));
    idle(e);
    ASSERT_TRUE(e.project().remocoes) << e.error().value_or("");
    ASSERT_EQ(e.project().remocoes->size(), 1u);
    const Remocao first = e.project().remocoes->front();
    // No file in the removal means it belongs to the project's source, matching the nullopt passed
    // to the call.
    EXPECT_FALSE(first.file);
    EXPECT_EQ(first.tempo, 0.5);
    EXPECT_GT(first.w, 0);
    const auto folders = tools::removal::defaultFolders();
    // The patch and the mask are separate files, both found from the removal's own fields and the
    // folder. Undo relies on them staying there.
    EXPECT_TRUE(fs::exists(tools::removal::patchFile(first, folders.patches)));
    EXPECT_TRUE(fs::exists(tools::removal::maskFile(first, folders.patches)));
    EXPECT_EQ(e.notice(), "Objeto removido do vídeo inteiro (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);
    const auto one = copies->copies(e.project());
    ASSERT_EQ(one.size(), 1u);

    // The second render takes both removals; the copy is another file.
    e.processing().removerObjeto(*p.source, std::nullopt, 1.0, painted(10, 10, 20, 20));
    idle(e);
    ASSERT_EQ(e.project().remocoes->size(), 2u) << e.error().value_or("");
    const auto two = copies->copies(e.project());
    ASSERT_EQ(two.size(), 1u);
    // A different file for each set of removals lets the earlier render stay in the cache, and the
    // last check of this test needs it.
    EXPECT_NE(two.begin()->second, one.begin()->second);

    // Dropping the removals needs no render, so the project is checked at once. The files are not
    // deleted, which is why undo below finds the same copies without a new job.
    e.processing().desfazerRemocoes(std::nullopt);
    EXPECT_FALSE(e.project().remocoes);
    EXPECT_TRUE(copies->copies(e.project()).empty());
    EXPECT_EQ(e.notice(), "Remoção desfeita: o vídeo voltou ao original");
    e.undo();
    EXPECT_EQ(copies->copies(e.project()), two);

    // A removal whose patch is gone no longer counts.
    fs::remove(tools::removal::patchFile(e.project().remocoes->back(), folders.patches));
    // Without the second patch the project counts as having the first removal alone, and the copy
    // rendered for that set is found again.
    EXPECT_EQ(copies->copies(e.project()), one);
}

TEST_F(ObjectRemovalMedia, NothingPaintedChangesNothing) {
    const fs::path video = clip();
    Project p;
    p.source = Url::file(video.string());
    Clip c;
    c.end = 1.5;
    p.clips = {c};
    Editor& e = opened(p);
    // A fresh image has no painted pixel, so there is nothing to build a patch from; the job must
    // end with an error and leave the project without removals.
    e.processing().removerObjeto(*p.source, std::nullopt, 0.5, Image(320, 180));
    idle(e);
    EXPECT_FALSE(e.project().remocoes);
    EXPECT_EQ(e.error(), "Não deu para montar o remendo");
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

TEST_F(ObjectRemovalMedia, ABackgroundIsSetAfterItsCopiesAreRenderedAndClearedAtOnce) {
    const fs::path video = clip();
    Project p;
    p.source = Url::file(video.string());
    Clip a, b;
    // The clips leave a gap from 0.7 to 0.8, yet both play the same file, so the busy text counts
    // one piece of work, not two.
    a.end = 0.7, b.start = 0.8, b.end = 1.5;
    p.clips = {a, b};  // one file: one copy
    Editor& e = opened(p);
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    std::vector<std::string> busy;
    // The signal also fires when the work ends and the text is gone, so only real texts are
    // collected.
    QObject::connect(&e, &Editor::busyChanged, [&] {
        if (e.busy()) busy.push_back(*e.busy());
    });
    // The counter does not start at zero for this test, so differences are compared instead of
    // totals.
    const long separatedBefore = tools::backdrop::separatedFrames();
    e.processing().setBackground(green);
    EXPECT_FALSE(e.project().background);  // not before the copies exist
    idle(e);
    auto shown = [&](std::string_view start) {
        return std::any_of(busy.begin(), busy.end(), [&](const std::string& b) { return b.starts_with(start); });
    };
    EXPECT_TRUE(shown("Separando a pessoa do fundo (1 de 1)…"));
    const long separated = tools::backdrop::separatedFrames() - separatedBefore;
    EXPECT_GT(separated, 0);
    ASSERT_EQ(e.project().background, green) << e.error().value_or("");
    // Only the seconds the clips play, [0, 1.5], in tenths; no copy of the video is written.
    EXPECT_TRUE(tools::backdrop::separated(video, 0, 1.5, tools::backdrop::defaultFolder()));
    // Separation stops at 1.5, where the last clip ends; asking for one tenth more must find
    // nothing.
    EXPECT_FALSE(tools::backdrop::separated(video, 0, 1.6, tools::backdrop::defaultFolder()));
    auto movies = [] {
        int n = 0;
        // The search goes into subfolders, and each match adds one because the comparison converts
        // to 0 or 1.
        for (const auto& entry : fs::recursive_directory_iterator(tools::backdrop::defaultFolder()))
            n += entry.path().extension() == ".mov";
        return n;
    };
    EXPECT_EQ(movies(), 0);
    EXPECT_EQ(steps(e), 1);

    // Another colour finds the person already separated: it only blends.
    busy.clear();
    Background blue = green;
    blue.color = "#0000FF";
    e.processing().setBackground(blue);
    idle(e);
    ASSERT_EQ(e.project().background, blue) << e.error().value_or("");
    EXPECT_TRUE(shown("Trocando o fundo (1 de 1)…"));
    EXPECT_FALSE(shown("Separando a pessoa do fundo ("));
    // The total is the same as after the first background, so changing the colour separated no
    // further frame.
    EXPECT_EQ(tools::backdrop::separatedFrames() - separatedBefore, separated);
    EXPECT_EQ(movies(), 0);
    e.undo();
    ASSERT_EQ(e.project().background, green);

    // Clearing needs no copy, so it takes effect before the call returns, and undo brings the
    // green one back.
    e.processing().setBackground(std::nullopt);
    EXPECT_FALSE(e.project().background);
    e.undo();
    EXPECT_EQ(e.project().background, green);
}

}  // namespace
}  // namespace tovik::testing
