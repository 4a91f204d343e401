#include "platform/speech/whisper_engine.h"

#include "document/tovik_error.h"
#include "platform/log/log.h"
#include "platform/speech/piece_pool.h"
#include "platform/speech/utterances.h"
#include "platform/speech/whisper_model_file.h"

#include <whisper.h>
#ifdef MERVEX_GGML_COMPLAINTS
#include <ggml_complaints.h>
#endif

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tovik::speech {

namespace fs = std::filesystem;

namespace {

// Whisper's window is 30 s; a piece a little shorter is never split by it.
constexpr double kLongestPiece = 29.0;

// whisper.cpp writes its progress and its complaints to the terminal; ours
// are the sentences thrown, and its complaints go to the diagnosis log.
void noted(const char* who, const char* text) {
    std::string_view line(text ? text : "");
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) diagnosis::note(who, line);
}

void toTheLog(ggml_log_level level, const char* text, void*) {
    if (level == GGML_LOG_LEVEL_ERROR) noted("whisper.cpp", text);
}

void silence() {
    static std::once_flag once;
    std::call_once(once, [] {
        whisper_log_set(toTheLog, nullptr);
#ifdef MERVEX_GGML_COMPLAINTS
        mervex_ggml_complaints_to([](const char* text) { noted("ggml", text); });
#endif
    });
}

// Whether `bytes` could be had now: asked of the allocator and given back
// untouched. ggml tells a failed allocation on the terminal and, past one
// while making a state, may crash rather than return, so a memory limit
// too low is found here first.
bool roomFor(std::uintmax_t bytes) { return std::unique_ptr<char[]>(new (std::nothrow) char[bytes]) != nullptr; }

[[noreturn]] void noRoom(const std::string& detail) {
    throw TovikError("Faltou memória para o reconhecimento de fala.", detail);
}

struct StateFree {
    void operator()(whisper_state* s) const { whisper_free_state(s); }
};
using State = std::unique_ptr<whisper_state, StateFree>;

}  // namespace

// The loaded weights, shared by every state made over them.
class WhisperModel {
public:
    explicit WhisperModel(const fs::path& file) {
        bytes_ = checkWhisperModel(file).bytes;
        if (!roomFor(bytes_)) noRoom("sem memória para os " + std::to_string(bytes_) + " bytes de " + file.string());
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false;
        // The encoder's attention without its 1500 × 1500 score matrices:
        // a state then holds a fraction of the memory.
        params.flash_attn = true;
        context_ = whisper_init_from_file_with_params_no_state(file.c_str(), params);
        if (!context_) throw TovikError(kWhisperModelRefused, "o whisper.cpp não carregou " + file.string());
    }
    ~WhisperModel() { whisper_free(context_); }
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    whisper_context* context() const { return context_; }

    State state() const {
        // One state made at a time, after room for it is found: its buffers
        // ask for more address space than the weights while it is made
        // (for base, some hundreds of MB, of which about 100 MB is touched).
        std::lock_guard lock(making_);
        if (!roomFor(3 * bytes_))
            noRoom("sem memória para um estado ao lado de " + std::to_string(bytes_) + " bytes de pesos");
        State s(whisper_init_state(context_));
        if (!s) throw TovikError("Faltou memória para o reconhecimento de fala.", "whisper_init_state falhou");
        return s;
    }

private:
    whisper_context* context_ = nullptr;
    std::uintmax_t bytes_ = 0;  // the model file's
    mutable std::mutex making_;
};

namespace {

// The model of the process: kept after a call, so later calls skip loading
// (about a second for base), and freed by `releaseWhisperModel`.
struct Kept {
    std::mutex mutex;
    fs::path file;
    fs::file_time_type written;
    std::shared_ptr<WhisperModel> model;

    static Kept& shared() {
        static Kept kept;
        return kept;
    }

    std::shared_ptr<WhisperModel> get(const fs::path& path) {
        std::lock_guard lock(mutex);
        silence();
        std::error_code error;
        const auto time = fs::last_write_time(path, error);
        if (model && file == path && !error && time == written) return model;
        model.reset();  // the old weights go before the new ones come
        model = std::make_shared<WhisperModel>(path);
        file = path;
        written = time;
        return model;
    }
};

struct Abort {
    const std::atomic<bool>* stop;
};

bool abortNow(void* data) { return static_cast<Abort*>(data)->stop->load(); }
bool encoderMayBegin(whisper_context*, whisper_state*, void* data) { return !abortNow(data); }

bool bracketed(std::string_view text) {
    return text.size() >= 2 && ((text.front() == '[' && text.back() == ']') || (text.front() == '<' && text.back() == '>'));
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The words of one heard piece: a token that starts with a space starts a
// word, any other continues it (so punctuation and split letters stay with
// their word). Times are the tokens' own; when most words came without a
// time of their own (whisper then gives them all one instant), the words
// are spread over the piece by their letters rather than stacked there.
// Times are clamped into the piece and kept in order.
std::vector<Word> pieceWords(whisper_context* context, whisper_state* state, double seconds, double offset) {
    struct Open {
        std::string text;
        double start = 0, end = 0, probability = 0;
        int tokens = 0;
    };
    std::vector<Open> open;
    const whisper_token eot = whisper_token_eot(context);
    for (int s = 0, segments = whisper_full_n_segments_from_state(state); s < segments; ++s) {
        for (int t = 0, tokens = whisper_full_n_tokens_from_state(state, s); t < tokens; ++t) {
            const whisper_token_data data = whisper_full_get_token_data_from_state(state, s, t);
            if (data.id >= eot) continue;  // special and timestamp tokens
            const char* piece = whisper_token_to_str(context, data.id);
            if (!piece || !*piece) continue;
            const std::string_view text(piece);
            if (open.empty() || text.front() == ' ') open.push_back({});
            Open& word = open.back();
            if (word.tokens == 0) word.start = double(data.t0) / 100.0;
            word.text += text;
            word.end = double(data.t1) / 100.0;
            word.probability += data.p;
            ++word.tokens;
        }
    }
    std::erase_if(open, [](Open& word) {
        word.text = trimmed(word.text);
        return word.text.empty() || bracketed(word.text);
    });
    const auto timeless = std::count_if(open.begin(), open.end(), [](const Open& w) { return w.end - w.start < 0.01; });
    if (timeless * 2 > std::ptrdiff_t(open.size())) {
        std::size_t letters = 0;
        for (const Open& word : open) letters += word.text.size();
        double at = 0;
        for (Open& word : open) {
            word.start = at;
            at += seconds * double(word.text.size()) / double(std::max<std::size_t>(1, letters));
            word.end = at;
        }
    }
    std::vector<Word> out;
    double floor = 0;
    for (Open& word : open) {
        const double start = std::clamp(word.start, floor, seconds);
        const double end = std::clamp(word.end, start, seconds);
        floor = start;
        out.push_back({std::move(word.text), offset + start, offset + end,
                       std::clamp(word.probability / std::max(1, word.tokens), 0.0, 1.0)});
    }
    return out;
}

}  // namespace

WhisperEngine::WhisperEngine(Options options) : options_(std::move(options)) {
    const int usable = options_.threads > 0 ? options_.threads : int(usableProcessors());
    // Each worker's state holds about 100 MB beside the shared weights: two
    // workers at most keep the base model under 500 MB, and on eight
    // processors hear 600 s in 30 s (bench/whisper_vs_pocketsphinx).
    workers_ = options_.workers > 0 ? std::min(options_.workers, usable) : std::clamp(usable / 2, 1, 2);
    threadsEach_ = std::max(1, usable / workers_);
}

double WhisperEngine::longestPiece() const { return kLongestPiece; }

int WhisperEngine::parallel() const { return workers_; }

std::vector<Word> WhisperEngine::words(std::span<const float> samples, const Progress& progress,
                                       const std::atomic<bool>* cancel) {
    return words(samples, utterances(samples, sampleRate, kLongestPiece), progress, cancel);
}

std::vector<Word> WhisperEngine::words(const Samples& samples, std::span<const Piece> pieces,
                                       const Progress& progress, const std::atomic<bool>* cancel) {
    if (pieces.empty()) return {};
    const std::shared_ptr<WhisperModel> model = Kept::shared().get(options_.model);
    const std::string language = primaryLanguage(options_.language);
    if (options_.checkLanguage && !language.empty()) {
        // Five seconds of speech or more, and a guess at better than even
        // odds: a short or quiet start says too little to stop the edit.
        const std::size_t first = pieces.front().begin;
        if (samples.size() - first >= std::size_t(5 * sampleRate)) {
            const std::vector<float> start = samples.read(first, first + std::size_t(30 * sampleRate), cancel);
            if (cancel && cancel->load()) throw TovikError("Transcrição cancelada.");
            const HeardLanguage heard = whisperLanguage(options_.model, start, threadsEach_ * workers_);
            if (!heard.code.empty() && heard.code != language && heard.probability >= 0.6)
                throw WrongLanguage(heard.code, language, wrongLanguageSentence(heard.code, language),
                                    "o whisper ouviu " + heard.code + " com " + std::to_string(heard.probability));
        }
    }
    std::vector<State> states(std::min<std::size_t>(std::size_t(workers_), pieces.size()));

    auto ready = [&](std::size_t worker, const std::atomic<bool>&) { states[worker] = model->state(); };
    // Each worker holds the audio of the piece it hears, and lets it go once heard.
    std::vector<std::vector<float>> held(states.size());
    auto load = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) {
        const Piece& part = pieces[i];
        held[worker] = {};
        if (part.end <= part.begin || part.end > samples.size()) return;
        // Under a tenth of a second whisper hears nothing; it is not asked.
        if (part.end - part.begin < std::size_t(sampleRate / 10)) return;
        held[worker] = samples.read(part.begin, part.end, &stop);
    };
    auto job = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) -> std::vector<Word> {
        const Piece& part = pieces[i];
        const std::vector<float> audio = std::exchange(held[worker], {});
        if (audio.empty()) return {};
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        params.n_threads = threadsEach_;
        params.no_context = true;
        params.token_timestamps = true;
        params.print_progress = false;
        params.print_realtime = false;
        params.print_timestamps = false;
        params.language = language.c_str();
        params.suppress_non_speech_tokens = true;
        if (!options_.fallback) params.temperature_inc = 0;
        if (options_.maxTokens > 0) params.max_tokens = options_.maxTokens;
        Abort abort{&stop};
        params.abort_callback = abortNow;
        params.abort_callback_user_data = &abort;
        params.encoder_begin_callback = encoderMayBegin;
        params.encoder_begin_callback_user_data = &abort;
        whisper_state* state = states[worker].get();
        int failed = 0;
        try {
            failed = whisper_full_with_state(model->context(), state, params, audio.data(), int(audio.size()));
        } catch (const std::exception& e) {
            throw TovikError("O reconhecimento de fala falhou.", std::string("whisper.cpp: ") + e.what());
        }
        if (stop.load()) return {};
        if (failed != 0)
            throw TovikError("O reconhecimento de fala falhou.", "whisper_full devolveu " + std::to_string(failed));
        return pieceWords(model->context(), state, double(audio.size()) / sampleRate,
                          double(part.begin) / sampleRate);
    };
    std::vector<double> lengths;
    if (samples.anyOrder())
        for (const Piece& piece : pieces) lengths.push_back(double(piece.end) - double(piece.begin));
    return recogniseAll(pieces.size(), std::size_t(workers_), job, "Reconhecendo a fala", progress, cancel, lengths,
                        options_.niceness, ready, {}, load);
}

HeardLanguage whisperLanguage(const fs::path& file, std::span<const float> samples, int threads) {
    const std::shared_ptr<WhisperModel> model = Kept::shared().get(file);
    if (!whisper_is_multilingual(model->context())) return {"en", 1.0};
    const int n = threads > 0 ? threads : int(usableProcessors());
    const std::size_t window = std::min<std::size_t>(samples.size(), std::size_t(30 * sampleRate));
    // Under a second the guess means nothing.
    if (window < std::size_t(sampleRate)) return {};
    State state = model->state();
    if (whisper_pcm_to_mel_with_state(model->context(), state.get(), samples.data(), int(window), n) != 0)
        throw TovikError("O reconhecimento de fala falhou.", "whisper_pcm_to_mel falhou");
    std::vector<float> probabilities(std::size_t(whisper_lang_max_id() + 1), 0.0f);
    const int id = whisper_lang_auto_detect_with_state(model->context(), state.get(), 0, n, probabilities.data());
    if (id < 0) throw TovikError("O reconhecimento de fala falhou.", "whisper_lang_auto_detect falhou");
    return {whisper_lang_str(id), probabilities[std::size_t(id)]};
}

bool whisperHears(std::string_view language) {
    silence();
    const std::string primary = primaryLanguage(language);
    return !primary.empty() && whisper_lang_id(primary.c_str()) >= 0;
}

bool releaseWhisperModel() {
    Kept& kept = Kept::shared();
    std::lock_guard lock(kept.mutex);
    const bool had = kept.model != nullptr;
    kept.model.reset();
    return had;
}

}  // namespace tovik::speech
