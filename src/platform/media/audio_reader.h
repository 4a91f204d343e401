#pragma once
// Decodes the first audio track of a local file and resamples it with
// libswresample to interleaved 32-bit float at the rate and channel count
// the caller asks for (16 kHz mono for levels and speech, 48 kHz stereo for
// mixing). Going from more channels to one averages them, so a tone at the
// same level on both sides keeps its level; one channel goes to two at −3 dB
// each, so the loudness stays the file's (see AudioFormat).
//
// Positions are seconds on the file's timeline. Reading starts at the
// track's first sample; after `seek(t)` the first sample read is the one at
// t (silence is given for the time before the track starts).
//
// One reader per thread: it owns its demuxer, decoder and resampler and
// shares nothing. Not copyable; movable.
#include "platform/media/asset.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace tovik::media {

struct AudioFormat {
    int sampleRate = 48000; // 0: the track's own rate (no resampling)
    int channels = 2;       // 1 or 2
    // Mono to stereo: each side at −3 dB, so the loudness (which adds the
    // sides' power) stays the file's; or the channel copied at full level.
    bool fullLevelMono = false;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

class AudioReader {
public:
    // Opens `path`. Throws TovikError "Não deu para abrir " + file name when
    // it does not open, or "O vídeo não tem áudio" when it has no audio.
    AudioReader(const std::filesystem::path& path, AudioFormat format);
    ~AudioReader();
    AudioReader(AudioReader&&) noexcept;
    AudioReader& operator=(AudioReader&&) noexcept;

    const AudioTrack& track() const noexcept;
    // As asked, with a rate of 0 replaced by the track's.
    const AudioFormat& format() const noexcept;

    // Up to `frames` frames (one sample per channel each), interleaved.
    // Fewer only at the end of the track; empty once it is all read.
    // Throws TovikError "Não deu para ler o áudio" on a decode failure.
    std::vector<float> read(std::size_t frames);
    // The same into `into` (replaced), reusing its memory across calls.
    void read(std::size_t frames, std::vector<float>& into);
    // The next `read` starts at `seconds` (sample-accurate).
    void seek(double seconds);
    // Time of the next sample to be read.
    double position() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole first audio track of `path`, interleaved, in `format`. For
// short files (sound effects, music beds, a minute of speech); longer ones
// are better read in chunks.
std::vector<float> readAudio(const std::filesystem::path& path, AudioFormat format);

}  // namespace tovik::media
