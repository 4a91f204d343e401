// The export commands: each asks the shell for a target, builds one or more
// jobs on copies of the project and hands them to the export queue. Only the
// SubRip captions are written at once. Also the file-name rules every export
// shares.
#include "editor/exports.h"
#include "editor/agent.h"

#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/timeline.h"

#include "document/enum_table.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "editor/atomic_file.h"
#include "editor/reported.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

const Shell::FileTypes kAudio{.audio = true, .extensions = {"m4a"}};
const Shell::FileTypes kSubRip{.extensions = {"srt"}};

// Drops the last extension alone: "aula.final.mp4" gives "aula.final".
std::string baseName(const Url& url) { return std::filesystem::path(url.lastComponent()).stem().string(); }

Url inFolder(const std::filesystem::path& folder, const std::string& name) {
    return Url::file((folder / name).string());
}

}  // namespace

// Replaces the characters that file systems reserve with "-", cuts to 60 graphemes, then trims
// spaces and tabs: " a/b: c? " becomes "a-b- c-". Blank text gives "", so a caller that needs a
// name must have its own fallback.
std::string Exports::safe(std::string_view text) {
    std::u32string chars = unicode::decode(text);
    for (auto& c : chars) {
        switch (c) {
            case U'/': case U':': case U'\\': case U'?': case U'*': case U'"': case U'<': case U'>': case U'|':
                c = U'-';
                break;
            default: break;
        }
    }
    std::u32string kept;
    int count = 0;
    // Counting graphemes instead of code points keeps the cut from splitting an emoji sequence or
    // parting a letter from its accent. The loop stops on the 61st.
    for (auto g : unicode::graphemes(chars)) {
        if (count++ == 60) break;
        kept += g;
    }
    // Trimming follows the cut because the cut itself can leave a space at the end. Leading blanks
    // have therefore counted towards the 60.
    size_t first = kept.find_first_not_of(U" \t");
    if (first == std::u32string::npos) return "";
    size_t last = kept.find_last_not_of(U" \t");
    return unicode::encode(std::u32string_view(kept).substr(first, last - first + 1));
}

std::string Exports::sourceBaseName() const {
    return editor_.project().source ? baseName(*editor_.project().source) : "";
}

// The saved project's name comes first, then the source movie's; with neither it is "".
std::string Exports::documentBaseName() const {
    return editor_.files().fileURL() ? baseName(*editor_.files().fileURL()) : sourceBaseName();
}

// A project without a format counts as vertical. The colon cannot stand in a Windows file name, so
// a ratio written 9:16 becomes 9x16.
std::string Exports::formatSuffix(std::optional<Format> format) {
    std::string raw(rawValue(format.value_or(Format::vertical)));
    std::replace(raw.begin(), raw.end(), ':', 'x');
    return raw;
}

// The project is read when the answer arrives, so the job copies its state at that moment, while
// the suggested name dates from the opening of the panel. This is the one command here that sends
// the agent's post along, which the queue writes beside the movie.
void Exports::exportVideo() {
    if (!editor_.project().source) return;
    auto chosen = [](Editor& e, Editor::ChosenPath to) {
        if (!to) return;
        e.exports().enqueue(e.project(), Url::file(to->string()), std::nullopt, e.agent().post(), false);
    };
    // The panel tests the target through `panelRefusal`, and `enqueue` tests it again, since the
    // project may have changed in between.
    editor_.shell().chooseCheckedSaveFile(ProjectFiles::folder(),
                                          sourceBaseName() + "-" + formatSuffix(editor_.project().format) + ".mp4",
                                          Shell::FileTypes::movie(), panelRefusal(), editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::enqueueAll(std::vector<std::pair<Project, Url>> jobs) {
    // One refused target stops them all: a set is exported whole or not at all.
    for (const auto& [project, to] : jobs)
        if (refuses(project, to.path())) return;
    // Starts after the whole set has passed: `enqueue` refuses one target at a time, so a refusal
    // at the third job would leave the first two queued.
    for (auto& [project, to] : jobs) enqueue(std::move(project), std::move(to), std::nullopt, std::nullopt, false);
}

void Exports::exportAll() {
    if (!editor_.project().source) return;
    auto chosen = [](Editor& e, Editor::ChosenPath folder) {
        if (!folder) return;
        std::string base = e.exports().documentBaseName();
        std::vector<std::pair<Project, Url>> jobs;
        for (Format format : {Format::vertical, Format::square, Format::portrait, Format::horizontal}) {
            // Only the format of the copy changes, so the open project keeps its own. The format
            // suffix keeps the four targets apart.
            Project copy = e.project();
            copy.format = format;
            jobs.emplace_back(std::move(copy), inFolder(*folder, base + "-" + formatSuffix(format) + ".mp4"));
        }
        e.exports().enqueueAll(std::move(jobs));
    };
    editor_.shell().chooseFolder("", "Exportar aqui", editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::exportRange() {
    // The marks are dereferenced after both are known to exist. They must lie more than 0.2 apart:
    // 3.0 and 3.1 are refused.
    if (!editor_.project().source || !editor_.timeline().markIn() || !editor_.timeline().markOut() ||
        std::abs(*editor_.timeline().markIn() - *editor_.timeline().markOut()) <= 0.2) {
        editor_.setError("Marque a entrada (I) e a saída (O) antes");
        return;
    }
    // The marks may be set in either order. In at 12 and out at 5 give `from` 5 and `to` 12, and
    // the job gets the pair 5 and 7, a start and a length. Both are captured now, so moving the
    // marks while the panel is open changes nothing.
    double from = std::min(*editor_.timeline().markIn(), *editor_.timeline().markOut()), to = std::max(*editor_.timeline().markIn(), *editor_.timeline().markOut());
    auto chosen = [from, to](Editor& e, Editor::ChosenPath target) {
        if (!target) return;
        e.exports().enqueue(e.project(), Url::file(target->string()), std::pair{from, to - from}, std::nullopt, false);
    };
    editor_.shell().chooseCheckedSaveFile(ProjectFiles::folder(), documentBaseName() + "-trecho.mp4",
                                          Shell::FileTypes::movie(), panelRefusal(), editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::exportVisuals() {
    if (!editor_.project().source) return;
    auto chosen = [](Editor& e, Editor::ChosenPath folder) {
        if (!folder) return;
        std::string base = e.exports().documentBaseName();
        std::vector<std::pair<Project, Url>> jobs;
        for (size_t i = 0; i < Timeline::visuals().size(); ++i) {
            // A fresh copy per visual keeps one look from building on the one before.
            Project copy = e.project();
            Timeline::apply(int(i), copy);
            // The visual's name goes in as it stands, without `safe`, so names in that table must
            // suit a file name and differ from one another.
            jobs.emplace_back(std::move(copy), inFolder(*folder, base + " - " + Timeline::visuals()[i].name + ".mp4"));
        }
        e.exports().enqueueAll(std::move(jobs));
    };
    editor_.shell().chooseFolder("", "Exportar aqui", editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::exportAudio() {
    if (!editor_.project().source) return;
    auto chosen = [](Editor& e, Editor::ChosenPath to) {
        if (!to) return;
        // The last argument makes the queue write sound alone; with no range it covers the whole
        // project.
        e.exports().enqueue(e.project(), Url::file(to->string()), std::nullopt, std::nullopt, true);
    };
    editor_.shell().chooseCheckedSaveFile(ProjectFiles::folder(), documentBaseName() + ".m4a", kAudio, panelRefusal(),
                                          editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::exportSRT() {
    if (!editor_.project().source || editor_.captions().empty()) {
        editor_.setError("Gere as legendas antes");
        return;
    }
    auto chosen = [](Editor& e, Editor::ChosenPath to) {
        // This export bypasses `enqueue` and the check made there, so it asks `refuses` itself
        // before writing.
        if (!to || e.exports().refuses(e.project(), *to)) return;
        try {
            writeAtomically(*to, e.project().srt());
        } catch (const std::exception& failure) {
            // No job exists to be marked as failed, so the editor's error is where the failure
            // shows.
            e.setError(reported(failure));
        }
    };
    editor_.shell().chooseCheckedSaveFile(ProjectFiles::folder(), sourceBaseName() + ".srt", kSubRip, panelRefusal(),
                                          editor_.onAnswer<Editor::ChosenPath>(chosen));
}

}  // namespace tovik
