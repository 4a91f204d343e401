#pragma once
// The later steps of the scripted run of a video, from the opening sample to
// the showcase, one function each in course order. Each reads its flags from
// the run's arguments, changes the working project and prints its report
// line where it has one; an absent flag or a value that does not read leaves
// the step (or that one setting) out without a word. A step that waits
// hands its engine a copy of the working project and takes the result whole.
#include "ai/director.h"
#include "audio/narration.h"
#include "audio/silence.h"
#include "document/color_adjust.h"
#include "featurerun/run.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik::featurerun {

// What the later steps wait for. Every member is blocking and is called on a
// worker thread with values only; `standard()` is the real engines, tests
// swap members for stand-ins.
struct LateEngines {
    // The automatic colour of the edited video; nothing when it cannot be measured.
    std::function<std::optional<ColorAdjust>(const Project&)> autoColor;
    // The 20 ms levels of a file's first audio track; throws.
    std::function<std::vector<float>(const std::filesystem::path&)> levels;
    // The onsets and length of a music file; throws.
    std::function<Silence::Beats(const std::filesystem::path&)> beats;
    // The director's explainer motions over a project; throws.
    std::function<Director::Directed(const Project&)> explain;
    // A text spoken by the language's system voice into the narration folder; throws.
    std::function<Speech::Recording(const std::string& text, const std::string& language)> narrate;

    static LateEngines standard();
};
// The engines the steps run on: the standard ones until a test sets others.
LateEngines lateEngines();
void setLateEngines(LateEngines engines);

// --- Sample animation and layout (late_steps_layout.cpp) ---
// "TOVIK MERVEX" and a short zoom at the first clip's start, unless
// "--titulo-ia" is on; nothing without clips.
QCoro::Task<void> openingSampleStep(Run& run);
// The run's media over timeline 3.0 s for 2 s, in the "--layout" layout.
QCoro::Task<void> mediaLayoutStep(Run& run);

// --- Music, automatic colour and music volume (late_steps_sound.cpp) ---
// The run's music file as the project's music at 15 %, or no music.
QCoro::Task<void> musicStep(Run& run);
// "--cor-auto": the measured colour adjustment, and its line.
QCoro::Task<void> autoColorStep(Run& run);
// "--volume-auto" with a music file: the music 16 dB under the voice, and its line.
QCoro::Task<void> musicVolumeStep(Run& run);

// --- Beat zooms and shape (late_steps_layout.cpp) ---
// "--batida" with a music file: short zooms on the music's beats, and their line.
QCoro::Task<void> beatZoomStep(Run& run);
// "--forma": one shape at timeline 1.5 s.
QCoro::Task<void> shapeStep(Run& run);

// --- Motion overlay and explainer (late_steps_motion.cpp) ---
// "--motion": a template's sample motion at timeline 1.0 s.
QCoro::Task<void> motionStep(Run& run);
// "--explicativo": the director's explainer motions replace the project, and their line.
QCoro::Task<void> explainerStep(Run& run);

// --- Option blocks (late_steps_options.cpp) ---
// "--texto-x": the horizontal position of every text overlay.
QCoro::Task<void> textXStep(Run& run);
// Podcast, music start, chroma key and the media window of every media overlay.
QCoro::Task<void> mediaWindowStep(Run& run);
// Motion path, loop and opacity of every text overlay (the last two always
// written), the colour look or LUT, the voice effect, mirroring and turns.
QCoro::Task<void> clipOptionsStep(Run& run);
// The text preset and the single text style options, then the rotation of
// text and shape overlays.
QCoro::Task<void> textStyleStep(Run& run);

// --- Narration, fade, visual look, sound and showcase (late_steps_finish.cpp) ---
// "--narrar": the text spoken from timeline 1.0 s, and its line.
QCoro::Task<void> narrationStep(Run& run);
// "--fade": fades on.
QCoro::Task<void> fadeStep(Run& run);
// "--visual" 0, 1 or 2: one of the ready-made looks.
QCoro::Task<void> visualLookStep(Run& run);
// "--som": one sound effect every two seconds from timeline 1.0 s.
QCoro::Task<void> soundStep(Run& run);
// "--vitrine": transitions and effects from two cycles on every clip and six
// information cards over the first 14.6 s.
QCoro::Task<void> showcaseStep(Run& run);
// What the steps laid takes free places: a card or motion over another
// moves to the nearest clear moment (left out, with its line, when there is
// none; a motion fills the frame, so it also keeps clear of texts and
// shapes), then texts and shapes move to the nearest clear height. Captions
// and keyframed paths keep their places.
QCoro::Task<void> itemsApartStep(Run& run);

}  // namespace tovik::featurerun
