#pragma once
// A whisper model file (whisper.cpp's ggml format) read through once before
// the library loads it: the library trusts the file's header and sizes, so a
// truncated, corrupt or foreign file is refused here with a sentence rather
// than reaching it. Every tensor the header's dimensions call for must be
// there once, of its shape, and the last one must end where the file ends.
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

// The sentence for any file that is not a whisper model.
inline constexpr const char* kWhisperModelRefused =
    "O arquivo do reconhecimento de fala está danificado ou não é um modelo do whisper.";

// Reads `file` through. Throws TovikError: "Não encontrei o modelo do
// reconhecimento de fala." when there is none, kWhisperModelRefused (the
// detail names the fault and the offset) for anything else amiss.
WhisperModelFile checkWhisperModel(const std::filesystem::path& file);

}  // namespace tovik::speech
