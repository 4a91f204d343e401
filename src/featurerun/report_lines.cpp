/*
 * Turns clips, cuts, captions, overlays and colours into the short texts of the run's report, and
 * holds a few small values and measures that go with them. The functions keep no state and change
 * nothing they are given. In the report texts a missing value becomes a placeholder such as "?",
 * "-" or -1, so a line is still produced.
 */
#include "featurerun/report_lines.h"

#include "document/number_text.h"
#include "document/overlay_span.h"
#include "featurerun/run.h"

namespace tovik::featurerun {

namespace {

std::string fileName(const Url& url) { return url.lastComponent(); }

}  // namespace

// The start is compared exactly, with no tolerance, so the hook must carry the very start of a
// caption made with these same arguments; otherwise the answer is "?".
std::string hookLine(std::pair<double, double> hook, const Project& project) {
    for (const Caption& caption : project.captions(30, 1.0))
        if (caption.start == hook.first) return caption.text;
    return "?";
}

std::string cutLine(const AI::Cut& cut) {
    return cut.title + " [" + clock(cut.start) + "\u2013" + clock(cut.end) + "]";
}

std::string captionLine(const Caption& caption) { return format("[%.2f] ", caption.start) + caption.text; }

std::string hashtag(const std::string& text) { return "#" + text; }

// Without `x` the clip counts as unframed, even if `y` is set. An `x` of 0.3 alone gives
// "0.30,0.50".
std::string framingLine(const Clip& clip) {
    if (!clip.x) return "-";
    return format("%.2f,%.2f", *clip.x, clip.y.value_or(0.5));
}

// A clip with no file of its own is shown under the run's input.
std::string clipLine(const Clip& clip, const std::filesystem::path& input) {
    const std::string name = clip.file ? fileName(*clip.file) : input.filename().string();
    return name + ":" + format("%.1f", clip.duration());
}

std::string checkLine(const Project::Check& check) { return (check.ok ? "\u2713 " : "\u2717 ") + check.title; }

std::string brollLine(const Overlay& overlay, const Project& project) {
    const std::string name = overlay.media ? fileName(*overlay.media) : std::string();
    // -1 stands for a source moment that has no place on the timeline.
    return name + " @ " + clock(project.timelineTime(overlay.sourceStart, overlay.file).value_or(-1));
}

// Unset texts leave their " / " separators in place, so the fields keep their order. A motion
// starting at 1 s for 2.5 s shows "[1.0+2.5]"; one with no span shows -1.0 as its start.
std::string motionLine(const Overlay& overlay, const Project& project) {
    const std::string name = overlay.template_ ? std::string(rawValue(*overlay.template_)) : std::string();
    const auto span = overlaySpan(project, overlay, project.duration());
    return name + "[" + format("%.1f", span ? span->start : -1.0) + "+" +
           format("%.1f", overlay.duration) + "] " + overlay.kicker.value_or("") + " / " + overlay.text + " / " +
           overlay.sub.value_or("") + " " + listForm(overlay.items.value_or(std::vector<std::string>{})) + " " +
           overlay.stat.value_or("");
}

std::string colorReport(const ColorAdjust& color) {
    // Brightness and temperature always show a sign because their neutral value is 0; contrast and
    // saturation are neutral at 1.
    return format("brilho %+.2f contraste %.2f satura\u00e7\u00e3o %.2f temperatura %+.2f", color.brightness,
                  color.contrast, color.saturation, color.warmth);
}

Music testMusic(const Url& file) {
    Music music;
    music.url = file;
    // A starting volume, which `musicVolumeStep` replaces when it runs with its flag.
    music.volume = 0.15;
    return music;
}

std::optional<Composer::SoundEffect> soundEntry(std::string_view id) { return Composer::sound(id); }

std::vector<double> beatGaps(const std::vector<double>& beats) {
    std::vector<double> gaps;
    // Starting at 1 leaves the result empty for no beats or a single one. Beats at 0.5, 1.0 and
    // 1.6 give gaps of 0.5 and 0.6.
    for (std::size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
    return gaps;
}

// Nothing when the word has no range on the timeline. A word from 2.0 to 2.4 whose range is 5.0 to
// 5.2 gives 0.2 / 0.4 = 0.5.
std::optional<double> keptShare(const Word& word, const Project& project) {
    const auto range = project.timelineRange(word.start, word.end, word.file);
    if (!range) return std::nullopt;
    const double length = word.end - word.start;
    // A word of no length that plays is kept whole, not NaN.
    if (!(length > 0)) return 1.0;
    return (range->second - range->first) / length;
}

}  // namespace tovik::featurerun
