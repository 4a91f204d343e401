// The AI's short pieces of the talk: suggested clips for the AI panel, the
// best hook copied to the start, and versions of the export each opening
// with a different hook.
#include "ai/ai.h"
#include "document/carried_range.h"
#include "document/tovik_error.h"
#include "editor/ai_engines.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

namespace {

// Shared by two commands that treat an empty answer differently: aiHook shows it as a plain
// notice, exportHooks throws it as an error.
constexpr const char* noHookSentence = "Nenhuma frase curta boa para gancho";

std::string cutsPlural(std::size_t n) { return n == 1 ? "" : "s"; }

// A timeline range chosen on `then`, where the same source plays on `now`.
// Nothing when it no longer plays whole from one file.
std::optional<std::pair<double, double>> carried(const Project& then, const Project& now, std::pair<double, double> range) {
    // Equal projects need no trip through source time, so the range comes back exactly as it was
    // given.
    if (then == now) return range;
    auto [a, b] = range;
    // The range goes from timeline to source file time on the old project, then back to timeline
    // on the new one. For 10 to 12, the ends looked up are 10 and 11.999.
    std::optional<Project::SourcePoint> from = then.sourceTime(a);
    // The end itself may be the end of the video, where nothing plays.
    std::optional<Project::SourcePoint> to = then.sourceTime(std::max(a, b - 0.001));
    // Fails when either end plays nothing, when the ends lie in different files, or when the end
    // comes earlier in the source than the start, as reordered clips can cause.
    if (!from || !to || from->file != to->file || to->time < from->time) return std::nullopt;
    // Gives back the 0.001 taken off the end above, so the range doesn't shrink each time it is
    // carried.
    return now.timelineRange(from->time, to->time + 0.001, from->file);
}

// `cuts` read on `then`, in times of `now`; those that no longer play go.
std::vector<AI::Cut> carriedCuts(const std::vector<AI::Cut>& cuts, const Project& then, const Project& now) {
    if (then == now) return cuts;
    std::vector<AI::Cut> out;
    // Each cut is copied whole and only its start and end are rewritten, so its other fields
    // survive the move.
    for (AI::Cut c : cuts)
        if (auto range = carriedRange(then, now, c.start, c.end)) {
            c.start = range->first, c.end = range->second;
            out.push_back(std::move(c));
        }
    return out;
}

}  // namespace

// Keeps two lists: found_ in the times of foundOn_, the project the cuts were read on, and cuts_
// in the times of the current project. Without `on`, the caller promises that the cuts are already
// in current times.
void Agent::setCuts(std::vector<AI::Cut> v, std::shared_ptr<const Project> on) {
    found_ = std::move(v);
    foundOn_ = on ? std::move(on) : editor_.projectRef();
    std::vector<AI::Cut> now = found_;
    if (*foundOn_ != editor_.project()) now = carriedCuts(found_, *foundOn_, editor_.project());
    assign(cuts_, std::move(now), &Agent::cutsChanged);
}

// Runs on each project change. It starts again from found_ instead of cuts_, so a cut dropped by
// one edit returns when an undo makes its source play again, and repeated edits don't pile up
// rounding.
void Agent::followProject() {
    // Also guards the dereference below: foundOn_ is set together with found_, so it may be null
    // while found_ is empty.
    if (found_.empty()) return;
    std::vector<AI::Cut> now = carriedCuts(found_, *foundOn_, editor_.project());
    if (now != cuts_) assign(cuts_, std::move(now), &Agent::cutsChanged);
}

void Agent::findCuts() {
    editor_.work("A IA está lendo a fala…", [this](CancelToken cancel) -> QCoro::Task<> {
        // Held across the wait, because the answer's times only make sense on the project the AI
        // was given.
        const auto asked = editor_.projectRef();
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, asked] { return AI::moments(*asked, {}, std::nullopt, providers); };
        std::vector<AI::Cut> found = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        // Counted before the list is moved away below. It is the number the AI found; the panel
        // may show fewer if edits made meanwhile removed some.
        const std::size_t n = found.size();
        setCuts(std::move(found), asked);
        editor_.setNotice(n == 0 ? std::string("Nenhum trecho bom achado")
                         : std::to_string(n) + " corte" + cutsPlural(n) + " sugerido" + cutsPlural(n));
    });
}

void Agent::moreCuts(const std::string& topic) {
    editor_.work("A IA está procurando mais cortes…", [this, topic](CancelToken cancel) -> QCoro::Task<> {
        std::optional<std::string> focus;
        if (!topic.empty()) focus = topic;
        const auto asked = editor_.projectRef();
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, asked, existing = cuts(), focus] {
            return AI::moments(*asked, existing, focus, providers);
        };
        std::vector<AI::Cut> found = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        const std::size_t n = found.size();
        // Read again after the wait, not taken from the job's copy, so changes made to the list
        // meanwhile are kept.
        std::vector<AI::Cut> all = cuts();
        for (const AI::Cut& c : carriedCuts(found, *asked, editor_.project())) all.push_back(c);
        // No project is passed, so the merged list is taken to be in current times. That is why
        // the new cuts are carried over before they join the old ones.
        setCuts(std::move(all));
        editor_.setNotice(n == 0 ? std::string("Nenhum corte novo")
                                 : std::to_string(n) + " corte" + cutsPlural(n) + " a mais");
    });
}

void Agent::aiHook() {
    editor_.work("A IA está escolhendo o gancho…", [this](CancelToken cancel) -> QCoro::Task<> {
        Project asked = editor_.project();
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, asked] { return AI::hooks(asked, providers); };
        std::vector<std::pair<double, double>> hooks = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        // The times were found on the project the job started with; edits
        // made meanwhile move them.
        std::optional<std::pair<double, double>> hook;
        if (!hooks.empty()) hook = carried(asked, editor_.project(), hooks.front());
        // Covers both an empty answer and a first hook that an edit has since broken up; the later
        // hooks are not tried.
        if (!hook) {
            editor_.setNotice(std::string(noHookSentence));
            co_return;
        }
        editor_.change([&](Project& p) { p.copyToStart(hook->first, hook->second); });
        editor_.player().seek(0);
        editor_.setNotice("Gancho no começo (Ctrl+Z desfaz)");
    });
}

void Agent::exportHooks() {
    if (!editor_.project().source) return;
    auto chosen = [](Editor& e, Editor::ChosenPath folder) {
        if (!folder) return;
        std::string base = e.exports().documentBaseName();
        e.work("A IA está escolhendo os ganchos…",
               [&e, snapshot = e.project(), base, folder = *folder](CancelToken cancel) -> QCoro::Task<> {
                   auto job = [providers = e.agent().aiEngines().providers().stoppedBy(cancel.flag()), cancel, snapshot] {
                       return AI::hooks(snapshot, providers);
                   };
                   std::vector<std::pair<double, double>> hooks = co_await onWorker(std::move(job));
                   if (cancel.cancelled()) co_return;
                   if (hooks.empty()) throw TovikError(noHookSentence);
                   for (std::size_t i = 0; i < hooks.size(); ++i) {
                       // A fresh copy for each hook; reusing one would stack the earlier hooks at
                       // the start of the later versions.
                       Project version = snapshot;
                       version.copyToStart(hooks[i].first, hooks[i].second);
                       // Numbered from 1: with the base name "aula", the first two files are "aula
                       // - gancho 1.mp4" and "aula - gancho 2.mp4".
                       const std::string name = base + " - gancho " + std::to_string(i + 1) + ".mp4";
                       e.exports().enqueue(std::move(version), Url::file((folder / name).string()), std::nullopt, std::nullopt,
                                 false);
                   }
                   e.setNotice(std::to_string(hooks.size()) + " versões com ganchos diferentes na fila");
               });
    };
    editor_.shell().chooseFolder("", "Exportar aqui", editor_.onAnswer<Editor::ChosenPath>(chosen));
}

}  // namespace tovik
