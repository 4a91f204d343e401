// The automatic edit and its single steps as editor commands. Each runs as a
// long operation, awaits the engines off the main thread and records its
// change as one undo step; one that changes nothing records none. A failure
// leaves the project and the undo history as they were.
#include "audio/silence.h"
#include "audio/transcribe.h"
#include "editor/previews.h"
#include "editor/auto_edit.h"
#include "document/edits.h"
#include "document/number_text.h"
#include "document/tovik_error.h"
#include "editor/auto_edit_engines.h"
#include "editor/step_if_changed.h"
#include "editor/worker.h"
#include "platform/speech/settings.h"
#include "platform/speech/speech.h"

#include <optional>

namespace tovik {

namespace {

using Ranges = std::vector<std::pair<double, double>>;
using FileCuts = std::vector<std::pair<Url, Ranges>>;

// "1 vício cortado (Ctrl+Z desfaz)", "3 vícios cortados (Ctrl+Z desfaz)".
std::string counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many) + " (Ctrl+Z desfaz)";
}

// Counts ranges, not files: two files with 2 and 1 ranges give 3, the number the notice shows.
std::size_t rangeCount(const FileCuts& cuts) {
    std::size_t n = 0;
    for (const auto& [file, ranges] : cuts) n += ranges.size();
    return n;
}

void cutAll(Project& p, const FileCuts& cuts) { edits::cutRanges(p, cuts); }

// `found` held to the sound of `file` (`Project::heldToSound`), added to
// `cuts` when anything of it may go.
void addHeld(FileCuts& cuts, const Project& p, const Url& file, const Ranges& found,
             const Project::KeepRanges& speech) {
    Ranges held = p.heldToSound(found, soundOf(speech, file), file);
    if (!held.empty()) cuts.emplace_back(file, std::move(held));
}

}  // namespace

// Engines set through `setAutoEditEngines` are returned as they are, and `niceness` then has no
// effect. Otherwise the standard ones are taken and the entries that depend on this editor's
// services or on `niceness` are replaced. Those lambdas capture the services they need and not the
// editor.
AutoEditEngines AutoEdit::autoEditEngines(int niceness) const {
    if (autoEditEngines_) return *autoEditEngines_;
    AutoEditEngines engines = AutoEditEngines::standard();
    // With a niceness of 0 or less the standard `facesAhead` stays in place.
    if (niceness > 0)
        engines.facesAhead = [niceness](const Project& early, CancelToken cancel) {
            return AutoEdit::facesAhead(early, niceness, speech::waitForLoads, cancel);
        };
    engines.levels = [media = editor_.services().media](const std::filesystem::path& file) { return media->sound(file); };
    // Speech as this editor's settings say, read when a transcription starts
    // (on the main thread, which owns the settings object), so an address
    // just saved in the settings window counts at once.
    engines.transcribe = [defaults = editor_.services().defaults, niceness](Project p, CancelToken cancel) {
        speech::Settings settings = speech::Settings::load(*defaults);
        // Set after loading, so the caller's niceness wins over whatever the settings hold.
        settings.niceness = niceness;
        return AutoEdit::transcribeWith(std::move(p), std::move(settings), std::move(cancel));
    };
    // Loads the settings afresh like `transcribe` above, so both work from the same saved values
    // and the same niceness unless the settings change in between.
    engines.prepareWords = [defaults = editor_.services().defaults, niceness](const Project& p, double seconds) {
        speech::Settings settings = speech::Settings::load(*defaults);
        settings.niceness = niceness;
        Transcribe::prepare(seconds, Transcribe::language(p.language, settings), settings);
    };
    engines.recogniserOffer = [defaults = editor_.services().defaults](const Project& p) {
        return AutoEdit::recogniserOffer(p, *defaults);
    };
    engines.fetchRecogniser = [defaults = editor_.services().defaults](
                                  const std::function<void(std::string_view, double)>& progress,
                                  const std::atomic<bool>* cancel) {
        AutoEdit::fetchRecogniser(*defaults, progress, cancel);
    };
    return engines;
}

// Later calls of `autoEditEngines` return copies of this set; a command that already took its copy
// goes on with the old one.
void AutoEdit::setAutoEditEngines(AutoEditEngines engines) {
    autoEditEngines_ = std::make_shared<const AutoEditEngines>(std::move(engines));
}

// Leaves one of three results for the callers to tell apart: an entry with levels, an entry with
// an empty list (no sound), or no entry (the reading failed). `file` is taken by value so that it
// outlives the wait for the worker.
QCoro::Task<> Editor::measureLevels(Url file) {
    if (previews().levels().count(file)) co_return;  // an empty list counts: that file has no sound
    // The reader and the path are fetched here, before the job goes to the worker, so the job
    // itself never touches the editor.
    auto measure = [read = automatic().autoEditEngines().levels, path = std::filesystem::path(file.path())]()
        -> std::optional<Silence::Sound> {
        try {
            return read(path);
        } catch (const std::exception&) {
            return std::nullopt;  // no entry, so a later command tries again
        }
    };
    std::optional<Silence::Sound> measured = co_await onWorker(std::move(measure));
    // Checked again because another command may have stored the same file's levels during the
    // wait; the first entry stays.
    if (measured && !previews().levels().count(file)) previews().setLevel(file, std::move(*measured));
}

// Transcribes only when the project has no words yet. The words go in through a `stepIfChanged` of
// their own, ahead of the caller's cut, so undoing the cut does not take the words with it. On
// cancel it returns normally, which is why callers must check `cancel` after awaiting it.
QCoro::Task<> AutoEdit::wordsFirst(CancelToken cancel) {
    if (!editor_.projectRef()->words.empty()) co_return;
    auto transcribe = autoEditEngines().transcribe;
    std::vector<Word> words = co_await transcribe(editor_.project(), cancel);
    if (cancel.cancelled()) co_return;
    stepIfChanged(editor_, [&](Project& p) { p.words = std::move(words); });
}

void AutoEdit::autoEdit() {
    withSpeech([this] {
    std::vector<std::string> fillers = fillerWords(editor_.fillerList());
    // The project, fillers, silence limits and engines are captured before the work starts, so a
    // setting changed during the run does not affect it.
    editor_.work("Edição automática…", [this, input = editor_.projectRef(), fillers, minSilence = editor_.minSilence(), pad = editor_.silencePad(),
                                engines = autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
        // The captured engines are const inside this lambda, so the cancel token goes into a copy.
        AutoEditEngines stoppable = engines;
        stoppable.cancel = cancel;
        auto step = editor_.showStep();
        AutoEdited edited = co_await autoEditOn(std::move(stoppable), *input, fillers, minSilence, pad, true, step);
        if (cancel.cancelled()) co_return;
        // Read now, because the step below moves `edited.project` away.
        const double after = edited.project.duration();
        const std::string leftOut = edited.leftOut ? ". " + *edited.leftOut : "";
        // Nothing changed: no step to undo, but the user still hears the outcome.
        if (!stepIfChanged(editor_, [&](Project& p) { p = std::move(edited.project); })) {
            editor_.setNotice("Edição automática: nada a mudar" + leftOut);
            co_return;
        }
        // `input` still points to the project from before the edit, which gives the old duration
        // for the comparison.
        editor_.setNotice("Edição automática: " + tovik::clock(input->duration()) + " → " + tovik::clock(after) +
                          " (Ctrl+Z desfaz)" + leftOut);
    });
    });
}

// Measures each file in turn and collects its speech ranges, then cuts all files in a single step
// at the end, so a cancel on the way leaves the project untouched.
void AutoEdit::cutSilence() {
    editor_.work("Procurando silêncios…", [this](CancelToken cancel) -> QCoro::Task<> {
        Project::KeepRanges speech;
        for (const Url& file : editor_.projectRef()->files()) {
            co_await editor_.measureLevels(file);
            if (cancel.cancelled()) co_return;
            // Looked up only after the measuring. A missing entry (unreadable file) and an empty
            // list (no sound) are treated alike: the file gets no ranges in `speech`.
            auto found = editor_.previews().levels().find(file);
            if (found == editor_.previews().levels().end() || found->second.levels.empty()) continue;  // keeps all its clips
            // The spans of heard words come from the project as it is now, after the wait, and not
            // from a copy taken at the start.
            speech[file] = Silence::speech(found->second, editor_.minSilence(), editor_.silencePad(),
                                           editor_.projectRef()->heardSpans(file));
        }
        stepIfChanged(editor_, [&](Project& p) { edits::keepSpeech(p, speech); });
    });
}

// Works in a fixed order: words, then the levels of every file, then the speech ranges computed
// from those levels, and only then the cuts. Nothing is awaited after the last cancel check, so
// the cuts are found and applied on the same project.
void AutoEdit::cutFillers() {
    std::vector<std::string> fillers = fillerWords(editor_.fillerList());
    editor_.work("Procurando vícios…", [this, fillers](CancelToken cancel) -> QCoro::Task<> {
        co_await wordsFirst(cancel);
        if (cancel.cancelled()) co_return;
        for (const Url& file : editor_.projectRef()->files()) co_await editor_.measureLevels(file);
        if (cancel.cancelled()) co_return;
        // Stands in for the levels of a file without an entry, so its written fillers are still
        // searched. Static, so the reference passed on stays valid.
        static const std::vector<float> none;
        const Project::KeepRanges speech =
            speechBySound(editor_.previews().levels(), *editor_.projectRef(), editor_.minSilence(), editor_.silencePad());
        FileCuts cuts;
        for (const Url& file : editor_.projectRef()->files()) {
            // Two sources are joined: fillers present in the transcript, and hesitations the
            // transcript left out, looked for with the help of the levels.
            Ranges ranges = editor_.projectRef()->fillers(fillers, file);
            auto found = editor_.previews().levels().find(file);
            Ranges hesitations = editor_.projectRef()->unwrittenFillers(found == editor_.previews().levels().end() ? none : found->second.levels, file);
            ranges.insert(ranges.end(), hesitations.begin(), hesitations.end());
            addHeld(cuts, *editor_.projectRef(), file, ranges, speech);
        }
        // Two cases end in the same notice: no range survived `addHeld`, or the cuts changed
        // nothing in the project.
        if (cuts.empty() || !stepIfChanged(editor_, [&](Project& p) { cutAll(p, cuts); })) {
            editor_.setNotice("Nenhum vício encontrado");
            co_return;
        }
        // The count covers all files: 2 ranges in one and 1 in another give "3 vícios cortados
        // (Ctrl+Z desfaz)".
        editor_.setNotice(counted(rangeCount(cuts), "vício cortado", "vícios cortados"));
    });
}

// Follows the same order as `cutFillers`, with repeated takes as the ranges to cut. Retakes are
// searched within one file at a time, so the same sentence in two files is not matched here.
void AutoEdit::cutRetakes() {
    editor_.work("Procurando repetições…", [this](CancelToken cancel) -> QCoro::Task<> {
        co_await wordsFirst(cancel);
        if (cancel.cancelled()) co_return;
        for (const Url& file : editor_.projectRef()->files()) co_await editor_.measureLevels(file);
        if (cancel.cancelled()) co_return;
        // Built after all files are measured, since `addHeld` looks up each file's speech in it.
        const Project::KeepRanges speech =
            speechBySound(editor_.previews().levels(), *editor_.projectRef(), editor_.minSilence(), editor_.silencePad());
        FileCuts cuts;
        for (const Url& file : editor_.projectRef()->files())
            addHeld(cuts, *editor_.projectRef(), file, editor_.projectRef()->retakes(file, retakeWords, retakeWindow),
                    speech);
        if (cuts.empty() || !stepIfChanged(editor_, [&](Project& p) { cutAll(p, cuts); })) {
            editor_.setNotice("Nenhuma repetição encontrada");
            co_return;
        }
        editor_.setNotice(counted(rangeCount(cuts), "repetição cortada", "repetições cortadas"));
    });
}

// The search runs on the project captured at the start, and its result is put in place whole.
void AutoEdit::followFaces() {
    editor_.work("Procurando o rosto…", [this, input = editor_.projectRef(), faces = autoEditEngines().faces](CancelToken cancel) -> QCoro::Task<> {
        Faced faced = co_await faces(*input, cancel);
        if (cancel.cancelled()) co_return;
        // Changes made while the search ran are replaced by its result. The
        // notice counts the clips a face was found in: those are the ones
        // that moved.
        const std::string said = "Rosto em " + std::to_string(faced.found) + " trechos";
        // No face found (or nothing moved): no step, yet the count is shown.
        if (!stepIfChanged(editor_, [&](Project& p) { p = std::move(faced.project); })) {
            // Leaves out the undo hint, as there is no step to undo.
            editor_.setNotice(said);
            co_return;
        }
        editor_.setNotice(said + " (Ctrl+Z desfaz)");
    });
}

// Unlike `wordsFirst`, this transcribes even when the project already has words, and replaces
// them.
void AutoEdit::autoCaptions() {
    withSpeech([this] {
    editor_.work("Gerando legendas no computador…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto transcribe = autoEditEngines().transcribe;
        std::vector<Word> words;
        // Filled in the handler and used after it: the strings are copied because the exception is
        // gone once the handler ends.
        std::optional<std::pair<std::string, std::string>> wrong;  // heard language, sentence
        try {
            words = co_await transcribe(editor_.project(), cancel);
            // Checked before the empty test below, so a cancelled run is not reported as a video
            // without speech.
            if (cancel.cancelled()) co_return;
        } catch (const speech::WrongLanguage& e) {
            wrong.emplace(e.heard(), e.what());
        }
        if (wrong) {
            offerLanguage(wrong->first, wrong->second);
            co_return;
        }
        // Thrown before any step is made, so the words already in the project stay.
        if (words.empty()) throw TovikError("Não achei fala no vídeo");
        stepIfChanged(editor_, [&](Project& p) { edits::setWords(p, std::move(words)); });
        // Runs even when the new words equal the old ones and no step was recorded.
        editor_.setAba(Aba::legendas);
    });
    });
}

}  // namespace tovik
