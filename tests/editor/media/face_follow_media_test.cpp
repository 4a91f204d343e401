// Face follow on real frames: a still of a face (Debian's python3-skimage
// astronaut) padded off-centre into a 1920×1080 video, framed in a vertical
// project by the composition's own framing.
#include "compose/framing.h"
#include "editor/auto_edit.h"
#include "document/tovik_error.h"
#include "editor/editor_fixture.h"
#include "platform/media/media_fixture.h"

namespace tovik::testing {
namespace {

const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
// The face's centre in the 512×512 still, scaled to 900 px and placed at (900, 90).
const double faceX = (900 + 222 * 900.0 / 512) / 1920, faceY = (90 + 118 * 900.0 / 512) / 1080;

struct Outcome {
    std::optional<AutoEdit::Faced> faced;
    std::optional<std::string> error;
};

QCoro::Task<> collect(Project p, std::shared_ptr<Outcome> out, std::shared_ptr<bool> done) {
    try {
        out->faced = co_await AutoEdit::withFaces(std::move(p));
    } catch (const TovikError& e) {
        out->error = e.what();
    }
    *done = true;
}

// The early search of the automatic edit on `early`, then its step on `cut`.
QCoro::Task<> collectAhead(Project early, Project cut, int niceness, std::shared_ptr<Outcome> out,
                           std::shared_ptr<bool> done) {
    try {
        AutoEdit::FaceStep step = AutoEdit::facesAhead(std::move(early), niceness);
        out->faced = co_await step(std::move(cut));
    } catch (const TovikError& e) {
        out->error = e.what();
    }
    *done = true;
}

class FaceFollowMedia : public MediaFolder {
protected:
    void SetUp() override {
        app();
        MediaFolder::SetUp();
    }

    Outcome follow(Project p) {
        auto out = std::make_shared<Outcome>();
        auto done = std::make_shared<bool>(false);
        collect(std::move(p), out, done);
        EXPECT_TRUE(spinUntil([&] { return *done; }, 60000));
        return *out;
    }

    Outcome followAhead(Project early, Project cut, int niceness = 0) {
        auto out = std::make_shared<Outcome>();
        auto done = std::make_shared<bool>(false);
        collectAhead(std::move(early), std::move(cut), niceness, out, done);
        EXPECT_TRUE(spinUntil([&] { return *done; }, 60000));
        return *out;
    }

    fs::path paddedFace() {
        fs::path out = folder_ / "rosto.mp4";
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "color=c=gray:size=1920x1080:rate=10:duration=3", "-loop", "1", "-i", astronaut.string(),
             "-filter_complex", "[1:v]scale=900:900[a];[0:v][a]overlay=900:90:shortest=1", "-c:v", "libx264",
             "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
        return out;
    }
};

TEST_F(FaceFollowMedia, theVerticalCropOfAFollowedClipIsCentredOnTheFace) {
    ASSERT_TRUE(fs::exists(astronaut)) << "install python3-skimage (scripts/setup)";
    Project p;
    p.source = Url::file(paddedFace().string());
    Clip c;
    c.start = 0, c.end = 3;
    p.clips = {c};
    Outcome out = follow(p);
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_EQ(out.faced->found, 1);
    const Clip& faced = out.faced->project.clips[0];
    ASSERT_TRUE(faced.x && faced.y);
    EXPECT_NEAR(*faced.x, faceX, 0.02);
    EXPECT_NEAR(*faced.y, faceY, 0.02);
    EXPECT_FALSE(faced.track);  // a still face needs no moving track

    const Size frame = out.faced->project.size();  // vertical: 1080×1920
    ASSERT_LT(frame.width, frame.height);
    auto cropCentre = [&](const Clip& clip) {
        Composer::Placement pl = Composer::frame({0, clip.duration(), clip, {1920, 1080}, {}, 0}, 1.0, frame, false);
        return (frame.width / 2 - pl.rect.x) / pl.rect.width;  // fraction of the source width
    };
    EXPECT_NEAR(cropCentre(faced), faceX, 0.02);
    // Without following, the face would sit outside the crop altogether.
    double halfCrop = (frame.width / (1920.0 * frame.height / 1080)) / 2;
    EXPECT_GT(faceX - cropCentre(c), halfCrop);
}

// The face searched while the words are heard frames the cut clips exactly
// as a search after the cuts does: a face that walks across the picture,
// clips split and dropped after the early search.
TEST_F(FaceFollowMedia, theEarlySearchFramesTheCutClipsAsASearchAfterTheCutDoes) {
    ASSERT_TRUE(fs::exists(astronaut)) << "install python3-skimage (scripts/setup)";
    fs::path walking = folder_ / "andando.mp4";
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=gray:size=1920x1080:rate=10:duration=8", "-loop", "1", "-i", astronaut.string(), "-filter_complex",
         "[1:v]scale=900:900[a];[0:v][a]overlay=x='20+120*t':y=90:shortest=1", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", walking.string()});
    Project early;
    early.source = Url::file(walking.string());
    Clip a, b, c;
    a.start = 0, a.end = 3.4, b.start = 4, b.end = 6.5, c.start = 7, c.end = 7.9;
    early.clips = {a, b, c};
    Project cut = early;
    Clip a1 = a, a2 = a;
    a1.end = 1.2, a2.start = 1.9;
    a2.id = Uuid::random();
    cut.clips = {a1, a2, b};

    Outcome ahead = followAhead(early, cut);
    Outcome after = follow(cut);
    ASSERT_TRUE(ahead.faced) << ahead.error.value_or("");
    ASSERT_TRUE(after.faced) << after.error.value_or("");
    EXPECT_GE(after.faced->found, 2);
    EXPECT_EQ(ahead.faced->found, after.faced->found);
    EXPECT_EQ(ahead.faced->project, after.faced->project);
    // Searched at a lower priority, as a batch does beside its exports: the same frames.
    Outcome yielding = followAhead(early, cut, 5);
    ASSERT_TRUE(yielding.faced) << yielding.error.value_or("");
    EXPECT_EQ(yielding.faced->project, after.faced->project);
    // The face walked: the later clips sit further right.
    EXPECT_LT(*after.faced->project.clips[0].x, *after.faced->project.clips[2].x);
}

TEST_F(FaceFollowMedia, aSourceWithoutVideoFailsTheWholeCall) {
    Project p;
    fs::path sound = make("som.m4a", {"sine=frequency=440:duration=2"}, {"-c:a", "aac"});
    p.source = Url::file(sound.string());
    Clip c;
    c.start = 0, c.end = 2;
    p.clips = {c};
    Outcome out = follow(p);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, "som.m4a não tem vídeo");
    // The early search keeps its failure to itself; the step after the cuts tells it.
    Outcome ahead = followAhead(p, p);
    ASSERT_TRUE(ahead.error);
    EXPECT_EQ(*ahead.error, "som.m4a não tem vídeo");
}

TEST_F(FaceFollowMedia, aConfiguredModelThatDoesNotLoadFailsInsteadOfFallingBack) {
    fs::path model = folder_ / "rostos.onnx";
    std::ofstream(model) << "not a network";
    ::setenv("MERVEX_FACE_MODEL", model.c_str(), 1);
    Project p;
    p.source = Url::file(make("cores.mp4", {"testsrc2=size=320x180:rate=10:duration=1"}).string());
    Clip c;
    c.start = 0, c.end = 1;
    p.clips = {c};
    Outcome out = follow(p);
    ::unsetenv("MERVEX_FACE_MODEL");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, "Não deu para carregar o modelo de rostos rostos.onnx");
}

}  // namespace
}  // namespace tovik::testing
