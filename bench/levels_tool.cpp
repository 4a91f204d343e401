// Levels and speech ranges of a file as a command, for bench/speech_vs_ffmpeg
// and bench/silence_vs_auto_editor:
//   mervex_levels FILE [MIN_SILENCE PAD [RANGES_FILE]]   (env MERVEX_LEVELS_WORDS, _ONLY, _DUMP)
// Prints a one-line summary with the seconds spent and writes the ranges as
// "start end" lines to RANGES_FILE when given; exit 1 after "ERRO:". The cut
// hears the voice detector as the editor's does; MERVEX_LEVELS_ONLY=1 leaves
// it out, to compare the level alone.
#include "audio/silence.h"
#include "document/tovik_error.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
        const char* only = std::getenv("MERVEX_LEVELS_ONLY");
        const Silence::Sound sound =
            only && *only == '1' ? Silence::Sound(Silence::levels(argv[1])) : Silence::sound(argv[1]);
        const std::vector<float>& levels = sound.levels;
        // MERVEX_LEVELS_WORDS=FILE: "start end word" lines (mervex_words' output)
        // heard by a recogniser, the third signal the automatic edit hears.
        Silence::Heard heard;
        if (const char* words = std::getenv("MERVEX_LEVELS_WORDS")) {
            std::ifstream in(words);
            double start = 0, end = 0;
            std::string text;
            while (in >> start >> end && std::getline(in, text))
                if (end > start) heard.emplace_back(start, end);
        }
        auto ranges = Silence::speech(sound, minSilence, pad, heard);
        // MERVEX_LEVELS_DUMP=FILE: per window "level voice voiced", to look at a cut.
        if (const char* dump = std::getenv("MERVEX_LEVELS_DUMP")) {
            std::ofstream out(dump);
            const std::vector<bool> voiced = Silence::voiced(sound, heard);
            for (std::size_t i = 0; i < levels.size(); ++i)
                out << levels[i] << ' ' << (i < sound.voice.size() ? sound.voice[i] : -1.0f) << ' ' << voiced[i] << '\n';
        }
        if (argc > 4) {
            std::ofstream out(argv[4]);
            for (auto [start, end] : ranges) out << start << ' ' << end << '\n';
        }
        std::printf("levels %zu voice %zu threshold %.1f ranges %zu seconds %.3f\n", levels.size(), sound.voice.size(),
                    Silence::threshold(levels), ranges.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } catch (const TovikError& error) {
        std::printf("ERRO: %s\n", error.what());
        std::fprintf(stderr, "%s\n", error.detail().c_str());
        return 1;
    }
    return 0;
}
