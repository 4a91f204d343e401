#pragma once
// The document: everything one edited video is made of, one plain value
// stored as one JSON document. Clip, word, overlay, marker and subtitle times
// are seconds of their own file; an absent `file` anywhere means `source`.
#include "document/caption_style.h"
#include "document/clip.h"
#include "document/color_adjust.h"
#include "document/enums.h"
#include "document/fields.h"
#include "document/overlay.h"
#include "document/pedido.h"
#include "document/records.h"
#include "document/word.h"

#include <utility>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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
    // Timeline start of each clip: the running sum of the durations before
    // it. Everything that places a clip on the timeline starts from here.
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
    // Every timeline time at which source time `x` of `file` plays, earliest
    // first: a copied hook or a duplicated clip plays it more than once.
    std::vector<double> timelineTimes(double ofSource, const std::optional<Url>& in) const;
    // Each stretch of the timeline that plays part of [from, to) of `file`:
    // pieces that meet on the timeline (the range cut inside) are one, a copy
    // elsewhere is another. In timeline order.
    std::vector<std::pair<double, double>> timelineRuns(double from, double to, const std::optional<Url>& in) const;

    // --- Cuts, trims and clip moves (cuts.cpp) ---
    // Source ranges are (from, to) seconds of one file. Diagrams: `|` a cut
    // on the timeline, letters clips with their source range, `*` a new id.
    //
    // Keeps only the closed `ranges` of the clips of `in`, in range order;
    // pieces of 0.05 s or less drop. Card clips and other files stay.
    //   ranges            [1-2] [2.02-5]
    //   before  | A 0-10                  |
    //   after   | A 1-2 | A* 2.02-5 |        first piece keeps id, transition
    void keepOnly(const std::vector<std::pair<double, double>>& ranges, const std::optional<Url>& in);
    // Removes the half-open `ranges` from the clips of `in` (keeps the rest).
    //   before  | A 0-10          |     cut (3, 4)
    //   after   | A 0-3 | A* 4-10 |
    void cutOut(std::vector<std::pair<double, double>> ranges, const std::optional<Url>& in);
    // Indices into `words` of low-confidence words at least 2 s from both
    // neighbours of their file, ascending.
    std::vector<int> ghosts() const;
    // Deletes the ghost words, and with `cut` their sound from the clips.
    void dropGhosts(bool cut);
    // Removes the timeline range between `a` and `b` (either order) and
    // closes the gap.
    //   before  | A 0-10      |      remove 2..4
    //   after   | A 0-2 | A* 4-10 |  (timeline 8 s)
    void removeRange(double a, double b);
    // Splits the clip playing at timeline time `at`; not within 0.05 s of a
    // cut. A curved clip becomes two constant-speed parts of the same lengths.
    //   before  | A 0-10 |          split at 4
    //   after   | A 0-4 | A* 4-10 | the second part has no transition
    void split(double at);
    // Removes clips shorter than `maxLength` source seconds that no word overlaps.
    void dropBlips(double maxLength);
    // Copies the timeline range [a, b] to the start as new clips; the old
    // first clip gets a flash when it had no transition.
    //   before  | A 0-10 |                copy 2..5
    //   after   | A* 2-5 | A 0-10 (flash) |
    void copyToStart(double a, double b);
    // Holds the frame at timeline time `at`: `frame` source seconds, silent,
    // stretched over `seconds`.
    //   before  | A 0-10 |               freeze at 3 for 1 s
    //   after   | A 0-3 | F* | A* 3-10 | (timeline 11 s)
    void freeze(double at, double seconds, double frame);
    // Moves the start (or end) edge of clip `at` by `by` timeline seconds at
    // its mean rate; at least 0.1 s stays, the start not below 0, the end not
    // past `limit`.
    //   before  | A 2-8 (speed 2) |   start by +1
    //   after     | A 4-8 |
    void trimClip(int at, double by, bool start, double limit);
    // Moves clip `at` to where its midpoint shifted by `by` falls among the
    // midpoints of the others.
    //   before  | A | B | C |        A by 4
    //   after   | B | A | C |
    void moveClip(int at, double by);
    // Orders URLs by their text so that they can key a map.
    struct FileOrder {
        bool operator()(const Url& a, const Url& b) const { return a.text() < b.text(); }
    };
    using KeepRanges = std::map<Url, std::vector<std::pair<double, double>>, FileOrder>;
    // The timeline bands (start, end) that keeping only `keep`'s closed source
    // ranges would remove; clips of files without an entry, and cards, give none.
    std::vector<std::pair<double, double>> removedBands(const KeepRanges& keep) const;
    // Overlay id to timeline lane (0 first); overlays not played have no entry.
    std::map<Uuid, int> lanes() const;

    // --- Clip framing (framing.cpp) ---
    // The render frame in pixels for `format` (vertical when absent).
    Size size() const;

    // --- Captions, sentences and SubRip (captions.cpp) ---
    // The normalised words a full caption hands on to the next one ("de", "the", …).
    static const std::unordered_set<std::string>& connectors();
    // The caption style in effect: `captionStyle` or the default.
    CaptionStyle style() const;
    // The style and font of one caption: its first word's look, else the
    // project's style and font.
    CaptionLook look(const Caption& caption) const;
    // The captions in timeline order; `maxWords` absent means the style's count,
    // held to 1 to kMaxCaptionWords.
    std::vector<Caption> captions(std::optional<int> maxWords, double maxGap) const;
    // Consecutive word-index ranges [first, last) covering every word once.
    std::vector<std::pair<int, int>> sentences(int maxWords, double maxGap) const;
    // How many viewer captions begin with a word that has a look of its own.
    int captionsWithLook() const;
    // The SubRip text of the viewer captions.
    std::string srt() const;

    // --- Fillers, retakes and transcript edits (transcript_edits.cpp) ---
    // Detectors return half-open source ranges [first, second) of `in` to cut out.
    // The words of `in` whose key is the key of an entry of `list`, padded by 30 ms.
    std::vector<std::pair<double, double>> fillers(const std::vector<std::string>& list,
                                                   const std::optional<Url>& in) const;
    // Pauses of at least 0.45 s between two words of `in` that are mostly
    // sound (20 ms `levels` in dB): a hesitation nobody wrote down.
    std::vector<std::pair<double, double>> unwrittenFillers(const std::vector<float>& levels,
                                                            const std::optional<Url>& in) const;
    // Earlier takes of a sentence start repeated within `window` words,
    // matched on `minWords` word keys; the last take stays.
    std::vector<std::pair<double, double>> retakes(const std::optional<Url>& in, int minWords, int window) const;

    // --- Word cuts held to the sound (held_cuts.cpp) ---
    // A recogniser misses words: a gap between heard words over continuous
    // sound is speech, and the cuts made by the words must not take it.
    // `sound` is a file's closed speech ranges by its levels (ordered); none
    // when its levels are unknown, and then all of the file may be speech.
    //
    // Whether the recogniser heard `w` clearly: it gave no confidence, or
    // one of 0.9 or more (below that an isolated word is a ghost).
    static bool heardClearly(const Word& w);
    // What may go of the half-open `cuts` of `in`. A cut that holds words of
    // the file, each heard clearly, goes whole: the words say what it is. Of
    // any other cut only what lies outside `sound` goes. In the order of `cuts`.
    //   sound   [0 ······ 2]      [3 ······ 5]
    //   cuts      (1, 2.5)             (4, 4.3) a clear "ahn"
    //   result         (2, 2.5)        (4, 4.3)
    std::vector<std::pair<double, double>> heldToSound(std::vector<std::pair<double, double>> cuts,
                                                       const std::optional<std::vector<std::pair<double, double>>>& sound,
                                                       const std::optional<Url>& in) const;
    // The ghost words leave the words; their sound goes only as far as
    // `heldToSound` lets it, with each file's `sound` (a file without an
    // entry: unknown). Every file's clips of 0.05 s or less drop, as with
    // `dropGhosts(true)`.
    void dropGhostsHeld(const KeepRanges& sound);
    // `dropBlips`, but a wordless short clip holding any of its file's
    // `sound` stays (a file without an entry: all of it is sound): a short
    // word the recogniser missed is no sliver.
    void dropBlipsHeld(double maxLength, const KeepRanges& sound);
    // Corrects the texts of the words [first, second); a different word count
    // re-times them as `replaceWords` does.
    void retext(std::pair<int, int> range, std::string_view text);
    // Replaces the words [first, second) by the words of `text`, spread evenly
    // over their time; an empty text deletes them.
    void replaceWords(std::pair<int, int> range, std::string_view text);

    // --- Automatic additions (auto_additions.cpp) ---
    struct BrollPick;  // defined in document/auto_additions.h
    struct AutoSound;  // defined in document/auto_additions.h
    // New zooms on the emphasised caption words, not yet added.
    std::vector<Overlay> keywordZooms() const;
    // New short zooms on the music beats, repeated every `length` seconds.
    std::vector<Overlay> beatZooms(const std::vector<double>& beats, double length, double spacing) const;
    // Zooms every second clip in (on) or clears every clip's scale (off).
    void alternateZoom(bool on);
    // New media overlays for the picks that fit, not yet added.
    std::vector<Overlay> placeBroll(const std::vector<BrollPick>& picks) const;
    // The sound-effect track, sorted by time.
    std::vector<AutoSound> autoSounds() const;
    // Removes the end card, or appends one holding the last frame for `seconds`.
    void toggleEndCard(double seconds, double frame);

    // --- Voice envelope and music level (envelope.cpp) ---
    struct EnvelopeSegment;  // defined in document/envelope.h
    // The volume curve of the clips' own sound, in timeline order.
    std::vector<EnvelopeSegment> voiceEnvelope(double edge) const;

    // --- Publish checkup (checkup.cpp) ---
    struct Check;  // defined in document/checkup.h
    // The eight publishing findings, always in the same order.
    std::vector<Check> checkup() const;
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
