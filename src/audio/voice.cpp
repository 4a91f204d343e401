#include "audio/voice.h"

#include "document/tovik_error.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/audio_file.h"
#include "platform/media/audio_filter.h"
#include "platform/media/audio_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

namespace tovik::Voice {

namespace {

constexpr const char* kVoiceFailed = "Não deu para tratar a voz";

// The mean power of each 20 ms window, in dB, taken as the samples stream
// past; the last window may be shorter and is measured over its own length.
class WindowLevels {
public:
    explicit WindowLevels(double rate) : width_(std::max<std::size_t>(1, std::size_t(rate * 0.02))) {}

    void add(std::span<const float> samples) {
        for (float s : samples) {
            sum_ += s * s;
            if (++count_ == width_) close();
        }
    }
    void addSilence(std::size_t n) {
        // Whole windows of silence all measure the same; only the open one sums.
        while (n > 0 && count_ > 0) {
            const std::size_t take = std::min(n, width_ - count_);
            count_ += take, n -= take;
            if (count_ == width_) close();
        }
        if (n >= width_) levels_.insert(levels_.end(), n / width_, level(0.f, width_)), n %= width_;
        count_ = n;
    }
    const std::vector<float>& finished() {
        if (count_ > 0) close();
        return levels_;
    }

private:
    static float level(float sum, std::size_t n) { return 10.f * std::log10(sum / float(n) + 1e-10f); }
    void close() {
        levels_.push_back(level(sum_, count_));
        sum_ = 0, count_ = 0;
    }
    std::size_t width_;
    float sum_ = 0;
    std::size_t count_ = 0;
    std::vector<float> levels_;
};

std::optional<float> gatedOf(const std::vector<float>& levels) {
    if (levels.empty()) return std::nullopt;
    const float M = *std::max_element(levels.begin(), levels.end());
    if (M <= -70.f) return std::nullopt;
    float power = 0;
    int kept = 0;
    for (float l : levels)
        if (l > M - 30.f) power += std::pow(10.f, l / 10.f), ++kept;
    return 10.f * std::log10(power / float(kept));
}

// The gain to −18 dB, then the soft limit above 0.89; nothing for a signal
// too quiet to measure.
std::function<void(std::span<float>)> loudnessChange(std::optional<float> level) {
    if (!level) return {};
    const float G = -18.f - *level;
    const float gain = G >= -6.f ? std::pow(10.f, std::min(G, 18.f) / 20.f) : 0.5011872f;
    return [gain](std::span<float> samples) {
        const float knee = 0.89f, range = 1.f - 0.89f;
        for (float& s : samples) {
            s *= gain;
            const float m = std::fabs(s);
            if (m > knee) s = std::copysign(knee + range * std::tanh((m - knee) / range), s);
        }
    };
}

}  // namespace

// The delay of a noise reduction's window, a pitch shifter's or a spectral
// filter's buffer, found by sending bursts of noise through the chain and
// lining up the loudness envelopes of what went in and came out, which
// survive a change of pitch or timbre: within a tenth of a millisecond, at
// most 0.1 s, never negative.
std::size_t chainDelay(int rate, const std::string& chain) {
    if (chain.empty() || rate <= 0) return 0;
    static std::mutex mutex;
    static std::map<std::pair<int, std::string>, std::size_t> known;
    {
        std::lock_guard hold(mutex);
        if (auto it = known.find({rate, chain}); it != known.end()) return it->second;
    }
    // Three bursts of different lengths and gaps, so no other lag lines up.
    const std::size_t n = std::size_t(rate);
    std::vector<float> probe(n, 0.f);
    std::uint32_t seed = 12345;
    const std::pair<double, double> bursts[] = {{0.2, 0.1}, {0.4, 0.16}, {0.66, 0.07}};
    for (const auto& [from, length] : bursts)
        for (std::size_t i = std::size_t(from * rate); i < std::size_t((from + length) * rate) && i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            probe[i] = 0.3f * (float(seed >> 8) / 8388608.f - 1.f);
        }
    std::vector<float> out = media::filterAudio(probe, rate, chain, kVoiceFailed);
    out.resize(n, 0.f);
    // Power over 1 ms around every fourth sample.
    const std::size_t step = 4, half = std::max<std::size_t>(1, std::size_t(rate) / 2000), m = n / step;
    auto envelope = [&](const std::vector<float>& x) {
        std::vector<double> prefix(n + 1, 0.0), e(m);
        for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + double(x[i]) * x[i];
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t c = k * step;
            e[k] = prefix[std::min(n, c + half)] - prefix[c > half ? c - half : 0];
        }
        return e;
    };
    const std::vector<double> a = envelope(probe), b = envelope(out);
    const std::size_t most = std::size_t(0.1 * rate) / step;
    double best = -1;
    std::size_t lag = 0;
    for (std::size_t l = 0; l <= most && l < m; ++l) {
        double sum = 0;
        for (std::size_t k = 0; k + l < m; ++k) sum += a[k] * b[k + l];
        if (sum > best) best = sum, lag = l;
    }
    std::lock_guard hold(mutex);
    return known[{rate, chain}] = lag * step;
}

namespace {

// Voice blocks in, treated blocks out, block by block: `lead` seconds of
// silence first, then the chain's output, its delay taken off the front
// and cut or padded to the input's length, each block measured for the
// loudness on its way to `emit`.
class Treatment {
public:
    using Emit = std::function<void(std::span<const float>)>;
    Treatment(double rate, const std::string& chain, double lead, Emit emit)
        : filter_(int(rate), chain, kVoiceFailed), levels_(rate), emit_(std::move(emit)),
          skip_(chainDelay(int(rate), chain)) {
        length_ = std::size_t(std::max(0.0, lead) * rate);  // whole samples
        levels_.addSilence(length_);
        const std::vector<float> zeros(std::min<std::size_t>(length_, 1 << 16), 0.f);
        for (std::size_t left = length_; left > 0; left -= std::min(left, zeros.size()))
            emit_(std::span<const float>(zeros.data(), std::min(left, zeros.size())));
    }

    void push(std::span<const float> block) {
        in_ += block.size();
        filter_.push(block, pending_);
        skip();
        pass(in_ - out_);
    }

    // The loudness of all that was emitted; throws when nothing was.
    std::optional<float> finish() {
        filter_.finish(pending_);
        skip();
        // What the chain adds at the end (an echo's tail) is cut, so the
        // voice keeps its length.
        pass(in_ - out_);
        if (out_ < in_) {
            const std::vector<float> zeros(std::min<std::size_t>(in_ - out_, 1 << 16), 0.f);
            while (out_ < in_) {
                const std::size_t n = std::min(zeros.size(), in_ - out_);
                emitCounted(std::span<const float>(zeros.data(), n));
            }
        }
        if (length_ == 0) throw TovikError(kVoiceFailed, "a voz não tem amostras");
        return gatedOf(levels_.finished());
    }

private:
    // Drops the chain's delay from the front of its output.
    void skip() {
        const std::size_t n = std::min(skip_, pending_.size());
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n));
        skip_ -= n;
    }
    void pass(std::size_t most) {
        const std::size_t n = std::min(most, pending_.size());
        if (n > 0) emitCounted(std::span<const float>(pending_.data(), n));
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n));
    }
    void emitCounted(std::span<const float> block) {
        levels_.add(block);
        emit_(block);
        out_ += block.size();
        length_ += block.size();
    }

    media::AudioFilter filter_;
    WindowLevels levels_;
    Emit emit_;
    std::vector<float> pending_;
    std::size_t skip_ = 0;
    std::size_t in_ = 0, out_ = 0, length_ = 0;
};

// Samples read per block: 16 of the filter's slices, so a stream is fed to
// the graph exactly as the whole signal would be.
constexpr std::size_t kBlock = 16 * media::kFilterSlice;

// `source`'s voice (one channel at the voice rate) through `chain` into the
// cache file `target`, block by block, normalised in place at the end.
// What a treated file is: its record holds it, so a file of another form is made again.
constexpr std::string_view kTreatedFormat = "caf 48000 mono f32";

// The facts of the treated file written: its format and length.
cached::Facts renderFile(const std::filesystem::path& source, bool keepLead, const std::string& chain,
                         const std::filesystem::path& target, const VoiceProgress& progress) {
    media::AudioReader reader(source, {kVoiceRate, 1});
    const double lead = keepLead && reader.track().start > 0 ? reader.track().start : 0.0;
    const double expected = std::max(1.0, reader.track().duration * kVoiceRate);
    media::AudioFileWriter writer(target, {kVoiceRate, 1});
    Treatment treatment(kVoiceRate, chain, lead, [&writer](std::span<const float> block) { writer.write(block); });
    std::size_t read = 0;
    for (;;) {
        const std::vector<float> block = reader.read(kBlock);
        if (block.empty()) break;
        treatment.push(block);
        read += block.size();
        if (progress) progress(std::min(0.99, double(read) / expected));
    }
    writer.commit(loudnessChange(treatment.finish()));
    if (progress) progress(1.0);
    return {{"formato", std::string(kTreatedFormat)}, {"quadros", std::to_string(writer.frames())}};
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

}  // namespace

std::optional<float> gatedLevel(std::span<const float> samples, double rate) {
    WindowLevels levels(rate);
    levels.add(samples);
    return gatedOf(levels.finished());
}

void normalize(std::vector<float>& samples, double rate) {
    if (auto change = loudnessChange(gatedLevel(samples, rate))) change(samples);
}

std::vector<float> render(std::span<const float> input, double rate, const std::string& chain, double lead,
                          const VoiceProgress& progress) {
    std::vector<float> signal;
    signal.reserve(std::size_t(std::max(0.0, lead) * rate) + input.size());
    Treatment treatment(rate, chain, lead,
                        [&signal](std::span<const float> block) { signal.insert(signal.end(), block.begin(), block.end()); });
    if (chain.empty() || input.empty()) {
        treatment.push(input);
        if (progress) progress(1.0);
    }
    for (std::size_t at = 0; !chain.empty() && at < input.size();) {
        const std::size_t n = std::min(media::kFilterSlice, input.size() - at);
        treatment.push(input.subspan(at, n));
        at += n;
        if (progress) progress(double(at) / double(input.size()));
    }
    if (auto change = loudnessChange(treatment.finish())) change(signal);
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
                      const std::function<cached::Facts(const std::filesystem::path&)>& make) {
    std::error_code ec;
    if (!std::filesystem::exists(source, ec)) throw TovikError("Não deu para abrir " + source.filename().string(), source.string());
    const std::string k = key(text);
    const std::filesystem::path finished = folder_ / (k + ".caf");
    {
        std::unique_lock hold(renderingLock);
        renderingDone.wait(hold, [&k] { return !rendering.count(k); });
        // A file that is not what was made (replaced, cut, emptied, grown)
        // is made again rather than played.
        if (cached::intact(finished, {{"formato", std::string(kTreatedFormat)}})) return Url::file(finished.string());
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
    cached::forget(finished);
    cached::record(finished, make(finished));
    return Url::file(finished.string());
}

Url VoiceCache::cleaned(const std::filesystem::path& source, const VoiceProgress& progress) {
    return treat(source, keyText(source), [&](const std::filesystem::path& target) {
        return renderFile(source, true, cleanupChain(), target, progress);
    });
}

Url VoiceCache::effected(const std::filesystem::path& source, VoiceEffect effect, bool enhance,
                         const VoiceProgress& progress) {
    return treat(source, keyText(source, effect, enhance), [&](const std::filesystem::path& target) {
        // A cleaned file already starts at the source's time 0. Its cleanup
        // (found in the cache, or rendered) is the first half of the progress.
        if (enhance) {
            const auto half = [&progress](double offset) -> VoiceProgress {
                if (!progress) return {};
                return [&progress, offset](double f) { progress(offset + f / 2); };
            };
            const Url clean = cleaned(source, half(0));
            return renderFile(clean.path(), false, effectChain(effect), target, half(0.5));
        }
        return renderFile(source, true, effectChain(effect), target, progress);
    });
}

}  // namespace tovik::Voice
