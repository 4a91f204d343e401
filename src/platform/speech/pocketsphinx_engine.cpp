#include "platform/speech/pocketsphinx_engine.h"

#include "document/tovik_error.h"
#include "platform/speech/utterances.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tovik::speech {

namespace fs = std::filesystem;

namespace {

struct FreeConfig {
    void operator()(cmd_ln_t* c) const { cmd_ln_free_r(c); }
};
struct FreeDecoder {
    void operator()(ps_decoder_t* d) const { ps_free(d); }
};
using Decoder = std::unique_ptr<ps_decoder_t, FreeDecoder>;

constexpr double kLongestUtterance = 20.0;
constexpr std::size_t kBlock = 4096;  // samples handed to the decoder at once

std::mutex& loading() {
    static std::mutex m;
    return m;
}

// Model loading goes through sphinxbase's process-wide logging and argument
// tables, so one decoder is built at a time; decoding itself runs in parallel.
// Nothing when `stop` was set while waiting for the turn.
Decoder loadDecoder(const PocketsphinxEngine::Model& model, const std::atomic<bool>& stop) {
    std::lock_guard lock(loading());
    if (stop.load()) return nullptr;
    static bool quiet = false;
    if (!quiet) {
        err_set_logfp(nullptr);  // the library logs every step to stderr otherwise
        quiet = true;
    }
    std::unique_ptr<cmd_ln_t, FreeConfig> config(cmd_ln_init(
        nullptr, ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-lm", model.language.c_str(), "-dict",
        model.dictionary.c_str(),
        // Every frame is decoded, so frame numbers stay the audio's own time.
        "-remove_silence", "no", nullptr));
    if (!config)
        throw TovikError("Não deu para carregar o modelo de fala.", "pocketsphinx rejected the model paths under " +
                                                                         model.acoustic.parent_path().string());
    Decoder decoder(ps_init(config.get()));  // the decoder keeps its own reference to the configuration
    if (!decoder)
        throw TovikError("Não deu para carregar o modelo de fala.",
                         "ps_init failed for " + model.acoustic.string());
    return decoder;
}

bool endsWith(const fs::path& path, std::string_view suffix) { return path.filename().string().ends_with(suffix); }

// The file in `folder` ending in one of `suffixes` (in order of preference),
// the one named after the folder first.
std::optional<fs::path> pick(const fs::path& folder, std::initializer_list<std::string_view> suffixes) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const std::string stem = folder.filename().string();
    for (auto suffix : suffixes) {
        for (const auto& file : files)
            if (file.filename().string() == stem + std::string(suffix)) return file;
        for (const auto& file : files)
            if (endsWith(file, suffix)) return file;
    }
    return std::nullopt;
}

std::vector<Word> decode(ps_decoder_t* ps, std::span<const float> samples, double offset,
                         std::atomic<std::size_t>& done, const std::atomic<bool>& stop) {
    if (ps_start_utt(ps) < 0) throw TovikError("Não deu para reconhecer a fala.", "ps_start_utt failed");
    std::vector<int16> block(kBlock);
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        if (stop.load()) {
            ps_end_utt(ps);
            return {};
        }
        std::size_t n = std::min(kBlock, samples.size() - at);
        for (std::size_t i = 0; i < n; ++i)
            block[i] = int16(std::lround(std::clamp(samples[at + i], -1.0f, 1.0f) * 32767.0f));
        if (ps_process_raw(ps, block.data(), n, FALSE, FALSE) < 0) {
            ps_end_utt(ps);
            throw TovikError("Não deu para reconhecer a fala.", "ps_process_raw failed");
        }
        done += n;
    }
    if (ps_end_utt(ps) < 0) throw TovikError("Não deu para reconhecer a fala.", "ps_end_utt failed");

    const double frameRate = double(cmd_ln_int32_r(ps_get_config(ps), "-frate"));
    logmath_t* logmath = ps_get_logmath(ps);
    std::vector<Word> words;
    // ps_seg_next frees the iterator at the end; nothing below throws but bad_alloc.
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        auto text = pocketsphinxWord(ps_seg_word(seg));
        if (!text) continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);  // inclusive frame numbers
        int32 acoustic = 0, language = 0, backoff = 0;
        double posterior = logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &backoff));
        words.push_back({*text, offset + first / frameRate, offset + (last + 1) / frameRate,
                         std::clamp(posterior, 0.0, 1.0)});
    }
    return words;
}

}  // namespace

std::optional<PocketsphinxEngine::Model> PocketsphinxEngine::Model::find(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    Model model;
    std::vector<fs::path> acoustic;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error) && fs::exists(entry.path() / "mdef", error)) acoustic.push_back(entry.path());
    if (acoustic.empty()) return std::nullopt;
    std::sort(acoustic.begin(), acoustic.end());
    model.acoustic = acoustic.front();
    for (const auto& a : acoustic)
        if (a.filename() == folder.filename()) model.acoustic = a;
    // A word model, never the phone-loop one beside it.
    std::vector<fs::path> languageModels;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        bool isModel = name.ends_with(".lm.bin") || name.ends_with(".lm") || name.ends_with(".lm.DMP");
        if (isModel && name.find("-phone") == std::string::npos) languageModels.push_back(entry.path());
    }
    std::sort(languageModels.begin(), languageModels.end());
    if (languageModels.empty()) return std::nullopt;
    model.language = languageModels.front();
    for (const auto& l : languageModels)
        if (l.filename().string().starts_with(folder.filename().string() + ".")) model.language = l;
    auto dictionary = pick(folder, {".dict", ".dic"});
    if (!dictionary) return std::nullopt;
    model.dictionary = *dictionary;
    return model;
}

PocketsphinxEngine::PocketsphinxEngine(Model model, int threads) : model_(std::move(model)), threads_(threads) {
    if (threads_ <= 0) threads_ = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

std::vector<Word> PocketsphinxEngine::words(std::span<const float> samples, const Progress& progress,
                                            const std::atomic<bool>* cancel) {
    const auto pieces = utterances(samples, sampleRate, kLongestUtterance);
    if (pieces.empty()) return {};
    const std::size_t workers = std::min<std::size_t>(std::size_t(threads_), pieces.size());

    // Everything the workers touch is declared before them, so it outlives
    // the threads; the pool joins when it goes out of scope, on every path.
    std::vector<std::vector<Word>> found(pieces.size());
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t finished = 0;
    std::exception_ptr failure;

    auto work = [&] {
        try {
            Decoder decoder = loadDecoder(model_, stop);
            for (std::size_t i; decoder && !stop.load() && (i = next++) < pieces.size();) {
                const auto& piece = pieces[i];
                found[i] = decode(decoder.get(), samples.subspan(piece.begin, piece.end - piece.begin),
                                  double(piece.begin) / sampleRate, done, stop);
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
        {
            std::lock_guard lock(mutex);
            ++finished;
        }
        changed.notify_all();
    };

    {
        std::vector<std::jthread> pool;
        try {
            for (std::size_t w = 0; w < workers; ++w) pool.emplace_back(work);
            std::unique_lock lock(mutex);
            while (finished < pool.size()) {
                changed.wait_for(lock, std::chrono::milliseconds(100));
                if (cancel && cancel->load()) stop = true;
                if (progress) {
                    lock.unlock();
                    progress("Reconhecendo a fala", double(done.load()) / double(samples.size()));
                    lock.lock();
                }
            }
        } catch (...) {
            stop = true;  // the pool's destructor joins before this propagates
            throw;
        }
    }

    if (failure) std::rethrow_exception(failure);
    if (stop.load()) throw TovikError("Transcrição cancelada.");
    std::vector<Word> words;
    for (auto& list : found) words.insert(words.end(), list.begin(), list.end());
    if (progress) progress("Reconhecendo a fala", 1.0);
    return words;
}

std::optional<std::string> pocketsphinxWord(std::string_view token) {
    if (token.empty()) return std::nullopt;
    if (token.front() == '<' && token.back() == '>') return std::nullopt;   // <s>, </s>, <sil>
    if (token.front() == '[' && token.back() == ']') return std::nullopt;   // [NOISE], [SPEECH]
    if (token.starts_with("++") && token.ends_with("++")) return std::nullopt;  // ++BREATH++
    if (token.back() == ')') {
        auto open = token.rfind('(');
        if (open != std::string_view::npos && open > 0 && open + 2 < token.size() &&
            std::all_of(token.begin() + open + 1, token.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
            token = token.substr(0, open);
    }
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

}  // namespace tovik::speech
