#pragma once
// Small uncompressed audio files (the silence the composition fills gaps
// with, synthesized sound effects, extracted speech): 32-bit float PCM in a
// container chosen by the name's extension, ".caf" (Core Audio Format) or
// ".wav". Written as a partial (partial_file.h) and moved into place; a
// replaced target keeps its permission bits. Any thread; no shared state.
#include "platform/media/audio_reader.h"

#include <filesystem>
#include <span>

namespace tovik::media {

// Writes `interleaved` samples (format.channels per frame). Throws
// TovikError "Não deu para gravar " + file name; the old target stays.
void writeAudioFile(const std::filesystem::path& target, std::span<const float> interleaved,
                    AudioFormat format);

}  // namespace tovik::media
