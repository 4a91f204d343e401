// The peak memory of transcribing a long file, for bench/transcribe_memory:
//   mervex_transcribe_memory pocketsphinx MINUTES
//   mervex_transcribe_memory whisper MODEL MINUTES   (MODEL: written when absent, of the base model's
//                                                     dimensions when "base" is in its name, else tiny)
// The file is a tone under faint noise, 4 s on and 1 s off, as AAC at
// 48 kHz stereo (what a phone's video carries), written once beside the
// tool. The transcription runs in a child process, so its peak resident
// memory is its own; prints the minutes, the words, the time and the peak.
#include "audio/transcribe.h"
#include "document/tovik_error.h"
#include "tiny_whisper_allowed.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path toneWithPauses(int minutes) {
    const fs::path file = fs::path("tom-pausas-" + std::to_string(minutes) + "min.m4a");
    if (fs::exists(file)) return file;
    const std::string seconds = std::to_string(minutes * 60);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=220:sample_rate=48000:duration=" + seconds +
        "' -f lavfi -i 'anoisesrc=color=pink:amplitude=0.003:sample_rate=48000:duration=" + seconds +
        "' -filter_complex \"[0]volume=volume='if(lt(mod(t,5),4),0.5,0)':eval=frame[t];[t][1]amix=inputs=2:normalize=0\""
        " -ac 2 -c:a aac -b:a 96k '" + file.string() + ".parcial.m4a' && mv '" + file.string() + ".parcial.m4a' '" +
        file.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not write " + file.string());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovik;
    const std::string kind = argc > 1 ? argv[1] : "";
    if ((kind != "pocketsphinx" || argc < 3) && (kind != "whisper" || argc < 4)) {
        std::fprintf(stderr, "uso: %s pocketsphinx MINUTOS | whisper MODELO MINUTOS\n", argv[0]);
        return 2;
    }
    const int minutes = std::atoi(argv[kind == "whisper" ? 3 : 2]);
    speech::Settings settings;
    std::string language = "en-US";
    try {
        if (kind == "whisper") {
            const fs::path model = argv[2];
            if (!fs::exists(model)) {
                testing::TinyWhisper weights = model.filename().string().find("base") != std::string::npos
                                                   ? testing::TinyWhisper::base()
                                                   : testing::TinyWhisper{};
                weights.endWeight = 10;  // random weights: a few words a piece, not a whole window of them
                testing::writeTinyWhisper(model, weights);
            }
            testing::allowTinyWhisper();  // a model written before, of the tests' small dimensions
            settings.whisperModel = model;
            language = "pt-BR";
            settings.engines[language] = "whisper-local";
        } else {
            settings.pocketsphinxModels["en-US"] = speech::packagedEnglishModel;
        }
        const fs::path file = toneWithPauses(minutes);
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                const auto words = Transcribe::words(file, language, {settings, {}, nullptr});
                std::printf("%zu palavras\n", words.size());
                std::fflush(stdout);
                ::_exit(0);
            } catch (const std::exception& e) {
                std::printf("ERRO: %s\n", e.what());
                std::fflush(stdout);
                ::_exit(1);
            }
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return 1;
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %d min of audio transcribed in %.1f s, peak %ld MB\n", kind.c_str(), minutes, spent,
                    usage.ru_maxrss / 1024);
    } catch (const std::exception& e) {
        std::printf("ERRO: %s\n", e.what());
        return 1;
    }
    return 0;
}
