#pragma once
// The texts the scripted run prints: each a pure function of a value (and,
// where it takes one, of the working project, only read). Numbers use a
// point as decimal mark; times of day on the timeline use `clock`.
#include "ai/ai_types.h"
#include "compose/sound_effects.h"
#include "document/checkup.h"
#include "document/project.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::featurerun {

// The caption (at most 30 words, gaps up to 1 s) that opens exactly at the
// hook's start, or "?".
std::string hookLine(std::pair<double, double> hook, const Project& project);
// "Abertura [1:05,3–1:20,0]".
std::string cutLine(const AI::Cut& cut);
// "[3.46] Oi".
std::string captionLine(const Caption& caption);
std::string hashtag(const std::string& text);
// "-" without x; else "x,y" with two decimals, y 0.5 when unset.
std::string framingLine(const Clip& clip);
// "take.mov:12.3": the clip's file name (the run's input when it names none)
// and its timeline length.
std::string clipLine(const Clip& clip, const std::filesystem::path& input);
// "✓ Legendas" or "✗ Legendas".
std::string checkLine(const Project::Check& check);
// "b.jpg @ 0:03,2": a media overlay's file and its timeline start (0:00,0
// when its anchor is cut away).
std::string brollLine(const Overlay& overlay, const Project& project);
// "title[1.0+2.0] kicker / text / sub [items] stat" of a motion overlay.
std::string motionLine(const Overlay& overlay, const Project& project);
// "brilho +0.10 contraste 1.00 saturação 1.20 temperatura -0.05".
std::string colorReport(const ColorAdjust& color);

// The music entry the run gives a project: volume 0.15, no ducking or start.
Music testMusic(const Url& file);
// The built-in sound effect of that id, compared exactly.
std::optional<Composer::SoundEffect> soundEntry(std::string_view id);
// Gaps between consecutive beats, in the order given; empty below two beats.
std::vector<double> beatGaps(const std::vector<double>& beats);
// The share of a word's length that stays on the timeline; none when no part
// of it plays. A word of no length that plays counts as kept whole.
std::optional<double> keptShare(const Word& word, const Project& project);

}  // namespace tovik::featurerun
