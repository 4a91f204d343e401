// The data record handed to the motion page, the page text, the templates'
// default lengths and their ready-made samples.
#include "motion/motion.h"

#include "document/enum_table.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>

namespace tovik::Motion {

namespace {

using Json = nlohmann::ordered_json;

// "#RRGGBB" and nothing else reaches the page's style.
bool isHexColour(const std::string& text) {
    // The length test comes first so that the indexing here and in the loop stays inside the text.
    // It also rejects short forms: "#fff" has 4 characters and fails, "#1d4ed8" has 7 and goes on
    // to the digit check.
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Splits at each bar and keeps empty pieces, because the page reads the parts by position: label,
// figure, unit. "GARANTIA DE|90|DIAS" gives three parts, "|90" gives an empty label and the figure
// 90. A text with no bar is all label, so the page finds no figure and draws no stat box.
std::vector<std::string> statParts(const std::optional<std::string>& stat) {
    std::vector<std::string> parts;
    // A missing stat is treated as empty text and still yields one empty part, so the result is
    // never an empty list.
    std::string text = stat.value_or("");
    size_t from = 0;
    for (;;) {
        size_t bar = text.find('|', from);
        // After a closing bar, from equals the length of the text; substr accepts that position
        // and returns an empty last part.
        parts.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return parts;
}

// A JSON text that can stand inside a script element: no "</script>", no
// "<!--", and no line separators that older parsers end statements at.
// Outside strings JSON has none of these characters, so each is escaped where
// it stands.
std::string scriptSafe(const std::string& json) {
    // Works on bytes, not characters, which is enough here: the ASCII bytes looked for cannot
    // occur inside a longer UTF-8 sequence.
    std::string out;
    out.reserve(json.size() + 16);
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        // JSON and JavaScript both read the escaped slash as a plain one, so the shown text is
        // unchanged. It also keeps a title that spells out one of the page's markers from matching
        // in the later replacement done by html(), since the marker's slashes no longer stand as
        // searched for.
        if (c == '/') {
            out += "\\/";
        } else if (c == '<') {
            out += "\\u003c";
        } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9. Other characters that begin
            // with E2, such as curly quotes, fail the test above and are copied byte by byte.
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Two bytes are skipped here and the third by the loop's own step, so none of the
            // sequence is copied after its escape.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains the marker is
// not expanded again. The searched text must not be empty: an empty one matches at every position
// and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

// Builds the object the page's script knows as D. Key names and types must agree with what the
// script reads; absent texts are sent as empty strings, which the script treats as nothing to
// draw.
std::string fieldsJson(const Overlay& overlay, CanvasSize size, double duration) {
    // An overlay without a template counts as a title, and the same resolved kind decides on split
    // below, so both fields agree.
    const MotionTemplate kind = overlay.template_.value_or(MotionTemplate::title);
    Json fields;
    fields["template"] = std::string(rawValue(kind));
    fields["theme"] = std::string(rawValue(overlay.theme.value_or(MotionTheme::night)));
    fields["kicker"] = overlay.kicker.value_or("");
    fields["title"] = overlay.text;
    fields["sub"] = overlay.sub.value_or("");
    fields["items"] = overlay.items.value_or(std::vector<std::string>{});
    if (overlay.itemTimes) {
        Json times = Json::array();
        // A time that is not finite becomes null instead of being dropped, so later times keep
        // their index. The page spaces an item without a numeric time by its own rule, and clamps
        // the others: in a 6 second list, 0.5 becomes 1.2 and 9 becomes 5.15.
        for (double t : *overlay.itemTimes) times.push_back(std::isfinite(t) ? Json(t) : Json(nullptr));
        fields["itemTimes"] = times;
    }
    fields["stat"] = statParts(overlay.stat);
    // The key is left out when the colour is missing or malformed, and the theme's own accent then
    // stays in force.
    if (overlay.color && isHexColour(*overlay.color)) fields["accent"] = *overlay.color;
    // The page starts its exit 0.45 seconds before this length, so 6 seconds means the card begins
    // to close at 5.55.
    fields["duration"] = std::isfinite(duration) ? duration : 0.0;
    // The call to action builds no card and so has no window to cut out; sending split for it
    // would only shrink its lengths to 0.8.
    fields["split"] = kind != MotionTemplate::cta && overlay.layout == MediaLayout::split;
    const double w = size.width, h = size.height;
    // Left, top, width and height of the opening the split card leaves free. On 1080 by 1920 that
    // is 48.6, 844.8, 982.8 and 1017.6, ending at 1862.4. The page uses these as pixels beside its
    // own window size, so the window has to be as large as the canvas for the opening to line up.
    fields["box"] = {0.045 * w, 0.44 * h, 0.91 * w, 0.53 * h};
    try {
        // Non-ASCII text is written as it is, which is why scriptSafe must look for the line
        // separators itself. The strict handler throws on invalid UTF-8.
        return scriptSafe(fields.dump(-1, ' ', false, Json::error_handler_t::strict));
    } catch (const std::exception&) {
        // With an empty object the script still runs and publishes its seek function, but draws no
        // template, so bad text costs the picture rather than an exception.
        return "{}";
    }
}

std::string html(const Overlay& overlay, CanvasSize size, double duration) {
    std::string page(pageTemplate());
    // The marker includes the empty braces, so the whole placeholder object gives way to the data
    // and the script statement stays complete.
    replaceAll(page, "/*DADOS*/{}", fieldsJson(overlay, size, duration));
    // Cut to whole pixels, so 1080.9 gives 1080. The finite test must come before the conversion,
    // because turning NaN or infinity into an integer is undefined.
    const long w = std::isfinite(size.width) ? long(std::trunc(size.width)) : 0;
    const long h = std::isfinite(size.height) ? long(std::trunc(size.height)) : 0;
    replaceAll(page, "/*TAMANHO*/", "width:" + std::to_string(w) + "px;height:" + std::to_string(h) + "px");
    return page;
}

double defaultDuration(MotionTemplate kind) { return defaultMotionSeconds(kind); }

// Fills just the fields the chosen template draws; those left unset reach the page as empty values
// or defaults through fieldsJson.
Overlay sample(MotionTemplate kind) {
    Overlay o;
    o.kind = Overlay::Kind::motion;
    o.sourceStart = 0;
    o.duration = defaultDuration(kind);
    o.y = 0.75;
    o.scale = 1.25;
    o.mediaStart = 0;
    o.template_ = kind;
    switch (kind) {
    case MotionTemplate::title:
        o.kicker = "O QUE É";
        o.text = "COMUNICAÇÃO";
        o.sub = "ASSERTIVA";
        break;
    case MotionTemplate::list:
        o.kicker = "O SEGREDO";
        o.text = "COMUNICAÇÃO";
        o.sub = "ASSERTIVA";
        // With more than two items the page gives the last one the target icon and leaves it
        // highlighted, so three entries show both effects.
        o.items = std::vector<std::string>{"CLARO", "DIRETO", "PESSOA CERTA"};
        break;
    case MotionTemplate::steps:
        o.kicker = "ANTES DE GRAVAR";
        o.text = "PERGUNTAS";
        // The page prints the item count in a large disc before the title, so this sample reads "3
        // PERGUNTAS". The steps template does not draw sub, which is why none is set.
        o.items = std::vector<std::string>{"PRA QUEM EU ESTOU FALANDO?", "QUAL PROBLEMA EU RESOLVO?",
                                           "O QUE QUERO QUE ELA FAÇA?"};
        // Makes the card leave the opening described by box and start its text higher, at 0.05 of
        // the height instead of 0.17.
        o.layout = MediaLayout::split;
        break;
    case MotionTemplate::quote:
        o.kicker = "VEJA A DIFERENÇA";
        // Written in mixed case because the quote is the one text the page does not turn into
        // capitals. Its 60 characters type at 0.045 seconds each, 2.7 seconds in all, if the
        // overlay lasts at least 5.35 seconds; in a shorter one the typing is squeezed.
        o.text = "Somos uma empresa de qualidade com compromisso e excelência.";
        // Shown as a stamp that pops in 0.45 seconds after the typing ends, while the quote box
        // fades to 0.45 opacity.
        o.sub = "TODO MUNDO DIZ ISSO";
        break;
    case MotionTemplate::number:
        o.kicker = "AGORA PRESTA ATENÇÃO";
        o.text = "AR-CONDICIONADO";
        o.sub = "PINGA NA SALA?";
        // The number template draws only the first item, so one entry is enough.
        o.items = std::vector<std::string>{"RESOLVO EM 1 VISITA"};
        o.stat = "GARANTIA DE|90|DIAS";
        // The figure counts up from 0 to 90. The digits after a comma or point set the decimals
        // shown, none here; "4,5" would count with one.
        break;
    case MotionTemplate::cta:
        // Here the kicker is a plain line above the button, and text is the button's label.
        o.kicker = "COMENTA";
        o.text = "QUERO SABER";
        break;
    }
    return o;
}

}  // namespace tovik::Motion
