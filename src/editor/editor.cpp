/*
 * Builds an Editor from a set of services, keeps the list of editors that still exist, and holds
 * the setters that assign a field and then emit its signal. `create` runs the constructor first
 * and `wire` second, because wiring needs a weak pointer, which works only once a shared_ptr owns
 * the object. Preferences are read in the constructor and written back by their own setters. Saved
 * text styles go through `storeTextStyles` instead, which hands the new list to the live editors.
 */
#include "editor/editor.h"
#include "editor/agent.h"
#include "editor/render_services.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/exports.h"
#include "editor/media_processing.h"
#include "editor/motions.h"
#include "editor/recording.h"
#include "editor/sheets.h"
#include "editor/auto_edit.h"
#include "editor/overlays.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"
#include "editor/templates.h"
#include "editor/account.h"
#include "editor/explainer.h"

#include "audio/sound_lanes.h"
#include "compose/build.h"
#include "document/json_coding.h"
#include "online/atualizacao.h"
#include "online/conta.h"
#include "platform/defaults/defaults.h"
#include "platform/defaults/number_ranges.h"
#include "platform/folders/folders.h"
#include "tools/removal_service.h"

#include <QCoreApplication>

#include <fstream>
#include <sstream>

namespace tovik {

namespace {

// The user defaults of the editing preferences.
constexpr const char* kFillers = "vicios";
constexpr const char* kMinSilence = "pausaMinima";
constexpr const char* kPad = "folga";
constexpr const char* kLook = "visual";
constexpr const char* kDefaultFillers = "né, ahn, hum, hã, éé, eh, uh";

// Weak entries, so being listed here does not keep an editor alive. Expired ones stay until the
// next `create`, so readers must lock each entry and skip the nulls.
std::vector<std::weak_ptr<Editor>>& registry() {
    static std::vector<std::weak_ptr<Editor>> editors;
    return editors;
}

// Missing and undecodable text both give no look, so a damaged setting cannot stop an editor from
// being constructed.
std::optional<Look> storedLook(const Defaults& defaults) {
    auto text = defaults.text(kLook);
    if (!text) return std::nullopt;
    try {
        return decode<Look>(*text);
    } catch (const std::exception&) {
        return std::nullopt;  // left in the settings until the next assignment
    }
}

}  // namespace

EditorServices EditorServices::standard() {
    // One settings object for the main thread, shared by every window.
    static auto defaults = std::make_shared<Defaults>();
    EditorServices s;
    s.clock = std::make_shared<SystemClock>();
    s.shell = std::make_shared<HeadlessShell>();
    s.player = std::make_shared<SilentPlayer>();
    s.defaults = defaults;
    s.media = std::make_shared<StandardMedia>();
    s.removals = cachedRemovalCopies();
    // The render services are derived again for each project built, not once for the editor.
    s.build = [](const Project& p) { return Composer::build(p, renderServices(p)); };
    s.modelosFile = folders::appData() / "modelos.json";
    s.referenciasFile = folders::appData() / "referencias.json";
    // The one account of the application, never deleted.
    s.conta = std::shared_ptr<online::Conta>(&online::Conta::shared(), [](online::Conta*) {});
    s.atualizacao = std::shared_ptr<online::Atualizacao>(&online::Atualizacao::shared(), [](online::Atualizacao*) {});
    return s;
}

std::shared_ptr<Editor> Editor::create(EditorServices services) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<Editor> editor(new Editor(std::move(services)));
    auto& editors = registry();
    std::erase_if(editors, [](const std::weak_ptr<Editor>& e) { return e.expired(); });
    editors.push_back(editor);
    // Comes after registration, so the first project assignment already finds this editor in
    // `live()`.
    editor->wire();
    return editor;
}

Editor::Editor(EditorServices services) : services_(std::move(services)) {
    // Built on the first missing clock, defaults or build function and then kept, so editors that
    // lack these share the same ones. A caller that supplies all three never creates it.
    auto standard = [] {
        static EditorServices s = EditorServices::standard();
        return s;
    };
    if (!services_.clock) services_.clock = standard().clock;
    // Shell and player are made anew here rather than taken from the shared set, so each editor
    // has its own.
    if (!services_.shell) services_.shell = std::make_shared<HeadlessShell>();
    if (!services_.player) services_.player = std::make_shared<SilentPlayer>();
    if (!services_.defaults) services_.defaults = standard().defaults;
    if (!services_.media) services_.media = std::make_shared<StandardMedia>();
    if (!services_.removals) services_.removals = std::make_shared<NoObjectRemovals>();
    if (!services_.build) services_.build = standard().build;

    // Shown and committed state start as one empty snapshot, so they compare equal.
    project_ = std::make_shared<const Project>();
    committed_ = project_;

    Defaults& defaults = *services_.defaults;
    myStyles_ = SavedTextStyle::load(defaults.text(SavedTextStyle::defaultsKey));
    fillerList_ = defaults.text(kFillers).value_or(kDefaultFillers);
    // The range check covers the fallback too. Fields are set directly here: no signal is emitted
    // and nothing is written back to the settings.
    minSilence_ = withinRange(kMinSilence, defaults.number(kMinSilence).value_or(0.4));
    silencePad_ = withinRange(kPad, defaults.number(kPad).value_or(0.1));
    look_ = storedLook(defaults);
    debounce_ = services_.clock->timer();

    // The feature objects get the editor before a shared_ptr owns it, so `weak_from_this()` is
    // empty inside their constructors. A feature made further down is still null to those above
    // it; the settings are already loaded.
    sheets_ = std::make_unique<Sheets>(*this);
    exports_ = std::make_unique<Exports>(*this);
    account_ = std::make_unique<Account>(*this);
    templates_ = std::make_unique<Templates>(*this);
    explainer_ = std::make_unique<Explainer>(*this);
    agent_ = std::make_unique<Agent>(*this);
    recording_ = std::make_unique<Recording>(*this);
    processing_ = std::make_unique<MediaProcessing>(*this);
    motion_ = std::make_unique<Motions>(*this);
    files_ = std::make_unique<ProjectFiles>(*this);
    previews_ = std::make_unique<Previews>(*this);
    automatic_ = std::make_unique<AutoEdit>(*this);
    timeline_ = std::make_unique<Timeline>(*this);
    captionEditing_ = std::make_unique<CaptionEditing>(*this);
    overlays_ = std::make_unique<Overlays>(*this);
}

void Editor::wire() {
    std::weak_ptr<Editor> weak = weak_from_this();
    // The editor owns the player through its services, so a strong capture here would be a cycle
    // that keeps both alive.
    services_.player->observeTime([weak](double t) {
        if (auto editor = weak.lock()) editor->setTime(t);
    });
    // Quitting with an edit still in its pause writes it first.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Editor::flushPendingCommit);
    // The project's first value: captions at once, the commit point in 150 ms.
    projectAssigned();
}

Editor::~Editor() {
    // An edit still in its pause is written, not lost; no previews any more.
    if (debounce_ && debounce_->isActive()) {
        // The feature objects still exist while this body runs, so `files_` can write. An active
        // timer means an edit has not been recorded yet.
        debounce_->stop();
        // Compares contents, not pointers. An open batch leaves the committed state alone, but the
        // file is written either way.
        if (!batching_ && *lastPassed_ != *committed_) committed_ = lastPassed_;
        files_->write(*lastPassed_);
    }
}

// The returned pointers are strong, so no editor in the list can disappear while the caller walks
// it.
std::vector<std::shared_ptr<Editor>> Editor::live() {
    std::vector<std::shared_ptr<Editor>> editors;
    for (const auto& weak : registry())
        if (auto editor = weak.lock()) editors.push_back(std::move(editor));
    return editors;
}

// --- Settings: each assignment is stored at once ---

void Editor::setFillerList(std::string v) {
    assign(fillerList_, std::move(v), &Editor::fillerListChanged);
    // Stores the field, since `v` has been moved from.
    services_.defaults->setText(kFillers, fillerList_);
}

void Editor::setMinSilence(double v) {
    // Uses the same range key as loading, so the field and the stored number agree.
    assign(minSilence_, withinRange(kMinSilence, v), &Editor::minSilenceChanged);
    services_.defaults->setNumber(kMinSilence, minSilence_);
}

void Editor::setSilencePad(double v) {
    assign(silencePad_, withinRange(kPad, v), &Editor::silencePadChanged);
    services_.defaults->setNumber(kPad, silencePad_);
}

void Editor::setLook(std::optional<Look> v) {
    assign(look_, std::move(v), &Editor::lookChanged);
    std::optional<std::string> text;
    if (look_) {
        try {
            text = encode(*look_);
        } catch (const std::exception&) {
        }
    }
    // A look that cannot be encoded counts as none for the settings: the key is removed, while
    // `look_` keeps it for this session.
    if (text)
        services_.defaults->setText(kLook, *text);
    else
        services_.defaults->remove(kLook);
}

void Editor::saveLook(bool keep) {
    if (keep) {
        // Taken from the shown project, so it includes edits not yet committed.
        setLook(Look(project()));
        setNotice("Visual guardado: vale para os próximos vídeos");
    } else {
        setLook(std::nullopt);
        setNotice("Visual padrão esquecido");
    }
}

void Editor::storeTextStyles(const std::function<void(std::vector<SavedTextStyle>&)>& edit) {
    Defaults& defaults = *services_.defaults;
    defaults.sync();
    // `edit` works on the stored list, not on `myStyles_`, which may be older.
    auto styles = SavedTextStyle::load(defaults.text(SavedTextStyle::defaultsKey));
    edit(styles);
    auto stored = SavedTextStyle::save(styles);
    if (!stored) return;  // not writable: the stored list stays as it was
    defaults.setText(SavedTextStyle::defaultsKey, *stored);
    defaults.sync();
    // Includes this editor. `setMyStyles` only assigns and signals, so the loop does not write the
    // list again.
    for (const auto& editor : live()) editor->setMyStyles(styles);
}

// --- Plain observable setters ---

void Editor::setSelection(std::optional<Uuid> v) { assign(selection_, std::move(v), &Editor::selectionChanged); }
void Editor::setAlso(std::set<Uuid> v) { assign(also_, std::move(v), &Editor::alsoChanged); }
void Editor::setSelectedCaption(std::optional<int> v) { assign(selectedCaption_, v, &Editor::selectedCaptionChanged); }
void Editor::setVideoSize(std::optional<Size> v) { assign(videoSize_, v, &Editor::videoSizeChanged); }
void Editor::setTime(double v) { assign(time_, v, &Editor::timeChanged); }
void Editor::setBusy(std::optional<std::string> v) { assign(busy_, std::move(v), &Editor::busyChanged); }
void Editor::setError(std::optional<std::string> v) { assign(error_, std::move(v), &Editor::errorChanged); }
void Editor::setNotice(std::optional<std::string> v) {
    noticeFor_.reset();
    // Numbers each call, clearing included. If two notices in one turn get 5 and 6, the queued
    // call holding 5 finds 6 in `notices_` and does nothing; only the call holding 6 records the
    // project.
    const int mine = ++notices_;
    const bool some = v.has_value();
    assign(notice_, std::move(v), &Editor::noticeChanged);
    // A command may write its notice before its change: the project the
    // notice speaks of is the one the command's turn ends with.
    if (some)
        QMetaObject::invokeMethod(
            this,
            [this, mine] {
                if (mine == notices_ && notice_) noticeFor_ = project_;
            },
            Qt::QueuedConnection);
}
void Editor::setAba(std::optional<Aba> v) { assign(aba_, v, &Editor::abaChanged); }
void Editor::setMyStyles(std::vector<SavedTextStyle> v) { assign(myStyles_, std::move(v), &Editor::myStylesChanged); }
void Editor::setWordSel(std::optional<std::pair<int, int>> v) { assign(wordSel_, v, &Editor::wordSelChanged); }

}  // namespace tovik
