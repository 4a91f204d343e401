#pragma once
// Recording: the microphone voice-over over the playing video, narration
// spoken by the computer's voice, the voice clean-up and effect, and what
// the recorder screen needs (its recorder, the AI script, the spoken
// preview). Takes become sound overlays as one undo step each.
#include "document/progress.h"
#include "document/project.h"
#include "editor/clock.h"
#include "editor/feature.h"
#include "platform/tts/tts.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace tovik {

class Recorder;

// The running microphone recording of a voice-over.
class VoiceRecorder {
public:
    virtual ~VoiceRecorder() = default;
    // Seconds recorded so far.
    virtual double currentTime() const = 0;
    virtual void stop() = 0;
};

class Recording : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    struct VoiceOver {
        std::shared_ptr<VoiceRecorder> recorder;
        Project::SourcePoint at;  // where on the project recording started
        Url url;                  // the recording file
    };

    // --- Voice-over (voice_over.cpp) ---
    // Records a voice-over from the microphone at the playhead.
    void startVoiceOver();
    void stopVoiceOver();
    std::optional<VoiceOver> voiceOver;
    // When the running voice-over started; nothing when none runs.
    const std::optional<TimePoint>& voiceOverSince() const { return voiceOverSince_; }
    void setVoiceOverSince(std::optional<TimePoint> v);

    // --- Narration (narration_commands.cpp) ---
    // Speaks the trimmed text with the voice (none or not installed: the
    // default voice of the project's language, else "pt-BR") at `rate`, and
    // adds it as a sound overlay at `at` (timeline seconds; none: the
    // playhead), as one step. An empty text, or a moment without a clip,
    // does nothing.
    void addNarration(const std::string& text, std::optional<std::string> voice, float rate,
                      std::optional<double> at = std::nullopt);
    // The voices installed for a language, for the narration sheet.
    static std::vector<tts::Voice> voices(const std::string& language);
    // A text spoken without recording it: the samples, synthesised on a
    // worker; nothing when `cancel` was raised first or the voice failed
    // (logged; the preview simply stays silent).
    struct Spoken {
        std::vector<std::int16_t> samples;  // mono
        int sampleRate = 22050;
    };
    static QCoro::Task<std::optional<Spoken>> speakPreview(tts::Request request, CancelToken cancel);

    // --- Voice treatment (voice_commands.cpp) ---
    // The clean-up switch and the voice effect: when the new setting needs a
    // treated voice, every source file's is rendered first (a job with
    // progress), then the project changes as one undo step.
    void setVoice(bool on);
    void setVoiceEffect(std::optional<VoiceEffect> effect);

    // --- The recorder screen (recording_screen.cpp) ---
    // A recorder over the editor's clock and devices, owned by `parent`.
    Recorder* makeRecorder(QObject* parent) const;
    // An AI-written script on `assunto` in the way the open video speaks;
    // `error` holds the sentence to show when none came.
    struct Script {
        std::optional<std::string> text;
        std::string error;
    };
    QCoro::Task<Script> writeScript(std::string assunto) const;

signals:
    void voiceOverSinceChanged();

private:
    void prepareVoice(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                      std::function<void(Project&)> apply);
    // Renders (or finds in the cache) the treated voice of each source file
    // that has sound, in turn, on a thread of its own, showing the job's
    // `label` ("Tratando a voz (i de n)… NN%") while the editor is busy.
    QCoro::Task<> treatVoices(bool enhanced, std::optional<VoiceEffect> effect, std::string label,
                              CancelToken cancel = {});

    std::optional<TimePoint> voiceOverSince_;
};

}  // namespace tovik
