#pragma once
// Named edits of the project: the one way each change is made, whoever asks
// for it (a button, a menu, the chat agent, a ready-made look). Each works
// on the project in place and reads nothing else.
#include "document/caption_style.h"
#include "document/project.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

// `look` with a preset's style and font; a caption moved off the default
// height keeps its height, and its `x` is always kept.
CaptionLook withPreset(const CaptionLook& look, const CaptionPreset& preset, const std::vector<std::string>& offered);

namespace edits {

// A caption preset on the words of `target`, or on the whole project when
// there is none; a moved caption keeps its place (see `withPreset`). The
// default style is not written back as a stored one.
void applyCaptionPreset(Project& p, const CaptionPreset& preset, const std::vector<std::string>& offered,
                        const std::optional<Caption>& target = std::nullopt);

// A speed a clip can play at: finite and above 0.
bool validSpeed(double speed);
// One constant speed: 1 is stored absent, and a speed curve goes.
void setSpeed(Clip& clip, double speed);
// `setSpeed` on the clip with `id`; false when there is none.
bool setClipSpeed(Project& p, const Uuid& id, double speed);

// A new overlay of `kind` at a source moment: fresh id, nothing else set but
// `y` 0.75 and `scale` 1.25, which every add starts from.
Overlay freshOverlay(Overlay::Kind kind, const Project::SourcePoint& at);
void addOverlay(Project& p, Overlay o);
void addOverlays(Project& p, const std::vector<Overlay>& added);

// The format; vertical, the default, is stored absent.
void setFormat(Project& p, Format format);
// Keeps only `speech` of each of its files; other files keep all their clips.
void keepSpeech(Project& p, const Project::KeepRanges& speech);
using FileRanges = std::vector<std::pair<Url, std::vector<std::pair<double, double>>>>;
// Cuts each file's ranges (source seconds) out of its clips.
void cutRanges(Project& p, const FileRanges& cuts);
// A fresh transcript; ghosts leave the word list only, the clips keep their sound.
void setWords(Project& p, std::vector<Word> words);
// The voice clean-up switch: on is stored, off is stored absent.
void setVoice(Project& p, bool on);
void setColor(Project& p, std::optional<ColorAdjust> color);
void setBackground(Project& p, std::optional<Background> background);
// The transition into clip `index` (none: a plain cut).
void setTransition(Project& p, std::size_t index, std::optional<Transition> transition);
// Splits the clips at `from` and `to` and gives the clips between (0.06 s
// either side) `effect`.
void setEffect(Project& p, double from, double to, std::optional<VideoEffect> effect);

}  // namespace edits

}  // namespace tovik
