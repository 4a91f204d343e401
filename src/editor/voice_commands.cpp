// The voice clean-up switch and the voice effect picker. The treated voices
// are rendered before the setting changes, so the preview never waits on a
// render and one undo step takes the whole change back.
#include "editor/own_thread.h"
#include "editor/recording.h"

#include "editor/editor.h"

#include "audio/voice.h"
#include "editor/worker.h"
#include "platform/media/asset.h"

#include <QThreadPool>

#include <string>

namespace tovik {

void Recording::setVoice(bool on) {
    const std::optional<VoiceEffect> effect = editor_.project().voiceFX;
    if (!on && !effect) {
        editor_.change([](Project& p) { p.voice.reset(); });
        return;
    }
    prepareVoice(on, effect, effect ? "Aplicando o efeito na voz…" : "Tratando a voz…",
                 [on](Project& p) { p.voice = on ? std::optional<bool>(true) : std::nullopt; });
}

void Recording::setVoiceEffect(std::optional<VoiceEffect> effect) {
    const bool enhanced = editor_.project().voice.value_or(false);
    if (!enhanced && !effect) {
        editor_.change([](Project& p) { p.voiceFX.reset(); });
        return;
    }
    prepareVoice(enhanced, effect, enhanced && !effect ? "Tratando a voz…" : "Aplicando o efeito na voz…",
                 [effect](Project& p) { p.voiceFX = effect; });
}

namespace {

// The voices are rendered one file at a time on a thread of their own: the
// work pool fills with the long jobs of a newly opened video (levels,
// strips, the words heard), and a render queued behind them showed no
// progress for as long as they ran.
struct VoicesTag;
QThreadPool& voiceThread() { return ownThread<VoicesTag>(); }

// One file's treated voice, rendered on the voice thread. Not a coroutine:
// no coroutine frame holds the job, a type of no linkage.
QCoro::Task<> treatVoice(Url file, bool enhanced, std::optional<VoiceEffect> effect,
                         std::function<void(double)> progress) {
    auto job = [file = std::move(file), enhanced, effect, progress = std::move(progress)] {
        if (!media::probe(file.path()).audio) return;
        Voice::VoiceCache cache;
        if (effect)
            cache.effected(file.path(), *effect, enhanced, progress);
        else
            cache.cleaned(file.path(), progress);
    };
    return onWorker(voiceThread(), std::move(job));
}

}  // namespace

QCoro::Task<> Recording::treatVoices(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                                     CancelToken cancel) {
    Editor& ed = editor_;
    const std::vector<Url> files = ed.project().files();
    const std::size_t n = files.size();
    // The job's own words ("Aplicando o efeito na voz…"), counted when
    // there are several files.
    const std::string ellipsis = "…";
    const std::string stem = label.ends_with(ellipsis) ? label.substr(0, label.size() - ellipsis.size()) : label;
    for (std::size_t i = 0; i < n && !cancel.cancelled(); ++i) {
        std::function<void(double)> progress = ed.showProgress(
            n == 1 ? label : stem + " (" + std::to_string(i + 1) + " de " + std::to_string(n) + ")…", cancel);
        QCoro::Task<> one = treatVoice(files[i], enhanced, effect, std::move(progress));
        co_await std::move(one);
    }
}

void Recording::prepareVoice(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                             std::function<void(Project&)> apply) {
    Editor& ed = editor_;
    ed.work(label, [&ed, enhanced, effect, label, apply = std::move(apply)](CancelToken cancel) -> QCoro::Task<> {
        co_await ed.recording().treatVoices(enhanced, effect, label, cancel);
        if (cancel.cancelled()) co_return;
        ed.change(apply);
    });
}

}  // namespace tovik
