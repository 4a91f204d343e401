// The director's answer types and the helpers that map what the model
// answered (word numbers, quoted words, item texts) back onto the speech.
#include "ai/answer_json.h"
#include "ai/director.h"

#include <algorithm>
#include <cmath>

namespace tovik::Director {

namespace {

using answer::Json;

// Accepts whole and fractional numbers alike, as a model may write 3 or 3.5; a number inside a
// string is refused by throwing.
double numberOf(const Json& j, const char* key) {
    const Json& v = answer::member(j, key);
    if (!v.is_number()) throw std::runtime_error(std::string(key) + " não é um número");
    return v.get<double>();
}

// Checks only that fields have the right type. Whether the type word is known or the word number
// exists is decided in direct().
Plan::Scene readScene(const Json& j) {
    Plan::Scene s;
    s.type = answer::text(j, "type");
    s.quote = answer::text(j, "quote");
    s.kicker = answer::text(j, "kicker");
    s.text = answer::text(j, "text");
    s.sub = answer::text(j, "sub");
    s.from = answer::integer(j, "from");
    s.seconds = numberOf(j, "seconds");
    s.items = answer::texts(j, "items");
    return s;
}

Plan::Move readMove(const Json& j) { return {answer::integer(j, "at"), answer::text(j, "kind")}; }

// The JSON key is "template", a reserved word in C++, hence the different field name.
MotionPlan::Scene readMotionScene(const Json& j) {
    MotionPlan::Scene s;
    s.templateName = answer::text(j, "template");
    s.quote = answer::text(j, "quote");
    s.layout = answer::text(j, "layout");
    s.kicker = answer::text(j, "kicker");
    s.text = answer::text(j, "text");
    s.sub = answer::text(j, "sub");
    s.stat = answer::text(j, "stat");
    s.from = answer::integer(j, "from");
    s.seconds = numberOf(j, "seconds");
    s.items = answer::texts(j, "items");
    s.itemFrom = answer::integers(j, "itemFrom");
    return s;
}

// This answer has no quote, seconds or item positions, so the reader must not ask for them.
DeviceMotionPlan::Scene readDeviceScene(const Json& j) {
    DeviceMotionPlan::Scene s;
    s.templateName = answer::text(j, "template");
    s.line = answer::integer(j, "line");
    s.layout = answer::text(j, "layout");
    s.kicker = answer::text(j, "kicker");
    s.text = answer::text(j, "text");
    s.sub = answer::text(j, "sub");
    s.items = answer::texts(j, "items");
    s.stat = answer::text(j, "stat");
    return s;
}

// Splits on plain spaces only and skips empty pieces, so double spaces in a text disappear when
// spokenOnly joins it again.
std::vector<std::string> splitOnSpaces(std::string_view text) {
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from <= text.size()) {
        size_t space = text.find(' ', from);
        if (space == std::string_view::npos) space = text.size();
        if (space > from) pieces.emplace_back(text.substr(from, space - from));
        from = space + 1;
    }
    return pieces;
}

// Counts characters of UTF-8 text, not bytes, so accents do not make a word look longer.
size_t letters(const std::string& normalised) {
    size_t n = 0;
    for (unsigned char c : normalised)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string_view rawValue(Intensity i) {
    switch (i) {
    case Intensity::subtle: return "subtle";
    case Intensity::balanced: return "balanced";
    case Intensity::max: return "max";
    }
    // Reached only by a value outside the enum, which is then treated as balanced, as in the two
    // functions below.
    return "balanced";
}

std::string_view name(Intensity i) {
    switch (i) {
    case Intensity::subtle: return "Sutil";
    case Intensity::balanced: return "Equilibrada";
    case Intensity::max: return "Máxima";
    }
    return "Equilibrada";
}

std::string_view density(Intensity i) {
    switch (i) {
    case Intensity::subtle: return "3 a 4";
    case Intensity::balanced: return "5 a 6";
    case Intensity::max: return "8 a 9";
    }
    return "5 a 6";
}

double templateSeconds(MotionTemplate kind) { return defaultMotionSeconds(kind); }

// A field of the wrong type throws and loses the whole plan, while a well-typed value that makes
// no sense passes and costs only its own entry later in direct().
Plan Plan::decode(const Json& value) {
    Plan p;
    p.scenes = answer::list<Scene>(value, "scenes", readScene);
    p.camera = answer::list<Move>(value, "camera", readMove);
    p.transitions = answer::list<Move>(value, "transitions", readMove);
    p.emphasis = answer::integers(value, "emphasis");
    return p;
}

MotionPlan MotionPlan::decode(const Json& value) {
    MotionPlan p;
    p.scenes = answer::list<Scene>(value, "scenes", readMotionScene);
    p.emphasis = answer::integers(value, "emphasis");
    return p;
}

// Describes to the local model the shape that readDeviceScene reads, so the two must change
// together. Template and layout are plain text here, so deviceWishes has to check the template
// name, and any layout other than "dividida" means a full card.
Json DeviceMotionPlan::schema() {
    using namespace answer;
    Json scene = closedObject({
        {"template", textSchema("title, list, steps, quote, number ou cta")},
        {"line", integerSchema("Número da linha em que a cartela começa")},
        {"layout", textSchema("cheia ou dividida")},
        {"kicker", textSchema("Selo pequeno de 2 ou 3 palavras")},
        {"text", textSchema("Título curto em maiúsculas (ou a frase citada, no quote)")},
        {"sub", textSchema("2ª linha curta ou carimbo")},
        {"items", arraySchema({{"type", "string"}}, "Itens curtos, na ordem em que são falados")},
        {"stat", textSchema("Só no number: antes|número|depois")},
    });
    return closedObject({{"scenes", arraySchema(scene, "De 2 a 5 cartelas, em ordem")}});
}

DeviceMotionPlan DeviceMotionPlan::decode(const Json& value) {
    DeviceMotionPlan p;
    p.scenes = answer::list<Scene>(value, "scenes", readDeviceScene);
    return p;
}

// Each part keeps its range of project words, which the directors use to mark emphasis.
std::vector<Caption> spokenWords(const Project& project) {
    std::vector<Caption> words;
    for (const Caption& line : project.captions(std::nullopt, 0.6))
        for (const Caption& part : line.parts) words.push_back(part);
    return words;
}

int snapIndex(const std::vector<std::string>& words, int wished, std::string_view quote) {
    std::vector<std::string> tokens;
    // The quote and the speech are compared in normalised form, and pieces that normalise to
    // nothing are left out, as they could not match a word.
    for (const std::string& piece : splitOnSpaces(quote)) {
        std::string n = Project::normalize(piece);
        if (!n.empty()) tokens.push_back(std::move(n));
    }
    const int count = int(words.size());
    // The empty case is handled apart because std::clamp needs its upper bound not to be below the
    // lower one.
    const int s = count == 0 ? 0 : std::clamp(wished, 0, count - 1);
    if (tokens.empty()) return s;
    auto matches = [&](int i) {
        // The whole quote must fit inside the list, which also keeps the comparison below in
        // range.
        if (i < 0 || i + int(tokens.size()) > count) return false;
        for (size_t k = 0; k < tokens.size(); ++k)
            if (Project::normalize(words[size_t(i) + k]) != tokens[k]) return false;
        return true;
    };
    if (matches(s)) return s;
    // Widens one word at a time in both directions. If 31 is wished and the quote starts at both
    // 29 and 33, 29 wins; with 28 and 33, 33 wins because it is nearer.
    for (int d = 1; d <= 40; ++d) {
        if (matches(s - d)) return s - d;
        if (matches(s + d)) return s + d;
    }
    return s;
}

std::optional<int> nearestCut(const Project& project, double t, double window) {
    // Entry i is taken as the start of clip i, so the result can index the project's clips. With
    // fewer than two entries there is no cut to offer.
    std::vector<double> cuts = project.cutTimes();
    if (cuts.size() < 2) return std::nullopt;
    size_t best = 1;
    // The strict comparison keeps the lower index on a tie. With cuts at 0, 4 and 9 s, a time of
    // 8.5 s gives clip 2, while 6.2 s is 2.2 s from the nearest and fails a 1 s window.
    for (size_t i = 2; i < cuts.size(); ++i)
        if (std::fabs(cuts[i] - t) < std::fabs(cuts[best] - t)) best = i;
    if (std::fabs(cuts[best] - t) > window) return std::nullopt;
    return int(best);
}

std::string spokenOnly(std::string_view text, const std::set<std::string>& spoken) {
    std::vector<std::string> kept;
    bool anyLong = false;
    for (const std::string& piece : splitOnSpaces(text)) {
        std::string n = Project::normalize(piece);
        const bool isLong = letters(n) >= 4;
        // Short words stay even if nobody said them; long ones must be in the spoken set, which
        // has to hold normalised words. If "hoje" was not said, "isso muda tudo hoje" becomes
        // "isso muda tudo", in its original spelling.
        if (!isLong || spoken.count(n)) {
            kept.push_back(piece);
            anyLong = anyLong || isLong;
        }
    }
    // Short words alone carry no meaning worth showing, so the callers get an empty text and
    // choose what to do.
    if (!anyLong) return "";
    std::string out;
    for (const std::string& piece : kept) out += (out.empty() ? "" : " ") + piece;
    return out;
}

std::vector<std::optional<double>> itemTimes(const std::vector<std::string>& items,
                                             const std::vector<std::pair<std::string, double>>& words, double from,
                                             double until) {
    std::vector<std::optional<double>> out;
    // Items are expected in spoken order, so each search starts where the last match ended. An
    // item that is not found leaves the cursor alone and does not spoil the ones after it.
    double cursor = from;
    for (const std::string& item : items) {
        std::set<std::string> tokens;
        for (const std::string& piece : splitOnSpaces(item)) {
            std::string n = Project::normalize(piece);
            // Words under 3 letters are ignored, since they would match almost anywhere.
            if (letters(n) >= 3) tokens.insert(n);
        }
        std::optional<double> found;
        if (!tokens.empty()) {
            for (const auto& [text, start] : words) {
                if (start < cursor || start > until) continue;
                // Any one of the item's words is enough, and the first in the list wins.
                if (tokens.count(Project::normalize(text))) {
                    found = start;
                    // The small step keeps the next item from claiming the same word: after a
                    // match at 11 s, the search goes on from 11.05 s.
                    cursor = start + 0.05;
                    break;
                }
            }
        }
        out.push_back(found);
    }
    return out;
}

std::optional<std::vector<double>> steady(const std::vector<std::optional<double>>& times, double duration) {
    // With no known time at all, the result is absent instead of a made-up schedule.
    if (std::none_of(times.begin(), times.end(), [](const auto& t) { return t.has_value(); })) return std::nullopt;
    double prev = 0.5;
    // Items should be on screen for at least the last 0.8 s of the card.
    const double hi = duration - 0.8;
    std::vector<double> out;
    for (const auto& entry : times) {
        // An unknown time follows the previous item by 0.8 s, and a known one by at least 0.4 s.
        // On a 5 s card, the times 1.0, unknown and 1.5 become 1.0, 1.8 and 2.2.
        double v = entry ? *entry : prev + 0.8;
        if (v <= prev + 0.4) v = prev + 0.4;
        // No item shows before 0.9 s unless the card is too short for that, and late ones are held
        // at the upper limit, where several may coincide.
        v = v <= 0.9 ? std::min(0.9, hi) : std::min(v, hi);
        out.push_back(v);
        prev = v;
    }
    return out;
}

}  // namespace tovik::Director
