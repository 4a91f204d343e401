// The paused preview over a real build: whatever is added while the player
// stands still is in the picture as soon as its build is, on the playhead's
// own moment, with and without captions on screen.
#include "editor/media_processing.h"
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/render_services.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "compose/build.h"
#include "platform/media/media_fixture.h"
#include "ui/player/preview_player.h"

#include <QElapsedTimer>

#include <functional>

namespace tovik::testing {
namespace {

class PausedPreview : public WindowTest {
protected:
    fs::path make(const std::string& name, const std::string& source) {
        fs::path out = folder_ / name;
        if (!fs::exists(out))
            run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v",
                 name.ends_with(".png") ? "1" : "120", "-pix_fmt", name.ends_with(".png") ? "rgb24" : "yuv420p",
                 out.string()});
        return out;
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    Editor& ed() { return w_->editor(); }
    ui::PreviewPlayer& preview() { return static_cast<ui::PreviewPlayer&>(ed().player()); }

    // A 4 s grey video (or `video`), paused at `at`; with captions, one is
    // on screen there.
    void open(bool captions, double at, std::optional<fs::path> video = std::nullopt) {
        for (ui::EditorWindow* w : ui::EditorWindow::windows()) delete w;
        EditorServices s = services();
        s.player = std::make_shared<ui::PreviewPlayer>(ui::PreviewPlayer::Options{.workers = 2, .scale = 0.5, .sound = false});
        s.media = std::make_shared<StandardMedia>();
        // As the program builds: derived media (masks, removals) drawn too.
        s.build = [](const Project& p) { return Composer::build(p, renderServices(p)); };
        if (!video) video = make("fala.mp4", "color=c=0x303030:size=360x640:rate=30:duration=4");
        Project p = withClips({4}, video->string());
        if (captions) p.words = {Word{"Oi", 2.0, 2.4}, Word{"gente,", 2.5, 2.9}, Word{"tudo", 3.0, 3.4}};
        w_ = window(s);
        w_->resize(1280, 900);
        ed().setProject(std::move(p));
        ed().flushPendingCommit();
        ASSERT_TRUE(waitFor([&] { return ed().previews().preview() != nullptr && !ed().previews().building(); }));
        ed().timeline().seekClamped(at);
        ASSERT_TRUE(waitFor([&] { return !preview().frame().isNull() && preview().frameExact() && preview().frameTime() == at; }));
    }
    // The pixels of the frame on screen that differ from `before`.
    long changed(const QImage& before) {
        const QImage now = preview().frame().convertToFormat(QImage::Format_ARGB32);
        const QImage was = before.convertToFormat(QImage::Format_ARGB32);
        if (now.size() != was.size()) return -1;
        long differ = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) differ += now.pixel(x, y) != was.pixel(x, y);
        return differ;
    }

    ui::EditorWindow* w_ = nullptr;
};

// Each kind is added at the playhead, where its entrance starts from
// nothing; 2.3456 s lies between two ticks of the composition clock and
// rounds down to the earlier one, where a start read back from its source
// moment used to fall after the picture's time.
TEST_F(PausedPreview, whatIsAddedWhilePausedIsInThePictureAtOnce) {
    struct Kind {
        const char* name;
        std::function<void(Editor&)> add;
    };
    const fs::path picture = make("foto.png", "color=c=0xE03030:size=200x200");
    const fs::path movie = make("rua.mp4", "color=c=0x30E030:size=320x240:rate=30:duration=4");
    const std::vector<Kind> kinds = {
        {"text", [](Editor& e) { e.overlays().add(Overlay::Kind::text); }},
        {"emoji", [](Editor& e) { e.overlays().addEmoji("😀"); }},
        {"card", [](Editor& e) { e.overlays().addCard(CardKind::title); }},
        {"picture", [&](Editor& e) { e.files().addMedia(Url::file(picture.string())); }},
        {"movie", [&](Editor& e) { e.files().addMedia(Url::file(movie.string())); }},
    };
    for (bool captions : {false, true})
        for (double at : {2.3456, 1.0})
            for (const Kind& kind : kinds) {
                SCOPED_TRACE(::testing::Message() << kind.name << (captions ? ", captions" : "") << " at " << at);
                open(captions, at);
                const QImage before = preview().frame().copy();
                const auto shown = ed().previews().preview();
                int frames = 0;
                QObject scope;
                QObject::connect(&ed().previews(), &Previews::previewChanged, &scope, [&] { frames = 0; });
                QObject::connect(&preview(), &ui::PreviewPlayer::frameChanged, &scope, [&] { ++frames; });
                const std::size_t overlays = ed().project().overlays.size();
                kind.add(ed());
                ASSERT_TRUE(waitFor([&] { return ed().project().overlays.size() == overlays + 1; }));
                ed().flushPendingCommit();
                // The new build is shown, and an exact frame of it.
                ASSERT_TRUE(waitFor([&] {
                    return !ed().previews().building() && ed().previews().preview() != shown && frames > 0 &&
                           preview().frameExact();
                }));
                EXPECT_EQ(preview().frameTime(), at);
                EXPECT_GT(changed(before), 200) << "nothing new in the paused picture";
                if (at == 2.3456 && captions)
                    snapshot(w_, std::string("paused-preview-added-") + kind.name);
            }
}

// A job that makes what a frame draws from (the masks behind the person)
// ends with the paused picture drawn anew: after "Desfocar" reaches 100 %
// the blurred frame is on screen without moving the playhead. The person is
// a face (Debian's python3-skimage astronaut) over a busy pattern, which
// the blur turns into a wash.
TEST_F(PausedPreview, theBackgroundJobEndsWithItsFrameOnScreen) {
    const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
    ASSERT_TRUE(fs::exists(astronaut)) << "install python3-skimage (scripts/setup)";
    const fs::path video = folder_ / "pessoa.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=360x640:rate=30:duration=4", "-loop", "1", "-i", astronaut.string(), "-filter_complex",
         "[1:v]scale=240:240[a];[0:v][a]overlay=60:200:shortest=1", "-pix_fmt", "yuv420p", video.string()});
    open(false, 1.5, video);
    const QImage before = preview().frame().copy();
    Background blur;
    blur.kind = Background::Kind::blur;
    ed().processing().setBackground(blur);
    ASSERT_TRUE(waitFor([&] { return ed().working() == 0; }));
    ASSERT_FALSE(ed().error()) << *ed().error();
    ASSERT_EQ(ed().project().background, blur);
    ed().flushPendingCommit();
    ASSERT_TRUE(waitFor([&] { return !ed().previews().building() && preview().frameExact() && changed(before) > 2000; },
                        20000))
        << "the paused picture stayed as it was before the background";
    EXPECT_EQ(preview().frameTime(), 1.5);
    snapshot(w_, "paused-preview-background-blurred");
}

}  // namespace
}  // namespace tovik::testing
