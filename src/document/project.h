#pragma once
// The document: everything one edited video is made of, one plain value
// stored as one JSON document. Clip, word, overlay, marker and subtitle times
// are seconds of their own file; an absent `file` anywhere means `source`.
#include "document/caption_style.h"
#include "document/clip.h"
#include "document/color_adjust.h"
#include "document/enums.h"
#include "document/json_coding.h"
#include "document/overlay.h"
#include "document/pedido.h"
#include "document/records.h"
#include "document/word.h"

#include <utility>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct Caption;

struct Project {
    // The format version the file writer stores; a higher one was written by
    // a newer program.
    static constexpr int currentVersion = 25;

    std::optional<int> version;
    std::optional<Url> source;
    std::vector<Clip> clips;
    std::vector<Word> words;
    std::vector<Overlay> overlays;
    std::optional<CaptionStyle> captionStyle;
    std::optional<Music> music;
    std::optional<Format> format;  // absent reads as vertical
    std::optional<bool> blur;
    std::optional<bool> sfx;
    std::optional<ColorAdjust> color;
    std::optional<std::string> font;
    std::optional<bool> progressBar;
    std::optional<Url> logo;
    std::optional<std::string> language;  // transcription uses "pt-BR" when absent
    std::optional<bool> voice;
    std::optional<VoiceEffect> voiceFX;
    std::optional<std::vector<Marker>> markers;
    std::optional<std::vector<Subtitle>> subtitles;
    std::optional<std::string> handle;
    std::optional<bool> showHandle;
    std::optional<Background> background;
    std::optional<std::vector<Remocao>> remocoes;
    std::optional<std::string> name;
    std::optional<std::string> role;
    std::optional<bool> fades;
    std::optional<bool> podcast;
    std::optional<Pedido> pedido;

    static constexpr auto fields() {
        using R = Project;
        using coding::field;
        return std::tuple{field("version", &R::version),   field("source", &R::source),
                          field("clips", &R::clips),       field("words", &R::words),
                          field("overlays", &R::overlays), field("captionStyle", &R::captionStyle),
                          field("music", &R::music),       field("format", &R::format),
                          field("blur", &R::blur),         field("sfx", &R::sfx),
                          field("color", &R::color),       field("font", &R::font),
                          field("progressBar", &R::progressBar), field("logo", &R::logo),
                          field("language", &R::language), field("voice", &R::voice),
                          field("voiceFX", &R::voiceFX),   field("markers", &R::markers),
                          field("subtitles", &R::subtitles), field("handle", &R::handle),
                          field("showHandle", &R::showHandle), field("background", &R::background),
                          field("remocoes", &R::remocoes), field("name", &R::name),
                          field("role", &R::role),         field("fades", &R::fades),
                          field("podcast", &R::podcast),   field("pedido", &R::pedido)};
    }
    friend bool operator==(const Project& a, const Project& b) { return coding::equal(a, b); }

    // Whether two file references name the same media, absent meaning `source`.
    bool same(const std::optional<Url>& a, const std::optional<Url>& b) const;

    // The key words are compared under: lower-cased, only letters and numbers
    // kept (accents stay). "Então," gives "então"; an emoji alone gives "".
    static std::string normalize(std::string_view word);

    // The element of `times` nearest to `t` (the earliest on a tie) when it
    // lies within `tolerance`, else `t`.
    static double snap(double t, const std::vector<double>& times, double tolerance);

    // --- Time mapping (time_mapping.cpp) ---
    struct SourcePoint {
        double time = 0;
        std::optional<Url> file;  // the playing clip's own file; absent for the main video
        friend bool operator==(const SourcePoint&, const SourcePoint&) = default;
    };
    // Timeline length: the sum of the clips' durations.
    double duration() const;
    // Timeline start of each clip.
    std::vector<double> cutTimes() const;
    // The distinct media files the clips play, in order of first use.
    std::vector<Url> files() const;
    // What plays at timeline time `t`; nothing at or after the end.
    std::optional<SourcePoint> sourceTime(double ofTimeline) const;
    // Where source time `x` of `file` plays (the earliest clip wins); nothing
    // when it is cut out.
    std::optional<double> timelineTime(double ofSource, const std::optional<Url>& in) const;
    // From the first to the last timeline moment at which any part of the
    // source range [from, to) of `file` plays.
    std::optional<std::pair<double, double>> timelineRange(double from, double to, const std::optional<Url>& in) const;

    // --- Cuts, trims and clip moves (cuts.cpp) ---

    // --- Clip framing (framing.cpp) ---

    // --- Captions, sentences and SubRip (captions.cpp) ---
    // The caption style in effect: `captionStyle` or the default.
    CaptionStyle style() const;
    // The style and font of one caption: its first word's look, else the project's.
    std::pair<CaptionStyle, std::optional<std::string>> look(const Caption& caption) const;
    // The captions in timeline order; `maxWords` absent means the style's count.
    std::vector<Caption> captions(std::optional<int> maxWords, double maxGap) const;
    // Consecutive word-index ranges [first, last) covering every word once.
    std::vector<std::pair<int, int>> sentences(int maxWords, double maxGap) const;
    // How many viewer captions begin with a word that has a look of its own.
    int captionsWithLook() const;
    // The SubRip text of the viewer captions.
    std::string srt() const;

    // --- Fillers, retakes and transcript edits (transcript_edits.cpp) ---

    // --- Automatic additions (auto_additions.cpp) ---

    // --- Voice envelope and music level (envelope.cpp) ---

    // --- Publish checkup (checkup.cpp) ---
};

// A group of words shown together, built on demand on timeline time and
// never stored. A part is one word piece; a grouped caption holds its parts.
struct Caption {
    std::string text;
    double start = 0;
    double end = 0;
    std::pair<int, int> words{0, 0};  // word indices [first, last)
    std::vector<Caption> parts;
    bool emphasis = false;
    friend bool operator==(const Caption&, const Caption&) = default;
};

}  // namespace tovik
