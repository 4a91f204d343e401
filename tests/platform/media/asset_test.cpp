/*
 * Probes media files that the tests make on the spot with ffmpeg, and checks the tracks, times and
 * error sentences that come back. Broken inputs are made by cutting good files short, and where
 * the container keeps its index decides what can still be read. Times are compared with a
 * tolerance, because encoders work in whole frames, while frame rates are compared as exact
 * fractions. The fixture's folder holds the files of a test.
 */
#include "media_fixture.h"

#include "platform/media/asset.h"
#include "document/tovik_error.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using Probe = testing::MediaFolder;

// The ultrafast preset keeps the encoding short; the tests look at sizes and times, not at picture
// quality.
const std::vector<std::string> kH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// Takes the first list by value, so kH264 is extended in a copy and stays as it is for the other
// tests.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Probe, readsSizeRateAndTracksOfAPortraitClip) {
    auto file = make("retrato.mp4",
                     {"testsrc2=size=1080x1920:rate=30:duration=2", "sine=frequency=440:sample_rate=44100:duration=2"},
                     with(kH264, {"-c:a", "aac", "-ac", "2", "-shortest"}));
    Asset asset = probe(file);
    ASSERT_TRUE(asset.video);
    EXPECT_EQ(asset.video->width, 1080);
    EXPECT_EQ(asset.video->height, 1920);
    EXPECT_EQ(asset.video->rotation, 0);
    EXPECT_EQ(asset.video->frameRate, (Rational{30, 1}));
    EXPECT_EQ(asset.video->codec, "h264");
    EXPECT_NEAR(asset.video->start, 0.0, 1e-9);
    // AAC is coded in frames of 1024 samples, about 23 ms at 44100 Hz, so the length seldom falls
    // on exactly 2 s.
    EXPECT_NEAR(asset.duration, 2.0, 0.05);
    ASSERT_TRUE(asset.audio);
    EXPECT_EQ(asset.audio->sampleRate, 44100);
    EXPECT_EQ(asset.audio->channels, 2);
    EXPECT_EQ(asset.audio->codec, "aac");
    EXPECT_NEAR(asset.audio->duration, 2.0, 0.05);
}

TEST_F(Probe, landscapeNtscClipWithoutSoundHasNoAudioTrack) {
    auto file = make("paisagem.mp4", {"testsrc2=size=1920x1080:rate=30000/1001:duration=1"}, kH264);
    Asset asset = probe(file);
    ASSERT_TRUE(asset.video);
    EXPECT_EQ(asset.video->width, 1920);
    EXPECT_EQ(asset.video->height, 1080);
    // Kept as a fraction: 29.97 would drift from the true rate over a long film.
    EXPECT_EQ(asset.video->frameRate, (Rational{30000, 1001}));
    EXPECT_FALSE(asset.audio);
}

TEST_F(Probe, reportsTheDisplayRotationClockwise) {
    auto plain = make("deitado.mp4", {"testsrc2=size=320x180:rate=30:duration=0.5"}, kH264);
    // (A phone held upright stores a landscape picture and a display matrix
    // that turns it a quarter clockwise; the CLI's "rotate" tag writes one.)
    struct Case {
        const char* tag;
        int clockwise;
    };
    // The tag counts the other way round from the reported rotation: 360 - 270 = 90 and 360 - 90 =
    // 270, while 180 is the same both ways.
    for (Case c : {Case{"270", 90}, Case{"90", 270}, Case{"180", 180}}) {
        fs::path rotated = folder_ / ("girado" + std::string(c.tag) + ".mp4");
        // The streams are copied and not encoded again, so only the rotation differs from the
        // plain clip.
        testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", plain.string(), "-c", "copy",
                      "-metadata:s:v:0", std::string("rotate=") + c.tag, rotated.string()});
        Asset asset = probe(rotated);
        ASSERT_TRUE(asset.video);
        EXPECT_EQ(asset.video->rotation, c.clockwise) << c.tag;
        // The stored picture is 320x180. A quarter turn swaps the sides and makes the upright
        // width 180, and a half turn leaves it at 320.
        EXPECT_EQ(asset.video->uprightWidth(), c.clockwise == 180 ? 320 : 180) << c.tag;
    }
}

TEST_F(Probe, readsAudioOnlyFiles) {
    auto file = make("tom.m4a", {"sine=frequency=1000:sample_rate=48000:duration=1.5"}, {"-c:a", "aac"});
    Asset asset = probe(file);
    EXPECT_FALSE(asset.video);
    ASSERT_TRUE(asset.audio);
    EXPECT_EQ(asset.audio->sampleRate, 48000);
    EXPECT_EQ(asset.audio->channels, 1);
    EXPECT_NEAR(asset.duration, 1.5, 0.05);
}

TEST_F(Probe, failsWithTheFileNameForWhatDoesNotOpen) {
    auto good = make("bom.mp4", {"testsrc2=size=320x240:rate=30:duration=2"}, kH264);
    // Cut in half without faststart: the index sits at the end and is lost.
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(folder_ / "cortado.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder_ / "lixo.mp4", std::ios::binary) << std::string(4096, '\x5a');
    // Opening the stream for writing is enough to create the file, with nothing in it.
    std::ofstream(folder_ / "vazio.mov", std::ios::binary);
    fs::create_directory(folder_ / "pasta.mp4");

    // Each sentence says why, in words a user can act on.
    const std::pair<const char*, const char*> cases[] = {
        {"cortado.mp4", "%s: não é um vídeo, som ou imagem que o app lê, ou está danificado."}, {"lixo.mp4", "%s: não é um vídeo, som ou imagem que o app lê, ou está danificado."},
        {"vazio.mov", "%s: o arquivo está vazio."}, {"pasta.mp4", "%s: é uma pasta, não um arquivo."},
        {"sumiu.mp4", "%s: o arquivo não existe."}};
    for (const auto& [name, pattern] : cases) {
        try {
            probe(folder_ / name);
            ADD_FAILURE() << name << " opened";
        } catch (const TovikError& e) {
            std::string expected = pattern;
            // Puts the start of the sentence and the file's name in place of the two characters
            // "%s", as in "Não deu para abrir vazio.mov: o arquivo está vazio."
            expected.replace(0, 2, std::string("Não deu para abrir ") + name);
            EXPECT_EQ(std::string(e.what()), expected);
            // The sentence is for the user; the detail must also be there, whatever the cause.
            EXPECT_FALSE(e.detail().empty());
        }
    }
}

// A recording a program is still writing has no index yet: it is said to be
// still written, not to be something that is no video.
TEST_F(Probe, aFileStillBeingWrittenSaysSo) {
    auto good = make("bom.mp4", {"testsrc2=size=320x240:rate=30:duration=2"}, kH264);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const fs::path growing = folder_ / "gravando.mp4";
    // The first third only. The clip is made without faststart, so its index is at the end and
    // missing here.
    std::ofstream(growing, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    // The movie's data goes on and on: its index, at the end, never comes.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::ofstream out(growing, std::ios::binary | std::ios::app);
        // The same 512 bytes of the movie over and over, so the file grows without ever gaining an
        // index.
        const std::string part = bytes.substr(bytes.size() / 3, 512);
        // The count is a backstop: 100000 rounds of at least 5 ms last over eight minutes, far
        // longer than the probe should need. Normally stop ends the loop.
        for (int i = 0; i < 100000 && !stop; ++i) {
            // Without the flush the bytes would wait in the stream's buffer and the file would not
            // be seen to grow.
            out << part << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string said;
    try {
        probe(growing);
    } catch (const TovikError& e) {
        said = e.what();
    }
    stop = true;
    // The thread writes into the test's folder and uses locals by reference, so it has to end
    // before the test does.
    writer.join();
    // If probe() had opened the file, said would still be empty and this would fail.
    EXPECT_EQ(said, "Não deu para abrir gravando.mp4: o arquivo ainda está sendo gravado. Espere terminar e tente de novo.");
}

// A copy stopped halfway still states its whole length: where its data ends
// is found, through an MPEG-4's index or a WebM's last clusters, and a whole
// file says nothing.
TEST_F(Probe, aMovieCutShortTellsWhereItsDataEnds) {
    const std::vector<std::string> tone{"testsrc2=size=96x64:rate=10:duration=4", "sine=frequency=440:duration=4"};
    // faststart moves the index to the front, so half of this file still has it and opens. That is
    // what sets it apart from a clip whose index was cut off with its end.
    const auto mp4 = make("inteiro.mp4", tone, with(kH264, {"-c:a", "aac", "-shortest", "-movflags", "+faststart"}));
    const auto webm = make("inteiro.webm", tone,
                           {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "16", "-b:v", "100k", "-c:a",
                            "libopus", "-shortest"});
    // Writes the first half of a file's bytes under a new name and returns the new path.
    auto half = [&](const fs::path& whole, const std::string& name) {
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder_ / name, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        return folder_ / name;
    };
    struct Case {
        fs::path file;
        bool cut;
    };
    for (const Case& c : {Case{mp4, false}, Case{webm, false}, Case{half(mp4, "metade.mp4"), true},
                          Case{half(webm, "metade.webm"), true}}) {
        const std::optional<double> end = readableEnd(c.file);
        if (!c.cut) {
            EXPECT_FALSE(end) << c.file.filename() << " " << end.value_or(-1);
            continue;
        }
        ASSERT_TRUE(end) << c.file.filename();
        // The cut file still claims its full 4 s, so the duration alone cannot show that data is
        // missing.
        EXPECT_NEAR(probe(c.file).duration, 4.0, 0.1) << c.file.filename();
        // Half the bytes are not exactly half the time, since frames differ in size. The end is
        // therefore only expected between 1 and 3 s, around the middle.
        EXPECT_GT(*end, 1.0) << c.file.filename();
        EXPECT_LT(*end, 3.0) << c.file.filename();
    }
}

TEST_F(Probe, refusesPlaylistsAndConcatListsThatPointElsewhere) {
    auto clip = make("clipe.mp4", {"testsrc2=size=320x240:rate=30:duration=1"}, kH264);
    // The list names a clip that exists and plays, so a refusal cannot come from a missing target.
    std::ofstream(folder_ / "lista.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" << clip.string()
                                          << "\n#EXT-X-ENDLIST\n";
    std::ofstream(folder_ / "lista.txt") << "ffconcat version 1.0\nfile '" << clip.string() << "'\n";
    // A session description holds no media, only an address and a port to receive it from.
    std::ofstream(folder_ / "lista.sdp") << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\n"
                                            "m=video 5004 RTP/AVP 96\na=rtpmap:96 H264/90000\n";
    for (const char* name : {"lista.m3u8", "lista.txt", "lista.sdp"})
        EXPECT_THROW(probe(folder_ / name), TovikError) << name;
}

TEST_F(Probe, opensNamesThatLookLikeProtocols) {
    // FFmpeg takes a name that starts with "http:" for an address, so the probe has to make clear
    // that it means a local file.
    auto clip = make("http:clipe.mp4", {"testsrc2=size=320x240:rate=30:duration=1"}, kH264);
    EXPECT_TRUE(probe(clip).video);
}

}  // namespace
}  // namespace tovik::media
