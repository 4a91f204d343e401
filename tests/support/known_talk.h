#pragma once
// A talk whose speech is known to the sample: sentences spoken one by one by
// espeak-ng, each trimmed to its sound, laid end to end with pauses of 1 to
// 2 s (and 1 s before the first and after the last) over a small lavfi
// picture, as H.264/AAC. `spans` says where each sentence sounds.
#include "document/project.h"
#include "platform/media/media_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tovik::testing {

struct KnownTalk {
    fs::path file;
    std::vector<std::string> sentences;
    std::vector<std::pair<double, double>> spans;  // seconds of `file`, one per sentence
    double length = 0;                             // seconds of the whole sound
};

inline KnownTalk knownTalk(const fs::path& folder, const std::string& name, const std::string& voice,
                           const std::vector<std::string>& sentences, int wordsPerMinute = 150) {
    constexpr int rate = 48000;
    // Quieter than this (about −50 dBFS) is no sound: the trim stops at the first louder sample.
    constexpr int16_t floor = 100;
    const double pauses[] = {1.0, 1.5, 2.0};
    KnownTalk talk;
    talk.sentences = sentences;
    std::vector<int16_t> all(rate, 0);  // 1 s before the first sentence
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        fs::path wav = folder / (name + "-" + std::to_string(i) + ".wav");
        run({"espeak-ng", "-v", voice, "-s", std::to_string(wordsPerMinute), "-w", wav.string(), sentences[i]});
        const std::string raw = run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", wav.string(),
                                     "-f", "s16le", "-ac", "1", "-ar", std::to_string(rate), "-"});
        fs::remove(wav);
        std::vector<int16_t> samples(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
        auto loud = [](int16_t s) { return std::abs(int(s)) >= floor; };
        auto first = std::find_if(samples.begin(), samples.end(), loud);
        auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
        if (i) all.insert(all.end(), std::size_t(pauses[(i - 1) % 3] * rate), 0);
        const double start = double(all.size()) / rate;
        all.insert(all.end(), first, last);
        talk.spans.emplace_back(start, double(all.size()) / rate);
    }
    all.insert(all.end(), rate, 0);  // 1 s after the last
    talk.length = double(all.size()) / rate;
    fs::path pcm = folder / (name + ".pcm");
    std::ofstream(pcm, std::ios::binary).write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size() * 2));
    talk.file = folder / name;
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=0x336699:size=160x90:rate=10", "-f", "s16le", "-ar", std::to_string(rate), "-ac", "1", "-i",
         pcm.string(), "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
         talk.file.string()});
    fs::remove(pcm);
    return talk;
}

// How the clips of `p` keep a talk: the most any sentence lost, how many
// lost more than 0.05 s, and the share of the pauses removed. Clips are
// taken not to overlap (no hook copied to the start).
struct TalkKept {
    double worstLoss = 0;
    int cutSentences = 0;
    double silenceRemoved = 0;
};

inline TalkKept kept(const Project& p, const KnownTalk& talk) {
    auto played = [&](double from, double to) {
        double sum = 0;
        for (const Clip& c : p.clips) sum += std::max(0.0, std::min(c.end, to) - std::max(c.start, from));
        return sum;
    };
    TalkKept k;
    double speech = 0, speechKept = 0;
    for (const auto& [a, b] : talk.spans) {
        const double loss = (b - a) - played(a, b);
        k.worstLoss = std::max(k.worstLoss, loss);
        k.cutSentences += loss > 0.05;
        speech += b - a;
        speechKept += played(a, b);
    }
    const double silence = talk.length - speech;
    const double silenceKept = played(0, talk.length) - speechKept;
    k.silenceRemoved = 1 - silenceKept / silence;
    return k;
}

}  // namespace tovik::testing
