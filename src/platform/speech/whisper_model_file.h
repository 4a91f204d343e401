#pragma once
// A whisper model file (whisper.cpp's ggml format) read through once before
// the library loads it: the library trusts the file's header and sizes, so a
// truncated, corrupt or foreign file is refused here with a sentence rather
// than reaching it. The header's dimensions must be those of a published
// model the program offers (base or small, multilingual), and the file's
// size what they give; every tensor they call for must be there once, of
// its shape and type, and the last one must end where the file ends. So
// nothing larger than the largest offered model is ever loaded.
#include "platform/speech/settings.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tovik::speech {

struct WhisperModelFile {
    int vocabulary = 0;       // tokens, special ones included
    int audioLayers = 0;      // 6 for base, 12 for small
    int state = 0;            // width of both halves
    bool multilingual = false;
    std::uintmax_t bytes = 0;
};

// A model's dimensions, in its header's order.
struct WhisperDimensions {
    int vocab = 0;
    int audioContext = 0, audioState = 0, audioHeads = 0, audioLayers = 0;
    int textContext = 0, textState = 0, textHeads = 0, textLayers = 0;
    int mels = 0;
    bool operator==(const WhisperDimensions&) const = default;
};

// Those of the published multilingual model of `size`.
WhisperDimensions publishedDimensions(WhisperSize size);

// Lets this process take models of `dimensions` as well: for tests and
// benchmarks, whose random-weight models are far smaller than any published
// one. The program never calls it. Any thread.
void allowWhisperDimensions(const WhisperDimensions& dimensions);

// The sentence for any file that is not a whisper model.
inline constexpr const char* kWhisperModelRefused =
    "O arquivo do reconhecimento de fala está danificado ou não é um modelo do whisper.";

// Reads `file` through. Throws TovikError: "Não encontrei o modelo do
// reconhecimento de fala." when there is none, kWhisperModelRefused (the
// detail names the fault and the offset) for anything else amiss.
WhisperModelFile checkWhisperModel(const std::filesystem::path& file);

}  // namespace tovik::speech
