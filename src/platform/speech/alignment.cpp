#include "platform/speech/alignment.h"

#include "document/tovik_error.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace tovik::speech {

// Named apart: this file shares a unity batch with the recogniser.
namespace aligning {

const char* const kAlignFailed = "Não deu para alinhar a narração ao roteiro.";

// IPA → phones of the English model. Longer entries first, so a diphthong
// or an affricate wins over its first letter.
const std::array<std::pair<std::string_view, std::string_view>, 67> kIpaPhones = {{
    {"tʃ", "CH"}, {"dʒ", "JH"}, {"aɪ", "AY"}, {"aʊ", "AW"}, {"eɪ", "EY"}, {"oʊ", "OW"}, {"əʊ", "OW"},
    {"ɔɪ", "OY"}, {"oɪ", "OY"}, {"ts", "T S"}, {"dz", "D Z"},
    {"a", "AA"},  {"ɐ", "AH"},  {"æ", "AE"},  {"ə", "AH"},  {"ᵻ", "IH"},  {"ɨ", "IH"},  {"e", "EY"},
    {"ɛ", "EH"},  {"i", "IY"},  {"ɪ", "IH"},  {"y", "IY"},  {"o", "OW"},  {"ɔ", "AO"},  {"u", "UW"},
    {"ʊ", "UH"},  {"ʌ", "AH"},  {"ɑ", "AA"},  {"ɒ", "AA"},  {"ɚ", "ER"},  {"ɜ", "ER"},  {"ɝ", "ER"},
    {"ø", "ER"},  {"œ", "ER"},  {"ɯ", "UW"},  {"ɤ", "AH"},
    {"p", "P"},   {"b", "B"},   {"t", "T"},   {"d", "D"},   {"k", "K"},   {"g", "G"},   {"ɡ", "G"},
    {"f", "F"},   {"v", "V"},   {"s", "S"},   {"z", "Z"},   {"m", "M"},   {"n", "N"},   {"l", "L"},
    {"ɫ", "L"},   {"ʃ", "SH"},  {"ʒ", "ZH"},  {"θ", "TH"},  {"ð", "DH"},  {"ŋ", "NG"},  {"ɲ", "N Y"},
    {"ʎ", "L Y"}, {"j", "Y"},   {"w", "W"},   {"r", "R"},   {"ɹ", "R"},   {"ɾ", "D"},   {"x", "HH"},
    {"h", "HH"},  {"ʁ", "HH"},  {"χ", "HH"},
}};

std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

struct FreeConfig {
    void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct FreeDecoder {
    void operator()(ps_decoder_t* d) const { ps_free(d); }
};

int16 pcm16(float sample) { return int16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)); }

// The grammar's words are named by position, so the path read back maps to
// the expected words without guessing among repeats.
std::string slot(std::size_t i) { return "w" + std::to_string(i); }

}  // namespace aligning


std::string phonesOfIpa(std::string_view ipa) {
    static const auto table = [] {
        auto sorted = aligning::kIpaPhones;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return sorted;
    }();
    std::string out;
    std::size_t at = 0;
    while (at < ipa.size()) {
        bool matched = false;
        for (const auto& [sound, phones] : table) {
            if (ipa.substr(at, sound.size()) == sound) {
                if (!out.empty()) out += ' ';
                out += phones;
                at += sound.size();
                matched = true;
                break;
            }
        }
        // Stress, length, nasal and syllable marks, separators: no phone.
        if (!matched) at += aligning::utf8Length(static_cast<unsigned char>(ipa[at]));
    }
    return out;
}

std::vector<std::optional<Word>> align(const std::filesystem::path& acoustic, std::span<const float> samples,
                                       std::span<const Expected> words, const std::atomic<bool>* cancel) {
    std::vector<std::optional<Word>> out(words.size());
    std::vector<std::size_t> searched;  // indices of the words with phones
    std::vector<std::string> phones(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        phones[i] = phonesOfIpa(words[i].ipa);
        if (!phones[i].empty()) searched.push_back(i);
    }
    if (searched.empty() || samples.empty()) return out;

    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });
    // No dictionary and no language model: the grammar's words are all it knows.
    std::vector<std::string> args{"-hmm", acoustic.string(), "-remove_silence", "no",
                                  // The whole narration is one utterance: its own mean, not a running one.
                                  "-cmn", "batch",
                                  // Pauses only, added below: noise fillers would swallow unclear words.
                                  "-fsgusefiller", "no",
                                  // The grammar is narrow; wide beams keep the right path through long audio.
                                  "-beam", "1e-80", "-wbeam", "1e-60", "-pbeam", "1e-80"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::unique_ptr<cmd_ln_t, aligning::FreeConfig> config(
        cmd_ln_parse_r(nullptr, ps_args(), int32(argv.size()), argv.data(), TRUE));
    if (!config) throw TovikError(aligning::kAlignFailed, "o pocketsphinx recusou o modelo " + acoustic.string());
    std::unique_ptr<ps_decoder_t, aligning::FreeDecoder> ps(ps_init(config.get()));
    if (!ps) throw TovikError(aligning::kAlignFailed, "ps_init falhou para " + acoustic.string());

    for (std::size_t i : searched)
        if (ps_add_word(ps.get(), aligning::slot(i).c_str(), phones[i].c_str(), FALSE) < 0)
            throw TovikError(aligning::kAlignFailed, "fones que faltam ao modelo: " + phones[i]);

    // States 0…n: word k leads from state k to k+1, or is skipped at a cost.
    logmath_t* logmath = ps_get_logmath(ps.get());
    const float lw = float(cmd_ln_float32_r(ps_get_config(ps.get()), "-lw"));
    const auto n = int32(searched.size());
    fsg_model_t* fsg = fsg_model_init("roteiro", logmath, lw, n + 1);
    fsg->start_state = 0;
    fsg->final_state = n;
    const int32 said = int32(logmath_log(logmath, 0.999) * lw);
    const int32 skipped = int32(logmath_log(logmath, 1e-4) * lw);
    for (int32 k = 0; k < n; ++k) {
        const int32 wid = fsg_model_word_add(fsg, aligning::slot(searched[std::size_t(k)]).c_str());
        fsg_model_trans_add(fsg, k, k + 1, said, wid);
        fsg_model_null_trans_add(fsg, k, k + 1, skipped);
    }
    // A phrase left out: its audio is a pause, which its words cannot
    // match, so this skip wins only where the phrase was not said.
    const int32 phraseLeftOut = int32(logmath_log(logmath, 1e-3) * lw);
    std::vector<int32> phraseStarts;
    for (int32 k = 0; k < n; ++k)
        if (k == 0 || words[searched[std::size_t(k)]].opensPhrase) phraseStarts.push_back(k);
    phraseStarts.push_back(n);
    for (std::size_t p = 0; p + 1 < phraseStarts.size(); ++p)
        if (phraseStarts[p + 1] - phraseStarts[p] > 1)
            fsg_model_null_trans_add(fsg, phraseStarts[p], phraseStarts[p + 1], phraseLeftOut);
    fsg_model_add_silence(fsg, "<sil>", -1, 0.1f);
    // Skips chain: from any state, any later one is reachable at their summed cost.
    glist_free(fsg_model_null_trans_closure(fsg, nullptr));
    // The decoder takes the grammar and frees it with itself.
    if (ps_set_fsg(ps.get(), "roteiro", fsg) < 0) {
        fsg_model_free(fsg);
        throw TovikError(aligning::kAlignFailed, "ps_set_fsg falhou");
    }
    if (ps_set_search(ps.get(), "roteiro") < 0) throw TovikError(aligning::kAlignFailed, "ps_set_search falhou");

    // Digital silence (the lead-in, pauses of a synthetic voice) has no
    // spectrum, and the search loses its path in it: a faint fixed noise
    // under everything, far below any voice, keeps every frame defined.
    std::vector<int16> pcm(samples.size());
    unsigned noise = 0x9E3779B9u;
    const float floor = 4.0f / 32767.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        pcm[i] = aligning::pcm16(samples[i] + floor * (float(noise) / 4294967295.0f * 2 - 1));
    }
    if (cancel && cancel->load()) throw TovikError("Transcrição cancelada.", "cancelada antes do alinhamento");
    if (ps_start_utt(ps.get()) < 0) throw TovikError(aligning::kAlignFailed, "ps_start_utt falhou");
    // One call with the whole utterance: batch mean normalisation needs it all.
    if (ps_process_raw(ps.get(), pcm.data(), pcm.size(), FALSE, TRUE) < 0) {
        ps_end_utt(ps.get());
        throw TovikError(aligning::kAlignFailed, "ps_process_raw falhou");
    }
    if (ps_end_utt(ps.get()) < 0) throw TovikError(aligning::kAlignFailed, "ps_end_utt falhou");
    if (cancel && cancel->load()) throw TovikError("Transcrição cancelada.", "cancelada durante o alinhamento");

    const double frameRate = double(cmd_ln_int32_r(ps_get_config(ps.get()), "-frate"));
    for (ps_seg_t* seg = ps_seg_iter(ps.get()); seg; seg = ps_seg_next(seg)) {
        std::string_view name = ps_seg_word(seg);
        if (name.size() < 2 || name.front() != 'w') continue;  // pauses, breaths, noise
        std::size_t i = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') break;
            i = i * 10 + std::size_t(c - '0');
        }
        if (i >= words.size()) continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        out[i] = Word{words[i].text, first / frameRate, (last + 1) / frameRate, std::nullopt};
    }
    return out;
}

}  // namespace tovik::speech
