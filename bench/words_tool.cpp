// Transcription of a file as a command, for bench/speech_vs_ffmpeg:
//   mervex_words FILE LANGUAGE
// Uses the user's speech settings and their environment overrides. Prints
// the word count and seconds spent, then one word a line; exit 1 after "ERRO:".
#include "audio/transcribe.h"
#include "document/tovik_error.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace tovik;
    if (argc < 3) {
        std::fprintf(stderr, "uso: %s ARQUIVO IDIOMA\n", argv[0]);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        auto words = Transcribe::words(argv[1], argv[2]);
        std::printf("words %zu seconds %.3f\n", words.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        for (const auto& w : words) std::printf("%.2f %.2f %s\n", w.start, w.end, w.text.c_str());
    } catch (const TovikError& error) {
        std::printf("ERRO: %s\n", error.what());
        std::fprintf(stderr, "%s\n", error.detail().c_str());
        return 1;
    }
    return 0;
}
