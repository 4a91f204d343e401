#include "audio/voice.h"

#include "document/tovik_error.h"
#include "platform/folders/folders.h"
#include "platform/media/audio_file.h"
#include "platform/media/audio_filter.h"
#include "platform/media/audio_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace tovik::Voice {

namespace {

constexpr const char* kVoiceFailed = "Não deu para tratar a voz";

struct WindowLevels {
    std::vector<float> levels;
};

WindowLevels windowLevels(std::span<const float> samples, double rate) {
    const auto W = std::max<std::size_t>(1, std::size_t(rate * 0.02));
    WindowLevels out;
    for (std::size_t at = 0; at < samples.size(); at += W) {
        const std::size_t n = std::min(W, samples.size() - at);
        float sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += samples[at + i] * samples[at + i];
        out.levels.push_back(10.f * std::log10(sum / float(n) + 1e-10f));
    }
    return out;
}

// Keys being rendered now: a second request for one waits for the first.
std::mutex renderingLock;
std::condition_variable renderingDone;
std::set<std::string> rendering;

std::string shortestFixed(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string s(text, ec == std::errc() ? end : text);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::vector<float> extract(const std::filesystem::path& source, double& lead) {
    media::AudioReader reader(source, {kVoiceRate, 1});
    lead = reader.track().start;
    if (!(lead >= 0)) lead = 0;
    std::vector<float> all;
    for (;;) {
        std::vector<float> chunk = reader.read(1 << 16);
        if (chunk.empty()) break;
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

}  // namespace

std::optional<float> gatedLevel(std::span<const float> samples, double rate) {
    const WindowLevels w = windowLevels(samples, rate);
    if (w.levels.empty()) return std::nullopt;
    const float M = *std::max_element(w.levels.begin(), w.levels.end());
    if (M <= -70.f) return std::nullopt;
    float power = 0;
    int kept = 0;
    for (float l : w.levels)
        if (l > M - 30.f) power += std::pow(10.f, l / 10.f), ++kept;
    return 10.f * std::log10(power / float(kept));
}

void normalize(std::vector<float>& samples, double rate) {
    const std::optional<float> level = gatedLevel(samples, rate);
    if (!level) return;
    const float G = -18.f - *level;
    const float gain = G >= -6.f ? std::pow(10.f, std::min(G, 18.f) / 20.f) : 0.5011872f;
    const float knee = 0.89f, range = 1.f - 0.89f;
    for (float& s : samples) {
        s *= gain;
        const float m = std::fabs(s);
        if (m > knee) s = std::copysign(knee + range * std::tanh((m - knee) / range), s);
    }
}

std::vector<float> render(std::span<const float> input, double rate, const std::string& chain, double lead,
                          const VoiceProgress& progress) {
    const auto D = std::size_t(std::max(0.0, lead) * rate);
    if (D + input.size() == 0) throw TovikError(kVoiceFailed, "the voice has no samples");
    std::vector<float> signal;
    signal.reserve(D + input.size());
    signal.assign(D, 0.f);
    std::vector<float> treated = media::filterAudio(input, int(rate), chain, kVoiceFailed, progress);
    // The chains compensate their own delay; what they add at the end (an
    // echo's tail) is cut, so the voice keeps its length.
    treated.resize(input.size(), 0.f);
    signal.insert(signal.end(), treated.begin(), treated.end());
    normalize(signal, rate);
    return signal;
}

std::string cleanupChain() {
    return "afftdn=nr=12:nf=-40,"
           "highpass=f=80,"
           "equalizer=f=250:t=o:w=1.0:g=-2,"
           "equalizer=f=3500:t=o:w=1.2:g=3,"
           "acompressor=threshold=0.0398:ratio=4:attack=5:release=150:knee=8";
}

std::string effectChain(VoiceEffect effect) {
    switch (effect) {
    case VoiceEffect::deep: return "rubberband=pitch=0.771105:formant=preserved";     // −450 cents
    case VoiceEffect::chipmunk: return "rubberband=pitch=1.587401";                   // +800 cents
    case VoiceEffect::robot: return "afftfilt=real='hypot(re,im)':imag='0':win_size=1024:overlap=0.75";
    // FFmpeg 5.1's vibrato reads its delay line before writing it (NaN now
    // and then), so the wobble is a tremolo.
    case VoiceEffect::alien: return "afreqshift=shift=-180,tremolo=f=9:d=0.35";
    case VoiceEffect::radio: return "highpass=f=500,lowpass=f=3000,asoftclip=type=tanh:param=2,acrusher=bits=10:mix=1";
    case VoiceEffect::phone: return "highpass=f=400,lowpass=f=3200,acrusher=bits=6:mode=lin:mix=0.25";
    case VoiceEffect::megaphone: return "highpass=f=600,lowpass=f=4000,acrusher=bits=4:mode=log:mix=0.6";
    case VoiceEffect::echo:
        // 0.28 s delay, 35 % feedback, 30 % wet: the repeats as taps.
        return "aecho=in_gain=0.7:out_gain=1:delays=280|560|840|1120|1400:decays=0.3|0.105|0.03675|0.0128625|0.0045";
    case VoiceEffect::hall:
        return "aecho=in_gain=0.65:out_gain=1:delays=43|61|79|97|131|173|229|293:"
               "decays=0.25|0.22|0.2|0.17|0.14|0.11|0.08|0.05,lowpass=f=9000";
    }
    return {};
}

std::string keyText(const std::filesystem::path& source, std::optional<VoiceEffect> effect, bool enhanced) {
    std::string size = "0", mtime = "0.0";
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0) {
        size = std::to_string(static_cast<long long>(st.st_size));
        mtime = shortestFixed(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    }
    std::string text = source.string() + "|" + size + "|" + mtime;
    if (effect) text += "|" + std::string(rawValue(*effect)) + "|" + (enhanced ? "true" : "false");
    return text;
}

std::string key(const std::string& text) { return media::sha256Hex(text).substr(0, 16); }

VoiceCache::VoiceCache(std::filesystem::path folder)
    : folder_(folder.empty() ? folders::cache() / "voz" : std::move(folder)) {}

Url VoiceCache::treat(const std::filesystem::path& source, const std::string& text,
                      const std::function<std::vector<float>()>& make) {
    std::error_code ec;
    if (!std::filesystem::exists(source, ec)) throw TovikError("Não deu para abrir " + source.filename().string(), source.string());
    const std::string k = key(text);
    const std::filesystem::path finished = folder_ / (k + ".caf");
    {
        std::unique_lock hold(renderingLock);
        renderingDone.wait(hold, [&k] { return !rendering.count(k); });
        if (std::filesystem::exists(finished, ec)) return Url::file(finished.string());
        rendering.insert(k);
    }
    struct Release {
        const std::string& key;
        ~Release() {
            {
                std::lock_guard hold(renderingLock);
                rendering.erase(key);
            }
            renderingDone.notify_all();
        }
    } release{k};
    folders::created(folder_);
    std::vector<float> signal = make();
    media::writeAudioFile(finished, signal, {kVoiceRate, 1});
    return Url::file(finished.string());
}

Url VoiceCache::cleaned(const std::filesystem::path& source, const VoiceProgress& progress) {
    return treat(source, keyText(source), [&] {
        double lead = 0;
        std::vector<float> raw = extract(source, lead);
        return render(raw, kVoiceRate, cleanupChain(), lead, progress);
    });
}

Url VoiceCache::effected(const std::filesystem::path& source, VoiceEffect effect, bool enhance,
                         const VoiceProgress& progress) {
    return treat(source, keyText(source, effect, enhance), [&] {
        double lead = 0;
        std::vector<float> raw;
        if (enhance) {
            raw = extract(cleaned(source, {}).path(), lead);
            lead = 0;
        } else {
            raw = extract(source, lead);
        }
        return render(raw, kVoiceRate, effectChain(effect), lead, progress);
    });
}

}  // namespace tovik::Voice
