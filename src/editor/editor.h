#pragma once
// The Editor: one per window (or per command-line run), the only writer of
// its project, and the object every view observes. It lives on the Qt main
// thread and is touched only there; each observable property has one NOTIFY
// signal, emitted on every assignment, also when the value is equal.
//
// Made with `Editor::create` and held by std::shared_ptr: a running long
// operation (`work`) holds its editor until it ends; everything else (timers,
// the player's time observer, preview tasks) holds it weakly.
//
// Undo: `project` is what the user sees; every assignment reaches the commit
// point, which after 150 ms of stillness records one step (the previous
// committed state onto `history`), writes the file and refreshes the
// previews. The shown and committed states are shared immutable snapshots;
// the stacks share every unchanged word, clip and overlay between states.
#include "compose/built_fwd.h"
#include "document/json_fwd.h"
#include "document/checkup.h"
#include "document/look.h"
#include "document/progress.h"
#include "document/project.h"
#include "document/text_presets.h"
#include "editor/clock.h"
#include "editor/editor_types.h"
#include "editor/project_stack.h"
#include "editor/services.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <atomic>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

// The feature objects, each in its own header (editor/<name>.h).
class Sheets;
class Exports;
class Account;
class Templates;
class Explainer;
class Agent;
class Recording;
class MediaProcessing;
class Motions;
class ProjectFiles;
class Previews;
class AutoEdit;
class Timeline;
class CaptionEditing;
class Overlays;

struct AutoEditEngines;  // what the automatic edit runs on (auto_edit_engines.h)

class Editor : public QObject, public std::enable_shared_from_this<Editor> {
    Q_OBJECT

public:
    using Aba = tovik::Aba;
    using CaptionScope = tovik::CaptionScope;
    using ExportJob = tovik::ExportJob;
    using ProjectRef = std::shared_ptr<const Project>;
    using UrlMap = std::map<Url, Url, Project::FileOrder>;
    using Levels = std::map<Url, Silence::Sound, Project::FileOrder>;
    using Strips = std::map<Url, Strip, Project::FileOrder>;
    using Durations = std::map<Url, double, Project::FileOrder>;
    using Operation = std::function<QCoro::Task<>()>;
    // An operation that can be stopped: it is handed its job's token, passes
    // it to the engines it calls and commits nothing once it is set.
    using CancellableOperation = std::function<QCoro::Task<>(CancelToken)>;

    // The debounce of the commit point.
    static constexpr int commitDelayMs = 150;

    // A new editor, wired and registered in `live()`. Reads the settings,
    // the ready-made edits and the saved text styles now; 150 ms later the
    // empty project reaches the commit point (nothing is written).
    static std::shared_ptr<Editor> create(EditorServices services = EditorServices::standard());
    ~Editor() override;

    // Every editor that still exists, in creation order.
    static std::vector<std::shared_ptr<Editor>> live();

    const EditorServices& services() const { return services_; }
    Player& player() const { return *services_.player; }
    Shell& shell() const { return *services_.shell; }
    Clock& clock() const { return *services_.clock; }

    // --- The feature objects (one header each) ---
    Sheets& sheets() const { return *sheets_; }
    Exports& exports() const { return *exports_; }
    Account& account() const { return *account_; }
    Templates& templates() const { return *templates_; }
    Explainer& explainer() const { return *explainer_; }
    Agent& agent() const { return *agent_; }
    Recording& recording() const { return *recording_; }
    MediaProcessing& processing() const { return *processing_; }
    Motions& motion() const { return *motion_; }
    ProjectFiles& files() const { return *files_; }
    Previews& previews() const { return *previews_; }
    AutoEdit& automatic() const { return *automatic_; }
    Timeline& timeline() const { return *timeline_; }
    CaptionEditing& captionEditing() const { return *captionEditing_; }
    Overlays& overlays() const { return *overlays_; }

    // --- The project and the commit point (commit.cpp) ---
    const Project& project() const { return *project_; }
    // The current project as a shared snapshot (for worker threads, batches).
    ProjectRef projectRef() const { return project_; }
    void setProject(Project project);
    void setProject(ProjectRef project);
    // A plain change: copy, `body`, one assignment; the commit point records it.
    void editProject(const std::function<void(Project&)>& body);
    // One undo step at once: push the current project, empty `future`,
    // apply `body` in one assignment, mark the result committed.
    void change(const std::function<void(Project&)>& body);
    // Closes a batch (or any run of direct assignments) as one step from `before`.
    void oneStep(const Project& before);
    void oneStep(ProjectRef before);
    void undo();
    void redo();
    // Takes the last step back as if it had never been (no redo of it),
    // when the project is still the state it recorded and no gesture is
    // open; whether it did. A new text whose first typing is cancelled goes
    // this way.
    bool dropLastStep();
    // Commits a change still waiting out the 150 ms pause, now.
    void flushPendingCommit();
    bool commitPending() const;
    const Project& committed() const { return *committed_; }
    // Undo and redo stacks, oldest first; they share unchanged parts.
    const ProjectStack& history() const { return history_; }
    const ProjectStack& future() const { return future_; }
    bool batching() const { return batching_; }
    void setBatching(bool on) { batching_ = on; }

    // --- Gestures (commit.cpp) ---
    // A gesture (a drag from press to release) is one undo step however long
    // it pauses. `beginGesture` commits what waits and holds a step open
    // until `endGesture` records it (nothing when the project came back as it
    // was); `cancelGesture` puts the project back and records nothing. Any
    // other step (a command, undo, redo, a load) first closes the open
    // gesture as its own step, and the gesture's later moves belong to no
    // gesture: a view asks `inGesture` before each move.
    int beginGesture();
    void endGesture(int gesture);
    // Cancels the open gesture, if any; whether there was one.
    bool cancelGesture();
    bool inGesture(int gesture) const { return gesture_ && gesture_->id == gesture; }
    bool gestureOpen() const { return gesture_.has_value(); }

    // --- Long operations (work.cpp) ---
    // Shows `label` in `busy` and starts `op` on a later turn of the main
    // loop; returns at once. An error thrown by `op` lands in `error`. The
    // editor and `op` (with its captures) stay alive until `op` ends.
    void work(std::string label, Operation op);
    // The same, cancellable: the busy card offers "Cancelar" (and Esc) until
    // it ends. `cancelWork` sets `cancel` and frees the window at once; the
    // operation, told by the flag, ends on its own later and says nothing.
    void work(std::string label, Operation op, std::shared_ptr<std::atomic<bool>> cancel);
    // The same with a token of its own, handed to `op`: every job that can
    // run longer than a moment is started so.
    void work(std::string label, CancellableOperation op);
    bool cancellable() const;
    void cancelWork();
    // Operations started and not yet ended, a cancelled one included until
    // its engine has stopped; `workingChanged` on each change.
    int working() const { return working_; }
    // Progress of the job `cancel` belongs to, shown as "<prefix> NN%"; once
    // the token is set it throws `Cancelled` instead, so an engine that
    // reports as it goes stops at its next report.
    std::function<void(double)> showProgress(std::string prefix, const CancelToken& cancel);
    // An operation's end: `busy` goes when it is still the newest. Called
    // once per operation, by the runner only.
    void workEnded(const Uuid& id);
    // Step texts from any thread: each replaces `busy` while an operation runs.
    std::function<void(std::string)> showStep();
    // Fractions 0–1 from any thread, shown as "<prefix> NN%" while busy.
    std::function<void(double)> showProgress(std::string prefix);
    const Uuid& trabalho() const { return trabalho_; }

    // --- Selection (selection.cpp) ---
    std::optional<int> selectedOverlay() const;
    std::optional<int> selectedClip() const;
    std::optional<Caption> caption() const;
    std::optional<Caption> targetCaption() const;
    std::set<Uuid> selectedIDs() const;
    std::vector<Caption> spoken() const;
    std::optional<int> trechoNaAgulha() const;
    // Reads a file's levels into `levels` unless it has an entry; a failure stores none.
    QCoro::Task<> measureLevels(Url file);
    // The index of the clip playing at timeline time `t`.
    std::optional<int> clipAt(double t) const;
    void select(std::optional<Uuid> id, std::optional<int> caption);
    void toggleSelect(const Uuid& id);
    void tapWord(int index, bool extend);
    void releaseFocus();

    // --- Settings and shared stores (editor.cpp) ---
    void saveLook(bool keep);
    // Re-reads the saved text styles, applies `edit`, stores the list and
    // shows it in every live editor, so two windows never undo each other.
    void storeTextStyles(const std::function<void(std::vector<SavedTextStyle>&)>& edit);

    // --- Observable properties ---
    const std::optional<Uuid>& selection() const { return selection_; }
    void setSelection(std::optional<Uuid> v);
    const std::set<Uuid>& also() const { return also_; }
    void setAlso(std::set<Uuid> v);
    std::optional<int> selectedCaption() const { return selectedCaption_; }
    void setSelectedCaption(std::optional<int> v);
    const std::optional<Size>& videoSize() const { return videoSize_; }
    void setVideoSize(std::optional<Size> v);
    double time() const { return time_; }
    void setTime(double v);
    const std::optional<std::string>& busy() const { return busy_; }
    void setBusy(std::optional<std::string> v);
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::optional<std::string> v);
    // The result of the last command. It speaks of the project as that
    // command left it (taken once the command's turn of the main loop ends),
    // and goes when the project changes from there: undone, edited further,
    // another project opened.
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> v);
    std::optional<Aba> aba() const { return aba_; }
    void setAba(std::optional<Aba> v);
    const std::vector<SavedTextStyle>& myStyles() const { return myStyles_; }
    void setMyStyles(std::vector<SavedTextStyle> v);
    // Closed range of indices into `spoken()`.
    const std::optional<std::pair<int, int>>& wordSel() const { return wordSel_; }
    void setWordSel(std::optional<std::pair<int, int>> v);
    const std::string& fillerList() const { return fillerList_; }
    void setFillerList(std::string v);
    double minSilence() const { return minSilence_; }
    void setMinSilence(double v);
    double silencePad() const { return silencePad_; }
    void setSilencePad(double v);
    const std::optional<Look>& look() const { return look_; }
    void setLook(std::optional<Look> v);
    const std::vector<Caption>& captions() const { return captions_; }

    // --- Plain state (not observable) ---

    // The rest of a command, run on this editor when the shell answers: the
    // editor is held weakly, so a window closed meanwhile takes the answer
    // nowhere.
    using ChosenPath = std::optional<std::filesystem::path>;
    template <class T, class Then>
    ShellAnswer<T> onAnswer(Then then) {
        return [weak = weak_from_this(), then = std::move(then)](T answer) mutable {
            if (auto editor = weak.lock()) then(*editor, std::move(answer));
        };
    }

signals:
    void projectChanged();
    void selectionChanged();
    void alsoChanged();
    void selectedCaptionChanged();
    void videoSizeChanged();
    void timeChanged();
    void busyChanged();
    void workingChanged();
    void errorChanged();
    void noticeChanged();
    void abaChanged();
    void myStylesChanged();
    void wordSelChanged();
    void fillerListChanged();
    void minSilenceChanged();
    void silencePadChanged();
    void lookChanged();
    void captionsChanged();
    // `history` or `future` changed (undo and redo buttons).
    void historyChanged();

private:
    explicit Editor(EditorServices services);
    void wire();

    template <class T, class V>
    void assign(T& field, V&& value, void (Editor::*changed)()) {
        field = std::forward<V>(value);
        emit(this->*changed)();
    }

    // commit.cpp
    void projectAssigned();
    void setCaptions(std::vector<Caption> captions);
    void commitNow();
    void commitSoonWhilePaused();
    void noticeSpeaksOfNow();
    void closeGesture();
    void resetHistory(ProjectRef committed);

    // --- Private state of later commands (one block per file, each under its own line) ---
    // voice_commands.cpp
    // caption_commands.cpp
    // marker_commands.cpp
    // clip_commands.cpp
    // overlay_adding.cpp
    // overlay_geometry.cpp
    // overlay_text.cpp
    // template_files.cpp
    // cache_folder.cpp
    // auto_edit.cpp
    // motion_commands.cpp
    // export_queue.cpp
    // batch.cpp
    // media_processing.cpp

    EditorServices services_;

    ProjectRef project_;
    ProjectRef committed_;
    ProjectRef lastPassed_;  // the last value the commit point let through
    ProjectStack history_;
    ProjectStack future_;
    bool batching_ = false;
    struct Gesture {
        int id;
        ProjectRef before;
    };
    std::optional<Gesture> gesture_;
    int gestures_ = 0;  // the last gesture's id
    std::unique_ptr<Timer> debounce_;
    std::optional<std::vector<std::pair<int, int>>> pieceRanges_;  // of `spoken`, for the wordSel reset

    Uuid trabalho_ = Uuid::random();
    std::shared_ptr<std::atomic<bool>> cancel_;  // of `trabalho_`, when it has one
    int working_ = 0;

    std::optional<Uuid> selection_;
    std::set<Uuid> also_;
    std::optional<int> selectedCaption_;
    std::optional<Size> videoSize_;
    double time_ = 0;
    std::optional<std::string> busy_;
    std::optional<std::string> error_;
    std::optional<std::string> notice_;
    ProjectRef noticeFor_;  // the project `notice_` speaks of, once its turn ended
    int notices_ = 0;       // counts the notices set, so a late turn end knows its own
    std::optional<Aba> aba_ = Aba::modelos;
    std::vector<SavedTextStyle> myStyles_;
    std::optional<std::pair<int, int>> wordSel_;
    std::string fillerList_;
    double minSilence_ = 0.4;
    double silencePad_ = 0.1;
    std::optional<Look> look_;
    std::vector<Caption> captions_;

    // The feature objects: made after the core state, gone before it.
    std::unique_ptr<Sheets> sheets_;
    std::unique_ptr<Exports> exports_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<Templates> templates_;
    std::unique_ptr<Explainer> explainer_;
    std::unique_ptr<Agent> agent_;
    std::unique_ptr<Recording> recording_;
    std::unique_ptr<MediaProcessing> processing_;
    std::unique_ptr<Motions> motion_;
    std::unique_ptr<ProjectFiles> files_;
    std::unique_ptr<Previews> previews_;
    std::unique_ptr<AutoEdit> automatic_;
    std::unique_ptr<Timeline> timeline_;
    std::unique_ptr<CaptionEditing> captionEditing_;
    std::unique_ptr<Overlays> overlays_;
    // Feature objects that write the project file, keep history or answer the
    // shell reach the core's private parts.
    friend class Exports;
    friend class Account;
    friend class Templates;
    friend class Agent;
    friend class Recording;
    friend class MediaProcessing;
    friend class Motions;
    friend class ProjectFiles;
    friend class Previews;
};

}  // namespace tovik
