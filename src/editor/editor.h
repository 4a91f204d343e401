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
#include "editor/auto_edit.h"
#include "editor/overlays.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"
#include "document/json_fwd.h"
#include "document/checkup.h"
#include "document/look.h"
#include "document/project.h"
#include "document/text_presets.h"
#include "editor/clock.h"
#include "editor/editor_types.h"
#include "editor/project_stack.h"
#include "editor/services.h"

#include <QObject>
#include <qcoro/qcorotask.h>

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
// feature: exports

// feature: account
class Account;

// feature: templates
class Templates;

// feature: explainer
class Explainer;

// feature: agent

// feature: recording

// feature: processing

// feature: motion

// feature: files
class ProjectFiles;

// feature: previews
class Previews;

// feature: automatic
class AutoEdit;

// feature: timeline
class Timeline;

// feature: captionEditing
class CaptionEditing;

// feature: overlays
class Overlays;

struct AutoEditEngines;  // what the automatic edit runs on (auto_edit_engines.h)
struct AiEngines;  // what the AI commands and the chat agent run on (ai_engines.h)
struct MotionEngines;    // what the motion commands run on (motion_engines.h)
namespace Director {
enum class Intensity;
}

// The running microphone recording of a voice-over.
class VoiceRecorder {
public:
    virtual ~VoiceRecorder() = default;
    // Seconds recorded so far.
    virtual double currentTime() const = 0;
    virtual void stop() = 0;
};

class Editor : public QObject, public std::enable_shared_from_this<Editor> {
    Q_OBJECT

public:
    using Aba = tovik::Aba;
    using CaptionScope = tovik::CaptionScope;
    using ExportJob = tovik::ExportJob;
    using ProjectRef = std::shared_ptr<const Project>;
    using UrlMap = std::map<Url, Url, Project::FileOrder>;
    using Levels = std::map<Url, std::vector<float>, Project::FileOrder>;
    using Strips = std::map<Url, Strip, Project::FileOrder>;
    using Durations = std::map<Url, double, Project::FileOrder>;
    using Operation = std::function<QCoro::Task<>()>;

    struct VoiceOver {
        std::shared_ptr<VoiceRecorder> recorder;
        Project::SourcePoint at;  // where on the project recording started
        Url url;                  // the recording file
    };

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
    // accessor: exports

    // accessor: account
    Account& account() const { return *account_; }
    friend class Account;

    // accessor: templates
    Templates& templates() const { return *templates_; }

    // accessor: explainer
    Explainer& explainer() const { return *explainer_; }

    // accessor: agent

    // accessor: recording

    // accessor: processing

    // accessor: motion

    // accessor: files
    ProjectFiles& files() const { return *files_; }

    // accessor: previews
    Previews& previews() const { return *previews_; }

    // accessor: automatic
    AutoEdit& automatic() const { return *automatic_; }

    // accessor: timeline
    Timeline& timeline() const { return *timeline_; }

    // accessor: captionEditing
    CaptionEditing& captionEditing() const { return *captionEditing_; }

    // accessor: overlays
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
    // Commits a change still waiting out the 150 ms pause, now.
    void flushPendingCommit();
    bool commitPending() const;
    const Project& committed() const { return *committed_; }
    // Undo and redo stacks, oldest first; they share unchanged parts.
    const ProjectStack& history() const { return history_; }
    const ProjectStack& future() const { return future_; }
    bool batching() const { return batching_; }
    void setBatching(bool on) { batching_ = on; }

    // --- Long operations (work.cpp) ---
    // Shows `label` in `busy` and starts `op` on a later turn of the main
    // loop; returns at once. An error thrown by `op` lands in `error`. The
    // editor and `op` (with its captures) stay alive until `op` ends.
    void work(std::string label, Operation op);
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

    // --- Media processing (media_processing.cpp) ---
    // Turns a clip backwards (rendering its reversed copy) or forwards again.
    void toggleReverse(const Uuid& id);
    // The key colour ("#RRGGBB", "canto" for the media's corner, nothing for
    // none) and its tolerance (nothing keeps the overlay's).
    void setChroma(const Uuid& id, std::optional<std::string> key, std::optional<double> tolerance);
    // Any other change of a media overlay's processing, under `label`.
    void setMedia(const Uuid& id, const std::string& label, std::function<void(Overlay&)> edit);

    // --- Object removal (object_removal.cpp) ---
    // Fills the object painted on `mascara` (the frame of `video` at `tempo`,
    // at the frame's pixel size; painted where alpha or colour is not zero)
    // from its surroundings, saves the patch, renders the processed copy of
    // `video` with every removal of that file, and records the removal
    // (tagged with the clip's own `file`) as one step.
    void removerObjeto(const Url& video, std::optional<Url> file, double tempo, const Image& mascara);
    // Drops every removal of one file (none: the project's source) as one step.
    void desfazerRemocoes(const std::optional<Url>& file);

    // --- Background replacement (object_removal.cpp) ---
    // Renders every file's copy with `background`, then sets it as one step;
    // nothing restores the recorded video at once.
    void setBackground(std::optional<Background> background);
    // Asks for a picture and sets it as the background.
    void chooseBackgroundImage();

    // Records a voice-over from the microphone at the playhead (voice_over.cpp).
    void startVoiceOver();

    // --- Motion and director commands (motion_commands.cpp) ---
    // A template's sample motion at the playhead, rendered first, then added
    // and selected as one step.
    void addMotion(MotionTemplate kind);
    // One motion overlay changed from the inspector: the changed look is
    // rendered before the change is applied as one step.
    void setMotion(const Uuid& id, std::function<void(Overlay&)> change);
    // The director's explainer cards, each rendered, applied as one step.
    void explain();
    // The director's advanced edit at an intensity, applied as one step.
    void advanced(Director::Intensity intensity);
    // The engines these commands run on (motion_engines.h).
    MotionEngines motionEngines() const;
    void setMotionEngines(MotionEngines engines);
    // --- Voice-over (voice_over.cpp) ---
    void stopVoiceOver();

    // --- Narration (narration_commands.cpp) ---
    // Speaks the trimmed text with the voice (none or not installed: the
    // default voice of the project's language, else "pt-BR") at `rate`, and
    // adds it as a sound overlay at `at` (timeline seconds; none: the
    // playhead), as one step. An empty text, or a moment without a clip,
    // does nothing.
    void addNarration(const std::string& text, std::optional<std::string> voice, float rate,
                      std::optional<double> at = std::nullopt);


    // --- AI commands (ai_cut_commands.cpp, ai_caption_commands.cpp, ai_text_commands.cpp,
    // ai_visual_commands.cpp) ---
    // Each runs as a long operation: the AI reads the project as it is when the
    // job starts; a change lands on the project as it is when the answer
    // arrives, as one undo step. Failures show in `error`.
    // Replaces `cuts` with the AI's suggested clips.
    void findCuts();
    // Appends further suggestions, different from `cuts`; `topic` may be empty.
    void moreCuts(const std::string& topic);
    // Copies the best opening sentence to the start.
    void aiHook();
    // Asks for a folder and queues one export per hook (up to three), each
    // opening with its hook: "<base> - gancho <i>.mp4".
    void exportHooks();
    void reviewCaptions();
    void aiKeywords();
    void aiEmojis();
    // `to` is a language identifier such as "en-US".
    void translate(const std::string& to, bool keepOriginal);
    // The quick fix of one item of the publish checkup.
    void resolve(Project::Check::Fix fix);
    // An AI-written title over the first seconds, a call to action over the last.
    void aiTitle();
    void aiCallToAction();
    // Replaces `post` with an AI-written post.
    void writePost();
    void autoBroll();
    void autoColor();
    // Short zooms on the beats of the project's music.
    void beatZooms();
    // The providers these commands run on (see ai_engines.h): the user's own
    // unless others were set.
    AiEngines aiEngines() const;
    void setAiEngines(AiEngines engines);

    // --- Chat agent (agent_state.cpp, agent_tools.cpp, agent_tool_run.cpp,
    // agent_features.cpp, agent_chat.cpp) ---
    // Claude requests in one chat turn at most.
    static constexpr int chatRequestLimit = 12;
    // What the video looks like now, in timeline seconds: length and format,
    // segments, overlays and speech. Changes nothing.
    std::string agentState() const;
    // The thirteen tool definitions every agent request carries.
    static Json agentTools();
    // One request of the user (already trimmed, not empty) as one turn: up to
    // 12 Claude requests whose tool calls run on the project, the whole turn
    // one undo step. A second turn while one runs is refused in `error`.
    void chat(const std::string& text);
    bool chatting() const { return chatting_; }
    // One tool call on the open project: the result text for Claude. Inputs
    // are untrusted; throws TovikError with the sentence Claude reads, before
    // anything changed.
    QCoro::Task<std::string> runTool(std::string name, Json input);
    // One of the agent's automatic features by name: "Feito: <name>".
    QCoro::Task<std::string> runFeature(std::string name);

    // --- Export queue and export commands (export_queue.cpp, export_commands.cpp) ---
    // Queues one export of `project` to `to`; the queue runs one job at a time.
    // `range` is (start, duration) in timeline seconds; audio ignores it.
    void enqueue(Project project, Url to, std::optional<std::pair<double, double>> range,
                 std::optional<AI::Post> post, bool audioOnly);
    // Writes one job's file, blocking, on a worker thread; fractions 0–1 go
    // to `progress` from any thread. The media engine unless a test swaps it.
    using Exporter = std::function<void(const ExportJob& job, const std::function<void(double)>& progress)>;
    static void exportFile(const ExportJob& job, const std::function<void(double)>& progress);
    Exporter exporter = &Editor::exportFile;
    // The post text written beside a movie: title, blank line, caption,
    // blank line, each hashtag with "#" in front, a closing line feed.
    static std::string postText(const AI::Post& post);

    // The export commands; each asks the shell for its target and queues.
    void exportVideo();  // the project's format, with the AI post text
    void exportAll();    // the four formats into one folder
    void exportRange();  // between the marks
    void exportVisuals();  // one movie per visual preset into one folder
    void exportAudio();  // the mixed sound as ".m4a"
    void exportSRT();    // the captions, written at once
    // Free text as a piece of a file name: / : \ ? * " < > | become "-",
    // the first 60 characters kept, blanks and tabs trimmed; may be empty.
    static std::string safe(std::string_view text);
    // The source video's name without extension; "" without a source.
    std::string sourceBaseName() const;
    // The saved project file's name without extension, else the source's.
    std::string documentBaseName() const;
    // "9x16", "1x1", "4x5" or "16x9"; no format reads as vertical.
    static std::string formatSuffix(std::optional<Format> format);

    // --- Cover (cover_commands.cpp) ---
    // The frame under the playhead as a picture; with `withTitle` asks for a
    // big title first (the AI post's title proposed).
    void exportCover(bool withTitle);
    // Marks the suggested clip and seeks to its start.
    void selectCut(const AI::Cut& cut);
    void exportCut(const AI::Cut& cut);
    // One export per suggested clip into a chosen folder, numbered from 1.
    void exportAllCuts();

    // --- Voice treatment (voice_commands.cpp) ---
    // The clean-up switch and the voice effect: when the new setting needs a
    // treated voice, every source file's is rendered first (a job with
    // progress), then the project changes as one undo step.
    void setVoice(bool on);
    void setVoiceEffect(std::optional<VoiceEffect> effect);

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
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> v);
    std::optional<Aba> aba() const { return aba_; }
    void setAba(std::optional<Aba> v);
    const std::vector<SavedTextStyle>& myStyles() const { return myStyles_; }
    void setMyStyles(std::vector<SavedTextStyle> v);
    const std::vector<AI::Cut>& cuts() const { return cuts_; }
    void setCuts(std::vector<AI::Cut> v);
    const std::optional<AI::Post>& post() const { return post_; }
    void setPost(std::optional<AI::Post> v);
    const std::vector<ExportJob>& exports() const { return exports_; }
    void setExports(std::vector<ExportJob> v);
    // Closed range of indices into `spoken()`.
    const std::optional<std::pair<int, int>>& wordSel() const { return wordSel_; }
    void setWordSel(std::optional<std::pair<int, int>> v);
    const std::string& fillerList() const { return fillerList_; }
    void setFillerList(std::string v);
    double minSilence() const { return minSilence_; }
    void setMinSilence(double v);
    double silencePad() const { return silencePad_; }
    void setSilencePad(double v);
    bool smallFile() const { return smallFile_; }
    void setSmallFile(bool v);
    const std::optional<Look>& look() const { return look_; }
    void setLook(std::optional<Look> v);
    const std::optional<TimePoint>& voiceOverSince() const { return voiceOverSince_; }
    void setVoiceOverSince(std::optional<TimePoint> v);
    const std::vector<Caption>& captions() const { return captions_; }
    const std::vector<ChatLine>& chatLog() const { return chatLog_; }
    void setChatLog(std::vector<ChatLine> v);

    // --- Plain state (not observable) ---
    std::optional<VoiceOver> voiceOver;
    bool exporting = false;
    bool revealsExports = true;
    std::vector<Json> chatHistory;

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
    void errorChanged();
    void noticeChanged();
    void abaChanged();
    void myStylesChanged();
    void cutsChanged();
    void postChanged();
    void exportsChanged();
    void wordSelChanged();
    void fillerListChanged();
    void minSilenceChanged();
    void silencePadChanged();
    void smallFileChanged();
    void lookChanged();
    void voiceOverSinceChanged();
    void captionsChanged();
    void chatLogChanged();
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
    void resetHistory(ProjectRef committed);


    // --- Private state of later commands (one block per file, each under its own line) ---
    // voice_commands.cpp
    void prepareVoice(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                      std::function<void(Project&)> apply);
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
    std::shared_ptr<const MotionEngines> motionEngines_;
    // Renders one motion overlay into the motion cache with progress under
    // `label`; an overlay off the timeline or with no length left is skipped.
    QCoro::Task<> draw(Overlay overlay, std::string label, std::optional<Project> in);
    // ai_engines.cpp
    std::shared_ptr<const AiEngines> aiEngines_;
    // agent_chat.cpp
    bool chatting_ = false;
    Uuid chatJob_;  // the `work` job of the running turn
    // Shows `text` in `busy` while the turn's job is the newest one: the
    // newest job owns the busy text and clears it when it ends.
    void showChatStep(std::string text);
    // The turn; false when the conversation was emptied meanwhile (the
    // project closed), and the turn stopped.
    QCoro::Task<bool> chatTurn(std::string text);
    // export_queue.cpp
    static QCoro::Task<> runExports(std::shared_ptr<Editor> editor);
    // Applies `edit` to the queued job with `id`; nothing when it is gone.
    void updateExport(const Uuid& id, const std::function<void(ExportJob&)>& edit);
    // batch.cpp
    // media_processing.cpp: prepares the changed overlay's processed media,
    // then applies `edit` as one step to the overlay as it is by then.
    QCoro::Task<> updateMedia(Uuid id, std::string label, std::function<void(Overlay&)> edit);

    EditorServices services_;


    ProjectRef project_;
    ProjectRef committed_;
    ProjectRef lastPassed_;  // the last value the commit point let through
    ProjectStack history_;
    ProjectStack future_;
    bool batching_ = false;
    std::unique_ptr<Timer> debounce_;
    std::optional<std::vector<std::pair<int, int>>> pieceRanges_;  // of `spoken`, for the wordSel reset

    Uuid trabalho_ = Uuid::random();

    std::optional<Uuid> selection_;
    std::set<Uuid> also_;
    std::optional<int> selectedCaption_;
    std::optional<Size> videoSize_;
    double time_ = 0;
    std::optional<std::string> busy_;
    std::optional<std::string> error_;
    std::optional<std::string> notice_;
    std::optional<Aba> aba_ = Aba::modelos;
    std::vector<SavedTextStyle> myStyles_;
    std::vector<AI::Cut> cuts_;
    std::optional<AI::Post> post_;
    std::vector<ExportJob> exports_;
    std::optional<std::pair<int, int>> wordSel_;
    std::string fillerList_;
    double minSilence_ = 0.4;
    double silencePad_ = 0.1;
    bool smallFile_ = false;
    std::optional<Look> look_;
    std::optional<TimePoint> voiceOverSince_;
    std::vector<Caption> captions_;
    std::vector<ChatLine> chatLog_;

    // The feature objects: made after the core state, gone before it.
    std::unique_ptr<Sheets> sheets_;
    // owned: exports

    // owned: account
    std::unique_ptr<Account> account_;

    // owned: templates
    std::unique_ptr<Templates> templates_;
    friend class Templates;

    // owned: explainer
    std::unique_ptr<Explainer> explainer_;

    // owned: agent

    // owned: recording

    // owned: processing

    // owned: motion

    // owned: files
    std::unique_ptr<ProjectFiles> files_;
    friend class ProjectFiles;

    // owned: previews
    std::unique_ptr<Previews> previews_;
    friend class Previews;

    // owned: automatic
    std::unique_ptr<AutoEdit> automatic_;

    // owned: timeline
    std::unique_ptr<Timeline> timeline_;

    // owned: captionEditing
    std::unique_ptr<CaptionEditing> captionEditing_;

    // owned: overlays
    std::unique_ptr<Overlays> overlays_;
};

}  // namespace tovik
