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
#include "compose/built.h"
#include "document/look.h"
#include "document/project.h"
#include "document/text_presets.h"
#include "editor/clock.h"
#include "editor/editor_types.h"
#include "editor/project_stack.h"
#include "editor/services.h"
#include "styles/edicao_pronta.h"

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

struct Referencia;  // an analysed reference video (reference styles)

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
    // At most one version snapshot per this many seconds of writing.
    static constexpr int snapshotSpacingSeconds = 120;
    static constexpr int snapshotsKept = 30;
    static constexpr const char* projectExtension = "darivuvazar";
    static constexpr const char* oldProjectExtension = "kadrel";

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

    // --- Project files and autosave (project_files.cpp) ---
    // The projects folder: "TOVIK Mervex" in the user's videos folder.
    static std::filesystem::path folder();
    // A file of that name with ".darivuvazar" in the projects folder that does
    // not exist yet ("Aula", "Aula 2", …); makes the folder. `name` is cleaned.
    static std::filesystem::path newProjectURL(const std::string& name);
    void saveAs();
    void closeProject();
    void closeOtherEmptyWindows();
    TimePoint lastVersion() const { return lastVersion_; }

    // --- Version snapshots (versions.cpp) ---
    struct Version {
        std::filesystem::path url;
        TimePoint date;
    };
    // The snapshot folder of a project file: ".versoes/<base name>" beside it.
    static std::filesystem::path versionsFolder(const std::filesystem::path& file);
    // Its snapshots, newest first; nothing when the folder does not read.
    static std::vector<Version> versions(const std::filesystem::path& file);
    // Copies the file into its snapshot folder, named by `now`, and deletes
    // all but the `keep` newest. Throws TovikError.
    static void keepVersion(const std::filesystem::path& file, int keep, TimePoint now);
    void restoreVersion(const std::filesystem::path& snapshot);

    // --- Opening and loading (loading.cpp) ---
    void open();
    // Loads a project file or a video as one long operation ("Abrindo…").
    void load(const Url& url);
    // The loader: a project file, or a video made into a new project with its
    // extras, request, default look and pending template. Throws TovikError.
    QCoro::Task<> carregar(Url url, std::optional<Pedido> pedido, std::vector<Url> extras);
    // The upright size of a video's first video track; nothing on failure.
    static QCoro::Task<std::optional<Size>> uprightSize(std::shared_ptr<const MediaAccess> media,
                                                        std::optional<Url> url);

    // --- Previews (previews.cpp) ---
    // "<displayed file path>#<start × 10, truncated>".
    std::string thumbKey(const Clip& clip, const Project& p) const;
    // Timeline spans the silences take, from the measured levels.
    std::vector<std::pair<double, double>> silenceBands() const;
    // A still frame of `clip` (the clip under the playhead when none) at the
    // middle of its source range, at most 1920 × 1920.
    QCoro::Task<std::optional<Image>> quadro(std::optional<Clip> clip);
    // The file to show for a media file: its object-removed copy when ready.
    Url visto(const Url& file) const;
    // Replaces `vistos` when the project's removal copies differ from it.
    void verRemendados(const Project& p);

    // --- Selection (selection.cpp) ---
    std::optional<int> selectedOverlay() const;
    std::optional<int> selectedClip() const;
    std::optional<Caption> caption() const;
    std::optional<Caption> targetCaption() const;
    std::set<Uuid> selectedIDs() const;
    std::vector<Caption> spoken() const;
    std::optional<int> trechoNaAgulha() const;
    void select(std::optional<Uuid> id, std::optional<int> caption);
    void toggleSelect(const Uuid& id);
    void tapWord(int index, bool extend);
    void releaseFocus();

    // --- Settings and shared stores (editor.cpp) ---
    void saveLook(bool keep);
    // Re-reads the saved text styles, applies `edit`, stores the list and
    // shows it in every live editor, so two windows never undo each other.
    void storeTextStyles(const std::function<void(std::vector<SavedTextStyle>&)>& edit);

    // --- Ready-made edits (ready_made.cpp) ---
    void aplicar(const EdicaoPronta& edit);
    void criarModelo(const std::string& pedido);

    // --- Voice-over (voice_over.cpp) ---
    void stopVoiceOver();

    // --- Observable properties ---
    const std::optional<Uuid>& selection() const { return selection_; }
    void setSelection(std::optional<Uuid> v);
    const std::set<Uuid>& also() const { return also_; }
    void setAlso(std::set<Uuid> v);
    bool bigPreview() const { return bigPreview_; }
    void setBigPreview(bool v);
    const std::vector<EdicaoPronta>& modelos() const { return modelos_; }
    void setModelos(std::vector<EdicaoPronta> v);
    std::optional<int> selectedCaption() const { return selectedCaption_; }
    void setSelectedCaption(std::optional<int> v);
    double zoom() const { return zoom_; }
    void setZoom(double v);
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
    std::optional<double> markIn() const { return markIn_; }
    void setMarkIn(std::optional<double> v);
    std::optional<Aba> aba() const { return aba_; }
    void setAba(std::optional<Aba> v);
    bool exportarOpen() const { return exportarOpen_; }
    void setExportarOpen(bool v);
    bool velocidadeOpen() const { return velocidadeOpen_; }
    void setVelocidadeOpen(bool v);
    bool removerOpen() const { return removerOpen_; }
    void setRemoverOpen(bool v);
    CaptionScope captionScope() const { return captionScope_; }
    void setCaptionScope(CaptionScope v);
    const std::optional<Uuid>& pendingEdit() const { return pendingEdit_; }
    void setPendingEdit(std::optional<Uuid> v);
    bool loginOpen() const { return loginOpen_; }
    void setLoginOpen(bool v);
    bool instagramOpen() const { return instagramOpen_; }
    void setInstagramOpen(bool v);
    int agendadosVersao() const { return agendadosVersao_; }
    void setAgendadosVersao(int v);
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
    std::optional<double> markOut() const { return markOut_; }
    void setMarkOut(std::optional<double> v);
    const std::shared_ptr<const Composer::Built>& preview() const { return preview_; }
    void setPreview(std::shared_ptr<const Composer::Built> v);
    const std::optional<Url>& fileURL() const { return fileURL_; }
    void setFileURL(std::optional<Url> v);
    const std::optional<TimePoint>& savedAt() const { return savedAt_; }
    void setSavedAt(std::optional<TimePoint> v);
    bool versionsOpen() const { return versionsOpen_; }
    void setVersionsOpen(bool v);
    Guides guides() const { return guides_; }
    void setGuides(Guides v);
    const std::optional<TimePoint>& voiceOverSince() const { return voiceOverSince_; }
    void setVoiceOverSince(std::optional<TimePoint> v);
    const Levels& levels() const { return levels_; }
    void setLevels(Levels v);
    void setLevel(const Url& file, std::vector<float> values);
    void removeLevel(const Url& file);
    const std::vector<Caption>& captions() const { return captions_; }
    const std::map<std::string, Image>& thumbs() const { return thumbs_; }
    void setThumb(const std::string& key, Image image);
    const Strips& strips() const { return strips_; }
    void setStrip(const Url& file, Strip strip);
    const UrlMap& vistos() const { return vistos_; }
    void setVistos(UrlMap v);
    bool boxOpen() const { return boxOpen_; }
    void setBoxOpen(bool v);
    const std::shared_ptr<const Referencia>& referencia() const { return referencia_; }
    void setReferencia(std::shared_ptr<const Referencia> v);
    bool referenciasOpen() const { return referenciasOpen_; }
    void setReferenciasOpen(bool v);
    const std::vector<ChatLine>& dravLog() const { return dravLog_; }
    void setDravLog(std::vector<ChatLine> v);
    bool dravPensando() const { return dravPensando_; }
    void setDravPensando(bool v);
    bool showSilence() const { return showSilence_; }
    void setShowSilence(bool v);
    bool recorderOpen() const { return recorderOpen_; }
    void setRecorderOpen(bool v);
    bool narrationOpen() const { return narrationOpen_; }
    void setNarrationOpen(bool v);
    bool explicativoOpen() const { return explicativoOpen_; }
    void setExplicativoOpen(bool v);
    bool shortcutsOpen() const { return shortcutsOpen_; }
    void setShortcutsOpen(bool v);
    const std::vector<ChatLine>& chatLog() const { return chatLog_; }
    void setChatLog(std::vector<ChatLine> v);

    // --- Plain state (not observable) ---
    std::optional<Url> pendingTemplate;
    std::optional<EdicaoPronta> pendingEdicao;
    std::optional<std::string> pendingPedido;
    std::optional<VoiceOver> voiceOver;
    std::set<Url, Project::FileOrder> stripping;
    Durations durations;
    bool exporting = false;
    bool revealsExports = true;
    std::optional<std::string> dravConversa;
    std::vector<CopiedOverlay> copied;
    std::optional<Overlay> copiedStyle;
    std::vector<Json> chatHistory;

signals:
    void projectChanged();
    void selectionChanged();
    void alsoChanged();
    void bigPreviewChanged();
    void modelosChanged();
    void selectedCaptionChanged();
    void zoomChanged();
    void videoSizeChanged();
    void timeChanged();
    void busyChanged();
    void errorChanged();
    void noticeChanged();
    void markInChanged();
    void abaChanged();
    void exportarOpenChanged();
    void velocidadeOpenChanged();
    void removerOpenChanged();
    void captionScopeChanged();
    void pendingEditChanged();
    void loginOpenChanged();
    void instagramOpenChanged();
    void agendadosVersaoChanged();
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
    void markOutChanged();
    void previewChanged();
    void fileURLChanged();
    void savedAtChanged();
    void versionsOpenChanged();
    void guidesChanged();
    void voiceOverSinceChanged();
    void levelsChanged();
    void captionsChanged();
    void thumbsChanged();
    void stripsChanged();
    void vistosChanged();
    void boxOpenChanged();
    void referenciaChanged();
    void referenciasOpenChanged();
    void dravLogChanged();
    void dravPensandoChanged();
    void showSilenceChanged();
    void recorderOpenChanged();
    void narrationOpenChanged();
    void explicativoOpenChanged();
    void shortcutsOpenChanged();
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

    // project_files.cpp
    void write(const Project& p);

    // previews.cpp: each holds the editor weakly across its waits, so a
    // closed window's editor goes at once and its late results go nowhere.
    static QCoro::Task<> refresh(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> rebuild(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadThumbs(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadStrips(std::weak_ptr<Editor> editor, ProjectRef p);
    static QCoro::Task<> loadMusicLevels(std::weak_ptr<Editor> editor, ProjectRef p);
    std::optional<int> clipAt(double t) const;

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
    TimePoint lastVersion_ = TimePoint::min();
    std::uint64_t buildsStarted_ = 0;
    std::uint64_t buildShown_ = 0;

    std::optional<Uuid> selection_;
    std::set<Uuid> also_;
    bool bigPreview_ = false;
    std::vector<EdicaoPronta> modelos_;
    std::optional<int> selectedCaption_;
    double zoom_ = 1.0;
    std::optional<Size> videoSize_;
    double time_ = 0;
    std::optional<std::string> busy_;
    std::optional<std::string> error_;
    std::optional<std::string> notice_;
    std::optional<double> markIn_;
    std::optional<Aba> aba_ = Aba::modelos;
    bool exportarOpen_ = false;
    bool velocidadeOpen_ = false;
    bool removerOpen_ = false;
    CaptionScope captionScope_ = CaptionScope::all;
    std::optional<Uuid> pendingEdit_;
    bool loginOpen_ = false;
    bool instagramOpen_ = false;
    int agendadosVersao_ = 0;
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
    std::optional<double> markOut_;
    std::shared_ptr<const Composer::Built> preview_;
    std::optional<Url> fileURL_;
    std::optional<TimePoint> savedAt_;
    bool versionsOpen_ = false;
    Guides guides_;
    std::optional<TimePoint> voiceOverSince_;
    Levels levels_;
    std::vector<Caption> captions_;
    std::map<std::string, Image> thumbs_;
    Strips strips_;
    UrlMap vistos_;
    bool boxOpen_ = false;
    std::shared_ptr<const Referencia> referencia_;
    bool referenciasOpen_ = false;
    std::vector<ChatLine> dravLog_;
    bool dravPensando_ = false;
    bool showSilence_ = false;
    bool recorderOpen_ = false;
    bool narrationOpen_ = false;
    bool explicativoOpen_ = false;
    bool shortcutsOpen_ = false;
    std::vector<ChatLine> chatLog_;
};

}  // namespace tovik
