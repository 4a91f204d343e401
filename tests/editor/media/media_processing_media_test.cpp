// Reversed clips and keyed media overlays through the Editor, over lavfi
// files and the real media tools (copies go to the test's private cache).
#include "editor/editor_fixture.h"
#include "editor/project_files.h"
#include "platform/media/media_fixture.h"
#include "tools/prepared_media.h"
#include "tools/reverse.h"
#include "editor/media_processing.h"

#include <fstream>
#include <set>

namespace tovik::testing {
namespace {

// Each test encodes a small clip, opens a project on it, starts a job through processing() or
// files(), and waits for idle() before it reads the project, the messages and the undo steps.
class MediaProcessingMedia : public EditorTest {
protected:
    EditorServices realMedia() {
        EditorServices s = services();
        s.media = std::make_shared<StandardMedia>();
        return s;
    }
    // The source is any lavfi expression, so one helper makes both the moving test picture and a
    // flat colour. The files have no sound stream.
    fs::path clipFile(const std::string& name, const std::string& source) {
        fs::path out = folder_ / name;
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:v",
             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
        return out;
    }
    Project speaker(const fs::path& video) {
        Project p;
        p.source = Url::file(video.string());
        Clip c;
        // The range starts and ends inside the 3 s video, so a range that is lost or reset to the
        // whole file shows up in the checks.
        c.start = 0.5, c.end = 2.5;
        p.clips = {c};
        return p;
    }
    void idle(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 30000)); }
};

TEST_F(MediaProcessingMedia, AClipPlaysBackwardsAndForwardsAgain) {
    const fs::path video = clipFile("fala.mp4", "testsrc2=size=160x90:rate=30:duration=3");
    Editor& e = opened(speaker(video), realMedia());
    // The id is copied before the job starts; jobs are given the clip by id, not by its position
    // or a reference.
    const Uuid id = e.project().clips[0].id;
    e.processing().toggleReverse(id);
    idle(e);
    const Clip& reversed = e.project().clips[0];
    // The job may end without setting an error, so the message falls back to empty text instead of
    // dereferencing.
    ASSERT_TRUE(reversed.reverso) << e.error().value_or("");
    // The clip's former range and file are kept in reverso, which is what the second toggle
    // restores. The file is empty there because the clip played the project's source.
    EXPECT_EQ(reversed.reverso->start, 0.5);
    EXPECT_EQ(reversed.reverso->end, 2.5);
    EXPECT_FALSE(reversed.reverso->file);
    EXPECT_EQ(reversed.start, 0);
    // The copy holds just the reversed stretch, so the clip now runs from 0 to 2.5 - 0.5 = 2 s.
    // The tolerance is a little over one frame at 30 frames a second.
    EXPECT_NEAR(reversed.end, 2.0, 0.05);
    EXPECT_TRUE(fs::exists(reversed.file->path()));
    EXPECT_EQ(e.notice(), "Trecho de trás para frente (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);

    // There is no wait after this call: going forwards again needs no render, and the clip must be
    // back before the call returns.
    e.processing().toggleReverse(id);
    EXPECT_FALSE(e.project().clips[0].reverso);
    EXPECT_EQ(e.project().clips[0].start, 0.5);
    // Undo takes back the second toggle alone, so the clip is reversed again.
    e.undo();
    EXPECT_TRUE(e.project().clips[0].reverso);
}

TEST_F(MediaProcessingMedia, AClipDeletedWhileItRendersRecordsNothing) {
    const fs::path video = clipFile("fala.mp4", "testsrc2=size=160x90:rate=30:duration=3");
    Editor& e = opened(speaker(video), realMedia());
    const Uuid id = e.project().clips[0].id;
    e.processing().toggleReverse(id);
    e.change([](Project& p) { p.clips.clear(); });  // before the job's first turn
    idle(e);
    // The job outlives its clip. It must not bring the clip back, report success or raise an error
    // about something the user has already deleted.
    EXPECT_TRUE(e.project().clips.empty());
    EXPECT_FALSE(e.notice());
    EXPECT_FALSE(e.error());
    EXPECT_EQ(steps(e), 1);  // the deletion alone
}

TEST_F(MediaProcessingMedia, AnUnreadablePictureStillTakesItsShapeButSaysSo) {
    const fs::path video = clipFile("fala.mp4", "testsrc2=size=160x90:rate=30:duration=3");
    // Text under a picture's extension, placed beside the video, so that the path exists and it is
    // the reading that fails.
    const fs::path broken = fs::path(video).replace_filename("quebrada.png");
    { std::ofstream(broken) << "not a picture"; }
    Project p = speaker(video);
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.media = Url::file(broken.string());
    o.layout = MediaLayout::window;
    o.duration = 1;
    p.overlays = {o};
    Editor& e = opened(p, realMedia());
    // The edit arrives as a function on the overlay, together with the busy text to show while the
    // media is prepared.
    e.processing().setMedia(o.id, "Preparando a mídia…", [](Overlay& x) { x.windowShape = WindowShape::circle; });
    idle(e);
    // Failing to prepare the picture does not drop the user's edit: the new shape is kept as one
    // undo step, and the error is shown beside it.
    EXPECT_EQ(e.project().overlays[0].windowShape, WindowShape::circle);
    EXPECT_EQ(e.error(), "Não deu para ler a imagem");
    EXPECT_EQ(steps(e), 1);
}

TEST_F(MediaProcessingMedia, TheCornerKeyIsPreparedBeforeItEntersTheProject) {
    const fs::path video = clipFile("fala.mp4", "testsrc2=size=160x90:rate=30:duration=3");
    // A frame of a single colour, so the key taken from a corner is the same whichever corner is
    // sampled.
    const fs::path green = clipFile("verde.mp4", "color=c=0x00FF00:size=160x90:rate=30:duration=2");
    Project p = speaker(video);
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.media = Url::file(green.string());
    // The overlay uses the 2 s file from 0.5 for 1 s, that is the stretch from 0.5 to 1.5.
    o.sourceStart = 0.5;
    o.duration = 1;
    p.overlays = {o};
    Editor& e = opened(p, realMedia());
    e.processing().setChroma(o.id, "canto", 0.2);
    idle(e);
    const Overlay& keyed = e.project().overlays[0];
    ASSERT_TRUE(keyed.chroma) << e.error().value_or("");
    EXPECT_EQ(keyed.chromaTolerance, 0.2);
    // The copy is looked up from the keyed overlay's own fields, so this also checks that the
    // stored settings lead to the file the job wrote.
    auto copy = tools::preparedFor(keyed, tools::preparedFolder());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(fs::exists(copy->file));
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(e.notice());
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

// The parameters are taken by value so that they live in the coroutine's frame while it is
// suspended. The shared slot stays valid even if the waiting side has given up.
QCoro::Task<> measureUpright(std::optional<Url> url, std::shared_ptr<std::optional<std::optional<Size>>> out) {
    *out = co_await tovik::ProjectFiles::uprightSize(std::make_shared<StandardMedia>(), std::move(url));
}

class UprightSize : public EditorTest {
protected:
    std::optional<Size> upright(std::optional<Url> url) {
        auto out = std::make_shared<std::optional<std::optional<Size>>>();
        measureUpright(std::move(url), out);
        EXPECT_TRUE(spinUntil([&] { return out->has_value(); }, 10000));
        // A time-out and a file without a size both come back as no value, but the time-out has
        // already failed the test on the line above.
        return out->value_or(std::nullopt);
    }
};

TEST_F(UprightSize, AQuarterTurnSwapsTheSidesAndSoundHasNone) {
    const fs::path plain = folder_ / "plano.mp4", turned = folder_ / "de-pe.mp4", sound = folder_ / "som.m4a";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=320x180:rate=10:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         plain.string()});
    // Stream copy leaves the coded picture at 320x180 and changes just the turn in the metadata,
    // so a result of 180x320 can only come from reading that turn.
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy", "-metadata:s:v:0",
         "rotate=90", turned.string()});
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
         "-c:a", "aac", sound.string()});
    EXPECT_EQ(upright(Url::file(plain.string())), (Size{320, 180}));
    EXPECT_EQ(upright(Url::file(turned.string())), (Size{180, 320}));
    // Three ways to have no size: a file with sound alone, a path that does not exist, and no URL
    // at all. None of them may hang or throw.
    EXPECT_EQ(upright(Url::file(sound.string())), std::nullopt);
    EXPECT_EQ(upright(Url::file((folder_ / "sumiu.mp4").string())), std::nullopt);
    EXPECT_EQ(upright(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

// Answers the save panel with a chosen file and remembers what it showed.
class SavingShell : public HeadlessShell {
public:
    // Set this before the editor asks. Left empty, the panel answers with no file.
    std::optional<fs::path> target;
    std::vector<fs::path> revealed;
    std::string proposed;
    // The answer is given before the call returns, so the test needs no dialog. The proposed name
    // is kept but has no effect on the path that is answered.
    void chooseSaveFile(const fs::path&, const std::string& name, const FileTypes&,
                        ShellAnswer<std::optional<fs::path>> answer) override {
        proposed = name;
        answer(target);
    }
    void reveal(const std::vector<fs::path>& files) override { revealed = files; }
};

// Adds nothing of its own; it reuses the helpers above under a separate suite name.
class AutoCoverMedia : public MediaProcessingMedia {};

TEST_F(AutoCoverMedia, TheCoverIsWrittenAndShown) {
    const fs::path video = clipFile("Aula.mp4", "testsrc2=size=320x568:rate=10:duration=3");
    auto shell = std::make_shared<SavingShell>();
    shell->target = folder_ / "capa.png";
    EditorServices s = realMedia();
    // The test keeps its own pointer to the shell, so it can read what was proposed and revealed
    // afterwards.
    s.shell = shell;
    Editor& e = opened(speaker(video), s);
    e.files().autoCover();
    idle(e);
    EXPECT_FALSE(e.error()) << *e.error();
    // The proposal is built from the video's name, Aula.mp4, while the file is written where the
    // panel's answer says.
    EXPECT_EQ(shell->proposed, "Aula-capa.png");
    EXPECT_TRUE(fs::exists(folder_ / "capa.png"));
    EXPECT_EQ(shell->revealed, std::vector<fs::path>{folder_ / "capa.png"});
    EXPECT_EQ(steps(e), 0);  // the project is not changed
}


// A reverse stopped half way: the window is free at once, the render ends
// within a second, and neither its copy nor a partial of it is left; the
// project is as it was.
TEST_F(MediaProcessingMedia, AReverseCancelledHalfWayLeavesNoFileAndNoStep) {
    const fs::path video = clipFile("longa.mp4", "testsrc2=size=640x360:rate=30:duration=40");
    Project p = speaker(video);
    // With the start at 0.5 this leaves 38.5 s to reverse, long enough for the cancel to arrive
    // while the render is still running.
    p.clips[0].end = 39;
    Editor& e = opened(p, realMedia());
    const Uuid id = e.project().clips[0].id;
    // Copies other tests of this process made stay; nothing new may join them.
    const auto namesNow = [] {
        std::set<fs::path> names;
        std::error_code ec;
        // With the error code, a folder that does not exist yet counts as empty instead of
        // throwing.
        if (fs::exists(tools::reversedFolder(), ec))
            for (const auto& entry : fs::directory_iterator(tools::reversedFolder())) names.insert(entry.path());
        return names;
    };
    const std::set<fs::path> before = namesNow();
    e.processing().toggleReverse(id);
    // A percentage in the busy text shows that the render is under way; cancelling sooner could
    // stop the job before it had written anything.
    ASSERT_TRUE(spinUntil([&] { return e.busy() && e.busy()->find('%') != std::string::npos; }, 30000));
    ASSERT_TRUE(e.cancellable());
    e.cancelWork();
    // Nothing is waited for here: cancelWork() itself has to free the window, even though the
    // render may still be winding down.
    EXPECT_FALSE(e.busy());
    // The folder may be compared only after working() drops to zero, because until then the render
    // can still hold a partial file.
    ASSERT_TRUE(spinUntil([&] { return e.working() == 0; }, 5000));
    EXPECT_FALSE(e.project().clips[0].reverso);
    EXPECT_EQ(steps(e), 0);
    EXPECT_FALSE(e.error());
    for (const fs::path& left : namesNow())
        if (!before.contains(left)) ADD_FAILURE() << "left behind: " << left;
}

}  // namespace
}  // namespace tovik::testing
