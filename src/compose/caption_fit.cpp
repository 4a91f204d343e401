#include "compose/caption_fit.h"

#include "compose/fonts.h"
#include "compose/overlay_tree.h"
#include "compose/text_look.h"
#include "document/unicode_text.h"
#include "platform/draw/hyphenation.h"
#include "platform/draw/text_layout.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

std::size_t characters(std::string_view s) {
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A centre for a box of half height `half` wanted at `wanted`, its box kept
// between `floor` and `ceiling`; the floor wins when the box is too tall.
double within(double wanted, double half, double floor, double ceiling) {
    return std::max(floor + half, std::min(wanted, ceiling - half));
}

}  // namespace

double edgeMargin(double height) { return 0.025 * height; }
double lineGap(double height) { return 0.012 * height; }

FittedText fitText(const std::vector<TextWord>& words, draw::Font font, double kern, double margin, bool pop,
                   Size frame, double room, std::string_view language) {
    const double column = frame.width - 120;
    double size = std::isfinite(font.size) && font.size > 0 ? font.size : 12;
    FittedText out;
    for (int attempt = 0; attempt < 16; ++attempt) {
        font.size = size;
        out.words = words;
        out.size = size;
        std::string text;
        double widest = 0;
        for (std::size_t i = 0; i < out.words.size(); ++i) {
            std::string& t = out.words[i].text;
            t = draw::validText(t);
            const double wide = draw::lineWidth(t, font) + size * kern * double(characters(t));
            widest = std::max(widest, wide);
            if (wide > column) t = draw::hyphenated(t, language);
            text += (i ? " " : "") + t;
        }
        draw::StyledText styled;
        styled.text = text;
        styled.font = font;
        styled.kern = size * kern;
        styled.width = column;
        const draw::TextLayout layout(std::move(styled));
        // The text's container reaches the image margin and 8 more beyond
        // the lines; a pop grows it by 6 % about its centre.
        out.half = (layout.used().height / 2 + margin + 8) * (pop ? 1.06 : 1);
        const bool cut = layout.cutsWords(), tall = 2 * out.half > room;
        if (!cut && !tall) break;
        // A word cut where it cannot break shrinks the size at once to
        // where it fits whole, in a step or two rather than sixteen.
        size *= tall ? std::clamp(room / (2 * out.half), 0.5, 0.95)
                     : std::clamp(widest > column ? column / widest : 0.9, 0.5, 0.9);
    }
    return out;
}

std::vector<LineRun> lineRuns(const Project& project, double from, double to) {
    std::vector<LineRun> out;
    if (!project.subtitles) return out;
    const CaptionStyle style = project.style();
    const Size frame = project.size();
    const draw::Font f = font(project.font, style.size * 0.55, std::nullopt);
    for (const Subtitle& line : *project.subtitles)
        // A line played twice (a copied hook) shows each time it plays.
        for (const auto& [a, b] : project.timelineRuns(line.start, line.end, line.file)) {
            if (!(a < to && from < b)) continue;
            // The translation's language is not recorded: a word too wide
            // for the column makes the line smaller instead of breaking.
            out.push_back({fitText({{line.text, a, false}}, f, 0, 8, false, frame, 0.3 * frame.height, ""), a, b});
        }
    return out;
}

CaptionPlace placeCaption(const Caption& caption, const Project& project, const std::vector<LineRun>& lines) {
    const CaptionLook look = project.look(caption);
    const CaptionStyle& style = look.style;
    CaptionPlace place;
    for (const Caption& part : caption.parts)
        place.fit.words.push_back({style.upper ? unicode::uppercased(part.text) : part.text, part.start, part.emphasis});
    place.fit.size = style.size;
    // During a split screen the caption sits on the seam.
    place.y = splitActive(project, caption.start) ? 0.5 : style.y;
    place.tiers = style.tiers.value_or(false);

    const Size frame = project.size();
    const double H = frame.height, margin = edgeMargin(H);
    // Room is kept below for the tallest translated line showing with it.
    double below = 0;
    for (const LineRun& line : lines)
        if (line.from < caption.end && caption.start < line.to) below = std::max(below, 2 * line.fit.half + lineGap(H));
    place.room = {margin + below, H - margin};
    if (place.tiers) return place;

    const TextLook drawn(style);
    const double imageMargin = drawn.shadow ? drawn.shadow->blur + 14 : 8;
    place.fit = fitText(place.fit.words, font(look.font, style.size, style.weight), style.spacing.value_or(0),
                        imageMargin, style.pop, frame, place.room.ceiling - place.room.floor,
                        project.language.value_or("pt-BR"));
    place.y = within(place.y * H, place.fit.half, place.room.floor, place.room.ceiling) / H;
    return place;
}

bool drawnCaption(const Caption& caption) { return caption.end - caption.start >= 1.0 / 60; }

double lineCentre(double half, std::optional<double> captionsBottom, double wanted, double height) {
    const double margin = edgeMargin(height);
    const double at = captionsBottom ? *captionsBottom - lineGap(height) - half : wanted;
    return within(at, half, margin, height - margin);
}

}  // namespace tovik::Composer
