#pragma once
// The automatic edit and its single steps (silences, fillers, retakes, the
// face follow, automatic captions) and the batch of many videos. The
// pipeline edits a copy and reads no editor state; the commands run it on
// the editor's engines as long operations, one undo step each when they
// change the project.
#include "document/progress.h"
#include "document/project.h"
#include "document/url.h"
#include "document/word.h"
#include "editor/feature.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <qcoro/qcorotask.h>

namespace tovik::speech {
struct Settings;
}

namespace tovik {
struct AutoEditEngines;  // what the automatic edit runs on (auto_edit_engines.h)
class Defaults;

// An automatic edit's result. `leftOut` is the sentence to show when the
// steps that need the words were left out (no engine hears the language):
// what is missing and how to get it.
struct AutoEdited {
    Project project;
    std::optional<std::string> leftOut;
};

class AutoEdit : public Feature {
    Q_OBJECT

public:
    explicit AutoEdit(Editor& editor);

    // --- Face follow (face_follow.cpp) ---
    struct Faced {
        Project project;
        int found = 0;  // clips that received a face
    };
    // Finds the face in about one frame per second of every clip and frames
    // each clip on it. Throws TovikError when a file's frames cannot be read.
    // Once `cancel` is set the search throws at its next frame.
    static QCoro::Task<Faced> withFaces(Project project, CancelToken cancel = {});
    // A step that frames a project's clips, like `withFaces`.
    using FaceStep = std::function<QCoro::Task<Faced>(Project)>;
    // The face search started early: the clips of `early` are searched at
    // once on a worker while the caller goes on. The step returned frames a
    // later cut of that project (the same clips, some shorter or gone)
    // exactly as `withFaces` would, reading again only the moments the early
    // search did not see. What the early search throws is dropped: the step
    // asks again and throws it where `withFaces` would. With `niceness`, all
    // of the search runs that much nicer than the caller (the early part
    // nicer still); the frames found are the same. `first`, when given, runs
    // on the search's thread before it reads anything.
    static FaceStep facesAhead(Project early, int niceness = 0, std::function<void()> first = {},
                               CancelToken cancel = {});

    // --- Automatic edit (auto_edit.cpp) ---
    // The filler words of a comma-separated list: empty pieces dropped, each trimmed.
    static std::vector<std::string> fillerWords(const std::string& list);
    // Timed words of every source file with sound, in the project's language,
    // through the user's speech settings. Throws speech::Unserved when no
    // engine hears that language and some file has sound. Once `cancel` is
    // set the engine stops between pieces and throws its sentence.
    static QCoro::Task<std::vector<Word>> transcribe(Project project, CancelToken cancel = {});
    // The same through the given speech settings.
    static QCoro::Task<std::vector<Word>> transcribeWith(Project project, speech::Settings settings,
                                                         CancelToken cancel = {});
    // The whole automatic edit on a copy; reports Portuguese step texts.
    static QCoro::Task<AutoEdited> autoEdit(Project project, std::vector<std::string> fillers, double minSilence,
                                         double pad, bool hook, std::function<void(std::string)> step);
    // The commands below run as long operations and record one undo step
    // when they change the project (edit_commands.cpp).
    // The automatic edit of the open project; tells the length before and after.
    void autoEdit();
    // Keeps only the speech of every source file. No notice.
    void cutSilence();
    // Cuts filler words and voiced hesitations; transcribes first (a step of
    // its own) when the project has no words.
    void cutFillers();
    // Cuts the earlier takes of restarted sentences; transcribes first like `cutFillers`.
    void cutRetakes();
    // Frames every clip on the speaker's face.
    void followFaces();
    // Replaces the words by a fresh transcription, ghosts left out, and opens the captions tab.
    void autoCaptions();
    // --- The project's speech language (speech_language.cpp) ---
    // The language its speech is heard in: the project's own, else the
    // speech settings' default ("fala/idioma", "pt-BR" when unset).
    std::string speechLanguage() const;
    // Sets it as one undo step. "pt-BR" is stored as no language while it is
    // also the settings' default; any other choice is stored as given, so a
    // project keeps its language when the default changes.
    void setSpeechLanguage(const std::string& code);
    // Nothing when an engine hears that language; else the sentence that says
    // it does not and what to install or set up.
    std::optional<std::string> speechUnheard() const;
    // --- The recogniser's model, asked for before the words (speech_download.cpp) ---
    // Runs `then` at once when the project's language is heard, or when no
    // download would change that; otherwise asks once, in one sheet with the
    // size, to download the recogniser and go on. Declined, `then` still
    // runs (the edit goes on without words and says so), never a dead end.
    void withSpeech(std::function<void()> then);
    // The sheet's title and text for the project's language.
    static std::string speechDownloadTitle();
    // The speech was heard in the language `heard` ("en"), not the project's:
    // `sentence` asks, in one sheet, to change the project's language to it
    // and hear again; a language no picker lists is only said.
    void offerLanguage(const std::string& heard, const std::string& sentence);
    // The standard engines' offer and download (`AutoEditEngines`), from the settings.
    static std::optional<std::pair<std::string, std::string>> recogniserOffer(const Project& p, const Defaults& defaults);
    static void fetchRecogniser(const Defaults& defaults, const std::function<void(std::string_view, double)>& progress,
                                const std::atomic<bool>* cancel);
    static std::string speechDownloadMessage(const std::string& languageName, const std::string& size);

    // The engines these commands run on (see auto_edit_engines.h): the real
    // ones, levels read through `services().media`, unless others were set.
    // With `niceness`, the real transcription and face search run that much
    // nicer than their caller: work that yields the processors to exports.
    AutoEditEngines autoEditEngines(int niceness = 0) const;
    void setAutoEditEngines(AutoEditEngines engines);

    // --- Batch editing (batch.cpp) ---
    void batch();
    // Edits each video into a new project file and queues its export into `folder`.
    void runBatch(std::vector<Url> videos, Url folder);
    // What each video of the last batch left out (`AutoEdited::leftOut`), by
    // the file name of its export; a video that left nothing out has no entry.
    const std::map<std::string, std::string>& batchLeftOut() const { return batchLeftOut_; }


private:
    std::shared_ptr<const AutoEditEngines> autoEditEngines_;
    std::map<std::string, std::string> batchLeftOut_;
    // Transcribes the project as a step of its own when it has no words.
    QCoro::Task<> wordsFirst(CancelToken cancel = {});
};

}  // namespace tovik
