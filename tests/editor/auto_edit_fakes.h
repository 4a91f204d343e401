#pragma once
// Engines for the automatic edit whose answers the test writes: levels per
// file name, a fixed transcription, face framing that marks what it saw, and
// an AI that is there or not. Each counts its calls.
#include "document/tovik_error.h"
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "editor_fixture.h"
#include "platform/speech/speech.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace tovik::testing {

struct FakeEngines {
    struct State {
        std::mutex mutex;
        std::map<std::string, Silence::Sound> levels;  // by file name; others throw
        std::vector<Word> words;
        std::optional<std::string> transcribeError;
        std::optional<std::string> unserved;  // no engine hears pt-BR: what to do
        std::optional<std::string> heardInstead;  // the next transcription hears this language instead, once
        // The recogniser's download: offered while set and not yet fetched.
        std::optional<std::pair<std::string, std::string>> offer;
        bool fetched = false;
        std::atomic<int> fetchCalls{0};
        int facesFound = 0;
        std::optional<std::string> facesError;
        bool ai = false;
        std::vector<std::pair<double, double>> hooks;
        std::optional<std::string> hookError;
        std::atomic<int> levelCalls{0}, transcribeCalls{0}, facesCalls{0}, hookCalls{0};
        // `wordsDone` calls, each as (transcriptions, face steps) made before it.
        std::vector<std::pair<int, int>> wordsDone;
        std::optional<Project> facesSaw;  // the project the face step got
        std::vector<std::vector<Url>> heard;  // the files of each transcription
        // Worker calls take this long, so that the main loop turns (and shows
        // queued step texts) while they run.
        int workerMs = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    static QCoro::Task<std::vector<Word>> transcribed(std::shared_ptr<State> s) {
        ++s->transcribeCalls;
        if (s->transcribeError) throw TovikError(*s->transcribeError);
        if (s->unserved) throw speech::Unserved("pt-BR", *s->unserved, "test");
        if (s->heardInstead) {
            const std::string heard = *std::exchange(s->heardInstead, std::nullopt);
            throw speech::WrongLanguage(heard, "pt", speech::wrongLanguageSentence(heard, "pt"), "test");
        }
        std::vector<Word> words = s->words;  // QCoro's co_return moves from an lvalue
        co_return words;
    }

    static QCoro::Task<AutoEdit::Faced> framed(std::shared_ptr<State> s, Project p) {
        ++s->facesCalls;
        if (s->facesError) throw TovikError(*s->facesError);
        s->facesSaw = p;
        // Frames the first `facesFound` clips off centre.
        for (int i = 0; i < s->facesFound && i < int(p.clips.size()); ++i) p.clips[size_t(i)].x = 0.4;
        co_return AutoEdit::Faced{std::move(p), s->facesFound};
    }

    AutoEditEngines engines() const {
        auto s = state;
        AutoEditEngines e;
        e.levels = [s](const fs::path& file) {
            ++s->levelCalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(s->workerMs));
            std::lock_guard lock(s->mutex);
            auto it = s->levels.find(file.filename().string());
            if (it == s->levels.end()) throw TovikError("O vídeo não tem áudio");
            return it->second;
        };
        e.transcribe = [s](Project p, CancelToken) {
            {
                std::lock_guard lock(s->mutex);
                s->heard.push_back(p.files());
            }
            return transcribed(s);
        };
        e.recogniserOffer = [s](const Project&) {
            return s->fetched ? std::nullopt : s->offer;
        };
        e.fetchRecogniser = [s](const std::function<void(std::string_view, double)>& progress,
                                const std::atomic<bool>*) {
            ++s->fetchCalls;
            progress("Baixando", 0.5);
            s->fetched = true;
        };
        e.faces = [s](Project p, CancelToken) { return framed(s, std::move(p)); };
        e.wordsDone = [s] {
            std::lock_guard lock(s->mutex);
            s->wordsDone.emplace_back(s->transcribeCalls.load(), s->facesCalls.load());
        };
        e.aiAvailable = [s] {
            std::this_thread::sleep_for(std::chrono::milliseconds(s->workerMs));
            return s->ai;
        };
        e.hooks = [s](const Project&) {
            ++s->hookCalls;
            if (s->hookError) throw TovikError(*s->hookError);
            return s->hooks;
        };
        return e;
    }
};

// 20 ms levels of pieces (seconds, loud): speech at −20 dB, silence at −100.
inline std::vector<float> talk(std::initializer_list<std::pair<double, bool>> pieces) {
    std::vector<float> levels;
    for (auto [seconds, loud] : pieces)
        levels.insert(levels.end(), std::size_t(std::lround(seconds / 0.02)), loud ? -20.0f : -100.0f);
    return levels;
}

inline Word word(std::string text, double start, double end, std::optional<Url> file = std::nullopt) {
    Word w;
    w.text = std::move(text);
    w.start = start, w.end = end;
    w.file = std::move(file);
    w.confidence = 1.0;
    return w;
}

inline std::vector<std::pair<double, double>> rangesOf(const Project& p) {
    std::vector<std::pair<double, double>> r;
    for (const Clip& c : p.clips) r.emplace_back(c.start, c.end);
    return r;
}

}  // namespace tovik::testing
