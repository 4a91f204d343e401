// Voice-over: the microphone records while the video plays, muted, from the
// playhead; the take becomes a sound overlay where recording began, as one
// undo step.
#include "editor/recording.h"

#include "audio/capture_session.h"
#include "audio/narration.h"
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/reported.h"
#include "editor/take_names.h"
#include "platform/capture/devices.h"
#include "platform/folders/folders.h"

#include <system_error>

namespace tovik {

namespace {

// The running microphone take. Stopping it completes the file; dropping it
// joins the microphone's thread before the writer goes.
class MicrophoneTake : public VoiceRecorder {
public:
    double currentTime() const override { return session.takeSeconds(); }
    void stop() override {
        // A session that is no longer recording has no take to finish, but it is still closed.
        if (session.recording()) session.finishTake();
        session.close();
    }
    CaptureSession session;
};

}  // namespace

void Recording::setVoiceOverSince(std::optional<TimePoint> v) {
    assign(voiceOverSince_, v, &Recording::voiceOverSinceChanged);
}

void Recording::startVoiceOver() {
    // `voiceOver` marks a running take, so a second start leaves the first one alone.
    if (voiceOver) return;
    std::optional<Project::SourcePoint> at = editor_.project().sourceTime(editor_.time());
    if (!at) return;
    const capture::SystemDevices system;
    const capture::Devices& devices = editor_.services().devices ? *editor_.services().devices : system;
    std::optional<capture::Device> mic = devices.defaultMicrophone();
    // With no default microphone the first one listed serves. With none at all `mic` stays empty,
    // and the `hasMicrophone` check below turns that into the error shown.
    if (!mic) {
        std::vector<capture::Device> mics = devices.microphones();
        if (!mics.empty()) mic = mics.front();
    }
    auto take = std::make_shared<MicrophoneTake>();
    std::filesystem::path file;
    // Whatever can throw while the take is set up runs before `voiceOver` is set, so a failure
    // leaves no half-started state and playback untouched.
    try {
        std::filesystem::path folder = folders::created(Speech::folder());
        take->session.configure(std::nullopt, mic);
        if (!take->session.hasMicrophone()) throw TovikError("O microfone não começou a gravar");
        file = freePath(folder, voiceOverFileName(editor_.clock().now()));
        take->session.startTake(file, 128000);
    } catch (const std::exception& e) {
        editor_.setError(reported(e));
        return;
    }
    voiceOver = VoiceOver{take, *at, Url::file(file.string())};
    setVoiceOverSince(editor_.clock().now());
    // Muted before playing, so the speakers do not feed the video's sound into the microphone.
    editor_.player().setMuted(true);
    editor_.player().play();
}

void Recording::stopVoiceOver() {
    if (!voiceOver) return;
    VoiceOver take = std::move(*voiceOver);
    // Read before `stop`, which closes the session the time comes from.
    double length = take.recorder->currentTime();
    take.recorder->stop();
    // Moving the value out leaves the optional engaged; without this reset the next start would
    // return at once.
    voiceOver.reset();
    setVoiceOverSince(std::nullopt);
    editor_.player().pause();
    editor_.player().setMuted(false);
    // Seconds: a 0.25 s take is deleted, and so is one of exactly 0.3; a 0.5 s take becomes an
    // overlay.
    if (length > 0.3) {
        Overlay sound;
        sound.kind = Overlay::Kind::sound;
        // The point saved at the start, since the playhead has moved on while recording.
        sound.sourceStart = take.at.time;
        sound.file = take.at.file;
        sound.duration = length;
        sound.text = "Gravação";
        sound.y = 0.75;
        sound.scale = 1.25;
        sound.media = take.url;
        sound.mediaStart = 0;
        // The project gets a copy with this same id, which is how the new overlay is selected
        // afterwards.
        Uuid id = sound.id;
        editor_.change([&](Project& p) { p.overlays.push_back(sound); });
        editor_.setSelection(id);
    } else {
        std::error_code ignored;
        std::filesystem::remove(take.url.path(), ignored);
    }
}

}  // namespace tovik
