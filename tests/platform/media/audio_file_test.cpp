/*
 * Writes float samples to sound files and checks what readAudio and probe give back, and what a
 * refused or abandoned write leaves on disk. Short sounds go through writeAudioFile in one call. A
 * streamed sound goes through AudioFileWriter: blocks are passed to write, and commit puts the
 * finished file in the target's place after a last pass over the samples.
 */
#include "media_fixture.h"

#include "platform/media/asset.h"
#include "platform/media/audio_file.h"
#include "document/tovik_error.h"

#include <cmath>
#include <fstream>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using AudioFiles = testing::MediaFolder;

TEST_F(AudioFiles, floatSamplesComeBackExactlyFromCafAndWav) {
    // The composition's silence: 10 s of zeros at 48 kHz mono; and a short
    // synthesized stereo sound.
    struct Case {
        const char* name;
        AudioFormat format;
        std::size_t frames;
    };
    for (Case c : {Case{"silencio.caf", {48000, 1}, 480000}, Case{"efeito.WAV", {48000, 2}, 7200}}) {
        std::vector<float> samples(c.frames * c.format.channels);
        // The silence has exactly 480000 frames, so the second condition stops the loop at once
        // and its samples keep the vector's zeros.
        for (std::size_t i = 0; i < samples.size() && c.frames < 480000; ++i)
            samples[i] = float(std::sin(double(i) * 0.01)) * 0.8f;
        fs::path target = folder_ / c.name;
        writeAudioFile(target, samples, c.format);
        Asset asset = probe(target);
        ASSERT_TRUE(asset.audio) << c.name;
        EXPECT_EQ(asset.audio->codec, "pcm_f32le") << c.name;
        EXPECT_EQ(asset.audio->sampleRate, 48000);
        EXPECT_EQ(asset.audio->channels, c.format.channels);
        EXPECT_NEAR(asset.duration, double(c.frames) / 48000, 1e-3) << c.name;
        // Exact equality of floats can be asked here because the file stores 32-bit floats and is
        // read at its own rate and channel count.
        EXPECT_EQ(readAudio(target, c.format), samples) << c.name;
        EXPECT_FALSE(fs::exists(target.string() + ".partial"));
    }
}

TEST_F(AudioFiles, unknownKindsAndBadSamplesLeaveTheOldFile) {
    fs::path mp3 = folder_ / "x.mp3";
    EXPECT_THROW(writeAudioFile(mp3, std::vector<float>(10), {48000, 1}), TovikError);
    EXPECT_FALSE(fs::exists(mp3));
    fs::path caf = folder_ / "x.caf";
    std::ofstream(caf) << "velho";
    // Three samples make one and a half stereo frames, so the call must throw.
    EXPECT_THROW(writeAudioFile(caf, std::vector<float>(3), {48000, 2}), TovikError);
    std::ifstream in(caf);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "velho");
}

TEST_F(AudioFiles, aStreamedFileIsWholeOnlyAtItsCommitAndTakesAChangeInPlace) {
    for (const char* name : {"voz.caf", "voz.wav"}) {
        const fs::path target = folder_ / name;
        std::ofstream(target) << "velho";
        std::vector<float> samples(100000);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(double(i) * 0.01)) * 0.4f;
        {
            // Given up half way: the old file stays and no partial is left.
            AudioFileWriter writer(target, {48000, 1});
            writer.write(std::span<const float>(samples).first(5000));
        }
        // The old text is five bytes long, so this size shows that the writer's destructor did not
        // replace the file.
        EXPECT_EQ(fs::file_size(target), 5u) << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << name;

        AudioFileWriter writer(target, {48000, 1});
        // Blocks of odd sizes, across the 4,096-frame packets.
        for (std::size_t at = 0, step = 777; at < samples.size(); at += step, step = step * 3 % 70001 + 1)
            writer.write(std::span<const float>(samples).subspan(at, std::min(step, samples.size() - at)));
        EXPECT_EQ(writer.frames(), samples.size());
        std::size_t seen = 0;
        writer.commit([&seen](std::span<float> block) {
            for (float& s : block) s *= 2;
            seen += block.size();
        });
        EXPECT_EQ(seen, samples.size()) << name;
        std::vector<float> doubled = samples;
        // Doubling a float is exact, so the changed file can be compared without a tolerance.
        for (float& s : doubled) s *= 2;
        EXPECT_EQ(readAudio(target, {48000, 1}), doubled) << name;
        // The next name counts the folder's entries and expects only its own file.
        fs::remove(target);
    }
}

}  // namespace
}  // namespace tovik::media
