#pragma once
// The smaller records of a project: reversed source, object removal, face
// sample, clip colour correction, overlay keyframe, marker, subtitle line,
// music and background. Plain values; equality and JSON come from each
// field list. An absent `file` means the project's main video.
#include "document/enum_table.h"
#include "document/fields.h"
#include "document/url.h"
#include "document/uuid.h"

#include <optional>
#include <string>

namespace tovik {

// The forward source a reversed clip had before it was reversed.
struct Reverso {
    std::optional<Url> file;
    double start = 0;
    double end = 0;

    static constexpr auto fields() {
        using R = Reverso;
        return std::tuple{coding::field("file", &R::file), coding::field("start", &R::start),
                          coding::field("end", &R::end)};
    }
    friend bool operator==(const Reverso& a, const Reverso& b) { return coding::equal(a, b); }
};

// One object removed from every frame of a video; the box is in fractions of
// the frame, measured from its top-left corner.
struct Remocao {
    Uuid id = Uuid::random();
    std::optional<Url> file;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double tempo = 0;
    std::optional<double> grao;

    static constexpr auto fields() {
        using R = Remocao;
        return std::tuple{coding::field("id", &R::id), coding::field("file", &R::file), coding::field("x", &R::x),
                          coding::field("y", &R::y),   coding::field("w", &R::w),       coding::field("h", &R::h),
                          coding::field("tempo", &R::tempo), coding::field("grao", &R::grao)};
    }
    friend bool operator==(const Remocao& a, const Remocao& b) { return coding::equal(a, b); }
};

// One sample of a clip's face track: the framing position at a source time.
struct FacePoint {
    double t = 0;
    double x = 0;
    double y = 0;

    static constexpr auto fields() {
        using R = FacePoint;
        return std::tuple{coding::field("t", &R::t), coding::field("x", &R::x), coding::field("y", &R::y)};
    }
    friend bool operator==(const FacePoint& a, const FacePoint& b) { return coding::equal(a, b); }
};

// The colour correction of one clip; neutral is 0, 1, 1, 0.
struct AjusteTrecho {
    double brilho = 0;
    double contraste = 1;
    double saturacao = 1;
    double exposicao = 0;

    static constexpr auto fields() {
        using R = AjusteTrecho;
        return std::tuple{coding::field("brilho", &R::brilho), coding::field("contraste", &R::contraste),
                          coding::field("saturacao", &R::saturacao), coding::field("exposicao", &R::exposicao)};
    }
    friend bool operator==(const AjusteTrecho& a, const AjusteTrecho& b) { return coding::equal(a, b); }
};

// One key of an overlay's motion; `t` counts from the overlay's start so keys
// travel with it, `scale` multiplies its size.
struct Keyframe {
    double t = 0;
    double x = 0;
    double y = 0;
    double scale = 1;

    static constexpr auto fields() {
        using R = Keyframe;
        return std::tuple{coding::field("t", &R::t), coding::field("x", &R::x), coding::field("y", &R::y),
                          coding::field("scale", &R::scale)};
    }
    friend bool operator==(const Keyframe& a, const Keyframe& b) { return coding::equal(a, b); }
};

// A timeline marker, anchored at a source time.
struct Marker {
    Uuid id = Uuid::random();
    double sourceTime = 0;
    std::optional<Url> file;

    static constexpr auto fields() {
        using R = Marker;
        return std::tuple{coding::field("id", &R::id), coding::field("sourceTime", &R::sourceTime),
                          coding::field("file", &R::file)};
    }
    friend bool operator==(const Marker& a, const Marker& b) { return coding::equal(a, b); }
};

// A line shown for a span of speech, such as a caption's translation.
struct Subtitle {
    double start = 0;
    double end = 0;
    std::optional<Url> file;
    std::string text;

    static constexpr auto fields() {
        using R = Subtitle;
        return std::tuple{coding::field("start", &R::start), coding::field("end", &R::end),
                          coding::field("file", &R::file), coding::field("text", &R::text)};
    }
    friend bool operator==(const Subtitle& a, const Subtitle& b) { return coding::equal(a, b); }
};

// Background music: loops over the whole video from `start` into the file.
struct Music {
    Url url;
    double volume = 0;
    std::optional<bool> duck;
    std::optional<double> start;

    static constexpr auto fields() {
        using R = Music;
        return std::tuple{coding::field("url", &R::url), coding::field("volume", &R::volume),
                          coding::field("duck", &R::duck), coding::field("start", &R::start)};
    }
    friend bool operator==(const Music& a, const Music& b) { return coding::equal(a, b); }
};

// What stands behind the person when the background is replaced.
struct Background {
    enum class Kind { blur, color, image };

    Kind kind = Kind::blur;
    std::optional<std::string> color;
    std::optional<Url> image;

    static constexpr auto fields() {
        using R = Background;
        return std::tuple{coding::field("kind", &R::kind), coding::field("color", &R::color),
                          coding::field("image", &R::image)};
    }
    friend bool operator==(const Background& a, const Background& b) { return coding::equal(a, b); }
};

inline constexpr EnumCase<Background::Kind> kBackgroundKindCases[] = {
    {Background::Kind::blur, "blur", "Desfocar"},
    {Background::Kind::color, "color", "Cor"},
    {Background::Kind::image, "image", "Imagem"},
};
template <>
inline constexpr std::span<const EnumCase<Background::Kind>> enumCases<Background::Kind> = kBackgroundKindCases;

}  // namespace tovik
