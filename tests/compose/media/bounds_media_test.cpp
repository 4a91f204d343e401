// Projects that once exported wrong or not at all, each the smallest that
// shows it: sizes that multiply past the frame, media that no longer covers
// its clips, a source faster than any output, a blurred background during an
// entry animation and a colour table with entries that are no numbers.
#include "compose/media/compose_media_fixture.h"

#include "child_peak.h"
#include "compose/export.h"
#include "document/project_file.h"
#include "document/project_limits.h"
#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace tovik::compose_test {
namespace {

class Bounds : public ComposeMedia {
protected:
    // A second of a small portrait talking head, exported at 1080 × 1920.
    Project oneSecond(const fs::path& source) {
        Project p;
        p.source = url(source);
        p.clips = {clip(0, 1)};
        return p;
    }

    // Exports in a child process and gives its peak resident memory in MB,
    // or a negative number when the export failed there.
    static double exportedPeakMB(const Project& p, const fs::path& out) {
        const long kilobytes = tovik::testing::childPeakKilobytes([&] {
            exportMovie(p, url(out));
            return true;
        });
        return kilobytes < 0 ? -1 : double(kilobytes) / 1024;
    }

    // Mean of the colour channels over a box.
    static double brightness(const Image& a, int x0, int y0, int x1, int y1) {
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, n += 3)
                for (int c = 0; c < 3; ++c) sum += a.row(y)[x * 4 + c];
        return sum / double(n);
    }
};

// The peak is measured with getrusage of a child process that runs the
// export alone (the test process forks, the child exports and exits).
TEST_F(Bounds, shapesAndPicturesSizedFarPastTheFrameExportInBoundedMemory) {
    const fs::path source = talking("fala.mp4", "180x320", 1);
    const fs::path blue = make("azul.png", {"color=c=0x0000FF:size=64x48"}, {"-frames:v", "1"});
    struct Case {
        const char* what;
        bool picture;
        double size;
        double keyScale;  // 0: no keyframes
    } cases[] = {
        {"arrow size 3, keyframe scale 5", false, 3, 5},
        {"arrow size 30", false, 30, 0},
        {"arrow size 1000", false, 1000, 0},
        {"arrow size 1e300", false, 1e300, 0},
        {"arrow size 1e300, keyframe scale 1e300", false, 1e300, 1e300},
        {"picture window size 1000", true, 1000, 0},
        {"picture window size 1e300, keyframe scale 5", true, 1e300, 5},
    };
    for (const Case& c : cases) {
        Project p = oneSecond(source);
        Overlay o;
        o.sourceStart = 0, o.duration = 1, o.x = 0.5, o.y = 0.5, o.size = c.size;
        if (c.picture) {
            o.kind = Overlay::Kind::media, o.media = url(blue), o.layout = MediaLayout::window;
        } else {
            o.kind = Overlay::Kind::shape, o.shape = ShapeKind::arrow, o.color = "#FF0000";
        }
        if (c.keyScale > 0) o.keys = std::vector<Keyframe>{{0, 0.5, 0.5, c.keyScale}, {1, 0.5, 0.5, c.keyScale}};
        p.overlays = {o};
        const fs::path out = folder_ / "tamanho.mp4";
        fs::remove(out);
        const double peak = exportedPeakMB(p, out);
        EXPECT_GT(peak, 0) << c.what << ": the export failed";
        EXPECT_LT(peak, 1536) << c.what;
        if (peak <= 0) continue;
        // The arrow's tip and the picture's middle lie on the frame's centre.
        const Image frame = media::VideoReader(out).frame(0.8).image;
        const std::uint32_t centre = frame.pixel(540, 960);
        const int r = (centre >> 16) & 0xFF, b = centre & 0xFF;
        if (c.picture)
            EXPECT_GT(b, 200) << c.what;
        else
            EXPECT_GT(r, 200) << c.what;
    }
}

// Hostile projects: each is written out and read back, and either refused
// with its sentence or exported (a short stretch) in bounded memory. The
// export's seconds are printed, never asserted. The largest texts a file may
// hold show that the renderer stays cheap at the bounds.
TEST_F(Bounds, hostileTextsAndHeldFramesAreRefusedOrExportInBoundedMemory) {
    const fs::path source = talking("fala.mp4", "180x320", 4);
    // Words as long as a word may be, and past it, of syllables a dictionary can break.
    auto syllables = [](std::size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += "palavra";
        s.resize(bytes);
        return s;
    };
    const std::string longest = syllables(kMaxWordBytes), tooLong = syllables(19999);
    auto words = [](const std::string& text, int count) {
        std::vector<Word> w;
        for (int i = 0; i < count; ++i) w.push_back(Word{text, 0.5 + 0.0015 * i, 0.5 + 0.0015 * (i + 1)});
        return w;
    };
    auto texts = [&](std::size_t bytes, int count, double each) {
        std::vector<Overlay> out;
        for (int i = 0; i < count; ++i) {
            Overlay o;
            o.text = syllables(bytes);
            o.sourceStart = 3.5 * i / count, o.duration = each;
            out.push_back(o);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(Project&)> make;
        std::string sentence;  // empty: exported
    } cases[] = {
        {"the longest word a file may hold, at caption size 2000", [&](Project& p) {
             p.captionStyle = CaptionStyle();
             p.captionStyle->size = 2000;
             p.words = {Word{longest, 0.5, 3.5}};
         }, ""},
        {"2,000 of the longest words", [&](Project& p) { p.words = words(longest, 2000); }, ""},
        {"3,000 text layers of 256 KB together, 30 on screen at once", [&](Project& p) {
             p.overlays = texts(kMaxOverlayTextBytes / 3000, 3000, 0.035);
         }, ""},
        {"one word of 19,999 bytes at caption size 2000", [&](Project& p) {
             p.captionStyle = CaptionStyle();
             p.captionStyle->size = 2000;
             p.words = {Word{tooLong, 0.5, 3.5}};
         }, "A palavra 1 da transcrição é longa demais."},
        {"2,000 words of 19,999 bytes", [&](Project& p) { p.words = words(tooLong, 2000); },
         "A palavra 1 da transcrição é longa demais."},
        {"3,000 text layers of 19,990 bytes", [&](Project& p) { p.overlays = texts(19990, 3000, 1); },
         "Os textos das camadas passam de 256 KB juntos, na camada 14."},
        {"a tenth of a second at 0.00001×", [&](Project& p) {
             Clip held = clip(1, 1.1);
             held.speed = 1e-5;
             p.clips.push_back(held);
         }, "O trecho 2 segura um quadro parado por mais de 1 minuto; encurte-o."},
    };
    for (const Case& c : cases) {
        Project p;
        p.source = url(source);
        p.clips = {clip(0, 4)};
        c.make(p);
        std::string refused;
        Project read;
        try {
            read = readProjectFile(projectFileText(p));
        } catch (const TovikError& e) {
            refused = e.what();
        }
        EXPECT_EQ(refused, c.sentence) << c.what;
        if (!refused.empty()) continue;
        const fs::path out = folder_ / "hostil.mp4";
        fs::remove(out);
        const auto began = std::chrono::steady_clock::now();
        const long kilobytes = tovik::testing::childPeakKilobytes([&] {
            exportMovie(read, url(out), {.range = std::pair{1.0, 0.5}});
            return true;
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "%s: %.1f s, %.0f MB\n", c.what, seconds, double(kilobytes) / 1024);
        EXPECT_GT(kilobytes, 0) << c.what << ": the export failed";
        EXPECT_LT(kilobytes, 600 * 1024) << c.what;
    }
}

// Projects inside every limit a file may hold, each the costliest of its
// kind for one frame: the words a caption gathers, the marks stacked on one
// letter, a run of letters with no space, the movies decoded at once. Each
// is written to a file and read back in a child process, which is refused at
// reading with the sentence of what is too much or exports a stretch of a
// 3.2 s video in bounded memory; the seconds are printed, never asserted.
// MERVEX_BOUNDS_WHOLE=1 exports the whole 3.2 s of a 1080 × 1920 video
// instead (the benchmark bench/bounds_rows); MERVEX_BOUNDS_ROW=text keeps
// only the rows whose name holds "text".
TEST_F(Bounds, projectsAtEveryLimitAreRefusedAtReadingOrExportInBoundedMemory) {
    const bool whole = std::getenv("MERVEX_BOUNDS_WHOLE") != nullptr;
    const std::string size = whole ? "1080x1920" : "180x320";
    const fs::path source = talking("fala.mp4", size, 3.2);
    const fs::path movie = talking("short.mp4", size, 3.2);
    auto syllables = [](std::size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += "palavra";
        s.resize(bytes);
        return s;
    };
    auto accents = [](std::size_t marks) {
        std::string s = "a";
        for (std::size_t i = 0; i < marks; ++i) s += "\u0301";
        return s;
    };
    // `count` words spread evenly over the 3.2 s the clip plays.
    auto words = [](const std::string& text, int count) {
        std::vector<Word> w;
        w.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) w.push_back(Word{text, 3.2 * i / count, 3.2 * (i + 1) / count});
        return w;
    };
    auto captions = [](Project& p, int size, int words) {
        p.captionStyle = CaptionStyle();
        p.captionStyle->size = size;
        p.captionStyle->words = words;
    };
    auto texts = [](Project& p, const std::string& text, int count) {
        for (int i = 0; i < count; ++i) {
            Overlay o;
            o.text = text;
            o.sourceStart = 0, o.duration = 3.2;
            p.overlays.push_back(o);
        }
    };
    auto movies = [&](Project& p, int count) {
        for (int i = 0; i < count; ++i) {
            Overlay o;
            o.kind = Overlay::Kind::media, o.media = url(movie), o.layout = MediaLayout::window;
            o.sourceStart = 0, o.duration = 3.2, o.mediaStart = 0;
            o.x = 0.1 + 0.8 * (i % 10) / 9, o.y = 0.1 + 0.8 * (i / 10 % 10) / 9, o.size = 0.2;
            p.overlays.push_back(o);
        }
    };
    const std::string tooMany = "O projeto mostra mais de 4 vídeos ao mesmo tempo, aos 0,0 s; deixe no máximo 4 na tela juntos.";
    struct Case {
        const char* what;
        std::function<void(Project&)> make;
        std::string sentence;  // empty: exported
    } cases[] = {
        {"200,000 words of 200 B, caption size 2000", [&](Project& p) {
             p.words = words(syllables(kMaxWordBytes), 200000);
             captions(p, 2000, 3);
         }, ""},
        {"20,000 words of 100 combining accents, caption size 2000", [&](Project& p) {
             p.words = words(accents(99), 20000);
             captions(p, 2000, 3);
         }, ""},
        {"20,000 words of 200 B, the default caption style", [&](Project& p) {
             p.words = words(syllables(kMaxWordBytes), 20000);
         }, ""},
        {"2,000 words of 200 B in one caption", [&](Project& p) {
             p.words = words(syllables(kMaxWordBytes), 2000);
             captions(p, 80, 0);
         }, ""},
        {"300 texts of 873 B without spaces", [&](Project& p) { texts(p, syllables(873), 300); }, ""},
        {"13 texts of 9,999 combining accents", [&](Project& p) { texts(p, accents(9999), 13); }, ""},
        {"4 movies on screen at once", [&](Project& p) { movies(p, int(kMaxMoviesAtOnce)); }, ""},
        {"30 movies on screen at once", [&](Project& p) { movies(p, 30); }, tooMany},
        {"100 movies on screen at once", [&](Project& p) { movies(p, 100); }, tooMany},
        {"300 movies on screen at once", [&](Project& p) { movies(p, 300); }, tooMany},
    };
    const fs::path file = folder_ / "limite.darivuvazar";
    const char* only = std::getenv("MERVEX_BOUNDS_ROW");  // the rows whose name holds it
    for (const Case& c : cases) {
        if (only && std::string_view(c.what).find(only) == std::string_view::npos) continue;
        {
            Project p;
            p.source = url(source);
            p.clips = {clip(0, 3.2)};
            c.make(p);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << projectFileText(p);
        }
        std::string refused;
        try {
            (void)readProjectFile(readWholeFile(file));
        } catch (const TovikError& e) {
            refused = e.what();
        }
        EXPECT_EQ(refused, c.sentence) << c.what;
        if (!refused.empty()) {
            std::fprintf(stderr, "%s: refused at reading: %s\n", c.what, refused.c_str());
            continue;
        }
        const fs::path out = folder_ / "limite.mp4";
        fs::remove(out);
        const auto began = std::chrono::steady_clock::now();
        const long kilobytes = tovik::testing::childPeakKilobytes([&] {
            Composer::MovieOptions options;
            if (!whole) options.range = std::pair{1.0, 0.5};
            exportMovie(readProjectFile(readWholeFile(file)), url(out), options);
            return true;
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "%s: %.1f s, %.0f MB\n", c.what, seconds, double(kilobytes) / 1024);
        EXPECT_GT(kilobytes, 0) << c.what << ": the export failed";
        EXPECT_LT(kilobytes, 600 * 1024) << c.what;
    }
}

// Where each limit begins to cost, for the benchmark bench/bounds_rows
// (MERVEX_BOUNDS_COSTS=1; skipped otherwise): movies on screen at once and
// words gathered in one caption, around their limits, each exported whole
// (3.2 s of 1080 × 1920) without the reading that refuses those past them.
TEST_F(Bounds, whatEachLimitCostsAroundIt) {
    if (!std::getenv("MERVEX_BOUNDS_COSTS")) GTEST_SKIP() << "a benchmark: MERVEX_BOUNDS_COSTS=1";
    const fs::path source = talking("fala.mp4", "1080x1920", 3.2);
    const fs::path movie = talking("short.mp4", "1080x1920", 3.2);
    std::string word;
    while (word.size() < kMaxWordBytes) word += "palavra ";
    word.resize(kMaxWordBytes);
    auto measure = [&](const std::string& what, const Project& p) {
        const fs::path out = folder_ / "custo.mp4";
        fs::remove(out);
        const auto began = std::chrono::steady_clock::now();
        const long kilobytes = tovik::testing::childPeakKilobytes([&] {
            exportMovie(p, url(out));
            return true;
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "%s: %.1f s, %.0f MB\n", what.c_str(), seconds, double(kilobytes) / 1024);
    };
    auto plain = [&] {
        Project p;
        p.source = url(source);
        p.clips = {clip(0, 3.2)};
        return p;
    };
    for (int count : {0, 4, 8, 12, 16}) {
        Project p = plain();
        for (int i = 0; i < count; ++i) {
            Overlay o;
            o.kind = Overlay::Kind::media, o.media = url(movie), o.layout = MediaLayout::window;
            o.sourceStart = 0, o.duration = 3.2, o.mediaStart = 0;
            o.x = 0.1 + 0.8 * (i % 4) / 3, o.y = 0.1 + 0.8 * (i / 4) / 3, o.size = 0.2;
            p.overlays.push_back(o);
        }
        measure(std::to_string(count) + " movies on screen at once", p);
    }
    for (int gathered : {3, 6, 9, 12}) {
        Project p = plain();
        p.captionStyle = CaptionStyle();
        p.captionStyle->words = gathered;
        for (int i = 0; i < 2000; ++i) p.words.push_back(Word{word, 3.2 * i / 2000, 3.2 * (i + 1) / 2000});
        measure("2,000 words of 200 B, " + std::to_string(gathered) + " to a caption", p);
    }
}

// A clip that reaches past what its file holds fails the export with a
// sentence naming the file and the stretch; a clip a few frames long holds
// the last frame instead.
TEST_F(Bounds, mediaThatNoLongerCoversItsClipsFailsTheExport) {
    const fs::path shorter = talking("curto.mp4", "180x320", 2);
    const fs::path oneFrame = make("um quadro.mp4", {"testsrc2=size=180x320:rate=30"}, {"-frames:v", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const fs::path png = make("foto.png", {"testsrc2=size=180x320"}, {"-frames:v", "1"});
    const fs::path renamed = folder_ / "foto.mp4";
    fs::rename(png, renamed);
    struct Case {
        fs::path file;
        double start, end;
        std::vector<std::string> told;  // pieces of the sentence
    } cases[] = {
        {shorter, 0, 5, {"curto.mp4", "2,00 s a 5,00 s"}},
        {shorter, 3, 4, {"curto.mp4", "3,00 s a 4,00 s"}},
        {oneFrame, 0, 3, {"um quadro.mp4", "3,00 s"}},
        {renamed, 0, 3, {"foto.mp4"}},
    };
    for (const Case& c : cases) {
        Project p;
        p.source = url(c.file);
        p.clips = {clip(c.start, c.end)};
        const fs::path out = folder_ / "faltando.mp4";
        try {
            exportMovie(p, url(out));
            ADD_FAILURE() << c.file << " " << c.start << "–" << c.end << ": exported over missing media";
        } catch (const TovikError& e) {
            for (const std::string& piece : c.told) EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(out)) << c.file;
    }

    // Three frames past the end: the last frame stays on screen.
    Project p;
    p.source = url(shorter);
    p.clips = {clip(1, 2.1)};
    const fs::path out = folder_ / "segura.mp4";
    ASSERT_NO_THROW(exportMovie(p, url(out)));
    media::VideoReader written(out);
    const Image last = written.frame(1.07).image;
    EXPECT_GT(brightness(last, 0, 0, last.width(), last.height()), 40);
    EXPECT_LT(difference(last, written.frame(0.97).image), 8);
}

// A source at 1000 frames a second is written at 60: its frames would fall
// closer together than the composition's ticks.
TEST_F(Bounds, aSourceFasterThanAnyOutputIsResampled) {
    const fs::path fast = make("rapido.mp4", {"testsrc2=size=180x320:rate=1000:duration=0.5"}, kH264);
    Project p;
    p.source = url(fast);
    p.clips = {clip(0, 0.5)};
    const fs::path out = folder_ / "rapido-saida.mp4";
    ASSERT_NO_THROW(exportMovie(p, url(out)));
    EXPECT_EQ(probed(out, "v:0", "r_frame_rate"), "60/1");
    EXPECT_NEAR(std::stod(probed(out, "v:0", "nb_frames")), 30, 1);
}

// The blurred margins of a landscape video stay covered while the clip
// zooms in, spins or slides in and out.
TEST_F(Bounds, theBlurredBackgroundCoversTheMarginsThroughEntriesAndExits) {
    const fs::path wide = make("largo.mp4", {"testsrc2=size=320x180:rate=30:duration=2"}, kH264);
    for (ClipAnimation a : {ClipAnimation::zoomIn, ClipAnimation::spin, ClipAnimation::left, ClipAnimation::zoomOut}) {
        Project p;
        p.source = url(wide);
        p.blur = true;
        Clip c = clip(0, 2);
        c.animIn = a, c.animOut = a, c.animTime = 0.6;
        p.clips = {c};
        const fs::path out = folder_ / "margens.mp4";
        exportMovie(p, url(out));
        media::VideoReader written(out);
        for (double t : {0.05, 0.3, 1.0, 1.95}) {
            const Image f = written.frame(t).image;
            // The top and bottom margins, well away from the content box.
            EXPECT_GT(brightness(f, 0, 0, f.width(), 300), 25) << int(a) << " at " << t;
            EXPECT_GT(brightness(f, 0, f.height() - 300, f.width(), f.height()), 25) << int(a) << " at " << t;
        }
    }
}

// A table with nan entries is unreadable: the picture keeps its colours
// instead of going black.
TEST_F(Bounds, aCubeTableWithEntriesThatAreNoNumbersLeavesThePictureAsItIs) {
    const fs::path source = talking("fala.mp4", "180x320", 1);
    const fs::path cube = folder_ / "quebrada.cube";
    {
        std::ofstream table(cube);
        table << "LUT_3D_SIZE 2\n";
        for (int i = 0; i < 8; ++i) table << (i == 3 ? "nan nan nan" : "0.5 0.5 0.5") << "\n";
    }
    Project plain = oneSecond(source), looked = plain;
    ColorAdjust color;
    color.lut = cube.string();
    looked.color = color;
    const fs::path a = folder_ / "sem.mp4", b = folder_ / "com.mp4";
    exportMovie(plain, url(a));
    exportMovie(looked, url(b));
    const Image x = media::VideoReader(a).frame(0.5).image, y = media::VideoReader(b).frame(0.5).image;
    EXPECT_GT(brightness(y, 0, 0, y.width(), y.height()), 40);
    EXPECT_LT(difference(x, y), 2);
}

}  // namespace
}  // namespace tovik::compose_test
