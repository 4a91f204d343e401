// Face search over made videos: a still of a face padded into a wide frame
// (Debian's python3-skimage astronaut), lavfi pictures without faces, and a
// file with sound only.
#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"
#include "platform/faces/faces.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace tovik::testing {
namespace {

using Reframe::FacePosition;

const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
// The face's centre in the 512×512 picture (between the eyes and the mouth).
constexpr double faceX = 222, faceY = 118;
// The still is scaled to 900×900 and placed at (900, 90) in 1920×1080.
constexpr double side = 900, left = 900, top = 90;
const FacePosition expected{(left + faceX * side / 512) / 1920, (top + faceY * side / 512) / 1080};

class FaceSearch : public MediaFolder {
protected:
    // Three seconds of the padded face at 10 fps; `shown` limits when the
    // face is on screen (an ffmpeg expression of t), the rest is grey.
    // `after` adds filters to the finished picture. One key frame, or one
    // every `keyEvery` frames.
    fs::path paddedFace(const std::string& name, const std::string& shown = "1", const std::string& after = "",
                        int keyEvery = 0) {
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                      "-f", "lavfi", "-i", "color=c=gray:size=1920x1080:rate=10:duration=3",
                                      "-loop", "1", "-i", astronaut.string(),
                                      "-filter_complex",
                                      "[1:v]scale=900:900[a];[0:v][a]overlay=900:90:shortest=1:enable='" + shown + "'" + after,
                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        if (keyEvery > 0) argv.insert(argv.end(), {"-g", std::to_string(keyEvery), "-sc_threshold", "0"});
        fs::path out = folder_ / name;
        argv.push_back(out.string());
        run(argv);
        return out;
    }
};

void writeJunk(const fs::path& file) { std::ofstream(file, std::ios::binary) << "not a network"; }

void expectNear(const std::optional<FacePosition>& found, const FacePosition& want) {
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->x, want.x, 0.02);
    EXPECT_NEAR(found->y, want.y, 0.02);
}

TEST_F(FaceSearch, findsTheFaceCentreWhereTheStillWasPadded) {
    ASSERT_TRUE(fs::exists(astronaut)) << "install python3-skimage (scripts/setup)";
    fs::path video = paddedFace("rosto.mp4");
    std::vector<double> times{0.5, 1.5, 2.5};
    auto found = Reframe::faces(video, times);
    ASSERT_EQ(found.size(), 3u);
    for (const auto& f : found) expectNear(f, expected);
}

TEST_F(FaceSearch, aFrameWithoutTheFaceGivesAnAbsentEntryInItsPlace) {
    fs::path video = paddedFace("meio.mp4", "lt(t,1)+gte(t,2)");
    // Out of order on purpose: the reader must seek back, not answer from the last frame.
    std::vector<double> times{2.5, 1.5, 0.5};
    auto found = Reframe::faces(video, times);
    ASSERT_EQ(found.size(), 3u);
    expectNear(found[0], expected);
    EXPECT_FALSE(found[1].has_value());
    expectNear(found[2], expected);
}

TEST_F(FaceSearch, severalReadersGiveTheAnswersOfOne) {
    fs::path video = paddedFace("partes.mp4", "lt(t,1)+gte(t,2)", "", 10);
    // Out of order, ten times spread over 2.8 s: three readers of 1 s or
    // more and three times or more each, split where a key frame begins
    // (every second here).
    std::vector<double> times{2.9, 0.1, 1.5, 0.5, 2.2, 1.1, 0.8, 2.6, 1.9, 0.3};
    faces::Settings settings = faces::Settings::load();
    faces::Detector one(settings);
    const auto alone = Reframe::faces(video, times, one);
    std::vector<faces::Detector> detectors;
    const auto shared = Reframe::faces(video, times, detectors, settings, 8, 1.0);
    EXPECT_EQ(detectors.size(), 3u);
    EXPECT_EQ(shared, alone);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(shared[i].has_value(), times[i] < 1 || times[i] >= 2) << times[i];
    // Kept detectors serve the next file; close times stay on one reader.
    std::vector<double> close{0.5, 0.6, 0.7};
    EXPECT_EQ(Reframe::faces(video, close, detectors, settings, 8, 1.0), Reframe::faces(video, close, one));
    EXPECT_EQ(detectors.size(), 3u);
    // A few times far apart each take a seek, so each gets a reader: two
    // groups here, a moment alone and two close ones.
    std::vector<faces::Detector> few;
    std::vector<double> apart{2.9, 0.2, 2.8};
    EXPECT_EQ(Reframe::faces(video, apart, few, settings, 8, 1.0), Reframe::faces(video, apart, one));
    EXPECT_EQ(few.size(), 2u);
    // A yielding search answers the same, on threads of its own even for one
    // reader: the calling thread keeps its priority.
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, id_t(gettid()));
    EXPECT_EQ(Reframe::faces(video, close, detectors, settings, 8, 1.0, 4), Reframe::faces(video, close, one));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), before);
    // Times that decode from one key frame stay on one reader, however far
    // apart: a second reader would decode the same frames from the key frame
    // again, and the one reads on without a seek.
    const fs::path oneGroup = paddedFace("um-grupo.mp4", "lt(t,1)+gte(t,2)");
    std::vector<faces::Detector> single;
    EXPECT_EQ(Reframe::faces(oneGroup, times, single, settings, 8, 1.0), Reframe::faces(oneGroup, times, one));
    std::vector<double> ends{2.8, 0.2};
    EXPECT_EQ(Reframe::faces(oneGroup, ends, single, settings, 8, 1.0), Reframe::faces(oneGroup, ends, one));
    EXPECT_EQ(single.size(), 1u);
    // A failing reader is the call's error.
    try {
        Reframe::faces(folder_ / "nao-existe.mp4", times, detectors, settings, 8, 1.0);
        ADD_FAILURE() << "a missing file gave faces";
    } catch (const TovikError& error) {
        EXPECT_EQ(std::string(error.what()), "Não deu para abrir nao-existe.mp4: o arquivo não existe.");
    }
}

TEST_F(FaceSearch, aTurnedPhoneVideoIsMeasuredUpright) {
    // Stored a quarter turn anticlockwise, with the display matrix that turns
    // it back (the CLI writes one for the "rotate" tag when copying).
    fs::path stored = paddedFace("deitado.mp4", "1", ",transpose=cclock");
    fs::path video = folder_ / "em-pe.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", stored.string(), "-c", "copy", "-metadata:s:v:0",
         "rotate=270", video.string()});
    std::vector<double> times{1.0};
    auto found = Reframe::faces(video, times);
    ASSERT_EQ(found.size(), 1u);
    expectNear(found[0], expected);
}

TEST_F(FaceSearch, picturesWithoutAFaceGiveNothing) {
    for (const char* source : {"testsrc2=size=1920x1080:rate=10:duration=1", "color=c=navy:size=1080x1920:rate=10:duration=1",
                               "mandelbrot=size=1280x720:rate=10"}) {
        SCOPED_TRACE(source);
        fs::path video = make("sem.mp4", {source}, {"-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        std::vector<double> times{0.5};
        auto found = Reframe::faces(video, times);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].has_value());
    }
}

TEST_F(FaceSearch, aFileWithoutVideoIsAnError) {
    fs::path sound = make("som.m4a", {"sine=frequency=440:duration=1"}, {"-c:a", "aac"});
    std::vector<double> times{0.5};
    try {
        Reframe::faces(sound, times);
        FAIL() << "a file without video gave faces";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "som.m4a não tem vídeo");
    }
}

TEST_F(FaceSearch, noTimesOpensNothing) {
    EXPECT_TRUE(Reframe::faces(folder_ / "nao-existe.mp4", std::vector<double>{}).empty());
}

TEST(LargestFace, choosesTheLargestBoxAndTheFirstAmongEqualOnes) {
    using faces::Box;
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::optional<FacePosition> want;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"centre as fractions, y from the top", {{40, 140, 20, 20}}, FacePosition{0.25, 0.75}},
        {"a later larger box wins", {{0, 0, 10, 10}, {100, 100, 40, 40}}, FacePosition{0.6, 0.6}},
        {"equal areas: the first wins", {{0, 0, 20, 20}, {100, 100, 10, 40}}, FacePosition{0.05, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reframe::largestFaceCentre(c.boxes, 200, 200), c.want);
    }
}

TEST_F(FaceSearch, aMissingCascadeOrAModelThatDoesNotLoadIsAClearError) {
    fs::path junk = folder_ / "rosto.caffemodel";
    writeJunk(junk);
    fs::path onnx = folder_ / "yunet.onnx";
    writeJunk(onnx);
    struct Case {
        const char* name;
        faces::Settings settings;
        std::string sentence;
    };
    faces::Settings noCascade;
    noCascade.cascade = folder_ / "nenhum.xml";
    faces::Settings missingModel;
    missingModel.model = folder_ / "nenhum.onnx";
    faces::Settings badModel;
    badModel.model = junk;
    faces::Settings badOnnx;
    badOnnx.model = onnx;
    const Case cases[] = {
        {"cascade", noCascade, "Falta o detector de rostos. Instale o pacote opencv-data."},
        {"missing model", missingModel, "Não deu para carregar o modelo de rostos nenhum.onnx"},
        {"model of junk", badModel, "Não deu para carregar o modelo de rostos rosto.caffemodel"},
        {"onnx of junk", badOnnx, "Não deu para carregar o modelo de rostos yunet.onnx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            faces::Detector detector(c.settings);
            ADD_FAILURE() << "loaded";
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), c.sentence);
        }
    }
}

TEST(FaceSettings, theEnvironmentOverridesTheSettingsFile) {
    fs::path file = fs::temp_directory_path() / ("mervex-faces-" + std::to_string(::getpid()) + ".ini");
    {
        Defaults d(file);
        d.setText("rosto/modelo", "/modelos/a.onnx");
        d.setText("rosto/configuracao", "/modelos/a.prototxt");
        d.sync();
    }
    Defaults d(file);
    faces::Settings plain = faces::Settings::load(d);
    EXPECT_EQ(plain.model, fs::path("/modelos/a.onnx"));
    EXPECT_EQ(plain.config, fs::path("/modelos/a.prototxt"));
    EXPECT_EQ(plain.cascade, faces::packagedCascade);
    ::setenv("MERVEX_FACE_MODEL", "/outro/b.caffemodel", 1);
    faces::Settings overridden = faces::Settings::load(d);
    ::unsetenv("MERVEX_FACE_MODEL");
    EXPECT_EQ(overridden.model, fs::path("/outro/b.caffemodel"));
    fs::remove(file);
}

}  // namespace
}  // namespace tovik::testing
