// Narration: a text spoken by the computer's voice becomes a sound overlay
// at a moment of the video, as one undo step.
#include "editor/recording.h"

#include "audio/narration.h"
#include "editor/editor.h"
#include "editor/reported.h"
#include "editor/worker.h"

#include <span>

namespace tovik {

namespace {

// A fixed ASCII list, independent of the locale. The bytes of accented UTF-8 letters match none of
// these, whereas std::isspace is undefined for negative char values.
bool narrationBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// For "  oi \n" the bounds close in to 2 and 4, leaving "oi". In an all-blank text they meet,
// which gives an empty string and makes addNarration stop.
std::string narrationTrimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && narrationBlank(text[first])) ++first;
    while (last > first && narrationBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

void Recording::addNarration(const std::string& text, std::optional<std::string> voice, float rate,
                             std::optional<double> at) {
    std::string spoken = narrationTrimmed(text);
    if (spoken.empty()) return;
    // The place is settled before the voice is recorded, so moving the playhead meanwhile doesn't
    // move the narration. A moment on no clip ends the command.
    std::optional<Project::SourcePoint> where = editor_.project().sourceTime(at.value_or(editor_.time()));
    if (!where) return;
    std::string language = editor_.project().language.value_or("pt-BR");
    // The editor may be gone by the time the voice is done; the weak pointer lets the task notice
    // that instead of keeping it alive.
    std::weak_ptr<Editor> weak = editor_.weak_from_this();
    editor_.work("Gravando a narração…",
                 [weak, spoken, voice, rate, language, where = *where](CancelToken cancel) -> QCoro::Task<> {
        auto speak = [spoken, voice, rate, language, cancel] {
            return Speech::record(spoken, voice, rate, language, cancel.flag());
        };
        Speech::Recording made = co_await onWorker(std::move(speak));
        auto self = weak.lock();
        if (!self || cancel.cancelled()) {
            // Stopped after the voice was written: the file is no one's.
            std::error_code ignored;
            if (cancel.cancelled()) std::filesystem::remove(made.url, ignored);
            co_return;
        }
        Overlay sound;
        sound.kind = Overlay::Kind::sound;
        // Kept as a moment of the source file, not of the timeline, so the sound stays with the
        // picture it was spoken over.
        sound.sourceStart = where.time;
        sound.file = where.file;
        sound.duration = made.duration;
        sound.text = spoken;
        sound.y = 0.75;
        sound.scale = 1.25;
        sound.media = Url::file(made.url.string());
        sound.mediaStart = 0;
        // The pushed copy carries the same id, which is how the new overlay can be selected
        // afterwards.
        Uuid id = sound.id;
        self->change([&](Project& p) { p.overlays.push_back(sound); });
        self->setSelection(id);
    });
}

std::vector<tts::Voice> Recording::voices(const std::string& language) { return Speech::voices(language); }

// Gathers the speech in memory and writes no overlay. Failure, cancelling and a voice that yields
// no samples all come back as nothing.
QCoro::Task<std::optional<Recording::Spoken>> Recording::speakPreview(tts::Request request, CancelToken cancel) {
    auto speak = [request, cancel]() -> std::optional<Spoken> {
        Spoken out;
        try {
            tts::speak(request, [&](std::span<const std::int16_t> block, int sampleRate) {
                out.sampleRate = sampleRate;
                out.samples.insert(out.samples.end(), block.begin(), block.end());
                // Returning false asks the voice to stop, so a cancel takes effect at the next
                // block.
                return !cancel.cancelled();
            });
        } catch (const std::exception& e) {
            reported(e);
            return std::nullopt;
        }
        if (cancel.cancelled() || out.samples.empty()) return std::nullopt;
        return out;
    };
    std::optional<Spoken> spoken = co_await onWorker(std::move(speak));
    // Catches a cancel that came after the worker's own last check but before this task resumed.
    if (cancel.cancelled()) co_return std::nullopt;
    co_return spoken;
}

}  // namespace tovik
