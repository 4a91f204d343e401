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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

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
};

}  // namespace tovik
