#pragma once
// What the automatic edit and its single-step commands run on: the audio
// levels of a file, the transcription of a project, the face framing and the
// AI hook. `standard()` is the real engines; an editor may be given another
// set (tests swap single members for fakes).
//
// The blocking members are called on worker threads with values only; the
// two coroutine members are awaited on the main thread.
#include "editor/editor.h"
#include "editor/auto_edit.h"
#include "styles/reference_analysis.h"
#include "styles/referencia.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

// A retake: `retakeWords` word keys said again within `retakeWindow` words.
inline constexpr int retakeWords = 5;
inline constexpr int retakeWindow = 25;

struct AutoEditEngines {
    // 20 ms levels in dB of a file's first audio track, with the voice
    // detector's judgement of each. Blocking; throws.
    std::function<Silence::Sound(const std::filesystem::path&)> levels;
    // The stop of the job these engines run for: the transcription and the
    // face search are handed it and end within a second of it being set.
    CancelToken cancel;
    // Timed words of every source file with sound (`AutoEdit::transcribe`).
    std::function<QCoro::Task<std::vector<Word>>(Project, CancelToken)> transcribe;
    // Starts, in the background, what transcribing `seconds` of the project's
    // sound loads before it hears (`Transcribe::prepare`), so the
    // transcription that follows hears sooner. Called on the main thread;
    // returns at once. Unset: nothing; a set that swaps `transcribe` for
    // another clears this too.
    std::function<void(const Project&, double seconds)> prepareWords;
    // When the project's language would be heard once the in-process
    // recogniser is downloaded: the language's name and the download's size
    // ("português", "141 MB"), for the sheet that asks first
    // (`AutoEdit::withSpeech`). Unset, or nothing: no question.
    std::function<std::optional<std::pair<std::string, std::string>>(const Project&)> recogniserOffer;
    // Downloads the recogniser, telling its step and fractions 0–1, until
    // the flag is set. Blocking; throws.
    std::function<void(const std::function<void(std::string_view, double)>&, const std::atomic<bool>*)>
        fetchRecogniser;
    // Called on a worker, and waited for, once the edit's words are in (or
    // will not come), before the face step: the batch's last video gives the
    // recogniser's memory back there. Unset: nothing.
    std::function<void()> wordsDone;
    // Each clip framed on the face found in it (`AutoEdit::withFaces`).
    std::function<QCoro::Task<AutoEdit::Faced>(Project, CancelToken)> faces;
    // The automatic edit's face step, started on the clips the silence cut
    // left while the words are still heard (`AutoEdit::facesAhead`). Unset,
    // the edit frames with `faces` after its cuts; a set that swaps `faces`
    // for another search clears this too.
    std::function<AutoEdit::FaceStep(const Project&, CancelToken)> facesAhead;
    // Whether some AI provider can answer now. Blocking; never throws.
    std::function<bool()> aiAvailable;
    // Up to three timeline ranges of opening lines, best first. Blocking; throws.
    std::function<std::vector<std::pair<double, double>>(const Project&)> hooks;
    // A ready-made edit an AI writes from the user's words. Blocking; throws.
    std::function<EdicaoPronta(const std::string&)> modelo;
    // The analysis of a reference video (speech heard); step texts from the
    // worker thread. Blocking; throws.
    std::function<Referencia(const std::filesystem::path&, std::function<void(std::string)>)> analisar;
    // The AI reading of an analysis: (why it works, its parts). Blocking; throws.
    std::function<std::pair<std::string, std::vector<std::string>>(const Referencia&)> leitura;
    // A teleprompter script on a topic in a style. Blocking; throws.
    std::function<std::string(const std::string& topic, const std::string& style)> roteiro;
    // An opening title for the project. Blocking; throws.
    std::function<std::string(const Project&)> titulo;
    // The colour measures of a project's video; nothing when no frame reads.
    std::function<std::optional<Medidas>(const Project&)> medidas;

    static AutoEditEngines standard();
};

// The first step of the automatic edit: each file's levels measured and its
// silences cut. Awaits only worker jobs with values, so a batch may start it
// for the next video while the current one is still being edited.
//
// With `hear`, a project without words is transcribed from the start, beside
// the levels: the words of a file do not depend on its cuts. `words` is that
// transcription, still running, and `heard` the files it hears; the rest of
// the edit takes it when the cut left the same files.
struct SilencesCut {
    Project project;
    Editor::Levels levels;
    // Per file with levels, the speech ranges the cut kept, and the same
    // without their pad (where the sound itself is): the word cuts reach into
    // them only where clear words say so.
    Project::KeepRanges speech, voiced;
    std::optional<QCoro::Task<std::vector<Word>>> words;
    std::vector<Url> heard;
    // The face search of the clips left, begun as soon as they were known.
    std::optional<AutoEdit::FaceStep> faces;
    // The project before the cut and the cut's settings: the words heard
    // later are one more sign of voice, and may keep what the sound alone cut.
    Project uncut;
    double minSilence = 0, pad = 0;
};
QCoro::Task<SilencesCut> cutSilences(AutoEditEngines engines, Project project, double minSilence, double pad,
                                     bool hear = true);

// A file's entry of `speech`; none when it has none (its levels are unknown).
std::optional<std::vector<std::pair<double, double>>> soundOf(const Project::KeepRanges& speech, const Url& file);
// Each file's speech ranges by its sound and the words of `p` heard in it; a
// file with no levels has no entry.
Project::KeepRanges speechBySound(const Editor::Levels& sounds, const Project& p, double minSilence, double pad);

// The rest of the automatic edit after `cutSilences`.
QCoro::Task<AutoEdited> autoEditAfterSilences(AutoEditEngines engines, SilencesCut cut, std::vector<std::string> fillers,
                                           bool hook, std::function<void(std::string)> step);

// What a reference analysis runs on: Tesseract and the face detector, the
// transcription in the configured language and the beats of the music.
analise::Servicos referenceServices();

// What an automatic edit without speech says after its outcome: the steps
// left out, how to get speech (`remedy`, the engine's sentence) and the
// language nobody hears.
std::string speechLeftOut(const std::string& language, std::string remedy);
// `notice` without that sentence, for a project that has its words now;
// none when nothing else was said.
std::optional<std::string> withoutSpeechLeftOut(const std::string& notice);

// The automatic edit of `project` on `engines`; see `AutoEdit::autoEdit`.
QCoro::Task<AutoEdited> autoEditOn(AutoEditEngines engines, Project project, std::vector<std::string> fillers,
                                double minSilence, double pad, bool hook, std::function<void(std::string)> step);

}  // namespace tovik
