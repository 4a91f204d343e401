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

namespace tovik::online::box {
struct Item;
}
namespace tovik::online::instagram {
struct ContaIG;
enum class Teste;
}

namespace tovik {

struct Referencia;  // an analysed reference video (reference styles)
// The feature objects, each in its own header (editor/<name>.h).
class Sheets;
// feature: exports

// feature: account

// feature: templates

// feature: explainer

// feature: agent
class Agent;

// feature: recording

// feature: processing

// feature: motion

// feature: files

// feature: previews

// feature: automatic

// feature: timeline

// feature: captions

// feature: overlays

struct AutoEditEngines;  // what the automatic edit runs on (auto_edit_engines.h)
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

    // --- The feature objects (one header each) ---
    Sheets& sheets() const { return *sheets_; }
    // accessor: exports

    // accessor: account

    // accessor: templates

    // accessor: explainer

    // accessor: agent
    Agent& agent() const { return *agent_; }

    // accessor: recording

    // accessor: processing

    // accessor: motion

    // accessor: files

    // accessor: previews

    // accessor: automatic

    // accessor: timeline

    // accessor: captions

    // accessor: overlays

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

    // --- Media import (media_import.cpp) ---
    // A form without a file asks for one first. Reading a file runs as one
    // long operation; each change is one undo step.
    void addVideos();
    void addVideos(const std::vector<Url>& urls);
    // A picture (3 s) or a video (its length, at most 5 s) over the speaker at the playhead.
    void addMedia();
    void addMedia(const Url& url);
    void addMusic();
    void setMusic(const Url& url);
    void addSoundFile();
    // Files dropped on the window: a project file is opened; without an open
    // video the first video is opened; otherwise the videos are appended, the
    // first picture laid over and the first sound made the music.
    void drop(const std::vector<Url>& urls);
    // Another video or picture from the playhead to the end, in a layout.
    void addRemix(std::optional<MediaLayout> layout);
    void addRemix(const Url& url, std::optional<MediaLayout> layout);
    // The first 5 s (at most) of another video before the speaker's.
    void stitch();
    void stitch(const Url& url);
    // A PNG cover of the frame that shows a face best.
    void autoCover();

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
    // Asks for a reference video, reads it and opens it (reference_commands.cpp).
    void analyzeReference();

    // --- Client requests (pedido_commands.cpp) ---
    // Opens a request by id (from a request link): the sign-in sheet when
    // signed out, else one job that fetches the request and opens it.
    void openPedido(const std::string& id);
    // Opens a listed request: its project when one was made for it, else its
    // media downloaded into "Pedidos" as a new project.
    void openPedido(const Pedido& pedido);
    // A "darivuvazar://pedido/<id>" link: opens that request and answers
    // true; any other link is ignored (false).
    bool openLink(const std::string& link);

    // --- The assistant (drav_commands.cpp) ---
    // Sends the question with the project's description (and, with
    // `comVideo`, a small export uploaded to the backend) and polls every 3 s
    // (at most 200 times) for the answer, which lands in `dravLog`.
    void askDrav(const std::string& text, bool comVideo);
    // "Projeto "<name>", <duration>, <format>." and the request and speech lines.
    std::string contextoParaDrav() const;

    // --- The cloud box (box_commands.cpp) ---
    // Downloads a box file into the box cache and opens it as a new project.
    void openFromBox(const online::box::Item& item);
    // Exports the project in full size to a temporary file and uploads it
    // into "Exportados"; no copy stays on this computer.
    void saveToBox();
    // Asks for videos and uploads them, one after another, into "Originais".
    void sendToBox();

    // --- Reels on Instagram (reels_command.cpp) ---
    // Exports a 9:16 copy and its cover at the playhead, uploads both and
    // publishes now (no moment) or schedules the Reel; a project made for a
    // client request marks it "pronto".
    void scheduleReels(const online::instagram::ContaIG& conta, const std::string& legenda, std::optional<double> quando,
                       std::optional<online::instagram::Teste> teste);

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
    // --- Reference videos (reference_commands.cpp) ---
    // Gives the open project a reference's format, captions, zoom and colour
    // (one undo step), or opens a video and edits it like the reference.
    void applyReference(const Referencia& reference);
    void editLike(const Referencia& reference);
    // The AI writes a script on `assunto` in the reference's way of speaking
    // and structure; it goes to the teleprompter and the recorder opens.
    void scriptLike(const Referencia& reference, const std::string& assunto);
    // The opening title over the first 3 s of `project` (all of it when
    // shorter), placed where timeline time 0 plays; false when nothing plays.
    static bool addOpeningTitle(Project& project, const std::string& text);

    // --- Ready-made edits (ready_made.cpp) ---
    // One undo step: on a raw video the automatic edit at the edit's rhythm
    // runs first (a long operation); otherwise only the look changes, at once.
    void aplicar(const EdicaoPronta& edit);
    // An AI writes an edit from `pedido`; it is saved first in the user's
    // list and applied. Failures land in `error`, nothing saved.
    void criarModelo(const std::string& pedido);
    // Asks for a video, opens it and then applies `edit` (or has the AI
    // write one from `pedido`, when it has 4 characters or more).
    void novoCom(const EdicaoPronta& edit);
    void novoComIA(const std::string& pedido);
    // The user's own edits: stored, or dropped, and the list read again.
    void saveModelo(const EdicaoPronta& edit);
    void forgetModelo(const Uuid& id);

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

    // --- Caption editing (caption_commands.cpp) ---
    // The look the caption controls show and change: the target caption's
    // look with scope `current`, else the project's style and font.
    CaptionLook editedLook() const;
    // Runs `step` on the edited look and applies the result in the current
    // scope: on every word of the target caption, else on the project. A
    // plain change that the commit point gathers into one step per pause.
    void editCaption(const std::function<void(CaptionLook&)>& step);
    // The caption size pinched from `start` by `factor`, limited to 30–220.
    void resizeCaption(double start, double factor);
    // The caption font picked from the menu; "Sistema" stores no font.
    void pickCaptionFont(const std::string& family);
    // A caption preset by its position in `CaptionStyle::presets()`; a moved
    // caption keeps its place. One undo step.
    void applyCaptionPreset(int index);
    // The font a preset brings on this computer; nothing is the system font.
    static std::optional<std::string> presetFont(int index);
    // The preset that `look` equals, positions aside.
    static std::optional<int> currentPreset(const CaptionLook& look);
    void clearCaptionLooks();
    void clearTargetLook();
    // Replaces the selected caption's words by `text`; blank deletes them.
    void editCaption(const std::string& text);
    // Corrects the spoken piece at `index` of `spoken()`.
    void fixWord(int index, const std::string& text);
    // Cuts the picked pieces (`wordSel`) out of the video.
    void cutSelectedWords();
    // Removes every keyword emphasis and emoji mark.
    void clearMarks();
    // Removes the whole transcript.
    void clearCaptions();
    // Remembers the selected text overlay's style.
    void copyStyle();
    bool hasCopiedStyle() const { return copiedStyle.has_value(); }
    // Gives the remembered style (else the selected text's) to every text
    // overlay with `all`, else to the selected ones.
    void pasteStyle(bool all);

    // --- Markers and automatic additions (marker_commands.cpp) ---
    struct MarkerTime {
        Uuid id;
        double t = 0;  // timeline seconds
        friend bool operator==(const MarkerTime&, const MarkerTime&) = default;
    };
    // The markers that play, by timeline time.
    std::vector<MarkerTime> markerTimes() const;
    // Removes the marker at the playhead, or adds one there.
    void toggleMarker();
    // Pauses and seeks to the next (or previous) marker.
    void jumpMarker(bool forward);
    // Splits the clips at every marker.
    void splitAtMarkers();
    // The two-person layout, captions between the halves.
    void setPodcast(bool on);
    // One-click looks: a caption preset by name and three switches.
    struct Visual {
        std::string name;
        std::string captionPreset;
        bool zoom = false;         // alternating zoom
        bool sfx = false;          // sound effects
        bool progressBar = false;
    };
    // "Clássico", "Limpo" and "Impacto".
    static const std::vector<Visual>& visuals();
    void applyVisual(int index);
    // The look itself, for batch exports and the automatic edit; an index
    // outside the table changes nothing.
    static void apply(int visual, Project& to);
    // Adds zooms on the emphasised words.
    void keywordZooms();
    // Turns the zoom on every second clip on, or every clip zoom off.
    void alternateZoom();
    // Adds the end card, or removes it.
    void toggleEndCard();

    // --- Clip timeline (clip_commands.cpp) ---
    // Each command that changes the project records one undo step at once;
    // one that would change nothing records none.
    void split();
    // Removes the part of the playhead's clip before (true) or after it.
    void trimToPlayhead(bool keepAfter);
    // Removes the range between the in and out marks (either order).
    void removeMarked();
    // The selected caption's text, or else the selected clips and overlays.
    void deleteSelection();
    // Copies the selected clip to the start (true) or right after itself.
    void duplicateSelected(bool toStart);
    // One silent second holding the frame at the playhead.
    void freezeFrame();
    // Moves one edge of a clip by `by` timeline seconds, within its file.
    void trimClip(const Uuid& id, double by, bool start);
    // Moves a clip to another place in the order.
    void moveClip(const Uuid& id, double by);
    // Moves (or with `resize` stretches) an overlay on the timeline, snapping
    // to spoken pieces and cuts; a dragged member of a selected group moves all.
    void drag(const Uuid& id, double by, bool resize);
    // Every clip at one constant speed; refuses speeds not finite or not above 0.
    void setSpeedAll(double speed);
    // One clip's constant speed (1 stored absent); refuses speeds not finite or
    // not above 0. A plain change: a slider's drag is one step per pause.
    void setClipSpeed(const Uuid& id, double speed);
    // Copies settings of one clip to every other non-card clip (see clip_copy_rules.h).
    using ClipRule = std::function<void(const Clip& from, Clip& to)>;
    void applyToAll(const Uuid& from, const ClipRule& rule);
    // Opens the speed panel on the selected clip or the one under the playhead.
    void abrirVelocidade();
    struct Snapped {
        double time = 0;
        bool snapped = false;
        friend bool operator==(const Snapped&, const Snapped&) = default;
    };
    // The nearest of `times` (earliest on a tie) when strictly closer than `within`.
    static Snapped snap(double t, const std::vector<double>& times, double within);
    // Transport actions of the keyboard map (transport.cpp). Seeks are clamped
    // to the project and never write `time`: the player's observer does.
    void seekClamped(double t);
    void playPause();
    // L: 1, 2, 4; J: -1, -2, -4 (or 2 s back when the item cannot play backwards).
    void shuttleForward();
    void shuttleBackward();
    void stepPlayhead(double by);
    // Up and Down: the previous or next clip start (or the end).
    void jumpCut(bool forward);
    // Escape: leaves the enlarged preview; false when it was not shown.
    bool leaveBigPreview();

    // --- Adding overlays (overlay_adding.cpp) ---
    // Each add anchors a new overlay at the playhead as one undo step and
    // selects it; with no clip at the playhead nothing happens.
    void add(Overlay::Kind kind);
    void addCard(CardKind kind);
    // `id` names an entry of `Composer::sounds`; an unknown id adds nothing.
    void addSound(const std::string& id);
    void addEmoji(const std::string& emoji);
    // The overlay clipboard (`copied`). Each returns whether it did anything,
    // so that a key that found nothing to do can go on to other handlers.
    bool copyOverlay();
    bool pasteOverlay();
    bool duplicateOverlay();

    // --- Overlay geometry, timing and keyframes (overlay_geometry.cpp) ---
    // Seconds from the overlay's start to the playhead when the playhead is
    // within it (1 ms either side); the time base of its keyframes.
    std::optional<double> keyTime(const Overlay& overlay) const;
    // The selected overlay's size as a resize gesture starts from: its key
    // scale when keyframed, a text's font size, a shape's size factor.
    std::optional<double> overlaySize() const;
    // Gestures: plain changes that the commit point turns into one step per pause.
    void resizeOverlay(double from, double by);
    void setKeyScale(double scale);
    // Moves the selected text, shape or windowed media, or else the captions;
    // snaps to the centre lines and shows them in `guides`.
    void moveText(double y, std::optional<double> x);
    void setRotation(double degrees);
    // Discrete commands: one undo step each.
    void addKey();
    void clearKeys();
    void setOverlayStart(double start, bool keepEnd);
    void setOverlayEnd(double end);

    // --- Overlay text, styles, logo and LUT (overlay_text.cpp) ---
    // Selects the text overlay `id`, pauses, brings the playhead inside it
    // and asks the canvas to open it for typing (`pendingEdit`). Nothing for
    // another kind of overlay or one that shows nowhere.
    void editText(const Uuid& id);
    // Keeps the selected text's look at the front of the saved text styles,
    // named after its first words. Not undoable: the styles are the user's.
    void saveTextStyle();
    void deleteTextStyle(const Uuid& id);
    // Plays from 0.5 s before the selected overlay.
    void playOverlay();
    // Asks for a picture and makes it the project's logo, where it lies.
    void chooseLogo();
    // Asks for a cube LUT file and calls `useLUT` with it.
    void chooseLUT();
    // Copies a cube file into `lutFolder()` and makes it the project's colour
    // look, clearing a named look, as one undo step. A file that is not a
    // cube text sets `error` and changes nothing.
    void useLUT(const std::filesystem::path& file);
    // The projects folder + "LUTs": copies shared by every project.
    static std::filesystem::path lutFolder();

    // --- Template files and recents (template_files.cpp) ---
    struct Recent {
        std::filesystem::path url;
        TimePoint date;  // content modification; the distant past when unreadable
    };
    static constexpr const char* templateExtension = "tovikmodelo";
    // The projects folder + "Modelos".
    static std::filesystem::path templatesFolder();
    // Writes the open project's template as "<name>.tovikmodelo", replacing
    // one of that name. A name of blanks does nothing.
    void saveTemplate(const std::string& name);
    // The template files, sorted by file name (upper case first). Never fails.
    static std::vector<std::filesystem::path> templates();
    // Applies a template file to the project as one undo step.
    void applyTemplate(const std::filesystem::path& file);
    // Asks for a video and loads it as a new project with the template applied.
    void newFromTemplate(const std::filesystem::path& file);
    // The project files of the projects folder, newest first. Never fails.
    static std::vector<Recent> recents();
    // Copies a project file beside itself as "<name> cópia", "<name> cópia 2",
    // …; returns the copy. Throws TovikError.
    static std::filesystem::path duplicateProject(const std::filesystem::path& file);
    // Gives a project file a new name in its folder, keeping its extension;
    // never replaces a file and refuses while a live editor has it open.
    // Returns the new path. Throws TovikError.
    static std::filesystem::path renameProject(const std::filesystem::path& file, const std::string& name);

    // --- Cache folder (cache_folder.cpp) ---
    // "TOVIK Mervex" in the user's cache folder; nothing here creates it.
    static std::filesystem::path cache();
    // Bytes of every file under the cache folder, symbolic links not
    // followed; 0 when it cannot be walked.
    static std::uint64_t cacheSize();
    // Asks, then deletes the treated voices, replaced backgrounds and
    // object-removed videos. Projects are untouched: their producers make
    // the files again when needed.
    void clearCache();

    // --- Face follow (face_follow.cpp) ---
    struct Faced {
        Project project;
        int found = 0;  // clips that received a face
    };
    // Finds the face in about one frame per second of every clip and frames
    // each clip on it. Throws TovikError when a file's frames cannot be read.
    static QCoro::Task<Faced> withFaces(Project project);

    // --- Automatic edit (auto_edit.cpp) ---
    // The filler words of a comma-separated list: empty pieces dropped, each trimmed.
    static std::vector<std::string> fillerWords(const std::string& list);
    // Timed words of every source file with sound, in the project's language.
    static QCoro::Task<std::vector<Word>> transcribe(Project project);
    // The whole automatic edit on a copy; reports Portuguese step texts.
    static QCoro::Task<Project> autoEdit(Project project, std::vector<std::string> fillers, double minSilence,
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
    // The engines these commands run on (see auto_edit_engines.h): the real
    // ones, levels read through `services().media`, unless others were set.
    AutoEditEngines autoEditEngines() const;
    void setAutoEditEngines(AutoEditEngines engines);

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

    // --- Batch editing (batch.cpp) ---
    void batch();
    // Edits each video into a new project file and queues its export into `folder`.
    void runBatch(std::vector<Url> videos, Url folder);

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
    CaptionScope captionScope() const { return captionScope_; }
    void setCaptionScope(CaptionScope v);
    const std::optional<Uuid>& pendingEdit() const { return pendingEdit_; }
    void setPendingEdit(std::optional<Uuid> v);
    int agendadosVersao() const { return agendadosVersao_; }
    void setAgendadosVersao(int v);
    const std::vector<SavedTextStyle>& myStyles() const { return myStyles_; }
    void setMyStyles(std::vector<SavedTextStyle> v);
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
    const std::shared_ptr<const Referencia>& referencia() const { return referencia_; }
    void setReferencia(std::shared_ptr<const Referencia> v);
    const std::vector<ChatLine>& dravLog() const { return dravLog_; }
    void setDravLog(std::vector<ChatLine> v);
    bool dravPensando() const { return dravPensando_; }
    void setDravPensando(bool v);
    bool showSilence() const { return showSilence_; }
    void setShowSilence(bool v);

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
    void captionScopeChanged();
    void pendingEditChanged();
    void agendadosVersaoChanged();
    void myStylesChanged();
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
    void guidesChanged();
    void voiceOverSinceChanged();
    void levelsChanged();
    void captionsChanged();
    void thumbsChanged();
    void stripsChanged();
    void vistosChanged();
    void referenciaChanged();
    void dravLogChanged();
    void dravPensandoChanged();
    void showSilenceChanged();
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
    // Shows what the preview build could not draw as a notice, once per list.
    void tellNotDrawn(const Composer::Built& built);
    std::vector<std::string> notDrawnTold_;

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
    std::shared_ptr<const AutoEditEngines> autoEditEngines_;
    // motion_commands.cpp
    std::shared_ptr<const MotionEngines> motionEngines_;
    // Renders one motion overlay into the motion cache with progress under
    // `label`; an overlay off the timeline or with no length left is skipped.
    QCoro::Task<> draw(Overlay overlay, std::string label, std::optional<Project> in);
    // Reads a file's levels into `levels` unless it has an entry; a failure stores none.
    QCoro::Task<> measureLevels(Url file);
    // Transcribes the project as a step of its own when it has no words.
    QCoro::Task<> wordsFirst();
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
    CaptionScope captionScope_ = CaptionScope::all;
    std::optional<Uuid> pendingEdit_;
    int agendadosVersao_ = 0;
    std::vector<SavedTextStyle> myStyles_;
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
    Guides guides_;
    std::optional<TimePoint> voiceOverSince_;
    Levels levels_;
    std::vector<Caption> captions_;
    std::map<std::string, Image> thumbs_;
    Strips strips_;
    UrlMap vistos_;
    std::shared_ptr<const Referencia> referencia_;
    std::vector<ChatLine> dravLog_;
    bool dravPensando_ = false;
    bool showSilence_ = false;

    // The feature objects: made after the core state, gone before it.
    std::unique_ptr<Sheets> sheets_;
    // owned: exports

    // owned: account

    // owned: templates

    // owned: explainer

    // owned: agent
    std::unique_ptr<Agent> agent_;
    friend class Agent;

    // owned: recording

    // owned: processing

    // owned: motion

    // owned: files

    // owned: previews

    // owned: automatic

    // owned: timeline

    // owned: captions

    // owned: overlays
};

}  // namespace tovik
