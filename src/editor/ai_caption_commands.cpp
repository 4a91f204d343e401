// The AI's work on the captions: review, keywords, emojis and translation,
// each replacing the project with the task's result as one undo step, and
// the quick fixes of the publish checkup.
#include "ai/ai.h"
#include "editor/auto_edit.h"
#include "editor/timeline.h"
#include "editor/ai_engines.h"
#include "editor/agent.h"
#include "editor/step_if_changed.h"
#include "document/auto_additions.h"
#include "editor/editor.h"
#include "editor/recording.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

namespace {

// Runs the caption tasks of the AI and the check-up's fixes, and tells the user the outcome in a
// notice. The AI commands share one path: Editor::work starts a coroutine, a copy of the project
// goes to a worker, and the result replaces the project through Editor::change unless the task was
// cancelled meanwhile. resolve maps a fix to the command that carries it out; only the rhythm fix
// is worked out here, in quickenRhythm.
std::string captionPlural(int n) { return n == 1 ? "" : "s"; }

}  // namespace

void Agent::reviewCaptions() {
    editor_.work("A IA está revisando as legendas…", [this](CancelToken cancel) -> QCoro::Task<> {
        // The captures are made before the job leaves for the worker: it gets its own copy of the
        // project, so it never reads the one being edited. The providers are tied to the cancel
        // flag, which lets a cancel reach the job while it runs.
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] {
            return AI::review(copy, providers);
        };
        AI::Reviewed reviewed = co_await onWorker(std::move(job));
        // Checked after the wait and before any change, so a cancelled task leaves project and
        // notice alone even if its result arrived.
        if (cancel.cancelled()) co_return;
        const int n = reviewed.fixed;
        // Nothing corrected means no edit, so undo gets no empty step and edits made during the
        // wait stay.
        if (n < 1) {
            editor_.setNotice("Legendas revisadas: nada a corrigir");
            co_return;
        }
        // Edits made while the AI read are replaced; the step brings them back.
        editor_.change([&](Project& p) { p = std::move(reviewed.project); });
        // Noun and participle both take the plural: "1 frase corrigida", "3 frases corrigidas".
        editor_.setNotice(std::to_string(n) + " frase" + captionPlural(n) + " corrigida" + captionPlural(n) +
                          " (Ctrl+Z desfaz)");
    });
}

void Agent::aiKeywords() {
    editor_.work("A IA está escolhendo as palavras-chave…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] {
            return AI::keywords(copy, providers);
        };
        AI::Marked marked = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        // Unlike the review, zero has no exit of its own: the result is still put in place and the
        // notice reads "0 palavras-chave".
        const int n = marked.count;
        editor_.change([&](Project& p) { p = std::move(marked.project); });
        // The plural goes inside the compound, before "-chave".
        editor_.setNotice(std::to_string(n) + " palavra" + captionPlural(n) + "-chave em destaque (Ctrl+Z desfaz)");
    });
}

void Agent::aiEmojis() {
    editor_.work("A IA está escolhendo os emojis…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] {
            return AI::emojis(copy, providers);
        };
        AI::Marked marked = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        const int n = marked.count;
        editor_.change([&](Project& p) { p = std::move(marked.project); });
        editor_.setNotice(std::to_string(n) + " emoji" + captionPlural(n) + " na legenda (Ctrl+Z desfaz)");
    });
}

void Agent::translate(const std::string& to, bool keepOriginal) {
    // `to` is captured by value: the caller's string may be gone by the time the coroutine or the
    // worker reads it.
    editor_.work("Traduzindo as legendas…", [this, to, keepOriginal](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project(), to, keepOriginal] {
            return AI::translated(copy, to, keepOriginal, providers);
        };
        // The result is a bare project with no count, so the notice depends only on keepOriginal.
        Project result = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        editor_.change([&](Project& p) { p = std::move(result); });
        editor_.setNotice(keepOriginal ? "Legenda em 2 idiomas (Ctrl+Z desfaz)"
                                       : "Legendas traduzidas (Ctrl+Z desfaz)");
    });
}

namespace {

std::string zooms(int n, const std::string& where) { return std::to_string(n) + (n == 1 ? " zoom " : " zooms ") + where; }

// The check-up's fix of its rhythm, one step: the alternating zoom when no
// clip has a zoom, else the keyword zooms; then zooms where nothing changes
// on screen for long, as many as make the check pass. The alternating zoom
// alone only marks cuts the check already counts.
void quickenRhythm(Editor& editor) {
    const auto& clips = editor.project().clips;
    // Read before the edit and kept, because alternateZoom may set the very scales it looks for,
    // and the notices below must describe the state from before.
    const bool zoomed = std::any_of(clips.begin(), clips.end(), [](const Clip& c) { return c.scale.has_value(); });
    int keywords = 0, more = 0;
    // The lambda fills both counts by reference; they are read only after stepIfChanged has
    // returned.
    const bool changed = stepIfChanged(editor, [&](Project& p) {
        if (zoomed) {
            std::vector<Overlay> made = p.keywordZooms();
            keywords = int(made.size());
            p.overlays.insert(p.overlays.end(), made.begin(), made.end());
        } else {
            p.alternateZoom(true);
        }
        // Has to follow the first zooms: it looks at the project with them already in, so it adds
        // only what is still lacking.
        std::vector<Overlay> made = rhythmZooms(p);
        more = int(made.size());
        p.overlays.insert(p.overlays.end(), made.begin(), made.end());
    });
    if (!changed) {
        // Clips already zoomed, no keyword to zoom on and no still stretch to fill: the user is
        // told what to do first. Without zoomed clips an unchanged project ends silently.
        if (zoomed) editor.setNotice("Destaque as palavras-chave antes (aba IA)");
        return;
    }
    // Starts empty when the clips were zoomed but no keyword zoom was made; the next line then
    // leaves out the " e ". With 3 and 2 it reads "3 zooms nas palavras-chave e 2 zooms onde nada
    // mudava".
    std::string said = !zoomed ? "Zoom alternado nos cortes" : keywords > 0 ? zooms(keywords, "nas palavras-chave") : "";
    if (more > 0) said += (said.empty() ? "" : " e ") + zooms(more, "onde nada mudava");
    editor.setNotice(said + " (Ctrl+Z desfaz)");
}

}  // namespace

void Agent::resolve(Project::Check::Fix fix) {
    using Fix = Project::Check::Fix;
    // There is no default, so a compiler that warns about unhandled enumerators can point here
    // when a new fix is added.
    switch (fix) {
    case Fix::captions: editor_.automatic().autoCaptions(); return;
    case Fix::silence: editor_.automatic().cutSilence(); return;
    case Fix::title: aiTitle(); return;
    case Fix::cta: aiCallToAction(); return;
    case Fix::rhythm: quickenRhythm(editor_); return;
    case Fix::voice: editor_.recording().setVoice(true); return;
    }
}

}  // namespace tovik
