// WebRTC's voice activity detector (Debian's libwebrtc-audio-processing, through
// its audio processing module with only voice detection on) over a sound, for
// bench/vad_webrtc:
//   mervex_webrtc_vad FILE.raw LIKELIHOOD
// FILE.raw is headerless s16le 16 kHz mono; LIKELIHOOD 0 to 3 (very low to
// high: the higher, the more frames are called voice). Prints one line of
// '0'/'1' per 10 ms frame, then "cpu SECONDS frames N": the processor time of
// the detection alone, the file read before the clock starts.
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 16000;
constexpr size_t kFrame = kRate / 100;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: %s ARQUIVO.raw PROBABILIDADE(0-3)\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && !in) {
        std::fprintf(stderr, "ERRO: não foi possível ler %s.\n", argv[1]);
        return 1;
    }
    std::vector<float> samples(bytes.size() / 2);
    for (size_t k = 0; k < samples.size(); ++k) {
        int16_t v = 0;
        std::memcpy(&v, bytes.data() + 2 * k, 2);
        samples[k] = float(v) / 32768.0f;
    }

    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
    using Layout = webrtc::AudioProcessing::ChannelLayout;
    const int likelihood = std::atoi(argv[2]);
    if (apm->Initialize(kRate, kRate, kRate, Layout::kMono, Layout::kMono, Layout::kMono) != 0 ||
        apm->voice_detection()->Enable(true) != 0 ||
        apm->voice_detection()->set_likelihood(webrtc::VoiceDetection::Likelihood(likelihood)) != 0) {
        std::fprintf(stderr, "ERRO: o detector de voz não iniciou.\n");
        return 1;
    }

    const size_t frames = samples.size() / kFrame;
    std::string voice(frames, '0');
    std::vector<float> out(kFrame);
    const double started = cpuSeconds();
    for (size_t f = 0; f < frames; ++f) {
        const float* src = samples.data() + f * kFrame;
        float* dest = out.data();
        if (apm->ProcessStream(&src, kFrame, kRate, Layout::kMono, kRate, Layout::kMono, &dest) != 0) {
            std::fprintf(stderr, "ERRO: o detector de voz falhou no quadro %zu.\n", f);
            return 1;
        }
        if (apm->voice_detection()->stream_has_voice()) voice[f] = '1';
    }
    const double cpu = cpuSeconds() - started;
    std::printf("%s\ncpu %.4f frames %zu\n", voice.c_str(), cpu, frames);
    return 0;
}
