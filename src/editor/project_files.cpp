// The project file: the projects folder, new names, the autosave writer,
// Save As, closing, and the clean-up of other empty windows.
#include "document/project_file.h"
#include "editor/recording.h"
#include "editor/timeline.h"
#include "document/tovik_error.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/project_files.h"

#include "editor/atomic_file.h"
#include "editor/file_names.h"
#include "editor/reported.h"
#include "editor/same_file.h"
#include "platform/folders/folders.h"
#include "platform/media/audio_filter.h"
#include "document/project_limits.h"

#include <nlohmann/json.hpp>  // the chat history holds JSON values

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace tovik {

std::filesystem::path ProjectFiles::folder() {
    static const std::filesystem::path projects = folders::projects();
    return projects;
}

std::filesystem::path ProjectFiles::newProjectURL(const std::string& name) {
    std::filesystem::path dir = folder();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);  // the first write reports what fails
    std::string base = cleanFileName(name, "Projeto");
    std::string extension = std::string(".") + projectExtension;
    std::filesystem::path candidate = dir / (base + extension);
    // symlink_status: a dangling link still takes the name.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored)); ++n)
        candidate = dir / (base + " " + std::to_string(n) + extension);
    return candidate;
}

void ProjectFiles::setFileURL(std::optional<Url> v) {
    // What was known of the last file says nothing of another one.
    if (v != fileURL_) stamp_.reset();
    assign(fileURL_, std::move(v), &ProjectFiles::fileURLChanged);
}

std::optional<ProjectFiles::FileStamp> ProjectFiles::stampOf(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    stamp.taken = std::filesystem::file_time_type::clock::now();
    stamp.digest = media::sha256Hex(bytes);
    return stamp;
}

bool ProjectFiles::changedSince(const std::filesystem::path& file, const FileStamp& stamp) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return false;  // the write itself says what fails
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return false;
    if (size != stamp.size || written != stamp.written) return true;
    // Another write within the same tick of the file's clock (coarse on
    // some file systems) leaves size and time as they were.
    if (stamp.taken - stamp.written > std::chrono::seconds(2)) return false;
    try {
        return media::sha256Hex(readWholeFile(file, kProjectFileMaxBytes)) != stamp.digest;
    } catch (const std::exception&) {
        return true;  // it can no longer be read as this editor left it
    }
}

std::filesystem::path ProjectFiles::copyName(const std::filesystem::path& file) const {
    const std::time_t when = std::chrono::system_clock::to_time_t(editor_.clock().now());
    std::tm local{};
    localtime_r(&when, &local);
    char stampText[32];
    std::strftime(stampText, sizeof stampText, "%d-%m %Hh%M", &local);
    const std::string base = file.stem().string() + " (cópia de " + stampText + ")";
    const std::string extension = file.extension().string();
    std::filesystem::path candidate = file.parent_path() / (base + extension);
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored)); ++n)
        candidate = file.parent_path() / (base + " " + std::to_string(n) + extension);
    return candidate;
}
void ProjectFiles::setSavedAt(std::optional<TimePoint> v) { assign(savedAt_, v, &ProjectFiles::savedAtChanged); }

void ProjectFiles::write(const Project& p) {
    if (!fileURL_ || !p.source) return;
    std::filesystem::path file = fileURL_->path();
    try {
        std::string text = withPrints(projectFileText(p, file), p, prints_, file);
        if (file.empty()) throw TovikError("Não deu para salvar o projeto.", fileURL_->text());
        if (stamp_ && changedSince(file, *stamp_)) {
            // Another process wrote the file since: its file stays, and this
            // editor's work goes to a copy beside it, saved to from now on.
            const std::filesystem::path copy = copyName(file);
            writeAtomically(copy, text, /*replace=*/false);
            const std::string theirs = file.filename().string();
            file = copy;
            setFileURL(Url::file(copy.string()));
            editor_.setNotice("Outro programa salvou " + theirs + " enquanto o projeto estava aberto. O arquivo dele "
                              "ficou como está, e o que você fez aqui foi salvo em " + copy.filename().string() + ".");
        } else {
            writeAtomically(file, text);
        }
        stamp_ = stampOf(file, text);
    } catch (const std::exception& e) {
        editor_.setError(reported(e));
        return;
    }
    TimePoint now = editor_.clock().now();
    setSavedAt(now);
    if (now > lastVersion_ + std::chrono::seconds(snapshotSpacingSeconds)) {
        lastVersion_ = now;
        try {
            keepVersion(file, snapshotsKept, now);
        } catch (const std::exception&) {
            // a missing snapshot is no reason to bother the user
        }
    }
}

void ProjectFiles::saveAs() {
    const Project& project = editor_.project();
    if (!project.source) return;
    std::filesystem::path video = project.source->path();
    std::filesystem::path named = fileURL_ ? std::filesystem::path(fileURL_->path()) : video;
    Shell::FileTypes types;
    types.extensions = {projectExtension};
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (!file || file->empty()) return;
        if (replacedInput(*file, filesOf(f.editor_.project()))) {
            f.editor_.setError(projectFileSentence("salvar o projeto em", *file));
            return;
        }
        f.setFileURL(Url::file(std::filesystem::absolute(*file).string()));
        f.write(f.editor_.project());
    };
    // The panel refuses a file the project reads before it asks to replace it.
    auto refused = [weak = editor_.weak_from_this()](const std::filesystem::path& file) -> std::optional<std::string> {
        auto editor = weak.lock();
        if (!editor || !replacedInput(file, filesOf(editor->project()))) return std::nullopt;
        return projectFileSentence("salvar o projeto em", file);
    };
    editor_.shell().chooseCheckedSaveFile(video.parent_path(), named.stem().string() + "." + projectExtension, types,
                                          refused, answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::closeProject() {
    Editor& e = editor_;
    if (e.recording().voiceOver) e.recording().stopVoiceOver();
    e.player().pause();
    // Whatever is still waiting out its pause belongs to the file being closed.
    e.flushPendingCommit();
    e.committed_ = std::make_shared<const Project>();
    e.setProject(std::make_shared<const Project>());
    e.resetHistory(e.committed_);
    setFileURL(std::nullopt);
    setSavedAt(std::nullopt);
    prints_.clear();
    e.setSelection(std::nullopt);
    e.setAlso({});
    e.setSelectedCaption(std::nullopt);
    e.setWordSel(std::nullopt);
    e.timeline().setMarkIn(std::nullopt);
    e.timeline().setMarkOut(std::nullopt);
    e.agent().setCuts({});
    e.agent().setPost(std::nullopt);
    e.setNotice(std::nullopt);
    e.agent().setChatLog({});
    e.agent().chatHistory.clear();
    e.timeline().setBigPreview(false);
    e.setAba(Aba::modelos);
}

void ProjectFiles::closeOtherEmptyWindows() {
    std::weak_ptr<Editor> weak = editor_.weak_from_this();
    auto check = [weak] {
        auto caller = weak.lock();
        if (!caller) return;
        for (const auto& editor : Editor::live()) {
            if (editor == caller || editor->project().source || editor->busy()) continue;
            if (!editor->shell().hasWindow()) continue;
            editor->shell().closeWindow();
        }
    };
    // The system may open the file's window a moment after asking.
    for (int ms : {0, 600, 1500}) editor_.clock().after(ms, check);
}

}  // namespace tovik
