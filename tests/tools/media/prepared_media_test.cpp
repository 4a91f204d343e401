// Keyed and shaped copies of media overlays over lavfi clips.
#include "cache_damage.h"
#include "compose/build.h"
#include "compose/export.h"
#include "compose/renderer.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "tools/prepared_media.h"

namespace tovik::tools {
namespace {

namespace fs = std::filesystem;

// Gives the prepared-copy tests a folder to work in, through `folder_` and `make`, and one shared
// source whose keyed and kept areas are known by position, so a single pixel is enough to tell
// whether keying worked.
class Prepared : public testing::MediaFolder {
protected:
    // A green screen with a grey square (the subject) in its middle.
    fs::path greenScreen() {
        // The square covers x 110–210 and y 70–170 of a 3 s, 320 × 240 clip. The pixel probes and
        // the scaled positions in the composition test depend on these numbers, so change them
        // together. The low qp keeps the encoded green close to the key colour.
        return make("verde.mp4", {"color=c=0x00FF00:size=320x240:rate=30:duration=3"},
                    {"-vf", "drawbox=x=110:y=70:w=100:h=100:color=0x808080:t=fill", "-c:v", "libx264", "-preset",
                     "ultrafast", "-qp", "5", "-pix_fmt", "yuv420p"});
    }
};

TEST_F(Prepared, GreenScreenKeyedToAnAlphaMovie) {
    const fs::path source = greenScreen();
    Recipe recipe;
    recipe.key = "#00FF00";
    // The fourth argument is the end of the range in the source, not a length.
    const PreparedCopy copy = prepareMovie(source, recipe, 0.5, 1.0, folder_ / "chroma");
    EXPECT_DOUBLE_EQ(copy.start, 0.5);
    EXPECT_EQ(copy.file.extension(), ".mov");
    const media::Asset asset = media::probe(copy.file);
    ASSERT_TRUE(asset.video);
    EXPECT_EQ(asset.video->codec, "prores");
    media::VideoReader reader(copy.file);
    auto frame = reader.next();
    ASSERT_TRUE(frame);
    // Pixels are four bytes with alpha last, so `20 * 4 + 3` is the alpha of column 20. The small
    // margins allow for a lossy codec.
    EXPECT_LE(frame->image.row(20)[20 * 4 + 3], 5);     // over the green: gone
    EXPECT_GE(frame->image.row(120)[160 * 4 + 3], 250);  // over the subject: kept

    // A later request inside the copy reuses it.
    EXPECT_EQ(prepareMovie(source, recipe, 0.55, 3.0, folder_ / "chroma"), copy);
    // 0.4 s is before the copy's start at 0.5 s, so the copy can't serve the request, although its
    // end is covered.
    EXPECT_EQ(findPreparedMovie(source, recipe, 0.4, 1.0, folder_ / "chroma"), std::nullopt);

    // The composition's lookup finds it through the overlay.
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.media = Url::file(source.string());
    // Half a second from 0.5 s is the same 0.5–1.0 s range as the direct request above. With the
    // same key, the lookup must arrive at the same copy.
    o.mediaStart = 0.5;
    o.duration = 0.5;
    o.chroma = "#00FF00";
    EXPECT_EQ(preparedFor(o, folder_ / "chroma"), copy);

    // A copy changed on disk is not found, and is made again.
    for (testing::Damage d : testing::kDamages) {
        SCOPED_TRACE(testing::nameOf(d));
        // Each pass damages a good file, because the pass before ended by making the copy again.
        // The lookup must refuse the damaged file, and the remade copy must compare equal to the
        // old one, so its path and start stay stable.
        testing::damage(copy.file, d);
        EXPECT_EQ(preparedFor(o, folder_ / "chroma"), std::nullopt);
        EXPECT_EQ(prepareMovie(source, recipe, 0.5, 1.0, folder_ / "chroma"), copy);
        // `value_or` turns a file without a video track into a failed comparison instead of a read
        // through an empty optional.
        EXPECT_EQ(media::probe(copy.file).video.value_or(media::VideoTrack{}).codec, "prores");
    }
    o.chroma.reset();
    EXPECT_EQ(preparedFor(o, folder_ / "chroma"), std::nullopt);  // nothing to prepare
}

TEST_F(Prepared, AKeyedMovieOverTheWholeFrameShowsTheVideoBelowWhereItWasKeyed) {
    // A blue speaker under the green screen, keyed, filling the frame: the
    // grey subject lands in the middle, the keyed green shows the speaker.
    const fs::path speaker = make("fala.mp4", {"color=c=blue:size=270x480:rate=30:duration=3"},
                                  {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const fs::path folder = folder_ / "chroma";
    // Connects the composer to the prepared copies: for an overlay it is asked about, it hands
    // back the copy's address and the source time where the copy begins. An empty answer from
    // `prepareFor` is passed on as it is. Nothing else in this test fills the folder, so the copy
    // has to be made on demand.
    struct Copies : Composer::PreparedMedia {
        fs::path folder;
        std::optional<Copy> prepared(const Overlay& o) override {
            auto copy = prepareFor(o, folder);
            if (!copy) return std::nullopt;
            return Copy{Url::file(copy->file.string()), copy->start, std::nullopt};
        }
    };
    Composer::Services services = Composer::Services::standard();
    auto copies = std::make_shared<Copies>();
    copies->folder = folder;
    services.prepared = copies;

    Project p;
    p.source = Url::file(speaker.string());
    Clip c;
    c.start = 0, c.end = 3;
    p.clips = {c};
    Overlay o;
    o.kind = Overlay::Kind::media, o.media = Url::file(greenScreen().string());
    // The overlay is on screen from 1 to 2 s of the project. Both frames compared below must fall
    // inside that span, or they would show the speaker alone.
    o.sourceStart = 1, o.duration = 1, o.mediaStart = 0.5;  // no layout: the whole frame
    o.chroma = "#00FF00";
    p.overlays = {o};

    const Composer::Built built = Composer::build(p, services);
    EXPECT_TRUE(built.notDrawn.empty());
    Composer::ReaderFrames reader(built.composition, 0.25);
    // The preview is drawn at a quarter of the size and the export at full size; the same colour
    // checks run on both, so the two paths must agree.
    const Image preview = Composer::renderFrame(built, Composer::ticks(1.5), reader, 0.25);
    const fs::path out = folder_ / "saida.mp4";
    Composer::exportMovie(p, Url::file(out.string()), Composer::MovieOptions{std::pair{1.3, 0.4}, false}, {},
                          nullptr, services);
    // The export starts at 1.3 s, so 0.2 s into it is 1.5 s of the project, the preview's moment.
    // The extra 1/60 s is half a frame at 30 fps and keeps the request off a frame boundary.
    const Image exported = media::VideoReader(out).frame(0.2 + 1.0 / 60).image;
    for (const Image* frame : {&preview, &exported}) {
        // The 320 × 240 movie is 8 times larger: the subject spans x 140–940, y 560–1360 of 1080 × 1920.
        const auto colour = [&](double fx, double fy) {
            // Positions are fractions of the frame, so one probe fits both sizes: (0.5, 0.1) is
            // pixel (540, 192) at full size, above the subject, and (0.5, 0.5) is (540, 960),
            // inside it. Bytes are stored blue first, hence the reversed order in the result.
            const std::uint8_t* px = frame->row(int(fy * frame->height())) + int(fx * frame->width()) * 4;
            return std::array<int, 3>{px[2], px[1], px[0]};
        };
        const auto [r, g, b] = colour(0.5, 0.1);
        EXPECT_TRUE(b > 150 && r < 60 && g < 60) << frame->width() << ": " << r << " " << g << " " << b;
        const auto [sr, sg, sb] = colour(0.5, 0.5);
        EXPECT_TRUE(std::abs(sr - 128) < 30 && std::abs(sg - 128) < 30 && std::abs(sb - 128) < 30)
            << frame->width() << ": " << sr << " " << sg << " " << sb;
    }
}

TEST_F(Prepared, RangeEndingBeforeItsStartEmptyRangesAndNoVideo) {
    const fs::path source = greenScreen();
    Recipe recipe;
    recipe.key = "#00FF00";
    // The end, 0.2 s, comes before the start, and the request must still give a copy.
    const PreparedCopy copy = prepareMovie(source, recipe, 1.0, 0.2, folder_);
    // The first 16 characters of the name are skipped unchecked. What follows is the range in
    // tenths of a second: 10 is the 1.0 s start and 30 is the clip's own end at 3.0 s, used in
    // place of the unusable 0.2.
    EXPECT_EQ(copy.file.filename().string().substr(16), "-10-30.mov");
    // Four frames a second: the last one starts at 2.75 s, before the copy's start.
    const fs::path slow = make("lento.mp4", {"color=c=0x00FF00:size=64x64:rate=4:duration=3"},
                               {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    try {
        prepareMovie(slow, recipe, 2.85, 3.5, folder_ / "other");
        FAIL();
    } catch (const TovikError& e) {
        // The message shows the range after adjustment: 2.85 goes down to 2.8, and 3.5 is cut to
        // the clip's 3.0 s length.
        EXPECT_STREQ(e.what(), "A mídia não tem quadros entre 2.8 e 3.0 s");
    }
    const fs::path sound = make("som.m4a", {"sine=frequency=440:duration=1"}, {"-c:a", "aac"});
    try {
        prepareMovie(sound, recipe, 0, 1, folder_ / "other");
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A mídia não tem vídeo");
    }
}

TEST_F(Prepared, ShapedPictureAndCornerColour) {
    const fs::path picture = make("foto.png", {"color=c=0x3366CC:size=200x100"}, {"-frames:v", "1"});
    Recipe circle;
    // Only the shape is set, with no key, so this covers a recipe that cuts without keying.
    circle.shape = WindowShape::circle;
    const fs::path png = preparePicture(picture, circle, folder_ / "chroma");
    for (testing::Damage d : testing::kDamages) {  // a picture changed on disk is made again
        SCOPED_TRACE(testing::nameOf(d));
        testing::damage(png, d);
        EXPECT_EQ(preparePicture(picture, circle, folder_ / "chroma"), png);
    }
    const Image shaped = media::readPicture(png);
    // A circle needs a square: the 200 × 100 picture comes out with its shorter side, 100, both
    // ways.
    EXPECT_EQ(shaped.width(), 100);
    EXPECT_EQ(shaped.height(), 100);
    // Pixel (2, 2) is about 68 pixels from the centre (50, 50), beyond the radius of 50.
    EXPECT_EQ(shaped.row(2)[2 * 4 + 3], 0);     // outside the circle
    EXPECT_EQ(shaped.row(50)[50 * 4 + 3], 255);  // inside
    const std::string corner = cornerColor(picture);
    // The expected form is `#RRGGBB`, seven characters. Checking it first, and stopping on
    // failure, keeps `stol` from throwing on an empty string.
    ASSERT_EQ(corner.size(), 7u);
    const long rgb = std::stol(corner.substr(1), nullptr, 16);
    EXPECT_NEAR(rgb >> 16, 0x33, 4);
    EXPECT_NEAR((rgb >> 8) & 255, 0x66, 4);
    EXPECT_NEAR(rgb & 255, 0xCC, 4);

    // An 8 × 8 picture is too small for a corner reading, and must be refused with a message
    // rather than given a made-up colour.
    const fs::path tiny = make("minima.png", {"color=c=red:size=8x8"}, {"-frames:v", "1"});
    try {
        cornerColor(tiny);
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para ler a cor do fundo");
    }
    const fs::path sound = make("som.m4a", {"sine=frequency=440:duration=1"}, {"-c:a", "aac"});
    try {
        cornerColor(sound);
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O trecho não tem imagem");
    }
}

}  // namespace
}  // namespace tovik::tools

#include "platform/faces/detector.h"
#include "tools/cover_frame.h"

namespace tovik::tools {
namespace {

const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

class CoverFrameMedia : public testing::MediaFolder {};

TEST_F(CoverFrameMedia, TheBestFrameShowsTheFace) {
    // A missing portrait fails the test instead of skipping it, so the package is a requirement
    // for this suite.
    ASSERT_TRUE(fs::exists(astronaut)) << "install python3-skimage (scripts/setup)";
    // Grey for the first 5 s, then a face.
    const fs::path video = make("capa.mp4", {"color=c=gray:size=640x360:rate=10:duration=10"},
                                {"-loop", "1", "-i", astronaut.string(), "-filter_complex",
                                 "[1:v]scale=300:300[a];[0:v][a]overlay=170:30:shortest=1:enable='gte(t,5)'",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    Project p;
    p.source = Url::file(video.string());
    Clip c;
    c.start = 0, c.end = 10;
    p.clips = {c};
    faces::Detector detector(faces::Settings::load());
    const double t = bestFrame(p, detector);
    EXPECT_GE(t, 5.0);
    // Without a face anywhere: 1 s.
    p.clips[0].end = 4.5;
    // With the clip cut at 4.5 s, the face that appears at 5 s is outside the project, so the
    // detector has only grey frames to look at.
    EXPECT_DOUBLE_EQ(bestFrame(p, detector), 1.0);

    auto about = describe(video, &detector);
    ASSERT_TRUE(about);
    EXPECT_DOUBLE_EQ(about->length, 10.0);
    // `rfind` with position 0 is a starts-with test; the words after the name are left open for
    // the movie.
    EXPECT_EQ(about->about.rfind("capa: ", 0), 0u) << about->about;
    const fs::path picture = make("meu-rosto_perto.png", {"color=c=black:size=64x64"}, {"-frames:v", "1"});
    about = describe(picture, nullptr);
    ASSERT_TRUE(about);
    // Dashes and underscores in the file name become spaces, and a picture with no readable words
    // gets no `texto` part. The null detector shows that describing works without face detection.
    EXPECT_EQ(about->about, "meu rosto perto: foto, escuro");
    // A still has no length of its own, so it counts as endless.
    EXPECT_TRUE(std::isinf(about->length));
    // A missing file gives an empty result, not an exception.
    EXPECT_FALSE(describe(folder_ / "sumiu.xyz", nullptr));

    // Words in the picture, read by Tesseract.
    const fs::path poster = make("cartaz.png", {"color=c=white:size=640x200"},
                                 {"-vf",
                                  "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
                                  "text=OFERTA:fontsize=90:fontcolor=black:x=60:y=50",
                                  "-frames:v", "1"});
    about = describe(poster, nullptr);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->about, "cartaz: foto, claro, texto OFERTA");
    // A folder's pictures share one loaded reader, each read on its own: the
    // words of one never reach the next.
    PictureWords words;
    // The wordless picture sits between two posters on purpose: leftover text would show up in its
    // description, and the third call shows the reader still works after finding nothing.
    EXPECT_EQ(describe(poster, nullptr, &words)->about, "cartaz: foto, claro, texto OFERTA");
    EXPECT_EQ(describe(picture, nullptr, &words)->about, "meu rosto perto: foto, escuro");
    EXPECT_EQ(describe(poster, nullptr, &words)->about, "cartaz: foto, claro, texto OFERTA");
}

}  // namespace
}  // namespace tovik::tools
