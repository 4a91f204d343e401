// The sound side, timed whole:
//   mervex_sound_bench
// 1. voice treatment (clean-up, then the echo effect on it) of 10 minutes of
//    speech: wall time and real-time factor;
// 2. the audio mix of a 60 s project with music under speech (ducked), 20
//    sound overlays and a media overlay ducked under the measured speech,
//    against the voice-only mix of the same project: build plus one pass of
//    the mixdown over the whole timeline at 48 kHz stereo.
// Fixtures (espeak-ng speech, lavfi tones) are made in a private folder
// that is removed at the end.
#include "audio/silence.h"
#include "audio/sound_lanes.h"
#include "audio/voice.h"
#include "compose/audio_mixdown.h"
#include "compose/build.h"
#include "compose/sound_effects.h"
#include "document/tovik_error.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tovik;

namespace {

void runTool(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + argv[0]);
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// `seconds` of espeak-ng speech with pauses, looped, as a small H.264/AAC video.
fs::path speechVideo(const fs::path& folder, const std::string& name, int seconds) {
    const fs::path wav = folder / (name + ".wav");
    runTool({"espeak-ng", "-v", "pt-br", "-m", "-w", wav.string(),
             "<speak>Olá, hoje vamos falar de cozinha.<break time=\"1500ms\"/>A massa fica pronta em dez minutos."
             "<break time=\"1200ms\"/>Obrigado por assistir.<break time=\"900ms\"/></speak>"});
    const fs::path out = folder / name;
    runTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "color=c=gray:size=160x284:rate=30:duration=" + std::to_string(seconds), "-stream_loop", "-1", "-i",
             wav.string(), "-t", std::to_string(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
             "yuv420p", "-c:a", "aac", out.string()});
    fs::remove(wav);
    return out;
}

Project oneClip(const fs::path& video, double seconds) {
    Project p;
    p.source = Url::file(video.string());
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = seconds;
    return p;
}

double mixSeconds(const Project& p, const Composer::Services& services) {
    const auto t = std::chrono::steady_clock::now();
    Composer::Built built = Composer::build(p, services);
    Composer::AudioMixdown mix(built);
    const auto total = std::size_t(Composer::seconds(built.composition.duration()) * 48000);
    for (std::size_t done = 0; done < total; done += 4800) mix.read(std::min<std::size_t>(4800, total - done));
    return since(t);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/mervex-sound-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path folder = pattern;
    try {
        // 1. Voice treatment of 10 minutes of speech.
        const fs::path talk = speechVideo(folder, "fala10.mp4", 600);
        Voice::VoiceCache cache(folder / "voz");
        auto t = std::chrono::steady_clock::now();
        cache.cleaned(talk, {});
        const double cleanup = since(t);
        t = std::chrono::steady_clock::now();
        cache.effected(talk, VoiceEffect::echo, true, {});
        const double effect = since(t);
        std::printf("voice clean-up of 600 s: %.2f s wall, real-time factor %.4f (%.0f× real time)\n", cleanup,
                    cleanup / 600, 600 / cleanup);
        std::printf("echo on the cleaned voice, 600 s: %.2f s wall, real-time factor %.4f\n", effect, effect / 600);

        // 2. The mix of a 60 s project.
        const fs::path minute = speechVideo(folder, "fala60.mp4", 60);
        const fs::path music = folder / "musica.wav";
        runTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=220:sample_rate=48000:duration=25", music.string()});
        const fs::path broll = folder / "broll.mp4";
        runTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "testsrc2=size=160x90:rate=30:duration=20", "-f", "lavfi", "-i",
                 "anoisesrc=d=20:c=pink:a=0.2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                 "-shortest", broll.string()});
        Project plain = oneClip(minute, 60);
        Project full = plain;
        for (auto [a, b] : Silence::speech(Silence::levels(minute), 0.35, 0.0)) full.words.push_back(Word{"fala", a, b});
        full.music = Music{Url::file(music.string()), 0.2, std::nullopt, std::nullopt};
        for (int i = 0; i < 20; ++i) {
            Overlay o;
            o.kind = Overlay::Kind::sound;
            o.sourceStart = 1.0 + i * 2.8;
            o.sound = std::string(Composer::sounds[size_t(i) % std::size(Composer::sounds)].id);
            o.duration = 1.5;
            full.overlays.push_back(o);
        }
        Overlay media;
        media.kind = Overlay::Kind::media, media.media = Url::file(broll.string()), media.sourceStart = 10;
        media.duration = 20, media.mediaVolume = 0.8;
        full.overlays.push_back(media);

        const Composer::Services services = Sounds::services();
        mixSeconds(plain, services);  // warm the file caches
        double voiceOnly = 1e9, withSound = 1e9;
        for (int round = 0; round < 3; ++round) {
            voiceOnly = std::min(voiceOnly, mixSeconds(plain, services));
            withSound = std::min(withSound, mixSeconds(full, services));
        }
        std::printf("mix of 60 s, voice only: %.3f s (build and mixdown, best of 3)\n", voiceOnly);
        std::printf("mix of 60 s, music + 20 sound overlays + media sound, ducked: %.3f s (%.2f× the voice-only mix)\n",
                    withSound, withSound / voiceOnly);
    } catch (const std::exception& e) {
        std::printf("ERRO: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
