// Levels and speech ranges of a file as a command, for bench/speech_vs_ffmpeg
// and bench/silence_vs_auto_editor:
//   mervex_levels FILE [MIN_SILENCE PAD [RANGES_FILE]]
// Prints a one-line summary with the seconds spent and writes the ranges as
// "start end" lines to RANGES_FILE when given; exit 1 after "ERRO:".
#include "audio/silence.h"
#include "document/tovik_error.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    using namespace tovik;
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s ARQUIVO [SILENCIO PAD]\n", argv[0]);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        const double minSilence = argc > 2 ? std::atof(argv[2]) : 0.4;
        const double pad = argc > 3 ? std::atof(argv[3]) : 0.1;
        auto levels = Silence::levels(argv[1]);
        auto ranges = Silence::speech(levels, minSilence, pad);
        if (argc > 4) {
            std::ofstream out(argv[4]);
            for (auto [start, end] : ranges) out << start << ' ' << end << '\n';
        }
        std::printf("levels %zu threshold %.1f ranges %zu seconds %.3f\n", levels.size(), Silence::threshold(levels),
                    ranges.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } catch (const TovikError& error) {
        std::printf("ERRO: %s\n", error.what());
        std::fprintf(stderr, "%s\n", error.detail().c_str());
        return 1;
    }
    return 0;
}
