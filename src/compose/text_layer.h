#pragma once
// Text layers: the words of a caption, subtitle or text overlay laid out in
// a column, drawn once into images, and put in a small container with an
// optional box, the text (whole, or word by word for a typewriter reveal)
// and, for a spoken-word highlight, a copy of each word shown while it is
// spoken. The container then gets its entrance, exit, loop, pop and
// keyframe motion. Texts are always plain text: markup is drawn as written.
#include "compose/layer.h"
#include "compose/text_look.h"
#include "document/enums.h"
#include "document/overlay.h"
#include "platform/draw/text_layout.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::Composer {

// One word of a text layer: its text, when it starts (timeline seconds) and
// whether it is emphasised.
struct TextWord {
    std::string text;
    double start = 0;
    bool emphasis = false;
    friend bool operator==(const TextWord&, const TextWord&) = default;
};

struct TextRequest {
    std::vector<TextWord> words;
    double from = 0;  // shown from … to, timeline seconds
    double to = 0;
    double x = 0.5;  // centre, fraction of the width from the left
    double y = 0.5;  // centre, fraction of the height from the bottom
    std::optional<double> width;  // column, fraction of the width; W − 120 when unset
    draw::Font font;
    draw::Color color = draw::Color::white();
    std::optional<draw::Color> highlight;  // spoken-word highlight
    std::optional<draw::Color> accent;     // emphasised words
    bool box = false;
    bool pop = false;
    std::optional<TextAnimation> animation;
    std::optional<ExitAnimation> exit;
    bool marker = false;  // the highlight as black words on rounded markers
    TextLook look;
    std::optional<LoopAnimation> loop;
    std::vector<Keyframe> keys;
    double kern = 0;
    draw::Align align = draw::Align::center;
    std::optional<double> inTime;   // entrance length, 0.35 s when unset
    std::optional<double> outTime;  // exit length, 0.3 s when unset
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // (location, length) in UTF-16 units of the joined text
    double rotation = 0;  // degrees, clockwise on screen
};

// Builds the text's container and adds it to `parent` (whose size is the
// frame W × H). An empty word list or an empty or reversed window adds
// nothing; marks outside the text are skipped.
void addText(const TextRequest& request, Layer& parent);

// The layer an overlay with a blend mode is drawn into: a full-size layer
// blending with what lies below, added to `parent`; `parent` itself when the
// overlay has no blend mode.
Layer& misturado(const Overlay& overlay, Layer& parent);

// The byte offset in `utf8` of the UTF-16 offset `utf16` (the end when past it).
std::size_t byteOffset(std::string_view utf8, std::size_t utf16);

}  // namespace tovik::Composer
