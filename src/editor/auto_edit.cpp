// The automatic edit: one pass over a copy of the project, in this order:
//
//   silences (per file) → words (transcribed when there are none) → ghosts
//   → retakes, fillers and hesitations (per file) → blips → face → zoom → hook
//
// It reads no editor state and changes none; the caller commits the result.
// Each file's audio is read once: the levels of the silence step also serve
// its hesitation search. When no engine hears the project's language, the
// steps that need the words are left out and the result says so; the
// silence cut, the face and the zoom still run. The word steps cut into the
// speech the silence step kept only where words heard clearly say so: a
// recogniser that misses words never costs speech.
#include "audio/silence.h"
#include "editor/auto_edit.h"
#include "audio/transcribe.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"
#include "platform/media/asset.h"
#include "platform/speech/speech.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tovik {

namespace {

// Longest wordless piece of source kept as a clip.
constexpr double blipLength = 0.3;

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::vector<std::pair<double, double>>> soundOf(const Project::KeepRanges& speech, const Url& file) {
    auto found = speech.find(file);
    if (found == speech.end()) return std::nullopt;
    return found->second;
}

Project::KeepRanges speechBySound(const Editor::Levels& sounds, const Project& p, double minSilence, double pad) {
    Project::KeepRanges speech;
    for (const auto& [file, sound] : sounds)
        if (!sound.levels.empty()) speech[file] = Silence::speech(sound, minSilence, pad, p.heardSpans(file));
    return speech;
}

std::vector<std::string> AutoEdit::fillerWords(const std::string& list) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        std::string piece = list.substr(at, comma - at);
        at = comma + 1;
        if (piece.empty()) continue;  // a blank piece stays, as an empty word
        std::size_t first = 0, last = piece.size();
        while (first < last && blank(piece[first])) ++first;
        while (last > first && blank(piece[last - 1])) --last;
        words.push_back(piece.substr(first, last - first));
    }
    return words;
}

QCoro::Task<std::vector<Word>> AutoEdit::transcribe(Project project, CancelToken cancel) {
    auto load = [] { return speech::Settings::load(Defaults()); };
    speech::Settings settings = co_await onWorker(std::move(load));
    co_return co_await transcribeWith(std::move(project), std::move(settings), std::move(cancel));
}

QCoro::Task<std::vector<Word>> AutoEdit::transcribeWith(Project project, speech::Settings settings,
                                                        CancelToken cancel) {
    const std::string locale = Transcribe::language(project.language, settings);
    std::vector<Word> all;
    for (const Url& file : project.files()) {
        const std::filesystem::path path = file.path();
        auto hear = [path, locale, settings, cancel]() -> std::vector<Word> {
            if (!media::probe(path).audio) return {};  // a silent video adds no words
            Transcribe::Options options;
            options.settings = settings;
            options.cancel = cancel.flag();
            return Transcribe::words(path, locale, options);
        };
        std::vector<Word> words = co_await onWorker(std::move(hear));
        for (Word& word : words) {
            word.file = file;
            all.push_back(std::move(word));
        }
    }
    co_return all;
}

namespace {

// The transcription outlives the call that starts it: the engine (a lambda
// coroutine may read its captures) is kept in this frame until it ends.
QCoro::Task<std::vector<Word>> heardBy(std::function<QCoro::Task<std::vector<Word>>(Project, CancelToken)> transcribe,
                                       Project p, CancelToken cancel) {
    co_return co_await transcribe(std::move(p), std::move(cancel));
}

}  // namespace

QCoro::Task<SilencesCut> cutSilences(AutoEditEngines engines, Project p, double minSilence, double pad, bool hear) {
    std::optional<QCoro::Task<std::vector<Word>>> words;
    std::vector<Url> heard;
    if (hear && p.words.empty()) {
        heard = p.files();
        words.emplace(heardBy(engines.transcribe, p, engines.cancel));
    }
    Editor::Levels levels;
    Project::KeepRanges speech, voiced;
    Project uncut = p;
    for (const Url& file : p.files()) {
        const std::filesystem::path path = file.path();
        auto measure = [read = engines.levels, path]() -> std::optional<Silence::Sound> {
            // A file without readable sound keeps its pauses; that is no error.
            try {
                return read(path);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
        std::optional<Silence::Sound> measured = co_await onWorker(std::move(measure));
        if (!measured || measured->levels.empty()) continue;
        const Silence::Heard heard = p.heardSpans(file);
        std::vector<std::pair<double, double>> kept = Silence::speech(*measured, minSilence, pad, heard);
        p.keepOnly(kept, file);
        speech[file] = std::move(kept);
        voiced[file] = Silence::speech(*measured, minSilence, 0, heard);
        levels[file] = std::move(*measured);
    }
    // The faces of the clips left are searched from now on, while the words
    // are heard (and, for a batch's later video, while the video before it
    // is still edited); the face step reads only what the word cuts make new.
    std::optional<AutoEdit::FaceStep> faces;
    if (engines.facesAhead) faces = engines.facesAhead(p, engines.cancel);
    co_return SilencesCut{std::move(p),     std::move(levels), std::move(speech), std::move(voiced),
                          std::move(words), std::move(heard),  std::move(faces), std::move(uncut),
                          minSilence,       pad};
}

namespace {

// The silence cut again with the words as a third sign of voice: where a
// word heard lies in a pause the sound alone cut, that pause keeps it.
Project heardAgain(Project p, const Editor::Levels& levels, SilencesCut& cut) {
    Project again = cut.uncut;
    again.words = p.words;
    bool changed = false;
    for (const auto& [file, sound] : levels) {
        const Silence::Heard heard = again.heardSpans(file);
        std::vector<std::pair<double, double>> kept = Silence::speech(sound, cut.minSilence, cut.pad, heard);
        again.keepOnly(kept, file);
        auto before = cut.speech.find(file);
        if (before == cut.speech.end() || before->second != kept) changed = true;
        cut.speech[file] = std::move(kept);
        cut.voiced[file] = Silence::speech(sound, cut.minSilence, 0, heard);
    }
    return changed ? again : p;
}

}  // namespace

QCoro::Task<AutoEdited> autoEditOn(AutoEditEngines engines, Project p, std::vector<std::string> fillers,
                                   double minSilence, double pad, bool hook, std::function<void(std::string)> step) {
    step("Cortando silêncios…");
    SilencesCut cut = co_await cutSilences(engines, std::move(p), minSilence, pad);
    co_return co_await autoEditAfterSilences(std::move(engines), std::move(cut), std::move(fillers), hook,
                                             std::move(step));
}

QCoro::Task<AutoEdited> autoEditAfterSilences(AutoEditEngines engines, SilencesCut cut,
                                              std::vector<std::string> fillers, bool hook,
                                              std::function<void(std::string)> step) {
    Project p = std::move(cut.project);
    const Editor::Levels levels = std::move(cut.levels);
    std::optional<std::string> leftOut;
    AutoEdit::FaceStep faces = cut.faces ? std::move(*cut.faces)
                                         : AutoEdit::FaceStep([search = engines.faces, cancel = engines.cancel](Project q) {
                                               return search(std::move(q), cancel);
                                           });

    if (p.words.empty()) {
        step("Gerando legendas…");
        // Heard early, the words serve when the cut left every file it heard.
        std::optional<QCoro::Task<std::vector<Word>>> early;
        if (cut.words && cut.heard == p.files()) early = std::move(cut.words);
        try {
            if (early) p.words = co_await std::move(*early);
            else p.words = co_await engines.transcribe(p, engines.cancel);
        } catch (const speech::Unserved& unserved) {
            leftOut = speechLeftOut(unserved.language(), unserved.remedy());
        } catch (const speech::WrongLanguage& wrong) {
            // Words in a language nobody spoke would be worse than none.
            leftOut = wrong.what();
        }
        if (!leftOut && !p.words.empty()) p = heardAgain(std::move(p), levels, cut);
    }
    if (engines.wordsDone) {
        auto done = engines.wordsDone;
        co_await onWorker(std::move(done));
    }

    // Without a transcript every clip looks wordless: the word-based cuts
    // would take real speech for blips. With one, every word cut is held to
    // the sound: what the silence cut kept is speech, and only words heard
    // clearly may cut into it.
    if (!leftOut) {
        p.dropGhostsHeld(cut.speech);
        step("Cortando repetições e vícios…");
        static const std::vector<float> none;
        for (const Url& file : p.files()) {
            // All three searches see the file before any of its cuts.
            auto found = levels.find(file);
            std::vector<std::pair<double, double>> ranges = p.retakes(file, retakeWords, retakeWindow);
            auto more = p.fillers(fillers, file);
            ranges.insert(ranges.end(), more.begin(), more.end());
            more = p.unwrittenFillers(found == levels.end() ? none : found->second.levels, file);
            ranges.insert(ranges.end(), more.begin(), more.end());
            ranges = p.heldToSound(std::move(ranges), soundOf(cut.speech, file), file);
            if (!ranges.empty()) p.cutOut(std::move(ranges), file);
        }
        p.dropBlipsHeld(blipLength, cut.voiced);
    }

    // Whether an AI can pick the hook is asked while the faces are framed
    // (the face step leaves the words as they are).
    std::optional<QCoro::Task<bool>> asked;
    if (hook && !p.words.empty()) {
        auto ask = engines.aiAvailable;
        asked.emplace(onWorker(std::move(ask)));
    }

    step("Procurando o rosto…");
    AutoEdit::Faced faced = co_await faces(std::move(p));
    p = std::move(faced.project);

    // The punch-in zoom only on a project with no zoom of its own.
    if (std::none_of(p.clips.begin(), p.clips.end(), [](const Clip& c) { return c.scale.has_value(); }))
        p.alternateZoom(true);

    if (asked) {
        const bool available = co_await std::move(*asked);
        if (available) {
            step("Escolhendo o gancho…");
            auto pick = [hooks = engines.hooks, project = p] { return hooks(project); };
            std::vector<std::pair<double, double>> found = co_await onWorker(std::move(pick));
            if (!found.empty()) p.copyToStart(found.front().first, found.front().second);
        }
    }
    co_return AutoEdited{std::move(p), std::move(leftOut)};
}

namespace {
constexpr std::string_view kLeftOut = "Sem legenda, vícios, repetições e gancho: ";
}

std::string speechLeftOut(const std::string& language, std::string remedy) {
    // What to do comes first: a long notice is cut at its end.
    if (!remedy.empty() && remedy[0] >= 'A' && remedy[0] <= 'Z') remedy[0] = char(remedy[0] - 'A' + 'a');
    while (!remedy.empty() && remedy.back() == '.') remedy.pop_back();
    return std::string(kLeftOut) + remedy + " (este computador não reconhece fala em " + language + ").";
}

std::optional<std::string> withoutSpeechLeftOut(const std::string& notice) {
    const std::size_t at = notice.find(kLeftOut);
    if (at == std::string::npos) return notice;
    std::string kept = notice.substr(0, at);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '.')) kept.pop_back();
    if (kept.empty()) return std::nullopt;
    return kept;
}

AutoEdit::AutoEdit(Editor& editor) : Feature(editor) {
    // Once the project has words, "Sem legenda…" is no longer true: the
    // notice keeps only what it said before.
    connect(&editor, &Editor::projectChanged, this, [this] {
        const std::optional<std::string>& notice = editor_.notice();
        if (!notice || editor_.projectRef()->words.empty()) return;
        std::optional<std::string> kept = withoutSpeechLeftOut(*notice);
        if (kept != notice) editor_.setNotice(std::move(kept));
    });
}

}  // namespace tovik
