// The voice clean-up as a command, timed whole against the ffmpeg CLI by
// bench/voice_vs_ffmpeg:
//   mervex_voice chain            prints the clean-up filter chain
//   mervex_voice clean FILE DIR   cleans FILE's voice into the cache DIR
// Prints the seconds spent; exit 1 after "ERRO:".
#include "audio/voice.h"
#include "document/tovik_error.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace tovik;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "chain") {
        std::printf("%s\n", Voice::cleanupChain().c_str());
        return 0;
    }
    if (mode != "clean" || argc < 4) {
        std::fprintf(stderr, "uso: %s chain | clean ARQUIVO PASTA\n", argv[0]);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        Voice::VoiceCache cache(argv[3]);
        const Url made = cache.cleaned(argv[2], {});
        std::printf("%s %.3f\n", made.path().c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } catch (const TovikError& error) {
        std::printf("ERRO: %s\n", error.what());
        std::fprintf(stderr, "%s\n", error.detail().c_str());
        return 1;
    }
    return 0;
}
