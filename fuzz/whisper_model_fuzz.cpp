// A whisper model file as the recogniser meets it before whisper.cpp does:
// the file's check reads it through or refuses it with its sentence, and
// what it accepts holds every tensor within the file.
#include "harnesses.h"

#include "document/tovik_error.h"
#include "platform/speech/whisper_model_file.h"

#include <filesystem>
#include <fstream>

namespace tovik::fuzz {

int fuzzWhisperModel(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = privateFolder("whisper");
    // The tests' small dimensions too, as in the corpus: the offered sizes
    // are far larger than any input the fuzzer makes, and past the header
    // the check is the same.
    static const bool small = (speech::allowWhisperDimensions({51865, 1500, 64, 2, 1, 448, 64, 2, 1, 80}), true);
    (void)small;
    const std::filesystem::path file = folder / "ggml-base.bin";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        const speech::WhisperModelFile model = speech::checkWhisperModel(file);
        require(model.bytes == size, "the file read through is the file given");
        require(model.state > 0 && model.audioLayers > 0, "an accepted model has its dimensions");
    } catch (const TovikError& e) {
        require(std::string_view(e.what()) == speech::kWhisperModelRefused, "a refusal says what the file is not");
    }
    return 0;
}

}  // namespace tovik::fuzz
