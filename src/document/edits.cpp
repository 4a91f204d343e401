/*
 * Changes a project in place, one small edit per function, from caption looks and clip speed to
 * cuts, words and whole-video settings. Neutral choices such as speed 1 or the vertical format are
 * stored as absent. Cuts and splits are left to `Project`; the speed setters write what they get,
 * so `validSpeed` has to be asked first.
 */
#include "document/edits.h"

#include <algorithm>
#include <cmath>

namespace tovik {

// Takes font and style from the preset but keeps where the captions were placed: x always, y only
// when it differs from the default height; otherwise the preset's own height applies.
CaptionLook withPreset(const CaptionLook& look, const CaptionPreset& preset, const std::vector<std::string>& offered) {
    const double defaultHeight = CaptionStyle().y;
    CaptionLook result{preset.style, presetFont(preset, offered)};
    if (look.style.y != defaultHeight) result.style.y = look.style.y;
    result.style.x = look.style.x;
    return result;
}

namespace edits {

void applyCaptionPreset(Project& p, const CaptionPreset& preset, const std::vector<std::string>& offered,
                        const std::optional<Caption>& target) {
    if (target) {
        const CaptionLook look = withPreset(p.look(*target), preset, offered);
        // The word range is half-open and clamped to the list: with 10 words, 8 to 12 writes words
        // 8 and 9.
        const int last = std::min(target->words.second, int(p.words.size()));
        for (int i = std::max(target->words.first, 0); i < last; ++i) p.words[size_t(i)].look = look;
        return;
    }
    const CaptionLook look = withPreset({p.style(), p.font}, preset, offered);
    // Writing back the default style unchanged would turn an absent style
    // into a stored one: a change of nothing.
    if (look.style == p.style() && look.font == p.font) return;
    p.captionStyle = look.style;
    p.font = look.font;
}

bool validSpeed(double speed) { return std::isfinite(speed) && speed > 0; }

void setSpeed(Clip& clip, double speed) {
    clip.speed = speed == 1 ? std::nullopt : std::optional(speed);
    clip.curve = std::nullopt;
}

bool setClipSpeed(Project& p, const Uuid& id, double speed) {
    auto clip = std::find_if(p.clips.begin(), p.clips.end(), [&](const Clip& c) { return c.id == id; });
    if (clip == p.clips.end()) return false;
    setSpeed(*clip, speed);
    return true;
}

Overlay freshOverlay(Overlay::Kind kind, const Project::SourcePoint& at) {
    Overlay o;
    o.id = Uuid::random();
    o.kind = kind;
    o.sourceStart = at.time;
    o.file = at.file;
    o.mediaStart = 0;
    o.y = 0.75;
    o.scale = 1.25;
    return o;
}

void addOverlay(Project& p, Overlay o) { p.overlays.push_back(std::move(o)); }

void addOverlays(Project& p, const std::vector<Overlay>& added) {
    p.overlays.insert(p.overlays.end(), added.begin(), added.end());
}

void setFormat(Project& p, Format format) {
    p.format = format == Format::vertical ? std::nullopt : std::optional(format);
}

void keepSpeech(Project& p, const Project::KeepRanges& speech) {
    // A file listed with no ranges loses its clips, end cards excepted.
    for (const auto& [file, ranges] : speech) p.keepOnly(ranges, file);
}

void cutRanges(Project& p, const FileRanges& cuts) {
    for (const auto& [file, ranges] : cuts) p.cutOut(ranges, file);
}

void setWords(Project& p, std::vector<Word> words) {
    p.words = std::move(words);
    std::vector<int> ghosts = p.ghosts();
    // Erasing from the back keeps the remaining indices valid: with ghosts 2 and 5, removing 5
    // first leaves 2 in place.
    for (auto it = ghosts.rbegin(); it != ghosts.rend(); ++it) p.words.erase(p.words.begin() + *it);
}

void setVoice(Project& p, bool on) { p.voice = on ? std::optional<bool>(true) : std::nullopt; }

void setColor(Project& p, std::optional<ColorAdjust> color) { p.color = std::move(color); }

void setBackground(Project& p, std::optional<Background> background) { p.background = std::move(background); }

void setTransition(Project& p, std::size_t index, std::optional<Transition> transition) {
    if (index < p.clips.size()) p.clips[index].transition = transition;
}

void setEffect(Project& p, double from, double to, std::optional<VideoEffect> effect) {
    p.split(to);
    p.split(from);
    double start = 0;
    for (Clip& clip : p.clips) {
        const double end = start + clip.duration();
        // `split` does nothing within 0.05 s of a cut, so a clip's edge may lie slightly outside
        // the range. For a range from 2 s, a clip starting at 1.96 s is not split there and still
        // passes, as 1.96 is above 1.94.
        if (start >= from - 0.06 && end <= to + 0.06) clip.effect = effect;
        start = end;
    }
}

}  // namespace edits

}  // namespace tovik
