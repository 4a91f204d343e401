// Exports with an empty cache: every derived movie and picture the project
// needs (a motion title, a keyed and a heart-shaped media window, a circle
// picture with a border, a reversed clip whose copy is gone) is made during
// the export, shows at its time, and is made once: a second export reads
// the cache.
#include "compose/build.h"
#include "compose/export.h"
#include "document/tovik_error.h"
#include "editor/render_services.h"
#include "motion/motion.h"
#include "platform/media/media_fixture.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "tools/backdrop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::testing {
namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb at(const Image& frame, int x, int y) {
    const std::uint8_t* p = frame.row(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance = 40) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The share of pixels (every fourth row and column) far from `background`.
double changed(const Image& frame, Rgb background) {
    long far = 0, all = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4, ++all)
            if (!near(at(frame, x, y), background, 60)) ++far;
    return double(far) / double(all);
}

constexpr Rgb kRed{192, 48, 48}, kBlue{48, 48, 192};

class DerivedMedia : public MediaFolder {
protected:
    void SetUp() override {
        MediaFolder::SetUp();
        if (const char* old = std::getenv("XDG_CACHE_HOME")) oldCache_ = old;
        cache_ = folder_ / "cache";
        fs::create_directories(cache_);
        ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    }
    void TearDown() override {
        if (oldCache_) ::setenv("XDG_CACHE_HOME", oldCache_->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
        MediaFolder::TearDown();
    }

    static Url url(const fs::path& p) { return Url::file(p.string()); }

    // Every file of the cache with its time of change.
    std::map<std::string, fs::file_time_type> cached() const {
        std::map<std::string, fs::file_time_type> files;
        for (const auto& entry : fs::recursive_directory_iterator(cache_))
            if (entry.is_regular_file()) files[entry.path().string()] = entry.last_write_time();
        return files;
    }

    // The steps told while exporting `p` to `out`.
    std::set<std::string> exported(const Project& p, const fs::path& out) {
        std::set<std::string> steps;
        std::mutex mutex;
        ProgressFn progress = [&](const Progress& at) {
            std::lock_guard lock(mutex);
            steps.insert(at.step);
        };
        const Composer::Progress frames = [&](std::string_view step, double fraction) {
            progress({std::string(step), fraction});
        };
        Composer::exportMovie(p, url(out), {}, frames, nullptr, renderServices(p, progress));
        return steps;
    }

    static void snapshot(const Image& frame, const std::string& name) {
        const char* folder = std::getenv("MERVEX_SNAPSHOTS");
        const fs::path dir = folder && *folder ? fs::path(folder) : fs::current_path() / "snapshots";
        fs::create_directories(dir);
        media::writePicture(frame, dir / (name + ".png"));
    }

    fs::path cache_;
    std::optional<std::string> oldCache_;
};

TEST_F(DerivedMedia, aColdCacheExportMakesEveryDerivedMediumOnceAndDrawsIt) {
    // The speaker: red for 5 s, then blue.
    const fs::path speaker = make("fala.mp4",
                                  {"color=c=0xC03030:size=540x960:rate=30:duration=5",
                                   "color=c=0x3030C0:size=540x960:rate=30:duration=4"},
                                  {"-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0", "-c:v", "libx264", "-preset",
                                   "ultrafast", "-pix_fmt", "yuv420p"});
    // Green with a white box in the middle, keyed on its green.
    const fs::path green = make("verde.mp4",
                                {"color=c=0x00FF00:size=320x180:rate=30:duration=2,"
                                 "drawbox=x=110:y=60:w=100:h=60:color=white:t=fill"},
                                {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
    const fs::path yellow = make("amarelo.mp4", {"color=c=0xFFFF00:size=320x320:rate=30:duration=2"},
                                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
    const fs::path picture = folder_ / "foto.png";
    Image magenta(400, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint8_t* px = magenta.row(y) + 4 * x;
            px[0] = 255, px[1] = 0, px[2] = 255, px[3] = 255;
        }
    media::writePicture(magenta, picture);

    Project p;
    p.source = url(speaker);
    Clip forwards;
    forwards.start = 0, forwards.end = 4.5;
    // Played backwards from a copy made on another machine: [4, 6) of the source.
    Clip backwards;
    backwards.file = Url::file("/nao/existe/fala (reverso 0badc0de).mov");
    backwards.start = 0, backwards.end = 2;
    backwards.reverso = Reverso{std::nullopt, 4, 6};
    p.clips = {forwards, backwards};

    const auto placed = [](Overlay o, double start) {
        o.sourceStart = start, o.duration = 1;
        o.x = 0.5, o.y = 0.5;
        return o;
    };
    Overlay title = Motion::sample(MotionTemplate::title);
    title.sourceStart = 0, title.duration = 1;
    Overlay keyed, heart, circle;
    keyed.kind = heart.kind = circle.kind = Overlay::Kind::media;
    keyed.layout = heart.layout = circle.layout = MediaLayout::window;
    keyed.media = url(green), keyed.chroma = "#00FF00";
    heart.media = url(yellow), heart.windowShape = WindowShape::heart;
    circle.media = url(picture), circle.windowShape = WindowShape::circle, circle.borderColor = "#FFFFFF";
    p.overlays = {title, placed(keyed, 1), placed(heart, 2), placed(circle, 3)};

    const fs::path first = folder_ / "primeira.mp4";
    std::set<std::string> steps;
    try {
        steps = exported(p, first);
    } catch (const TovikError& e) {
        FAIL() << e.what() << " — " << e.detail();
    }
    for (const char* step : {"Desenhando o motion…", "Preparando a mídia…", "Invertendo o trecho…", "Exportando"})
        EXPECT_TRUE(steps.count(step)) << step;

    media::VideoReader movie(first);
    const auto frame = [&](double t) { return movie.frame(t).image; };
    // The title card covers part of the frame; nothing else does at 4.2 s.
    const Image motion = frame(0.8);
    snapshot(motion, "exportacao_fria_motion");
    EXPECT_GT(changed(motion, kRed), 0.02);
    EXPECT_LT(changed(frame(4.2), kRed), 0.001);

    // The keyed window: its box is white, its green gone to the speaker's red.
    const Image keyedFrame = frame(1.5);
    snapshot(keyedFrame, "exportacao_fria_recorte");
    EXPECT_TRUE(near(at(keyedFrame, 540, 960), {255, 255, 255})) << at(keyedFrame, 540, 960).g;
    EXPECT_TRUE(near(at(keyedFrame, 300, 840), kRed)) << at(keyedFrame, 300, 840).g;

    // The heart: yellow in its middle, the speaker in the window's corners.
    const Image heartFrame = frame(2.5);
    snapshot(heartFrame, "exportacao_fria_coracao");
    EXPECT_TRUE(near(at(heartFrame, 540, 1000), {255, 255, 0}));
    EXPECT_TRUE(near(at(heartFrame, 285, 1215), kRed));
    EXPECT_TRUE(near(at(heartFrame, 795, 1215), kRed));

    // The circle picture: magenta inside, a white ring, the speaker outside.
    const Image circleFrame = frame(3.5);
    snapshot(circleFrame, "exportacao_fria_circulo");
    EXPECT_TRUE(near(at(circleFrame, 540, 960), {255, 0, 255}));
    EXPECT_TRUE(near(at(circleFrame, 290, 700), kRed));
    int white = 0;
    for (int x = 200; x < 540; ++x) white += near(at(circleFrame, x, 960), {255, 255, 255}) ? 1 : 0;
    EXPECT_GE(white, 4);

    // The reversed clip plays [4, 6) from its end: blue first, red last.
    EXPECT_TRUE(near(at(frame(4.7), 270, 480), kBlue));
    EXPECT_TRUE(near(at(frame(6.3), 270, 480), kRed));

    // Every overlay is drawn.
    const Composer::Built built = Composer::build(p, renderServices(p));
    EXPECT_TRUE(built.notDrawn.empty()) << built.notDrawn.front();

    // The second export makes nothing: the cache is read as it is.
    const auto before = cached();
    EXPECT_GE(before.size(), 4u);
    const std::set<std::string> again = exported(p, folder_ / "segunda.mp4");
    EXPECT_EQ(again, std::set<std::string>{"Exportando"});
    EXPECT_EQ(cached(), before);

    // A person cut-out is the one look told as left out, while there is no
    // person network (the installer's is looked for first).
    if (!tools::backdrop::personNetwork()) {
        p.overlays[2].cutPerson = true;
        EXPECT_EQ(Composer::build(p, renderServices(p)).notDrawn,
                  std::vector<std::string>{"A pessoa de amarelo.mp4 não foi recortada: nenhum modelo de pessoas está "
                                           "instalado nem configurado (fundo/modelo)."});
    }
}

// A derived movie that cannot be made fails the export with the engine's
// sentence; nothing is written and nothing is left out in silence.
TEST_F(DerivedMedia, aRenderThatCannotBeMadeFailsTheExport) {
    const fs::path speaker = make("fala.mp4", {"color=c=0xC03030:size=160x284:rate=30:duration=3"},
                                  {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const fs::path broken = folder_ / "quebrado.mp4";
    std::ofstream(broken) << "não é vídeo";

    Project keyed;
    keyed.source = url(speaker);
    Clip whole;
    whole.end = 3;
    keyed.clips = {whole};
    Overlay o;
    o.kind = Overlay::Kind::media, o.layout = MediaLayout::window, o.media = url(broken), o.chroma = "#00FF00";
    o.duration = 1;
    keyed.overlays = {o};

    Project reversed = keyed;
    reversed.overlays.clear();
    Clip backwards = whole;
    backwards.file = Url::file((folder_ / "sumiu (reverso 0badc0de).mov").string());
    backwards.reverso = Reverso{url(folder_ / "nao existe.mp4"), 0, 1};
    reversed.clips = {whole, backwards};

    for (const Project& p : {keyed, reversed}) {
        const fs::path out = folder_ / "saida.mp4";
        try {
            exported(p, out);
            ADD_FAILURE() << "exported";
        } catch (const TovikError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace tovik::testing
