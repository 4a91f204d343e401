#pragma once
// One record for everything laid over or beside the main video: texts,
// zooms, media, shapes, cards, sounds and motions. An overlay is anchored at
// a source time of its file; its kind decides which optional fields mean
// anything. In `text`, words between two "*" are marked (drawn in the accent
// colour); the "*" themselves are never shown.
#include "document/enums.h"
#include "document/fields.h"
#include "document/records.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

struct Overlay {
    enum class Kind { text, zoom, media, shape, card, sound, motion };

    Uuid id = Uuid::random();
    Kind kind = Kind::text;
    double sourceStart = 0;
    double duration = 0;
    std::string text;
    double y = 0.5;
    double scale = 1;
    std::optional<bool> smooth;
    std::optional<Url> media;
    double mediaStart = 0;
    std::optional<Url> file;
    std::optional<std::string> color;
    std::optional<double> size;
    std::optional<bool> box;
    std::optional<MediaLayout> layout;
    std::optional<bool> swap;
    std::optional<double> mediaVolume;
    std::optional<bool> duck;
    std::optional<TextAnimation> animation;
    std::optional<double> x;
    std::optional<ShapeKind> shape;
    std::optional<ExitAnimation> exit;
    std::optional<CardKind> card;
    std::optional<std::string> kicker;
    std::optional<std::string> sub;
    std::optional<std::vector<std::string>> items;
    std::optional<std::string> sound;
    std::optional<double> volume;
    std::optional<std::string> font;
    std::optional<double> outline;
    std::optional<std::string> outlineColor;
    std::optional<bool> shadow;
    std::optional<bool> glow;
    std::optional<std::string> boxColor;
    std::optional<LoopAnimation> loop;
    std::optional<double> opacity;
    std::optional<std::vector<Keyframe>> keys;
    std::optional<std::string> chroma;
    std::optional<double> chromaTolerance;
    std::optional<double> inTime;
    std::optional<double> outTime;
    std::optional<int> weight;
    std::optional<double> spacing;
    std::optional<std::string> align;
    std::optional<std::string> shadowColor;
    std::optional<double> shadowBlur;
    std::optional<double> shadowDistance;
    std::optional<double> boxOpacity;
    std::optional<double> rotation;
    std::optional<std::string> accent;
    std::optional<std::string> color2;
    std::optional<double> boxRadius;
    std::optional<bool> cutPerson;
    std::optional<WindowShape> windowShape;
    std::optional<std::string> borderColor;
    std::optional<double> borderWidth;
    std::optional<double> feather;
    std::optional<BlendMode> blend;
    std::optional<MotionTemplate> template_;
    std::optional<MotionTheme> theme;
    std::optional<std::string> stat;
    std::optional<std::vector<double>> itemTimes;

    static constexpr auto fields() {
        using R = Overlay;
        using coding::field;
        return std::tuple{field("id", &R::id),
                          field("kind", &R::kind),
                          field("sourceStart", &R::sourceStart),
                          field("duration", &R::duration),
                          field("text", &R::text),
                          field("y", &R::y),
                          field("scale", &R::scale),
                          field("smooth", &R::smooth),
                          field("media", &R::media),
                          field("mediaStart", &R::mediaStart),
                          field("file", &R::file),
                          field("color", &R::color),
                          field("size", &R::size),
                          field("box", &R::box),
                          field("layout", &R::layout),
                          field("swap", &R::swap),
                          field("mediaVolume", &R::mediaVolume),
                          field("duck", &R::duck),
                          field("animation", &R::animation),
                          field("x", &R::x),
                          field("shape", &R::shape),
                          field("exit", &R::exit),
                          field("card", &R::card),
                          field("kicker", &R::kicker),
                          field("sub", &R::sub),
                          field("items", &R::items),
                          field("sound", &R::sound),
                          field("volume", &R::volume),
                          field("font", &R::font),
                          field("outline", &R::outline),
                          field("outlineColor", &R::outlineColor),
                          field("shadow", &R::shadow),
                          field("glow", &R::glow),
                          field("boxColor", &R::boxColor),
                          field("loop", &R::loop),
                          field("opacity", &R::opacity),
                          field("keys", &R::keys),
                          field("chroma", &R::chroma),
                          field("chromaTolerance", &R::chromaTolerance),
                          field("inTime", &R::inTime),
                          field("outTime", &R::outTime),
                          field("weight", &R::weight),
                          field("spacing", &R::spacing),
                          field("align", &R::align),
                          field("shadowColor", &R::shadowColor),
                          field("shadowBlur", &R::shadowBlur),
                          field("shadowDistance", &R::shadowDistance),
                          field("boxOpacity", &R::boxOpacity),
                          field("rotation", &R::rotation),
                          field("accent", &R::accent),
                          field("color2", &R::color2),
                          field("boxRadius", &R::boxRadius),
                          field("cutPerson", &R::cutPerson),
                          field("windowShape", &R::windowShape),
                          field("borderColor", &R::borderColor),
                          field("borderWidth", &R::borderWidth),
                          field("feather", &R::feather),
                          field("blend", &R::blend),
                          field("template", &R::template_),
                          field("theme", &R::theme),
                          field("stat", &R::stat),
                          field("itemTimes", &R::itemTimes)};
    }
    friend bool operator==(const Overlay& a, const Overlay& b) { return coding::equal(a, b); }

    struct Plain {
        std::string text;
        // (location, length) in UTF-16 code units of `text`.
        std::vector<std::pair<size_t, size_t>> marks;
    };
    // The text without its "*" and the marked ranges in it. Marks do not nest;
    // an unclosed or empty mark adds no range.
    Plain plain() const;

    struct MarkedWord {
        std::string word;
        bool marked = false;
        friend bool operator==(const MarkedWord&, const MarkedWord&) = default;
    };
    // The words (runs of non-white-space) of the plain text, each marked when
    // it shares a code unit with a marked range.
    std::vector<MarkedWord> markedWords() const;

    // Marks or unmarks one word; every mark is rewritten as whole single words.
    // An index out of range changes nothing.
    void toggleMark(int index);

    // The colour of the marked words: `accent`, else the first of yellow, red
    // and blue that stands out from the letters (and the box, when there is one).
    std::string accentHex() const;

    // Position and scale at `t` seconds from the overlay's start, eased
    // between keys; nothing without keys.
    std::optional<Keyframe> motion(double t) const;

    // Adds a key, replacing any key within 0.05 s of it; keys stay sorted.
    void setKey(const Keyframe& key);

    // Copies the 25 text-styling fields of `other`, absent ones as absent.
    void takeStyle(const Overlay& other);

    // The widest window border, as a fraction of the window's shorter side: a
    // file may say 1 or 2.5, which would paint the whole window over its picture.
    static constexpr double kMaxBorderWidth = 0.1;
    // `borderWidth` as drawn: 0.025 when absent or not a number, else bounded
    // to 0 … kMaxBorderWidth. The stored value is left as the file has it.
    double drawnBorderWidth() const;
};

inline constexpr EnumCase<Overlay::Kind> kOverlayKindCases[] = {
    {Overlay::Kind::text, "text", ""},   {Overlay::Kind::zoom, "zoom", ""},   {Overlay::Kind::media, "media", ""},
    {Overlay::Kind::shape, "shape", ""}, {Overlay::Kind::card, "card", ""},   {Overlay::Kind::sound, "sound", ""},
    {Overlay::Kind::motion, "motion", ""},
};
template <>
inline constexpr std::span<const EnumCase<Overlay::Kind>> enumCases<Overlay::Kind> = kOverlayKindCases;

}  // namespace tovik
