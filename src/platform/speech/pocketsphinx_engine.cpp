#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/whisper_engine.h"

#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "platform/folders/folders.h"
#include "platform/log/log.h"
#include "platform/speech/piece_pool.h"
#include "platform/speech/utterances.h"
#include "platform/threads/niceness.h"

#include <malloc.h>
#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/ngram_model.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <map>
#include <mutex>
#include <set>
#include <condition_variable>
#include <thread>
#include <utility>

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
struct FreeFrontEnd {
    void operator()(fe_t* f) const { fe_free(f); }
};

constexpr double kLongestUtterance = 20.0;
constexpr double kContext = 1.5;  // seconds heard before and after a piece
constexpr std::size_t kBlock = 4096;  // samples handed to the decoder at once
// About 90 MB each, loaded side by side: three keep a run's transcription
// near 300 MB (eight took 1.1 GB for a minute of speech at once), and a
// minute's pieces rarely keep more busy.
constexpr std::size_t kMostDecoders = 3;

void quietLibrary() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });  // the library logs every step to stderr otherwise
}

// The dictionary's entries for the words its language model holds. The
// search never reaches a word the language model lacks, so a decoder given
// only these hears exactly what it hears with the whole dictionary (words,
// frames and scores alike) and loads sooner: the packaged English model
// keeps 79,000 of the 134,000 entries, and five decoders loading side by
// side are ready about 0.2 s earlier. Kept in the cache under a name made
// from both files' paths, sizes and times; until it is written, the whole
// dictionary serves.
fs::path lexiconFile(const PocketsphinxEngine::Model& model) {
    std::string identity;
    for (const fs::path& file : {model.language, model.dictionary}) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        const auto time = fs::last_write_time(file, error).time_since_epoch().count();
        identity += file.string() + '\n' + std::to_string(size) + '\n' + std::to_string(time) + '\n';
    }
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : identity) h = (h ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.dict", static_cast<unsigned long long>(h));
    return folders::cache() / "fala" / name;
}

fs::path dictionaryToLoad(const PocketsphinxEngine::Model& model) {
    std::error_code error;
    const fs::path lexicon = lexiconFile(model);
    return fs::is_regular_file(lexicon, error) ? lexicon : model.dictionary;
}

// Writes the lexicon of `model` when it is missing: the first worker done
// with its pieces does it while the others still hear. One thread at a time
// per model; a failure leaves the whole dictionary in use, is logged and is
// not tried again in this process.
void keepLexicon(const PocketsphinxEngine::Model& model) {
    static std::mutex mutex;
    static std::set<std::string> busy;  // being written, or failed
    std::error_code error;
    const fs::path target = lexiconFile(model);
    if (fs::exists(target, error)) return;
    {
        std::lock_guard lock(mutex);
        if (!busy.insert(target.string()).second) return;
    }
    auto written = [&] {
        std::lock_guard lock(mutex);
        busy.erase(target.string());
    };
    quietLibrary();
    std::unique_ptr<logmath_t, int (*)(logmath_t*)> logmath(logmath_init(1.0001, 0, 0), logmath_free);
    std::unique_ptr<ngram_model_t, int (*)(ngram_model_t*)> language(
        logmath ? ngram_model_read(nullptr, model.language.c_str(), NGRAM_AUTO, logmath.get()) : nullptr,
        ngram_model_free);
    const char* sentence = "Não deu para guardar o léxico do modelo de fala.";
    if (!language) {
        diagnosis::note(sentence, "ngram_model_read failed for " + model.language.string());
        return;
    }
    std::ifstream in(model.dictionary);
    std::string kept, line;
    while (std::getline(in, line)) {
        std::string word = line.substr(0, line.find_first_of(" \t"));
        // "read(2)" is a second pronunciation of "read", as the library reads it.
        if (const auto open = word.rfind('('); open != std::string::npos && open > 0 && word.ends_with(')'))
            word.resize(open);
        if (!word.empty() && ngram_wid(language.get(), word.c_str()) != ngram_unknown_wid(language.get()))
            kept += line + '\n';
    }
    if (in.bad() || kept.empty()) {
        diagnosis::note(sentence, model.dictionary.string() + " unreadable, or none of its words in " +
                                      model.language.filename().string());
        return;
    }
    try {
        writeAtomically(folders::created(target.parent_path()) / target.filename(), kept);
        written();
    } catch (const std::exception& e) {
        diagnosis::note(e);
    }
}

// Each decoder owns its whole model, so several load at once on their own
// threads; only the library's process-wide logging is set, once, first.
// Nothing when `stop` was set before the load began.
Decoder loadDecoder(const PocketsphinxEngine::Model& model, const std::atomic<bool>& stop) {
    quietLibrary();
    if (stop.load()) return nullptr;
    std::vector<std::string> args{"-hmm", model.acoustic.string(), "-lm", model.language.string(), "-dict",
                                  dictionaryToLoad(model).string(),
                                  // Every frame is decoded, so frame numbers stay the audio's own time.
                                  "-remove_silence", "no",
                                  // One pass and a tighter cap on active states: about half the
                                  // time of the defaults for the same word error on read speech.
                                  "-fwdflat", "no", "-maxhmmpf", "3000",
                                  "-cmn", "live"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::unique_ptr<cmd_ln_t, FreeConfig> config(
        cmd_ln_parse_r(nullptr, ps_args(), int32(argv.size()), argv.data(), TRUE));
    if (!config)
        throw TovikError("Não deu para carregar o modelo de fala.", "o pocketsphinx recusou os caminhos do modelo em " +
                                                                         model.acoustic.parent_path().string());
    Decoder decoder(ps_init(config.get()));  // the decoder keeps its own reference to the configuration
    if (!decoder)
        throw TovikError("Não deu para carregar o modelo de fala.",
                         "ps_init falhou para " + model.acoustic.string());
    return decoder;
}

// Decoders outlive a call: a batch transcribes one file after another, and
// loading the model costs more than recognising a short video. Idle ones
// wait here, per model, until a call takes them; decoders loaded ahead
// (`loadAhead`) join them when ready. The process keeps one set: a call
// that finds every decoder lent to others as many as its workers waits for
// them to come back rather than load more, and the waiters of the least
// niceness take first, so work in the background takes only what the work
// waited for has left (the decoders of its pieces already heard).
class Shelf {
public:
    static Shelf& shared() {
        static Shelf shelf;
        return shelf;
    }
    ~Shelf() { waitForLoads(); }
    // What `take` hands a worker: a decoder, or leave to load its own.
    // Either way the worker owes one `give` back.
    struct Taken {
        Decoder decoder;
        bool loadOwn = false;
        bool owes() const { return decoder || loadOwn; }
    };
    // An idle decoder; while none is idle and some load ahead or are lent
    // to `workers` or more, waits for one. Nothing owed once `stop` is set.
    Taken take(const std::string& key, int niceness, std::size_t workers, const std::atomic<bool>& stop) {
        std::unique_lock lock(mutex_);
        Kind& kind = kinds_[key];
        ++kind.waiting[niceness];
        Taken taken;
        while (!stop.load()) {
            const bool first = kind.waiting.begin()->first == niceness;  // none more urgent waits
            if (!kind.idle.empty() && first) {
                taken.decoder = std::move(kind.idle.back());
                kind.idle.pop_back();
                break;
            }
            if (kind.idle.empty() && kind.ahead == 0 && kind.lent < workers) {
                taken.loadOwn = true;
                break;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (taken.owes()) ++kind.lent;
        if (--kind.waiting[niceness] == 0) kind.waiting.erase(niceness);
        changed_.notify_all();  // a less urgent waiter may be first now
        return taken;
    }
    // Settles what a `take` left owed, with the decoder when there is one.
    void give(const std::string& key, Decoder decoder) {
        std::lock_guard lock(mutex_);
        Kind& kind = kinds_[key];
        if (kind.lent > 0) --kind.lent;
        if (decoder && kind.idle.size() < kMostIdle) kind.idle.push_back(std::move(decoder));
        changed_.notify_all();
    }
    // Loads decoders of `model` until `count` are idle, lent or on their
    // way. A load that fails is dropped: the call that needs it loads its
    // own and tells why.
    void loadAhead(const PocketsphinxEngine::Model& model, const std::string& key, std::size_t count, int niceness) {
        std::lock_guard lock(mutex_);
        Kind& kind = kinds_[key];
        for (std::size_t have = kind.idle.size() + kind.ahead + kind.lent; have < count; ++have) {
            ++kind.ahead;
            ++loading_;
            std::thread([this, model, key, niceness] {
                threads::lowerThisThread(niceness);
                Decoder decoder;
                try {
                    const std::atomic<bool> never{false};
                    decoder = loadDecoder(model, never);
                } catch (const std::exception&) {
                }
                std::lock_guard lock(mutex_);
                Kind& kind = kinds_[key];
                if (decoder && kind.idle.size() < kMostIdle) kind.idle.push_back(std::move(decoder));
                --kind.ahead;
                --loading_;
                changed_.notify_all();
            }).detach();  // the shelf waits for it when it ends
        }
    }
    void waitForLoads() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return loading_ == 0; });
    }
    std::size_t clear() {
        std::vector<Decoder> idle;
        {
            std::lock_guard lock(mutex_);
            for (auto& [key, kind] : kinds_) {
                for (auto& d : kind.idle) idle.push_back(std::move(d));
                kind.idle.clear();
            }
        }
        return idle.size();
    }  // freed here, outside the lock

private:
    static constexpr std::size_t kMostIdle = 16;
    struct Kind {
        std::vector<Decoder> idle;
        std::size_t ahead = 0;              // loads ahead not yet on the shelf
        std::size_t lent = 0;               // taken by workers, or being loaded by them
        std::map<int, std::size_t> waiting;  // workers waiting in `take`, by niceness
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Kind> kinds_;
    std::size_t loading_ = 0;  // threads loading ahead, of every model
};

std::string shelfKey(const PocketsphinxEngine::Model& model) {
    return model.acoustic.string() + '\n' + model.language.string() + '\n' + model.dictionary.string();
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

int16 pcm16(float sample) { return int16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)); }

// The cepstral mean of `samples`, from up to 30 stretches of 2 s spread
// evenly over them: what the whole audio sounds like through this
// microphone, without reading all of it twice.
std::vector<mfcc_t> cepstralMean(ps_decoder_t* ps, const Samples& samples, const std::atomic<bool>& stop) {
    // A front end of its own with the decoder's settings: the decoder's one
    // counts frames across calls.
    std::unique_ptr<fe_t, FreeFrontEnd> own(fe_init_auto_r(ps_get_config(ps)));
    if (!own) throw TovikError("Não deu para reconhecer a fala.", "fe_init_auto_r falhou");
    fe_t* fe = own.get();
    const int size = fe_get_output_size(fe);
    std::vector<double> sum(std::size_t(size), 0.0);
    std::size_t frames = 0;
    const std::size_t stretch = 2 * sampleRate;
    const std::size_t count = std::clamp<std::size_t>(samples.size() / stretch, 1, 30);
    std::vector<int16> pcm;
    std::vector<mfcc_t> cepstra;
    std::vector<mfcc_t*> rows;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t begin = samples.size() * k / count;
        const std::vector<float> read = samples.read(begin, begin + stretch, &stop);
        pcm.resize(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) pcm[i] = pcm16(read[i]);
        int32 room = 0;
        const int16* in = pcm.data();
        std::size_t left = pcm.size();
        fe_start_utt(fe);
        fe_process_frames(fe, nullptr, &left, nullptr, &room, nullptr);  // frames the stretch makes
        room += 1;
        cepstra.assign(std::size_t(room) * std::size_t(size), 0);
        rows.resize(std::size_t(room));
        for (int32 r = 0; r < room; ++r) rows[std::size_t(r)] = cepstra.data() + std::size_t(r) * std::size_t(size);
        left = pcm.size();
        int32 made = room - 1;
        fe_process_frames(fe, &in, &left, rows.data(), &made, nullptr);
        int32 last = 0;
        fe_end_utt(fe, rows[std::size_t(made)], &last);
        for (int32 r = 0; r < made + last; ++r)
            for (int c = 0; c < size; ++c) sum[std::size_t(c)] += MFCC2FLOAT(rows[std::size_t(r)][c]);
        frames += std::size_t(made + last);
    }
    std::vector<mfcc_t> mean(std::size_t(size), 0);
    if (frames == 0) {
        cmn_live_get(ps_get_feat(ps)->cmn_struct, mean.data());  // the model's own starting mean
        return mean;
    }
    for (int c = 0; c < size; ++c) mean[std::size_t(c)] = FLOAT2MFCC(sum[std::size_t(c)] / double(frames));
    return mean;
}

std::vector<Word> decode(ps_decoder_t* ps, std::span<const float> samples, double offset,
                         std::span<const mfcc_t> mean, const std::atomic<bool>& stop) {
    // A new stream for each piece: frame numbers count from its first sample.
    if (ps_start_stream(ps) < 0 || ps_start_utt(ps) < 0)
        throw TovikError("Não deu para reconhecer a fala.", "ps_start_utt falhou");
    // Every piece starts from the same cepstral mean, so what a piece gives
    // depends on the piece alone, never on what its decoder heard before.
    cmn_live_set(ps_get_feat(ps)->cmn_struct, mean.data());
    std::vector<int16> block(kBlock);
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        if (stop.load()) {
            ps_end_utt(ps);
            return {};
        }
        std::size_t n = std::min(kBlock, samples.size() - at);
        for (std::size_t i = 0; i < n; ++i) block[i] = pcm16(samples[at + i]);
        if (ps_process_raw(ps, block.data(), n, FALSE, FALSE) < 0) {
            ps_end_utt(ps);
            throw TovikError("Não deu para reconhecer a fala.", "ps_process_raw falhou");
        }
    }
    if (ps_end_utt(ps) < 0) throw TovikError("Não deu para reconhecer a fala.", "ps_end_utt falhou");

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

PocketsphinxEngine::PocketsphinxEngine(Model model, int threads, int niceness)
    : model_(std::move(model)), threads_(threads), niceness_(niceness) {
    if (threads_ <= 0) threads_ = int(std::min<std::size_t>(usableProcessors(), kMostDecoders));
}

double PocketsphinxEngine::longestPiece() const { return kLongestUtterance; }

int PocketsphinxEngine::parallel() const { return threads_; }

void PocketsphinxEngine::prepare(std::size_t pieces) {
    const std::size_t count = std::min<std::size_t>(std::size_t(threads_), pieces);
    if (count > 0) Shelf::shared().loadAhead(model_, shelfKey(model_), count, niceness_);
}

std::vector<Word> PocketsphinxEngine::words(std::span<const float> samples, const Progress& progress,
                                            const std::atomic<bool>* cancel) {
    const auto pieces = utterances(samples, sampleRate, kLongestUtterance);
    return words(samples, pieces, progress, cancel);
}

std::vector<Word> PocketsphinxEngine::words(const Samples& samples, std::span<const Piece> pieces,
                                            const Progress& progress, const std::atomic<bool>* cancel) {
    if (pieces.empty()) return {};
    const std::size_t workers = std::min<std::size_t>(std::size_t(threads_), pieces.size());
    const std::string key = shelfKey(model_);
    // The decoders the shelf lacks start loading now, beside any loading
    // ahead: the pieces cut at pauses are often one more than the load
    // ahead counted on, and a worker that waited for those before loading
    // its own was ready a whole load later than the others.
    Shelf::shared().loadAhead(model_, key, workers, niceness_);
    // One decoder per worker, taken from the shelf (or loaded at its first
    // piece when there is none to wait for); each goes back to the shelf
    // when its worker has no piece left, or when the call ends, on every path.
    struct Lent {
        const std::string& key;
        std::vector<Decoder> decoders;
        std::vector<char> owed;  // whether the worker still owes the shelf a give
        void giveBack(std::size_t worker) {
            if (!owed[worker]) return;
            owed[worker] = 0;
            Shelf::shared().give(key, std::move(decoders[worker]));
        }
        ~Lent() {
            for (std::size_t w = 0; w < owed.size(); ++w) giveBack(w);
        }
    } lent{key, std::vector<Decoder>(workers), std::vector<char>(workers, 0)};

    // The mean every piece starts from, measured once by the first worker
    // with a decoder; the others wait for it.
    std::once_flag measured;
    std::vector<mfcc_t> mean;

    // A worker takes its first piece once its decoder is ready: loads end
    // at different times, and the longest piece goes to the first one done.
    auto ready = [&](std::size_t worker, const std::atomic<bool>& stop) {
        Decoder& decoder = lent.decoders[worker];
        Shelf::Taken taken = Shelf::shared().take(key, niceness_, workers, stop);
        lent.owed[worker] = taken.owes();
        decoder = std::move(taken.decoder);
        if (taken.loadOwn) decoder = loadDecoder(model_, stop);
        if (decoder) std::call_once(measured, [&] { mean = cepstralMean(decoder.get(), samples, stop); });
    };
    // Each worker holds the audio of the piece it hears, with the audio
    // around it, and lets it go once heard.
    struct Held {
        std::vector<float> samples;
        std::size_t from = 0;
    };
    std::vector<Held> held(workers);
    const auto context = std::size_t(kContext * sampleRate);
    auto load = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) {
        const Piece& piece = pieces[i];
        held[worker] = {};
        if (!lent.decoders[worker] || piece.end <= piece.begin || piece.end > samples.size()) return;
        // Heard with the audio of the pieces it touches around it, so the
        // words near a joint are heard as in one long pass; a piece keeps
        // the words centred in it. What lies between pieces apart is left
        // out on purpose (a long pause), and never heard.
        const bool after = i + 1 < pieces.size() && pieces[i + 1].begin == piece.end;
        const bool before = i > 0 && pieces[i - 1].end == piece.begin;
        const std::size_t from = before ? piece.begin - std::min(piece.begin, context) : piece.begin;
        held[worker] = {samples.read(from, after ? piece.end + context : piece.end, &stop), from};
    };
    auto finish = [&](std::size_t worker, const std::atomic<bool>& stop) {
        lent.giveBack(worker);
        if (!stop.load()) keepLexicon(model_);
    };
    auto job = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) -> std::vector<Word> {
        Decoder& decoder = lent.decoders[worker];
        if (!decoder) return {};  // stopped while waiting to load
        const Piece& piece = pieces[i];
        const Held audio = std::exchange(held[worker], {});
        if (audio.samples.empty()) return {};
        auto heard = decode(decoder.get(), audio.samples, double(audio.from) / sampleRate, mean, stop);
        std::vector<Word> own;
        for (auto& w : heard) {
            const double middle = (w.start + w.end) / 2 * sampleRate;
            if (middle >= double(piece.begin) && middle < double(piece.end)) own.push_back(std::move(w));
        }
        return own;
    };
    // The longest pieces first, when reads cost the same anywhere: the call
    // lasts as long as its busiest decoder.
    std::vector<double> lengths;
    if (samples.anyOrder())
        for (const Piece& piece : pieces) lengths.push_back(double(piece.end) - double(piece.begin));
    return recogniseAll(pieces.size(), workers, job, "Reconhecendo a fala", progress, cancel, lengths, niceness_,
                        ready, finish, load);
}

void waitForLoads() { Shelf::shared().waitForLoads(); }

std::size_t releaseKept() {
    const std::size_t freed = Shelf::shared().clear() + (releaseWhisperModel() ? 1 : 0);
    // The decoders were loaded on worker threads: their memory sits in those
    // threads' heaps, which free() alone rarely shrinks.
    ::malloc_trim(0);
    return freed;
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
