/*
 * Turns the measurements stored in a reference video's record into editing choices. Texts seen on
 * most frames are set apart first; what remains is matched against the spoken words to find
 * caption lines, and these feed the caption style and the headline threshold. Shot length and
 * speech rate pick the pace. The summary and the project setup both read these derived values,
 * which are computed again on every call, so a changed record needs no refresh.
 */
#include "styles/referencia.h"

#include "document/enum_table.h"
#include "document/number_text.h"
#include "document/project.h"
#include "document/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace tovik {

namespace {

// Numbers with a decimal point whatever the process locale.
std::string fixed(double v, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

// The upper middle for an even count.
double median(std::vector<double> values) {
    // Needs at least one value, which callers check first. Four sorted values give index 2, the
    // third smallest, with no averaging.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Counts code points, not bytes, so an accented word such as "não" has length 3.
size_t length(std::string_view text) { return unicode::decode(text).size(); }

std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // Runs of spaces yield no empty pieces. The last piece sets start to size + 1, which ends the
    // loop; an empty text passes once and adds nothing.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isUpperLetter(char32_t c) {
    std::string one = unicode::encode(std::u32string(1, c));
    // A character counts as upper case only if lowercasing changes it, so letters without case do
    // not.
    return unicode::lowercased(one) != one;
}

}  // namespace

// Cuts separate shots, so 3 cuts in 12 s make 4 shots of 3 s. Without cuts the shot is the whole
// video and the divisor stays 1.
double Referencia::tomada() const { return duracao / double(cortes.size() + 1); }

double Referencia::palavrasPorMinuto() const {
    const double d = duracao > 1 ? duracao : 1;
    return double(palavras.size()) / d * 60;
}

std::set<std::string> Referencia::textosFixos() const {
    // A set of times, so a frame showing several texts counts once. With 5 such frames a text must
    // appear more than 3 times, so 4 is the least that makes it fixed.
    std::set<double> frames;
    for (const Texto& t : textos) frames.insert(t.t);
    if (frames.size() < 5) return {};
    std::map<std::string, int> counts;
    for (const Texto& t : textos) ++counts[t.texto];
    std::set<std::string> out;
    for (const auto& [text, n] : counts)
        if (n > 0.6 * double(frames.size())) out.insert(text);
    return out;
}

int Referencia::cortesNoGancho() const {
    return int(std::count_if(cortes.begin(), cortes.end(), [](double c) { return c < 3; }));
}

std::vector<Referencia::Texto> Referencia::linhasDeLegenda() const {
    std::set<std::string> spoken;
    for (const Word& w : palavras) {
        // Screen text below goes through the same normalisation, so both sides compare alike. Keys
        // of one or two characters are dropped on both sides, as they would match too easily.
        std::string key = Project::normalize(w.text);
        if (length(key) > 2) spoken.insert(key);
    }
    const std::set<std::string> fixos = textosFixos();
    std::vector<Texto> out;
    for (const Texto& t : textos) {
        if (fixos.count(t.texto) || !(t.y > 0.08 && t.y < 0.85)) continue;
        std::vector<std::string> tokens;
        for (const std::string& piece : pieces(t.texto)) {
            std::string key = Project::normalize(piece);
            if (length(key) > 2) tokens.push_back(std::move(key));
        }
        if (tokens.empty()) continue;
        // One shared word is enough to keep a line. With no usable spoken words the test is
        // skipped, and position and the fixed texts alone decide.
        if (!spoken.empty() &&
            std::none_of(tokens.begin(), tokens.end(), [&](const std::string& k) { return spoken.count(k) > 0; }))
            continue;
        out.push_back(t);
    }
    return out;
}

std::optional<CaptionStyle> Referencia::legenda() const {
    const std::vector<Texto> lines = linhasDeLegenda();
    if (lines.size() < 3) return std::nullopt;
    std::map<double, int> perFrame;
    // Lines read at the same time add up: two and three words on one frame count as 5 words per
    // screen.
    for (const Texto& t : lines) perFrame[t.t] += int(pieces(t.texto).size());
    std::vector<double> counts;
    for (const auto& [t, n] : perFrame) counts.push_back(n);
    int letters = 0, upper = 0;
    for (const Texto& t : lines)
        for (char32_t c : unicode::decode(t.texto))
            if (unicode::isLetter(c)) {
                ++letters;
                upper += isUpperLetter(c) ? 1 : 0;
            }
    std::vector<double> ys, heights;
    for (const Texto& t : lines) {
        ys.push_back(t.y);
        heights.push_back(t.altura);
    }
    CaptionStyle style;
    // The early return guarantees at least three lines, so none of the medians here gets an empty
    // list.
    style.words = int(std::clamp(std::round(median(counts)), 1.0, 7.0));
    style.upper = letters > 0 && double(upper) / double(letters) > 0.8;
    style.y = std::round(median(ys) * 100) / 100;
    // Fractions of the height become sizes on a 1920-high frame: 0.03 × 1920 × 1.25 = 72, inside
    // the 50–150 range.
    style.size = std::clamp(std::round(median(heights) * 1920 * 1.25), 50.0, 150.0);
    return style;
}

const Ritmo& Referencia::ritmo() const {
    const auto& table = EdicaoPronta::ritmos();  // Natural, Dinâmico, Intenso
    const double s = tomada();
    const double w = palavrasPorMinuto();
    // The order matters: short shots win whatever the speech rate. Shots of 4 s give the first
    // pace at 130 words per minute, the second at 160 and the third at 180.
    if (s < 1.6) return table[2];
    if (!palavras.empty() && w > 175) return table[2];
    if (s >= 3.2 && (palavras.empty() || w <= 140)) return table[0];
    return table[1];
}

std::optional<std::string> Referencia::titulo() const {
    std::vector<double> heights;
    for (const Texto& t : linhasDeLegenda()) heights.push_back(t.altura);
    // Without captions the bar is 0.03 × 1.4 = 0.042. Captions of median height 0.02 would give
    // 0.028, so the 0.04 floor takes over.
    const double line = (heights.empty() ? 0.03 : median(heights)) * 1.4;
    const double threshold = std::max(line, 0.04);
    const std::set<std::string> fixos = textosFixos();
    // The first match in stored order wins, not the tallest one.
    for (const Texto& t : textos)
        if (t.t < 3 && !fixos.count(t.texto) && t.altura > threshold &&
            unicode::graphemes(unicode::decode(t.texto)).size() > 3)
            return t.texto;
    return std::nullopt;
}

std::string Referencia::fala() const {
    std::string out;
    for (size_t i = 0; i < palavras.size(); ++i) out += (i ? " " : "") + palavras[i].text;
    return out;
}

std::vector<std::pair<std::string, std::string>> Referencia::resumo() const {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Duração", clock(duracao) + " · " + std::string(rawValue(formato)));
    const size_t n = cortes.size();
    rows.emplace_back("Cortes", n ? std::to_string(n) + " (um a cada " + fixed(tomada(), 1) + " s)" : "uma tomada só");
    const int g = cortesNoGancho();
    rows.emplace_back("Gancho", g > 0 ? std::to_string(g) + " corte" + (g == 1 ? "" : "s") + " nos 3 primeiros segundos"
                                      : "sem corte nos 3 primeiros segundos");
    rows.emplace_back("Fala", palavras.empty() ? "sem fala (ou não reconhecida)"
                                               : fixed(palavrasPorMinuto(), 0) + " palavras por minuto");
    const std::optional<CaptionStyle> style = legenda();
    if (!style) {
        rows.emplace_back("Legenda", "não achei legenda na tela");
    } else {
        std::string where = style->y < 0.3 ? "embaixo" : style->y < 0.55 ? "no meio" : "em cima";
        where += ", ~" + std::to_string(style->words) + " palavra" + (style->words == 1 ? "" : "s") + " por tela";
        if (style->upper) where += ", em MAIÚSCULAS";
        rows.emplace_back("Legenda", where);
    }
    // The only optional row; the others appear even when their value is missing.
    if (auto title = titulo()) rows.emplace_back("Título no gancho", "“" + *title + "”");
    rows.emplace_back("Zooms no rosto", zooms.empty() ? "nenhum" : std::to_string(zooms.size()));
    rows.emplace_back("Música", bpm ? "sim, ~" + fixed(*bpm, 0) + " batidas por minuto" : "não percebi batida");
    rows.emplace_back("Ritmo para copiar", std::string(ritmo().nome));
    return rows;
}

void Referencia::aplicar(Project& project, const std::optional<Medidas>& own) const {
    project.format = formato;
    if (auto style = legenda()) {
        // Starts from the project's own style so that fields the reference says nothing about
        // survive. Without a derived style the project's captions stay untouched.
        CaptionStyle base = project.captionStyle.value_or(CaptionStyle());
        base.y = style->y;
        base.size = style->size;
        base.words = style->words;
        base.upper = style->upper;
        project.captionStyle = base;
    }
    const double shot = tomada();
    project.alternateZoom(shot < 3.5 || !zooms.empty());
    // Matching needs measurements of both videos; otherwise the project keeps its colour.
    if (medidas && own) project.color = ColorAdjust::match(*medidas, *own);
    // Only switches effects on; slower references leave the project's setting as it was.
    if (shot < 2.0) project.sfx = true;
}

}  // namespace tovik
