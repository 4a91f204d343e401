#pragma once
// Uncompressed audio files (the silence the composition fills gaps with,
// synthesized sound effects, extracted speech, treated voices): 32-bit float
// PCM in a container chosen by the name's extension, ".caf" (Core Audio
// Format) or ".wav". Written as a partial (partial_file.h) and moved into
// place; a replaced target keeps its permission bits. Any thread; no shared
// state.
#include "platform/media/audio_reader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>

namespace tovik::media {

// Writes `interleaved` samples (format.channels per frame). Throws
// TovikError "Não deu para gravar " + file name; the old target stays.
void writeAudioFile(const std::filesystem::path& target, std::span<const float> interleaved,
                    AudioFormat format);

// The same file written block by block, for sounds too long to hold. Until
// `commit` the target is untouched; a writer destroyed before it leaves
// nothing behind. Every call throws TovikError "Não deu para gravar " + file
// name.
class AudioFileWriter {
public:
    AudioFileWriter(const std::filesystem::path& target, AudioFormat format);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends whole frames.
    void write(std::span<const float> interleaved);
    // Frames written so far.
    std::size_t frames() const noexcept;
    // Ends the file, then hands every sample written to `change` (when
    // given) in blocks, in order, to be changed in place (a gain known only
    // once the whole sound has been heard), and moves the file onto the
    // target.
    void commit(const std::function<void(std::span<float>)>& change = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::media
