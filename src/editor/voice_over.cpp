// Ending a voice-over: the take becomes a sound overlay where recording began,
// as one undo step. Starting one needs the capture layer, which comes later.
#include "editor/editor.h"

#include <system_error>

namespace tovik {

void Editor::stopVoiceOver() {
    if (!voiceOver) return;
    VoiceOver take = std::move(*voiceOver);
    double length = take.recorder->currentTime();
    take.recorder->stop();
    voiceOver.reset();
    setVoiceOverSince(std::nullopt);
    player().pause();
    player().setMuted(false);
    if (length > 0.3) {
        Overlay sound;
        sound.kind = Overlay::Kind::sound;
        sound.sourceStart = take.at.time;
        sound.file = take.at.file;
        sound.duration = length;
        sound.text = "Gravação";
        sound.y = 0.75;
        sound.scale = 1.25;
        sound.media = take.url;
        sound.mediaStart = 0;
        Uuid id = sound.id;
        change([&](Project& p) { p.overlays.push_back(sound); });
        setSelection(id);
    } else {
        std::error_code ignored;
        std::filesystem::remove(take.url.path(), ignored);
    }
}

}  // namespace tovik
