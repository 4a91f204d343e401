// The in-process recognisers timed over long recorded speech, for
// bench/whisper_vs_pocketsphinx:
//   mervex_whisper_bench whisper MODEL SECONDS [WORKERS]   (MODEL: written here when absent, base dimensions)
//   mervex_whisper_bench pocketsphinx - SECONDS
// The speech is pocketsphinx-testdata's recordings played one after another
// up to SECONDS, cut as the transcription cuts it. Prints the real-time
// factor (seconds spent over seconds heard), the words and the peak memory.
#include "audio/transcribe.h"
#include "document/tovik_error.h"
#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/whisper_engine.h"
#include "tiny_whisper.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

std::vector<float> recordedSpeech(double seconds) {
    std::vector<float> out;
    const char* files[] = {"/usr/share/pocketsphinx/test/data/goforward.raw",
                           "/usr/share/pocketsphinx/test/data/something.raw",
                           "/usr/share/pocketsphinx/test/data/numbers.raw"};
    const std::size_t wanted = std::size_t(seconds * tovik::speech::sampleRate);
    while (out.size() < wanted) {
        for (const char* file : files) {
            std::ifstream in(file, std::ios::binary);
            std::int16_t v;
            while (out.size() < wanted && in.read(reinterpret_cast<char*>(&v), 2)) out.push_back(float(v) / 32768.0f);
        }
        if (out.empty()) throw std::runtime_error("pocketsphinx-testdata is not installed");
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovik;
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s whisper|pocketsphinx MODELO SEGUNDOS\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const double seconds = std::atof(argv[3]);
    try {
        std::unique_ptr<speech::Engine> engine;
        if (kind == "whisper") {
            if (!std::filesystem::exists(argv[2])) {
                testing::TinyWhisper base = testing::TinyWhisper::base();
                base.endWeight = std::getenv("MERVEX_BENCH_END") ? float(std::atof(std::getenv("MERVEX_BENCH_END"))) : 9.2f;
                testing::writeTinyWhisper(argv[2], base);
            }
            speech::WhisperEngine::Options options;
            options.model = argv[2];
            options.language = "en-US";
            // Random weights never satisfy the decoder's checks, and would
            // be decoded again at every temperature: real speech seldom is.
            options.fallback = false;
            options.checkLanguage = false;
            if (argc > 4) options.workers = std::atoi(argv[4]);
            engine = std::make_unique<speech::WhisperEngine>(options);
        } else {
            auto model = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
            if (!model) throw std::runtime_error("pocketsphinx-en-us is not installed");
            engine = std::make_unique<speech::PocketsphinxEngine>(*model);
        }
        const std::vector<float> samples = recordedSpeech(seconds);
        const auto started = std::chrono::steady_clock::now();
        const double longest = engine->longestPiece();
        const double target =
            engine->piecesCostTheLongest() ? longest : Transcribe::pieceTarget(seconds, engine->parallel(), longest);
        const auto cut = Transcribe::pieces(samples, target, longest);
        const auto words = engine->words(samples, cut);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %.0f s heard in %.1f s, real-time factor %.3f, %zu pieces at once %d, %zu words, peak %ld MB\n",
                    kind.c_str(), seconds, spent, spent / seconds, cut.size(), engine->parallel(), words.size(),
                    usage.ru_maxrss / 1024);
    } catch (const std::exception& e) {
        std::printf("ERRO: %s\n", e.what());
        return 1;
    }
    return 0;
}
