/*
 * Exports small generated videos to real files and reads those files back: probes for streams and
 * length, decoded frames set against the source or the renderer, and ffmpeg's meter for loudness.
 * Each test makes its source in the fixture's folder, builds a project over it and judges what the
 * export left on disk. The tests of failure and cancelling first plant an old file at the target,
 * since an export has to replace it whole or leave it as it was, with no .partial beside it.
 */
#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "compose/renderer.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_reader.h"
#include "encoder_settings.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

namespace tovik::compose_test {
namespace {

class Export : public ComposeMedia {
protected:
    // Two clips of a portrait source, the second at double speed: 0–2 s plays
    // source 1–3, 2–4 s plays source 4–8.
    Project twoClips(const fs::path& source) {
        // The clips last (3 − 1) / 1 = 2 s and (8 − 4) / 2 = 2 s, so the timeline is 4 s long. A
        // time t in the second clip shows source 4 + 2 · (t − 2), which puts timeline 3.0 s at
        // source 6.0 s. The source has to reach 8 s for the second clip to be whole.
        Project p;
        p.source = url(source);
        Clip fast = clip(4, 8);
        fast.speed = 2;
        p.clips = {clip(1, 3), fast};
        return p;
    }

    // A file that is gone reads as an empty string, so a comparison with the planted sentence also
    // catches a deleted target.
    static std::string text(const fs::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of the statement, so the sentence is on disk before
    // the export starts.
    void keepOld(const fs::path& f) { std::ofstream(f) << "o filme anterior"; }
    // Looks at the entries of folder_ itself and not into subfolders, which suits targets that lie
    // directly in it.
    bool partialsLeft() const {
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().extension() == ".partial") return true;
        return false;
    }
};

TEST_F(Export, aTwoClipMovieWithASpeedChangeHasTheRightStreamsLengthAndFrames) {
    fs::path source = talking("retrato.mp4", "1080x1920");
    Project p = twoClips(source);
    fs::path out = folder_ / "filme.mp4";
    // With a file already at the target, the probes below also show that the new movie took its
    // place.
    keepOld(out);
    std::vector<double> fractions;
    exportMovie(p, url(out), {}, [&](std::string_view, double f) { fractions.push_back(f); });

    EXPECT_EQ(probed(out, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(out, "v:0", "width"), "1080");
    EXPECT_EQ(probed(out, "v:0", "height"), "1920");
    EXPECT_EQ(probed(out, "v:0", "r_frame_rate"), "30/1");
    EXPECT_EQ(probed(out, "v:0", "color_primaries"), "bt709");
    EXPECT_EQ(probed(out, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probed(out, "a:0", "sample_rate"), "48000");
    media::Asset asset = media::probe(out);
    // One frame of slack at 30 frames a second: between 3.967 and 4.033 s. The second check asks
    // the same of the video stream alone, which a longer sound track could otherwise hide.
    EXPECT_NEAR(asset.duration, p.duration(), 1.0 / 30);
    EXPECT_NEAR(asset.video->duration, p.duration(), 1.0 / 30);
    // The fraction stays below 1, even in the last report; the return of exportMovie is what says
    // it is done.
    for (double f : fractions) EXPECT_TRUE(f >= 0 && f < 1);

    // The frame shown at 3.0 s is the source's frame at 6.0 s: compared with the
    // source decoded directly, it is that frame and not its neighbours.
    media::VideoReader written(out), original(source);
    // Half a frame late on purpose: 3.0167 s lies in the middle of the frame shown from 3.0 to
    // 3.0333 s, so a rounded timestamp can't bring up the one before.
    Image shown = written.frame(3.0 + 1.0 / 60).image;
    double same = difference(shown, original.frame(6.0).image);
    EXPECT_LT(same, 4);
    // An absolute limit alone would accept a movie that is one frame off where little moves. Both
    // neighbours must therefore differ more than twice as much as the matching frame does.
    EXPECT_GT(difference(shown, original.frame(6.0 - 1.0 / 30).image), 2 * same);
    EXPECT_GT(difference(shown, original.frame(6.0 + 1.0 / 30).image), 2 * same);
    Image first = written.frame(0.5).image;  // 0.5 s into the first clip: source 1.5 s
    EXPECT_LT(difference(first, original.frame(1.5).image), 4);
}

// The exported movie shows what the renderer draws at full size: a landscape
// source framed on a moving face, captions and a zoom, frame by frame within
// the encoder's loss; a neighbouring frame is much further off.
TEST_F(Export, theMovieShowsTheRenderersFrames) {
    // testsrc2 keeps moving, so consecutive frames differ enough to be told apart.
    fs::path source = make("paisagem.mp4", {"testsrc2=size=640x360:rate=30:duration=4"}, kH264);
    const Project p = fixture::framedCaptionedProject(url(source));
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    const Built built = build(p);
    // Two separate paths meet in the loop: this reader feeds the sources to the renderer, while
    // `written` decodes the finished file.
    ReaderFrames frames(built.composition);
    media::VideoReader written(out);
    for (int n : {18, 36, 45, 70, 93}) {  // inside the zoom's ramps and its hold, captions on screen
        const Image expected = renderFrame(built, frameTime(n, {30, 1}), frames);
        // Frame n is on screen from n / 30 to (n + 1) / 30, and its middle is asked for: n = 18
        // gives 0.6167 s, between 0.6 and 0.6333.
        const Image shown = written.frame((n + 0.5) / 30).image;
        // A comparison pixel by pixel means something only between equal sizes, so a mismatch ends
        // the test here.
        ASSERT_EQ(shown.width(), expected.width());
        ASSERT_EQ(shown.height(), expected.height());
        const double psnr = lumaPsnr(shown, expected);
        EXPECT_GE(psnr, 40) << "frame " << n;
        // PSNR is logarithmic: 3 dB less is about twice the mean squared error, which the next
        // frame must at least reach.
        const Image next = renderFrame(built, frameTime(n + 1, {30, 1}), frames);
        EXPECT_LT(lumaPsnr(shown, next), psnr - 3) << "frame " << n;
    }
}

// Canvases and decoded pictures are recycled from frame to frame: a shrunk
// clip after one that filled the frame shows black margins, not what the
// canvas held before, and each frame is its own picture, not one still
// held for a frame further on.
TEST_F(Export, aShrunkClipAfterAFullOneShowsCleanMarginsAndItsOwnFrames) {
    fs::path source = talking("retrato.mp4", "1080x1920", 4);
    Project p;
    p.source = url(source);
    Clip small = clip(2, 3);
    // Centred at 0.6 of 1920 rows, the picture leaves 384 rows above it, so the top 150 rows
    // checked below lie well inside the margin.
    small.scale = 0.6;
    p.clips = {clip(0, 1), small};
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    const Built built = build(p);
    ReaderFrames frames(built.composition);
    media::VideoReader written(out);
    for (int n : {10, 30, 31, 32, 37, 38, 50}) {  // the first canvases of the second clip were the first clip's
        const Image expected = renderFrame(built, frameTime(n, {30, 1}), frames);
        const Image shown = written.frame((n + 0.5) / 30).image;
        EXPECT_GE(lumaPsnr(shown, expected), 40) << "frame " << n;
        // The first clip fills frames 0 to 29, so frame 30 is the first with margins. A newly made
        // Image is the black they are compared with.
        if (n >= 30) {
            EXPECT_LT(difference(shown, Image(shown.width(), shown.height()), 0, 0, 1080, 150), 3) << "frame " << n;
        }
    }
}

TEST_F(Export, anAudioExportOfTheSameProjectIsOneAacStreamOfTheSameLength) {
    fs::path source = talking("retrato.mp4", "270x480");
    Project p = twoClips(source);
    fs::path out = folder_ / "som.m4a";
    exportAudio(p, url(out));
    media::Asset asset = media::probe(out);
    EXPECT_FALSE(asset.video);
    ASSERT_TRUE(asset.audio);
    EXPECT_EQ(asset.audio->codec, "aac");
    EXPECT_EQ(asset.audio->sampleRate, 48000);
    // ffprobe prints one index a line, so this exact text means a single stream; a picture or a
    // second track would add a line.
    EXPECT_EQ(testing::run({"ffprobe", "-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", out.string()}),
              "0\n");
    EXPECT_NEAR(asset.duration, p.duration(), 1.0 / 30);
}

TEST_F(Export, aTimeRangeWritesOnlyThatPartFromTimeZero) {
    fs::path source = talking("retrato.mp4", "270x480");
    fs::path out = folder_ / "trecho.mp4";
    // The pair is a start and a length, not a start and an end: 1.0 and 2.0 export timeline 1 to 3
    // s, hence the 2 s expected below.
    exportMovie(twoClips(source), url(out), MovieOptions{std::pair{1.0, 2.0}, false});
    EXPECT_NEAR(media::probe(out).duration, 2.0, 1.0 / 30);
    // The source is only 270x480, so it is decoded at the movie's size to be comparable with the
    // exported frame.
    media::VideoReader::Options full;
    full.size = {1080, 1920};
    media::VideoReader written(out), original(source, full);
    // 1 s into the range is timeline 2.0 s: source 4.0 s.
    Image shown = written.frame(1.0 + 1.0 / 60).image;
    // Timeline 2.0 s is the cut itself. One frame too early would still show the first clip, near
    // source 3 s, and fail the limit by its content.
    double same = difference(shown, original.frame(4.0).image);
    EXPECT_LT(same, 8);
    EXPECT_GT(difference(shown, original.frame(4.0 - 1.0 / 30).image), 1.5 * same);
}

// The cases share one target and run in turn, so each also relies on the one before having left
// the planted file alone.
TEST_F(Export, failuresLeaveTheOldFileAndNoPartial) {
    fs::path source = talking("retrato.mp4", "270x480", 8);
    fs::path out = folder_ / "filme.mp4";
    keepOld(out);
    struct Case {
        const char* label;
        Project project;
        const char* sentence;
    };
    Project noSource = twoClips(source);
    noSource.source = std::nullopt;
    Project missing = twoClips(folder_ / "sumiu.mp4");
    fs::path corrupt = folder_ / "quebrado.mp4";
    // The file exists but 4096 equal letters form no media header, so this case gets past the
    // check for existence and fails on opening.
    std::ofstream(corrupt) << std::string(4096, 'x');
    Project broken = twoClips(corrupt);
    std::vector<Case> cases{{"no source", noSource, "Abra um vídeo"},
                            {"missing", missing, "Não deu para abrir sumiu.mp4: o arquivo não existe."},
                            {"corrupt", broken,
                             "Não deu para abrir quebrado.mp4: não é um vídeo, som ou imagem que o app lê, ou está "
                             "danificado."}};
    for (const Case& c : cases) {
        try {
            exportMovie(c.project, url(out));
            // Reached only if the export did not throw. An exception of another type passes the
            // catch below and fails the whole test.
            ADD_FAILURE() << c.label;
        } catch (const TovikError& e) {
            // The sentence is compared to the letter, file name included, so a change of wording
            // has to be made here as well.
            EXPECT_STREQ(e.what(), c.sentence) << c.label;
        }
        EXPECT_EQ(text(out), "o filme anterior") << c.label;
        EXPECT_FALSE(partialsLeft()) << c.label;
    }
}

TEST_F(Export, anUnwritableTargetFailsClearlyAndLeavesNothing) {
    fs::path source = talking("retrato.mp4", "270x480", 8);
    fs::path folderTarget = folder_ / "pasta.mp4";
    fs::create_directory(folderTarget);
    // Two ways to be unwritable: the parent folder does not exist, or a folder already stands
    // where the file should go.
    for (const fs::path& target : {folder_ / "não existe" / "filme.mp4", folderTarget}) {
        try {
            exportMovie(twoClips(source), url(target));
            ADD_FAILURE() << target;
        } catch (const TovikError& e) {
            // rfind with position 0 tests for a prefix; the rest of the sentence may differ
            // between the two targets.
            EXPECT_EQ(std::string(e.what()).rfind("Não deu para gravar", 0), 0u) << e.what();
        }
        EXPECT_FALSE(partialsLeft());
    }
    EXPECT_TRUE(fs::is_directory(folderTarget));
    EXPECT_THROW(exportMovie(twoClips(source), Url::parse("https://exemplo.com/filme.mp4").value()), TovikError);
}

TEST_F(Export, aCancelledExportLeavesTheOldFile) {
    fs::path source = talking("retrato.mp4", "270x480", 8);
    fs::path out = folder_ / "filme.mp4";
    keepOld(out);
    // Set before the export begins, so the outcome does not hang on how fast the machine is.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(exportMovie(twoClips(source), url(out), {}, {}, &cancel), TovikError);
    EXPECT_EQ(text(out), "o filme anterior");
    EXPECT_FALSE(partialsLeft());
}

TEST_F(Export, theSmallerFileIsHevcAtThirtyFramesASecond) {
    if (!media::MovieWriter::hevcAvailable()) GTEST_SKIP() << "this FFmpeg has no libx265";
    // Sixty frames a second in the source, so that the drop to thirty can be seen; the default
    // export further down keeps the sixty.
    fs::path source = make("rapido.mp4", {"testsrc2=size=270x480:rate=60:duration=2"}, kH264);
    Project p;
    p.source = url(source);
    p.clips = {clip(0, 1)};
    fs::path out = folder_ / "pequeno.mp4";
    exportMovie(p, url(out), MovieOptions{std::nullopt, true});
    EXPECT_EQ(probed(out, "v:0", "codec_name"), "hevc");
    EXPECT_EQ(probed(out, "v:0", "r_frame_rate"), "30/1");
    EXPECT_NEAR(media::probe(out).duration, 1, 1.0 / 30);

    fs::path full = folder_ / "normal.mp4";
    exportMovie(p, url(full));
    EXPECT_EQ(probed(full, "v:0", "r_frame_rate"), "60/1");
}

// The file for an upload holds the quality target under a rate cap with its
// buffer; the high quality is today's constant quality with no cap.
TEST_F(Export, theQualityChosenIsWhatTheEncoderWasGiven) {
    fs::path source = make("grao.mp4", {"testsrc2=size=270x480:rate=30:duration=1"}, kH264);
    Project p;
    p.source = url(source);
    p.clips = {clip(0, 1)};
    struct Case {
        const char* what;
        bool high;
        const char* crf;
        const char* maxRate;  // kb/s, empty for none
        const char* buffer;
        const char* subme;  // the preset's sub-pixel search: medium 7, veryfast 2
    };
    // The cap of 10000 kb/s comes with a buffer of 20000 kb, two seconds' worth. The values are
    // compared as text, so "20.0" has to match the way x264 prints it.
    const Case cases[] = {
        {"for an upload", false, "20.0", "10000", "20000", "2"},
        {"high quality", true, "18.0", "", "", "7"},
    };
    for (const Case& c : cases) {
        fs::path out = folder_ / "qualidade.mp4";
        MovieOptions options;
        options.high = c.high;
        exportMovie(p, url(out), options);
        const std::string settings = fixture::x264Settings(out);
        // x264 writes its settings into the stream. Without them the lookups below would have
        // nothing to read, so the test stops here.
        ASSERT_FALSE(settings.empty()) << c.what;
        EXPECT_EQ(fixture::x264Setting(settings, "rc"), "crf") << c.what << ": " << settings;
        EXPECT_EQ(fixture::x264Setting(settings, "crf"), c.crf) << c.what << ": " << settings;
        EXPECT_EQ(fixture::x264Setting(settings, "vbv_maxrate"), c.maxRate) << c.what << ": " << settings;
        EXPECT_EQ(fixture::x264Setting(settings, "vbv_bufsize"), c.buffer) << c.what << ": " << settings;
        EXPECT_EQ(fixture::x264Setting(settings, "subme"), c.subme) << c.what << ": " << settings;
    }
}

TEST_F(Export, aCompletedExportReplacesTheOldFile) {
    fs::path source = talking("retrato.mp4", "270x480", 8);
    fs::path out = folder_ / "filme.mp4";
    keepOld(out);
    exportMovie(twoClips(source), url(out));
    // The planted sentence is no video, so finding a video stream proves that the old file is
    // gone.
    EXPECT_TRUE(media::probe(out).video);
    EXPECT_FALSE(partialsLeft());
}

// Integrated loudness (LUFS) of a file's sound, as ffmpeg's ebur128 measures it.
double loudness(const fs::path& file, const fs::path& folder) {
    // Named after the measured file, so mono.mp4 and estereo.mp4 keep separate logs in the same
    // folder.
    const fs::path log = folder / (file.stem().string() + ".r128");
    testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.string(), "-vn", "-af",
                  "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log.string(), "-f", "null",
                  "-"});
    // The last value printed is the whole file's.
    std::ifstream in(log);
    // ebur128 reports a running value as the sound goes on, so each match overwrites `last`. The
    // 13 skipped characters are the key with its equals sign.
    std::string line, last;
    while (std::getline(in, line))
        if (line.starts_with("lavfi.r128.I=")) last = line.substr(13);
    // With no value printed, NAN makes every EXPECT_NEAR fail, where std::stod would throw on an
    // empty string.
    return last.empty() ? NAN : std::stod(last);
}

TEST_F(Export, aMonoRecordingExportsAsLoudAsTheSameSpeechInStereo) {
    // The same warbling voice, once on one channel and once spread over two
    // at −3 dB a side: both files measure the same loudness.
    const std::string voice = "aevalsrc=0.3*sin(2*PI*(220+60*sin(2*PI*3*t))*t)*(0.6+0.4*sin(2*PI*2*t)):"
                              "s=48000:d=4";
    std::vector<std::string> picture = kH264;
    picture.insert(picture.end(), {"-c:a", "aac", "-b:a", "192k", "-shortest"});
    std::vector<std::string> mono = picture, stereo = picture;
    // Inserted before the last element, so -shortest stays at the end of both lists.
    mono.insert(mono.end() - 1, {"-ac", "1"});
    // 0.70711 is 1/√2: each side carries half the power, and the meter adds the channels' power, 2
    // · 0.70711² = 1.
    stereo.insert(stereo.end() - 1, {"-af", "pan=stereo|c0=0.70711*c0|c1=0.70711*c0"});
    const fs::path one = make("mono.mp4", {"testsrc2=size=270x480:rate=30:duration=4", voice}, mono);
    const fs::path two = make("estereo.mp4", {"testsrc2=size=270x480:rate=30:duration=4", voice}, stereo);
    const double source = loudness(two, folder_);
    ASSERT_NEAR(loudness(one, folder_), source, 0.2) << "the two recordings must start equally loud";
    for (const fs::path& recording : {one, two}) {
        Project p;
        p.source = url(recording);
        p.clips = {clip(0, 4)};
        const fs::path out = folder_ / ("exportado-" + recording.filename().string());
        exportMovie(p, url(out));
        // A mono voice put at full level on both sides would measure about 3 dB louder, and one
        // halved on each side about 3 dB quieter; both fall outside 0.5.
        EXPECT_NEAR(loudness(out, folder_), source, 0.5) << recording.filename();
    }
}

}  // namespace
}  // namespace tovik::compose_test
