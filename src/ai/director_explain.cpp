// The explainer card director: motion cards between the stretches of speech
// (titles, lists, steps, quotes, numbers, calls to action), the explainer
// caption style and zooms on the strongest words away from the cards.
#include "ai/ai.h"
#include "ai/director.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"
#include "document/caption_style.h"
#include "document/enum_table.h"
#include "document/number_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tovik::Director {

namespace {

using Json = nlohmann::ordered_json;

// Used for both models; deviceWishes appends a note that replaces word numbers with line numbers.
// Template names must match the raw values of MotionTemplate, and "dividida" is the literal both
// readers compare for the split layout.
constexpr const char* kExplainPrompt[] = {
    "Você edita Reels de explicação no estilo de cartelas azul-marinho com motion graphics entre os trechos da "
    "pessoa falando. Recebe a fala com cada palavra numerada (número:palavra), uma frase por linha com o tempo, e "
    "escolhe onde entram as cartelas.",
    "Modelos (template):",
    "- title: kicker (2 ou 3 palavras, como \"O QUE É\"), text (1 ou 2 palavras) e sub (1 ou 2 palavras, a 2ª "
    "linha em destaque). Quando o conceito central é nomeado.",
    "- list: kicker, text e sub (o título em 2 linhas) e items (2 a 4 itens de 1 a 3 palavras, como são falados; o "
    "último é o mais importante).",
    "- steps: kicker (como \"ANTES DE GRAVAR\"), text (o substantivo do título, como \"PERGUNTAS\"; o número sai "
    "da quantidade de itens) e items (2 a 4 passos de até 6 palavras), quando a pessoa enumera passos, perguntas "
    "ou etapas.",
    "- quote: kicker (como \"VEJA A DIFERENÇA\"), text (a frase citada como foi dita, até 90 caracteres) e sub "
    "(carimbo de 2 a 4 palavras que comenta a frase, como \"TODO MUNDO DIZ ISSO\").",
    "- number: kicker, text (o assunto, 1 ou 2 palavras), sub (pergunta ou complemento curto), items (0 ou 1 item "
    "curto) e stat (\"antes|número|depois\", como \"GARANTIA DE|90|DIAS\"). Só com número dito na fala.",
    "- cta: text (o botão, 1 a 3 palavras, como \"QUERO SABER\") e kicker (como \"COMENTA\"), quando a pessoa pede "
    "para comentar, mandar mensagem ou seguir; perto do fim.",
    "Regras:",
    "- De 3 a 6 cartelas por minuto; nunca nos 3 primeiros segundos (o começo é a pessoa falando).",
    "- layout: \"dividida\" (a pessoa continua numa janela embaixo) para list e steps quando ela segue falando dos "
    "itens; \"cheia\" para title, quote e number.",
    "- from é o número da palavra em que a cartela começa; quote são de 1 a 4 palavras exatas a partir dali; "
    "itemFrom é o número da palavra em que cada item é falado (na ordem de items).",
    "- seconds: de 2,5 a 8 (list e steps vão até o último item mais 1,5 s).",
    "- Pelo menos 1,5 s entre uma cartela e outra; nunca o mesmo modelo duas vezes seguidas.",
    "- Nunca invente números, nomes ou fatos. Sem emoji. Textos curtos em MAIÚSCULAS (menos o text de quote). "
    "Campo que não se aplica: texto vazio ou lista vazia. Escreva no idioma da fala.",
    "- emphasis: números das palavras mais fortes, uma a cada 4 segundos (vão para a legenda e para o zoom).",
};

// The common form of both models' answers, so explain() can place cards without knowing which one
// wrote them. Times are timeline seconds. Zero seconds means the template's default length, and
// itemStarts is either empty or lines up with items by index.
struct Wish {
    MotionTemplate kind = MotionTemplate::title;
    double start = 0;
    double seconds = 0;
    bool split = false;
    std::string kicker, text, sub, stat;
    std::vector<std::string> items;
    std::vector<std::optional<double>> itemStarts;
};

// Matches the exact raw value; an unknown name yields nothing and the callers skip that scene.
std::optional<MotionTemplate> templateNamed(const std::string& name) {
    for (const auto& c : enumCases<MotionTemplate>)
        if (c.raw == name) return c.value;
    return std::nullopt;
}

// Stands in when the local model's kicker uses words that were not spoken.
const char* defaultKicker(MotionTemplate kind) {
    switch (kind) {
    case MotionTemplate::title: return "O QUE É";
    case MotionTemplate::list: return "O SEGREDO";
    case MotionTemplate::steps: return "PASSO A PASSO";
    case MotionTemplate::quote: return "VEJA A DIFERENÇA";
    case MotionTemplate::number: return "PRESTA ATENÇÃO";
    case MotionTemplate::cta: return "COMENTA";
    }
    return "";
}

// Looks only at the first two letters, so "pt-BR" and "pt-PT" give the same name. A project
// without a language counts as Brazilian Portuguese.
std::string languageName(const Project& p) {
    std::string key = p.language.value_or("pt-BR").substr(0, 2);
    if (key == "pt") return "português do Brasil";
    if (key == "en") return "inglês";
    if (key == "es") return "espanhol";
    return "o idioma da fala";
}

// Runs of spaces give no empty pieces: "a  b" yields "a" and "b". The loop also ends for empty
// text, since the start moves past the size after one pass.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        size_t space = text.find(' ', from);
        if (space == std::string::npos) space = text.size();
        if (space > from) out.push_back(text.substr(from, space - from));
        from = space + 1;
    }
    return out;
}

// Counts UTF-8 characters by skipping continuation bytes, so "você" is 4 although it takes 5
// bytes. Counting bytes would make short accented words pass for long ones.
size_t letterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string explainSystemPrompt() {
    std::string system;
    for (const char* line : kExplainPrompt) system += (system.empty() ? "" : "\n") + std::string(line);
    return system;
}

// Asks Claude for cards and turns word numbers into times. It also writes the emphasis marks
// straight into the project it was given, which is why that parameter is not const.
std::vector<Wish> claudeWishes(Project& p, const std::vector<Caption>& spoken, const AI::Providers& providers) {
    const std::string user = "Duração: " + clock(p.duration()) + "\n\n" + numberedTranscript(p);
    // The fields must cover those MotionPlan::decode reads, and the template list must stay in
    // step with the names templateNamed accepts.
    Json scene = Claude::object({
        {"template", {{"type", "string"}, {"enum", {"cta", "list", "number", "quote", "steps", "title"}}}},
        {"from", Claude::integer()},
        {"quote", Claude::string()},
        {"seconds", Claude::number()},
        {"layout", {{"type", "string"}, {"enum", {"cheia", "dividida"}}}},
        {"kicker", Claude::string()},
        {"text", Claude::string()},
        {"sub", Claude::string()},
        {"stat", Claude::string()},
        {"items", {{"type", "array"}, {"items", Claude::string()}}},
        {"itemFrom", {{"type", "array"}, {"items", Claude::integer()}}},
    });
    Json schema = Claude::object({{"scenes", {{"type", "array"}, {"items", scene}}},
                                  {"emphasis", {{"type", "array"}, {"items", Claude::integer()}}}});
    MotionPlan plan = providers.claude().json<MotionPlan>(explainSystemPrompt(), user, schema, "high",
                                                          AI::support::maxTokens, providers.cancel());
    std::vector<std::string> texts;
    for (const Caption& w : spoken) texts.push_back(w.text);
    auto valid = [&](int at) { return at >= 0 && at < int(spoken.size()); };
    std::vector<Wish> wishes;
    for (const MotionPlan::Scene& s : plan.scenes) {
        auto kind = templateNamed(s.templateName);
        if (!kind) continue;
        Wish w;
        w.kind = *kind;
        // The quoted words correct a word number that is slightly off, and snapIndex also keeps
        // the index in range.
        w.start = spoken[size_t(snapIndex(texts, s.from, s.quote))].start;
        w.seconds = s.seconds;
        w.split = s.layout == "dividida";
        w.kicker = s.kicker;
        w.text = s.text;
        w.sub = s.sub;
        w.stat = s.stat;
        w.items = s.items;
        // A bad number becomes an empty entry instead of being left out, so that later starts
        // still line up with their items.
        for (int at : s.itemFrom)
            w.itemStarts.push_back(valid(at) ? std::optional<double>(spoken[size_t(at)].start) : std::nullopt);
        wishes.push_back(std::move(w));
    }
    // Emphasis is set before explain() asks the project for its keyword zooms.
    for (int e : plan.emphasis)
        if (valid(e)) p.words[size_t(spoken[size_t(e)].words.first)].emphasis = true;
    return wishes;
}

// The line's first emphasised word, looked for among the line's own words
// (its range of `Project.words`), without its edge punctuation.
std::string emphasisedWord(const Project& p, const Caption& line) {
    // The line was taken before deviceWishes replaced the project, so its range is checked against
    // the current word list at both ends.
    for (int i = line.words.first; i < line.words.second && i < int(p.words.size()); ++i)
        if (i >= 0 && p.words[size_t(i)].emphasis.value_or(false))
            return AI::text::trimmed(p.words[size_t(i)].text, AI::text::isWhiteOrPunctuation);
    return "";
}

// Asks the local model for cards by caption line, then filters its texts against the speech. Its
// wishes carry no seconds and no item starts, so explain() uses the template's length and searches
// for the items itself.
std::vector<Wish> deviceWishes(Project& p, const AI::Providers& providers) {
    std::vector<Caption> lines = p.captions(30, 1.0);
    if (lines.empty()) AI::support::noCaptions();
    std::string transcript;
    // Lines are numbered from 1 here, and the lookup below subtracts 1 again.
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = "[" + std::to_string(n + 1) + "] (" + pointDecimal(lines[n].start, 0) + " s) " + lines[n].text + "\n";
        // Keeps the transcript within 3200 bytes by stopping before the first line that would not
        // fit, so no line is cut in half.
        if (transcript.size() + line.size() >= 3201) break;
        transcript += line;
    }
    std::string instructions = explainSystemPrompt() +
                               "\nAqui as linhas são frases numeradas: em vez de from, diga a linha (line). Escreva "
                               "tudo em " +
                               languageName(p) +
                               ", só com palavras que aparecem na fala; os itens têm o sentido exato do que foi dito.";
    DeviceMotionPlan plan = AI::Session::open(instructions, providers).respond<DeviceMotionPlan>(transcript);

    // Marks strong words first, because emphasisedWord below reads those marks to fill in a
    // missing text.
    p = AI::keywords(p, providers).project;
    std::set<std::string> spokenSet;
    for (const Word& w : p.words) spokenSet.insert(Project::normalize(w.text));
    std::vector<Wish> wishes;
    for (const DeviceMotionPlan::Scene& s : plan.scenes) {
        auto kind = templateNamed(s.templateName);
        // Line numbers outside 1 to the number of captions are dropped along with unknown
        // templates.
        if (!kind || s.line < 1 || s.line > int(lines.size())) continue;
        const Caption& line = lines[size_t(s.line - 1)];
        Wish w;
        w.kind = *kind;
        w.start = line.start;
        w.split = s.layout == "dividida";
        w.stat = s.stat;
        w.items = s.items;
        // The kicker is kept only if filtering leaves it unchanged. One with an unspoken long
        // word, or with short words only, gives way to the default; an empty one stays empty.
        w.kicker = spokenOnly(s.kicker, spokenSet) == s.kicker ? s.kicker : defaultKicker(*kind);
        // A quotation may not be trimmed, as that would change what was said, so one altered by
        // the filter drops the whole card. Other templates just lose the unspoken words.
        if (*kind == MotionTemplate::quote) {
            if (spokenOnly(s.text, spokenSet) != s.text) continue;
            w.text = s.text;
        } else {
            w.text = spokenOnly(s.text, spokenSet);
        }
        if (w.text.empty()) w.text = emphasisedWord(p, line);
        w.sub = spokenOnly(s.sub, spokenSet);
        wishes.push_back(std::move(w));
    }
    return wishes;
}

}  // namespace

Directed explain(const Project& original, const AI::Providers& providers) {
    Project p = original;
    const std::vector<Caption> spoken = spokenWords(p);
    if (spoken.empty()) AI::support::noCaptions();
    // Old motion cards are removed first, so running this again replaces them instead of stacking
    // a second set. Other overlays stay.
    std::erase_if(p.overlays, [](const Overlay& o) { return o.kind == Overlay::Kind::motion; });

    std::vector<Wish> wishes;
    if (providers.claude().enabled())
        wishes = claudeWishes(p, spoken, providers);
    else if (providers.localAvailable())
        wishes = deviceWishes(p, providers);
    else
        throw TovikError(std::string(noAISentence));

    // Placement below walks forward in time and compares each card with the previous one, so it
    // needs start order. Equal starts keep the model's order.
    std::stable_sort(wishes.begin(), wishes.end(), [](const Wish& a, const Wish& b) { return a.start < b.start; });
    const double total = p.duration();
    std::vector<std::pair<std::string, double>> wordTimes;
    for (const Caption& w : spoken) wordTimes.emplace_back(w.text, w.start);
    // With the 1.5 s gap, this start value lets a first card begin at exactly 3 s.
    double lastEnd = 1.5;
    int placed = 0;
    for (Wish& w : wishes) {
        // Cards asked for in the first 3 s move to 3 s. They are then dropped if they come less
        // than 1.5 s after the last card or begin within the final 2 s.
        const double v = std::max(w.start, 3.0);
        if (lastEnd + 1.5 > v || v >= total - 2) continue;
        std::set<std::string> nearby;
        // Items are checked against words from 3 s before to 12 s after the card's start, not the
        // whole speech, so an item has to belong to this passage.
        for (const Caption& s : spoken)
            if (s.start >= v - 3 && s.start <= v + 12) nearby.insert(Project::normalize(s.text));
        std::vector<std::string> items;
        std::vector<std::optional<double>> starts;
        for (size_t i = 0; i < w.items.size(); ++i) {
            // One long word heard nearby is enough to keep an item. An item with no word of 4
            // letters or more cannot be judged this way and is kept.
            bool anyLong = false, heard = false;
            for (const std::string& piece : splitWords(w.items[i])) {
                std::string n = Project::normalize(piece);
                if (letterCount(n) >= 4) {
                    anyLong = true;
                    heard = heard || nearby.count(n);
                }
            }
            if (anyLong && !heard) continue;
            items.push_back(w.items[i]);
            // Reads the start by the original index, since dropped items make the new list shorter
            // than the wish's.
            starts.push_back(i < w.itemStarts.size() ? w.itemStarts[i] : std::nullopt);
        }
        const size_t keep = w.kind == MotionTemplate::number ? 1 : 4;
        if (items.size() > keep) {
            items.resize(keep);
            starts.resize(keep);
        }
        const bool listLike = w.kind == MotionTemplate::list || w.kind == MotionTemplate::steps;
        // A list or a set of steps needs at least two surviving items.
        if (listLike && items.size() <= 1) continue;
        auto searched = itemTimes(items, wordTimes, v, v + 9);
        std::vector<std::optional<double>> times;
        // The model's own start wins; the search fills only the gaps.
        for (size_t i = 0; i < items.size(); ++i) times.push_back(starts[i] ? starts[i] : searched[i]);

        double d = w.seconds > 0 ? w.seconds : templateSeconds(w.kind);
        if (listLike) {
            // Takes the latest known time, not the last in the list, because the model's starts
            // may be out of order. With the card at 10 s and the latest item at 14.2 s, it lasts
            // at least 14.2 - 10 + 1.5 = 5.7 s.
            std::optional<double> latest;
            for (const auto& t : times)
                if (t && (!latest || *t > *latest)) latest = t;
            if (latest) d = std::max(d, *latest - v + 1.5);
        }
        d = std::max(d, 2.5);
        // The caps come after the minimum, so they win: 4 s for cta, 9 s for the rest, and 0.1 s
        // before the video's end. What falls below 2 s is dropped.
        d = std::min({d, w.kind == MotionTemplate::cta ? 4.0 : 9.0, total - v - 0.1});
        if (d < 2) continue;
        auto at = p.sourceTime(v);
        if (!at) continue;
        std::vector<std::optional<double>> relative;
        // Converts to seconds from the card's start, with each item 0.15 s ahead of its word.
        // Values may be negative here; steady() lifts them.
        for (const auto& t : times) relative.push_back(t ? std::optional<double>(*t - v - 0.15) : std::nullopt);
        if (w.kind == MotionTemplate::number && w.stat.empty()) continue;

        Overlay o;
        o.kind = Overlay::Kind::motion;
        o.sourceStart = at->time;
        o.file = at->file;
        o.duration = d;
        o.text = w.text;
        o.y = 0.75;
        o.scale = 1.25;
        o.mediaStart = 0;
        // The split layout is honoured for lists and steps only.
        if (w.split && listLike) o.layout = MediaLayout::split;
        if (!w.kicker.empty()) o.kicker = w.kicker;
        if (!w.sub.empty()) o.sub = w.sub;
        if (!w.stat.empty()) o.stat = w.stat;
        if (!items.empty()) o.items = items;
        o.template_ = w.kind;
        o.itemTimes = steady(relative, d);
        p.overlays.push_back(std::move(o));
        ++placed;
        // Moves only when a card is really placed, so a dropped wish does not block the next.
        lastEnd = v + d;
    }

    // Style and font change together, and both stay as they were if no preset has this name.
    for (const CaptionPreset& preset : CaptionStyle::presets()) {
        if (preset.name != "Explicativo") continue;
        p.captionStyle = preset.style;
        p.font = preset.font;
        break;
    }

    // Reads card positions back from their source times, since overlays store no timeline time.
    // The list is complete before zooms are added.
    std::vector<std::pair<double, double>> cards;
    for (const Overlay& o : p.overlays) {
        if (o.kind != Overlay::Kind::motion) continue;
        auto s = p.timelineTime(o.sourceStart, o.file);
        if (s) cards.emplace_back(*s, std::min(total, *s + o.duration));
    }
    for (Overlay& zoom : p.keywordZooms()) {
        auto z = p.timelineTime(zoom.sourceStart, zoom.file);
        if (!z) continue;
        const double ze = std::min(total, *z + zoom.duration);
        // Keeps 0.3 s clear on both sides of a card: with a card from 10 s to 14 s, a zoom at 14.2
        // s is dropped and one at 14.5 s stays.
        bool collides = std::any_of(cards.begin(), cards.end(),
                                    [&](const auto& c) { return *z < c.second + 0.3 && c.first - 0.3 < ze; });
        if (!collides) p.overlays.push_back(std::move(zoom));
    }
    return {std::move(p), placed};
}

}  // namespace tovik::Director
