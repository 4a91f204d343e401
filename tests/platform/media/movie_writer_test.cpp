/*
 * Writes small movies and sounds with MovieWriter and reads them back with probe, ffprobe,
 * VideoReader and readAudio to check codecs, tags, times, colours and loudness. A writer takes
 * frames and audio in rising time, and finish puts the movie at its target; a writer destroyed
 * before that must leave the folder as it was. Other tests check which targets and settings are
 * refused, the cleaning up after killed processes, and the permissions of a replaced file. The
 * helpers below make frames and tones with known values, so what is read back can be compared with
 * numbers.
 */
#include "media_fixture.h"

#include "platform/media/asset.h"
#include "platform/media/audio_reader.h"
#include "platform/media/movie_writer.h"
#include "platform/media/picture_file.h"
#include "platform/media/temporary_file.h"
#include "platform/media/video_reader.h"
#include "document/tovik_error.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using MovieWriting = testing::MediaFolder;

// An opaque frame of one colour (0xRRGGBB).
Image solid(int w, int h, std::uint32_t rgb) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        // Each pixel is written as one 32-bit value with the alpha in its top byte. Every row is
        // asked for its own address, so nothing here assumes that rows follow each other without
        // gaps.
        auto* row = reinterpret_cast<std::uint32_t*>(image.row(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | rgb;
    }
    return image;
}

// A 440 Hz sine at half scale, the same in every channel, interleaved. The rate is fixed at 48
// kHz, so the settings of a writer that takes it must use that rate too.
std::vector<float> toneFrames(std::size_t frames, int channels) {
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    return out;
}

// A set, because a folder is listed in no fixed order; comparing the whole set also catches a
// leftover file under an unexpected name.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

// A file that cannot be opened gives an empty string, which differs from the old text the tests
// look for.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes `seconds` of frames and a tone, pushing audio up to each frame's time.
void writeClip(MovieWriter& writer, int w, int h, Rational rate, double seconds, bool audio = true) {
    // Rounded, so a product that falls just under a whole number does not lose a frame: 2.002 s at
    // 30000/1001 is 60 frames.
    const int count = int(std::lround(seconds * rate.value()));
    std::size_t pushed = 0;
    std::vector<float> tone = toneFrames(std::size_t(seconds * 48000), 2);
    for (int k = 0; k < count; ++k) {
        // Worked out from the frame's number each time, so rounding errors do not add up: frame 30
        // at 30000/1001 is at 1.001 s.
        double t = double(k) * rate.den / rate.num;
        // Two colours take turns, so a lost, repeated or swapped frame shows when the movie is
        // read back.
        writer.writeVideo(solid(w, h, k % 2 ? 0x3366cc : 0xcc6633), t);
        if (audio) {
            // Counted in frames of sound, not samples, hence the factor of 2 in the span. At
            // 30000/1001 the first picture pushes nothing and the second brings the total to 1601.
            std::size_t upTo = std::min(tone.size() / 2, std::size_t(t * 48000));
            writer.writeAudio(std::span<const float>(tone).subspan(pushed * 2, (upTo - pushed) * 2));
            pushed = upTo;
        }
    }
    // The last picture's time is its start, so the sound that plays during it is still to be
    // pushed: 1602 frames in the 2.002 s clip.
    if (audio)
        writer.writeAudio(std::span<const float>(tone).subspan(pushed * 2));
}

TEST_F(MovieWriting, movieProbesBackAsH264AndAacWithBt709TagsAndFaststart) {
    fs::path target = folder_ / "saida.mp4";
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{360, 640, {30000, 1001}};
    settings.audio = MovieWriter::AudioSettings{};
    {
        // The writer lives in its own block, so it is finished and destroyed before the file is
        // examined.
        MovieWriter writer(target, settings);
        writeClip(writer, 360, 640, {30000, 1001}, 2.002);
        EXPECT_NEAR(writer.audioTime(), 2.002, 0.001);
        writer.finish();
    }
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));

    Asset asset = probe(target);
    ASSERT_TRUE(asset.video);
    ASSERT_TRUE(asset.audio);
    EXPECT_EQ(asset.video->codec, "h264");
    EXPECT_EQ(asset.video->width, 360);
    EXPECT_EQ(asset.video->frameRate, (Rational{30000, 1001}));
    EXPECT_NEAR(asset.video->duration, 2.002, 0.001);
    EXPECT_EQ(asset.audio->codec, "aac");
    EXPECT_EQ(asset.audio->sampleRate, 48000);
    EXPECT_EQ(asset.audio->channels, 2);
    EXPECT_NEAR(asset.audio->duration, 2.002, 0.001);
    EXPECT_NEAR(asset.duration, 2.002, 0.01);
    for (const char* entry : {"color_space", "color_primaries", "color_transfer"})
        EXPECT_EQ(probed(target, "v:0", entry), "bt709") << entry;
    EXPECT_EQ(probed(target, "v:0", "color_range"), "tv");

    std::string bytes = contents(target);
    // With the index ahead of the media data, a player can start before it has the whole file. If
    // the index were absent, find would return the largest value and the check would fail.
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "index not at the front";

    // Every frame comes back at its time, with its colour.
    VideoReader reader(target);
    // The count gives each frame's expected time and colour, and at the end shows that none is
    // missing.
    int k = 0;
    while (auto f = reader.next()) {
        EXPECT_NEAR(f->time, k * 1001.0 / 30000, 1e-6) << k;
        std::uint32_t p = f->image.pixel(180, 320);
        std::uint32_t want = k % 2 ? 0x3366cc : 0xcc6633;
        // Blue, green and red are compared one by one. The tolerance of 4 allows for the
        // conversion to YUV and the lossy codec.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(p >> shift & 0xff), int(want >> shift & 0xff), 4) << "frame " << k;
        ++k;
    }
    EXPECT_EQ(k, 60);
    // And the sound is the tone, at its level.
    std::vector<float> sound = readAudio(target, {48000, 1});
    EXPECT_NEAR(double(sound.size()), 2.002 * 48000, 2);
    double sum = 0;
    for (float s : sound)
        sum += double(s) * s;
    // The root mean square of a half-scale sine is about 0.354, so a change of gain in encoding or
    // reading would show.
    EXPECT_NEAR(std::sqrt(sum / double(sound.size())), 0.5 / std::sqrt(2.0), 0.01);
}

// Pictures made on other threads, out of order, come back in the order
// written with their colours; for a codec we do not convert ourselves the
// picture carries the frame and is converted when written.
TEST_F(MovieWriting, picturesMadeOnOtherThreadsAreWrittenInOrder) {
    for (auto codec : {MovieWriter::VideoCodec::h264, MovieWriter::VideoCodec::qtrle}) {
        fs::path target = folder_ / (codec == MovieWriter::VideoCodec::h264 ? "fios.mp4" : "fios.mov");
        MovieWriter::Settings settings;
        settings.video = MovieWriter::VideoSettings{64, 48, {30, 1}, codec};
        MovieWriter writer(target, settings);
        const std::uint32_t colours[] = {0x3366cc, 0xcc6633, 0x22aa44, 0xeeeeee};
        for (int round = 0; round < 3; ++round) {
            std::vector<MovieWriter::Picture> pictures(4);
            std::vector<std::thread> threads;
            // The index is captured by value because the loop changes it while threads run. Each
            // thread fills its own slot of a vector that does not grow, so the slots need no lock;
            // only picture is called on the shared writer at the same time.
            for (int i = 3; i >= 0; --i)
                threads.emplace_back([&, i] { pictures[size_t(i)] = writer.picture(solid(64, 48, colours[i])); });
            // All threads must be done before the pictures are moved out, and a thread still
            // joinable when destroyed would end the program.
            for (auto& t : threads) t.join();
            // Times run on across rounds: picture 3 of round 2 is frame 11, at 11/30 s.
            for (int i = 0; i < 4; ++i) writer.writeVideo(std::move(pictures[size_t(i)]), (round * 4 + i) / 30.0);
        }
        // A picture of the wrong size is refused when it is made, and the writer can still finish
        // the frames it already has.
        EXPECT_THROW(writer.picture(solid(32, 48, 0)), TovikError);
        writer.finish();

        VideoReader reader(target);
        int k = 0;
        while (auto f = reader.next()) {
            std::uint32_t p = f->image.pixel(32, 24), want = colours[k % 4];
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int(p >> shift & 0xff), int(want >> shift & 0xff), 4) << "frame " << k;
            ++k;
        }
        EXPECT_EQ(k, 12);
    }
}

TEST_F(MovieWriting, smallFileVariantIsHevcTaggedForPlayers) {
    // Asked before a writer is made, since libx265 is an optional part of FFmpeg.
    if (!MovieWriter::hevcAvailable())
        GTEST_SKIP() << "FFmpeg without libx265";
    fs::path target = folder_ / "pequeno.mp4";
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{320, 568, {30, 1}, MovieWriter::VideoCodec::hevc, 22};
    settings.audio = MovieWriter::AudioSettings{};
    MovieWriter writer(target, settings);
    writeClip(writer, 320, 568, {30, 1}, 1.0);
    writer.finish();
    Asset asset = probe(target);
    ASSERT_TRUE(asset.video);
    EXPECT_EQ(asset.video->codec, "hevc");
    EXPECT_NEAR(asset.video->duration, 1.0, 0.001);
    // FFmpeg's usual tag for HEVC in MP4 is hev1, which some players refuse, so the tag is checked
    // as well as the codec.
    EXPECT_EQ(probed(target, "v:0", "codec_tag_string"), "hvc1");
    EXPECT_EQ(probed(target, "v:0", "color_primaries"), "bt709");
}

TEST_F(MovieWriting, audioOnlyWritesAnM4a) {
    fs::path target = folder_ / "som.m4a";
    MovieWriter::Settings settings;
    // With no video settings the writer makes a file that holds only sound.
    settings.audio = MovieWriter::AudioSettings{48000, 1, 128000};
    MovieWriter writer(target, settings);
    std::vector<float> tone = toneFrames(36000, 1);  // 0.75 s
    writer.writeAudio(tone);
    writer.finish();
    Asset asset = probe(target);
    EXPECT_FALSE(asset.video);
    ASSERT_TRUE(asset.audio);
    EXPECT_EQ(asset.audio->codec, "aac");
    EXPECT_EQ(asset.audio->channels, 1);
    EXPECT_NEAR(asset.audio->duration, 0.75, 0.001);
    std::string brand = testing::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=major_brand", "-of",
                                      "default=nokey=1:noprint_wrappers=1", target.string()});
    // A brand in MP4 is four characters, padded with a space, so only the first three are
    // compared.
    EXPECT_EQ(brand.substr(0, 3), "M4A");
    // AAC packs 1024 frames at a time and 36000 is not a multiple of that, so the encoder's
    // padding must not come back as sound.
    EXPECT_NEAR(double(readAudio(target, {48000, 1}).size()), 36000, 2);
}

TEST_F(MovieWriting, aFailedWriteLeavesTheOldTargetAndNoPartial) {
    fs::path target = folder_ / "antigo.mp4";
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{64, 64, {30, 1}};
    settings.audio = MovieWriter::AudioSettings{};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the writer
        // reaches them as an argument.
        void (*act)(MovieWriter&);
    };
    const Case cases[] = {
        {"frame of the wrong size", [](MovieWriter& w) { w.writeVideo(solid(32, 32, 0), 0); }},
        {"frame time going back",
         [](MovieWriter& w) {
             // The first frame is accepted at 0.5 s; it is the second, earlier one that must
             // throw.
             w.writeVideo(solid(64, 64, 0), 0.5);
             w.writeVideo(solid(64, 64, 0), 0.4);
         }},
        {"audio of half a frame", [](MovieWriter& w) { w.writeAudio(std::vector<float>(3, 0.f)); }},
        {"abandoned without finish",
         [](MovieWriter& w) {
             w.writeVideo(solid(64, 64, 0), 0);
             // This error is the test's own, standing for a caller that fails between writes; the
             // writer itself has refused nothing.
             throw TovikError("parou", "");
         }},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, so one case cannot pass or fail because of what another
        // left.
        std::ofstream(target, std::ios::binary) << "velho";
        {
            MovieWriter writer(target, settings);
            // The error is caught here while the writer is still alive. It is destroyed at the end
            // of the block, and only then is the folder checked.
            EXPECT_THROW(c.act(writer), TovikError) << c.name;
        }
        EXPECT_EQ(contents(target), "velho") << c.name;
        EXPECT_EQ(names(folder_), std::set<std::string>{"antigo.mp4"}) << c.name;
    }

    // A folder that is not there, or a file where the folder should be:
    // nothing is made anywhere, and the sentence says why and what to do.
    std::ofstream(folder_ / "arquivo") << "x";
    const std::pair<fs::path, const char*> refused[] = {
        {folder_ / "nao-existe" / "x.mp4", "Não deu para gravar x.mp4: a pasta não existe mais. Escolha outra pasta."},
        {folder_ / "arquivo" / "x.mp4", "Não deu para gravar x.mp4: o caminho não é uma pasta. Escolha outra pasta."},
    };
    for (const auto& [path, sentence] : refused) {
        try {
            // The constructor must refuse the path, so a long export does not run before the user
            // hears that the folder is wrong.
            MovieWriter writer(path, settings);
            ADD_FAILURE() << "opened " << path;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), sentence);
        }
    }
    EXPECT_FALSE(fs::exists(folder_ / "nao-existe"));
}

// A FIFO or a device (here /dev/null through a link, judged by stat and
// never written) named as the target is refused before anything is made,
// and stays what it was.
TEST_F(MovieWriting, aFifoOrADeviceIsNeverWrittenOver) {
    ASSERT_EQ(::mkfifo((folder_ / "fila.mp4").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder_ / "nulo.png");
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{64, 64, {30, 1}};
    const std::pair<fs::path, const char*> refused[] = {
        {folder_ / "fila.mp4", "Não deu para gravar fila.mp4: é uma fila (FIFO), não um arquivo comum."},
        {folder_ / "nulo.png", "Não deu para gravar nulo.png: é um dispositivo, não um arquivo comum."},
    };
    for (const auto& [path, sentence] : refused) {
        try {
            // The extension picks the way in: the PNG goes through writePicture and the other
            // through MovieWriter, so both refuse with the same kind of sentence.
            if (path.extension() == ".png") writePicture(solid(8, 8, 0), path);
            else MovieWriter writer(path, settings);
            ADD_FAILURE() << "opened " << path;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), sentence);
        }
    }
    // Putting a finished file in its place by a rename would have left a regular file here, so the
    // type is checked and not just the name.
    EXPECT_TRUE(fs::is_fifo(folder_ / "fila.mp4"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "nulo.png"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(names(folder_), (std::set<std::string>{"fila.mp4", "nulo.png"}));
}

TEST_F(MovieWriting, aKilledWriterLeavesNothingPastTheNextWriteIntoItsFolder) {
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{64, 64, {30, 1}};
    // The partial of a process that is gone, and one of a process still running.
    pid_t gone = ::fork();
    // The child leaves by _exit, so it does not run the test program's exit handlers or flush its
    // buffers a second time. The parent then waits for it, because a child not yet waited for
    // still holds its process number.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = "velho.mp4." + std::to_string(gone) + "-0.partial";
    // The parent of the test process serves as the running one; its number must belong to a live
    // process for the file to count as in use.
    const std::string running = "outro.mp4." + std::to_string(::getppid()) + "-0.partial";
    std::ofstream(folder_ / stale) << "resto";
    std::ofstream(folder_ / running) << "ainda gravando";
    // This name ends like a partial but carries no process number, so it must not be taken for one
    // of the writer's own.
    std::ofstream(folder_ / "notas.partial") << "de outro programa";

    // A writer killed part-way through its movie.
    pid_t writer = ::fork();
    if (writer == 0) {
        // The child dies by SIGKILL, which cannot be caught, so this writer's destructor never
        // runs and cannot clean up after itself.
        MovieWriter killed(folder_ / "morto.mp4", settings);
        writeClip(killed, 64, 64, {30, 1}, 0.2, false);
        ::kill(::getpid(), SIGKILL);
    }
    ASSERT_GT(writer, 0);
    int status = 0;
    ::waitpid(writer, &status, 0);
    // Shows that the child was ended by a signal; had it left normally, the test would not cover a
    // writer cut off in the middle.
    ASSERT_TRUE(WIFSIGNALED(status));

    MovieWriter next(folder_ / "novo.mp4", settings);
    writeClip(next, 64, 64, {30, 1}, 0.2, false);
    next.finish();
    // Both partials of dead processes are gone, the stale one made by hand and the killed
    // writer's. The running process's file and the other program's stay.
    EXPECT_EQ(names(folder_), (std::set<std::string>{"novo.mp4", running, "notas.partial"}));
}

TEST_F(MovieWriting, replacingAPrivateFileKeepsItPrivate) {
    TemporaryFile temporary("mervex-capa-", ".mp4");
    MovieWriter::Settings settings;
    settings.video = MovieWriter::VideoSettings{64, 64, {30, 1}};
    // The target already exists as the temporary file, so finish replaces a file that has
    // permissions of its own.
    MovieWriter writer(temporary.path(), settings);
    writeClip(writer, 64, 64, {30, 1}, 0.2, false);
    writer.finish();
    struct stat st {};
    ASSERT_EQ(::stat(temporary.path().c_str(), &st), 0);
    // The mask keeps only the permission bits. A new file made with the common umask of 022 would
    // be 0644, readable by others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(probe(temporary.path()).video);
}

TEST_F(MovieWriting, refusesSettingsItCannotWrite) {
    // Neither video nor audio is set, so there would be nothing to write.
    MovieWriter::Settings none;
    EXPECT_THROW(MovieWriter(folder_ / "a.mp4", none), TovikError);
    MovieWriter::Settings odd;
    // The width is odd, while 4:2:0 video stores one colour sample for every two pixels across and
    // so needs an even size.
    odd.video = MovieWriter::VideoSettings{101, 64, {30, 1}};
    EXPECT_THROW(MovieWriter(folder_ / "b.mp4", odd), TovikError);
    EXPECT_FALSE(fs::exists(folder_ / "b.mp4.partial"));
}

}  // namespace
}  // namespace tovik::media
