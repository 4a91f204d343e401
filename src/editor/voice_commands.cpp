// The voice clean-up switch and the voice effect picker. The treated voices
// are rendered before the setting changes, so the preview never waits on a
// render and one undo step takes the whole change back.
#include "editor/recording.h"

#include "editor/editor.h"

#include "audio/voice.h"
#include "editor/worker.h"
#include "platform/media/asset.h"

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

void Recording::prepareVoice(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                             std::function<void(Project&)> apply) {
    Editor& ed = editor_;
    ed.work(std::move(label), [&ed, enhanced, effect, apply = std::move(apply)]() -> QCoro::Task<> {
        const std::vector<Url> files = ed.project().files();
        const std::size_t n = files.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::function<void(double)> progress =
                ed.showProgress("Preparando a voz (" + std::to_string(i + 1) + " de " + std::to_string(n) + ")…");
            auto job = [file = files[i], enhanced, effect, progress] {
                if (!media::probe(file.path()).audio) return;
                Voice::VoiceCache cache;
                if (effect)
                    cache.effected(file.path(), *effect, enhanced, progress);
                else
                    cache.cleaned(file.path(), progress);
            };
            co_await onWorker(std::move(job));
        }
        ed.change(apply);
    });
}

}  // namespace tovik
