/*
 * Makes the explainer's sound track from a narration and a list of timed effects. The effects are
 * synthesised in code once and kept, the narration is read as mono at kTaxa and can be trimmed,
 * and mixar levels the voice, adds the effects over it and holds the peak down. Positions and
 * lengths are sample counts at that one rate, so the voice handed to mixar must already be at it.
 */
#include "explainer/som.h"

#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace tovik::Explicativo {

namespace {

// Deterministic noise, so the same mix always gives the same samples.
struct Ruido {
    // The seed must not be zero: shifts and exclusive-ors of zero stay zero, and the noise would
    // be constant.
    unsigned state = 0x9E3779B9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 4294967295.0f * 2 - 1;
    }
};

std::vector<float> sintetizar(const std::string& nome) {
    const double pi = std::numbers::pi;
    Ruido ruido;
    // Calls f once per sample in rising order. The noise and the filter in "air" carry state from
    // one sample to the next, so the order shapes the sound.
    auto feito = [](int n, auto&& f) {
        std::vector<float> out(n);
        for (int k = 0; k < n; ++k) out[k] = float(f(k, double(k) / kTaxa));
        return out;
    };
    if (nome == "tecla")  // a short bright click
        return feito(1920, [&](int, double t) { return std::exp(-t * 160) * (0.6 * ruido.next() + 0.4 * std::sin(2 * pi * 3200 * t)); });
    if (nome == "tique")  // a wooden tick
        return feito(3840, [&](int, double t) { return std::exp(-t * 70) * std::sin(2 * pi * 1800 * t); });
    // The pitch is the slope of the phase, 900 - 4800t Hz, so it falls twice as fast as the
    // formula suggests: 0.1 s in, it is 420 Hz.
    if (nome == "pop")  // a falling-pitch bubble
        return feito(7200, [&](int, double t) { return std::exp(-t * 30) * std::sin(2 * pi * (900 - 2400 * t) * t); });
    if (nome == "air") {  // a swelling and fading whoosh of filtered noise
        double low = 0;
        return feito(21600, [&](int, double t) {
            // A one-pole low-pass: each sample moves 8% of the way towards the new noise value,
            // which smooths out the hiss.
            low += 0.08 * (ruido.next() - low);
            return std::sin(pi * t / 0.45) * low * 2.5;
        });
    }
    if (nome == "plim")  // a two-note chime
        return feito(24000, [&](int, double t) {
            return std::exp(-t * 7) * (0.6 * std::sin(2 * pi * 1318.5 * t) + 0.4 * std::sin(2 * pi * 1975.5 * t));
        });
    return {};
}

}  // namespace

// The references stay valid until the process ends. An unknown name gives an empty sound, which
// mixar adds as nothing.
const std::vector<float>& somDeEfeito(const std::string& nome) {
    static const std::map<std::string, std::vector<float>> sons = [] {
        std::map<std::string, std::vector<float>> out;
        for (const char* n : {"tecla", "tique", "pop", "air", "plim"}) out[n] = sintetizar(n);
        return out;
    }();
    static const std::vector<float> nenhum;
    auto it = sons.find(nome);
    return it == sons.end() ? nenhum : it->second;
}

float volume(const std::string& nome) {
    if (nome == "air" || nome == "plim" || nome == "pop") return 0.35f;
    if (nome == "tecla") return 0.25f;
    return 0.3f;
}

std::vector<float> amostras(const std::filesystem::path& file) {
    std::vector<float> out;
    try {
        out = media::readAudio(file, {kTaxa, 1});
    } catch (const TovikError& e) {
        // The reader's error is recognised by its exact text, so the two strings must change
        // together. Other errors pass through untouched.
        if (std::string(e.what()) == "O vídeo não tem áudio") throw TovikError("A narração não tem áudio.", file.string());
        throw;
    }
    if (out.empty()) throw TovikError("A narração não tem áudio.", file.string() + ": sem amostras");
    return out;
}

// Cuts the quiet ends but keeps up to 2400 samples on each side, then puts 14400 silent samples in
// front. If samples 10000 to 90000 of 100000 are the audible span, 7600 to 92400 are kept and the
// result has 99201. A recording with nothing above the threshold comes back unchanged, without the
// silent lead.
std::vector<float> aparar(std::vector<float> x) {
    const float limiar = 0.006f;
    auto audivel = [&](float v) { return std::fabs(v) > limiar; };
    auto first = std::find_if(x.begin(), x.end(), audivel);
    if (first == x.end()) return x;
    auto last = std::find_if(x.rbegin(), x.rend(), audivel);
    const long i = long(first - x.begin());
    const long L = long(x.size()) - 1 - long(last - x.rbegin());
    const long start = std::max(0L, i - 2400);
    const long end = std::min(L + 2400, long(x.size()) - 1);
    std::vector<float> out(14400, 0.0f);
    out.insert(out.end(), x.begin() + start, x.begin() + end + 1);
    return out;
}

std::vector<float> mixar(std::span<const float> voz, const std::vector<Evento>& eventos, double duracao) {
    // An hour is far past any explainer; beyond it a length is a fault.
    if (!std::isfinite(duracao) || duracao < 0 || duracao > 3600)
        throw TovikError("A duração do explicativo é inválida.", "duração " + std::to_string(duracao));
    float soma = 0;
    for (float v : voz) soma += v * v;
    const float m = voz.empty() ? 0 : soma / float(voz.size());
    // Brings the voice to a fixed RMS level, with the gain capped at 8 so that a faint recording's
    // noise is not blown up. An RMS of 0.05 gets a gain of about 2.5; one of 0.01 would need 12.6
    // and gets 8. Pure silence keeps a gain of 1, which avoids dividing by zero.
    const float g = m > 0 ? std::min(0.12589255f / std::sqrt(m), 8.0f) : 1.0f;
    // The longer of the two wins, so a voice that outlasts the plan is not cut and the copy below
    // stays in bounds.
    const std::size_t N = std::max<std::size_t>(std::size_t(duracao * kTaxa), voz.size());
    std::vector<float> out(N, 0.0f);
    for (std::size_t k = 0; k < voz.size(); ++k) out[k] = voz[k] * g;
    for (const Evento& e : eventos) {
        if (!std::isfinite(e.t) || std::fabs(e.t) > 3600)
            throw TovikError("Um som do explicativo caiu num tempo inválido.", "evento em " + std::to_string(e.t));
        const auto& c = somDeEfeito(e.som);
        const long start = long(e.t * kTaxa);
        const float v = volume(e.som);
        for (long k = 0; k < long(c.size()); ++k) {
            const long at = start + k;
            // An effect may start before 0 or run past the end; only the part inside the track is
            // added.
            if (at >= 0 && at < long(N)) out[at] += v * c[k];
        }
    }
    float pico = 0;
    for (float v : out) pico = std::max(pico, std::fabs(v));
    // The whole mix is scaled by one factor rather than clipped, which keeps the balance of voice
    // and effects. A peak of 1.2 scales everything by about 0.74.
    if (pico > 0.8912509f)
        for (float& v : out) v *= 0.8912509f / pico;
    return out;
}

}  // namespace tovik::Explicativo
