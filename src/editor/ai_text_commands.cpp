// The AI's texts for the video: an opening title and a call to action as
// ordinary text overlays, and the social post kept beside the project. The
// AI reads the project as the job found it; the overlay is placed on the
// project as it is when the answer arrives.
#include "ai/ai.h"
#include "compose/text_boxes.h"
#include "document/edits.h"
#include "editor/agent_support.h"
#include "editor/ai_texts.h"
#include "editor/ai_engines.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

namespace {

std::optional<Overlay> aiTextAt(const Project& p, double timeline, double duration, double size, std::string text) {
    std::optional<Project::SourcePoint> at = p.sourceTime(timeline);
    if (!at) return std::nullopt;
    Overlay o = edits::freshOverlay(Overlay::Kind::text, *at);
    o.duration = duration;
    o.text = std::move(text);
    o.y = 0.86;
    o.size = size;
    o.box = true;
    return o;
}

}  // namespace

void layAiText(Project& p, Overlay o) {
    p.overlays.push_back(std::move(o));
    if (std::optional<double> y = Composer::clearHeight(p, p.overlays.size() - 1)) p.overlays.back().y = *y;
}

std::optional<Overlay> openingTitle(const Project& p, std::string text) {
    return aiTextAt(p, 0, std::min(p.duration(), 3.0), 100, std::move(text));
}

std::optional<Overlay> closingCall(const Project& p, std::string text) {
    // Three seconds even on a shorter video: it may run past the end.
    return aiTextAt(p, std::max(p.duration() - 3, 0.0), 3, 84, std::move(text));
}

void Agent::aiTitle() {
    editor_.work("A IA está escrevendo o título…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] {
            return AI::headline(copy, providers);
        };
        std::string title = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        std::optional<Overlay> o = openingTitle(editor_.project(), std::move(title));
        if (!o) co_return;
        editor_.change([&](Project& p) { layAiText(p, std::move(*o)); });
        editor_.setNotice("Título no começo (Ctrl+Z desfaz)");
    });
}

void Agent::aiCallToAction() {
    editor_.work("A IA está escrevendo a chamada…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] { return AI::ask(copy, providers); };
        std::string call = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        std::optional<Overlay> o = closingCall(editor_.project(), std::move(call));
        if (!o) co_return;
        editor_.change([&](Project& p) { layAiText(p, std::move(*o)); });
        editor_.setNotice("Chamada no fim (Ctrl+Z desfaz)");
    });
}

void Agent::writePost() {
    editor_.work("A IA está escrevendo o post…", [this](CancelToken cancel) -> QCoro::Task<> {
        auto job = [providers = aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = editor_.project()] {
            return AI::post(copy, providers);
        };
        AI::Post written = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        setPost(std::move(written));
    });
}

}  // namespace tovik
