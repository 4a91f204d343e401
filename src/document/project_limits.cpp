/*
 * Refuses a project that passes a bound by throwing at the first one met, and cuts overlong words
 * into pieces that fit. readProjectFile calls checkProjectCounts on the parsed JSON, then
 * checkProjectBounds on the decoded project, which repeats the counts before looking inside words,
 * caption style, overlays and clips. Movies shown together are checked last. The word splitters
 * use the same byte limit as the word check, so their pieces pass it.
 */
#include "document/project_limits.h"

#include "document/media_kinds.h"
#include "document/number_text.h"
#include "document/overlay_span.h"
#include "document/project.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tovik {

namespace {

// `sentence` is worded for the person and counts records from 1; `detail` counts from 0. The fifth
// word is "palavra 5" in one and "palavra 4" in the other.
[[noreturn]] void refuse(const std::string& sentence, const std::string& detail) {
    throw TovikError(sentence, "limites do projeto: " + detail);
}

// The limit itself is allowed: 200000 words pass, 200001 do not.
void atMost(std::size_t count, std::size_t limit, const char* what, const std::string& sentence) {
    if (count > limit)
        refuse(sentence, std::to_string(count) + " " + what + ", no máximo " + std::to_string(limit));
}

// The finite test also turns down minus infinity, which the upper bound alone would let through.
bool drawableSize(double size) { return std::isfinite(size) && size <= kMaxTextSize; }

// A media layer with no file, or one naming a picture, does not count.
bool decodedMovie(const Overlay& o) {
    return o.kind == Overlay::Kind::motion || (o.kind == Overlay::Kind::media && o.media && !namesPicture(*o.media));
}

// The most movies on screen at one moment, and the first moment they are.
void checkMoviesAtOnce(const Project& p) {
    // With four movies or fewer the limit cannot be passed, so the duration and spans are not
    // worked out.
    if (std::count_if(p.overlays.begin(), p.overlays.end(), decodedMovie) <= std::ptrdiff_t(kMaxMoviesAtOnce)) return;
    const double total = p.duration();
    std::vector<std::pair<double, int>> edges;  // an end sorts before a start at the same time
    // Empty spans must stay out: their end would sort before their start and take the unsigned
    // counter below zero, which reads as a huge count.
    for (const Overlay& o : p.overlays)
        if (decodedMovie(o))
            if (auto span = overlaySpan(p, o, total); span && span->start < span->end)
                edges.insert(edges.end(), {{span->start, 1}, {span->end, -1}});
    // Four movies over 0–5 s and a fifth from 5 s pass: the four ends bring the count to 0 before
    // the start makes it 1. A fifth from 4.9 s makes it 5 and is refused.
    std::sort(edges.begin(), edges.end());
    std::size_t onScreen = 0;
    for (const auto& [time, step] : edges) {
        // Adding the converted -1 wraps around and so subtracts one.
        onScreen += std::size_t(step > 0 ? 1 : -1);
        if (onScreen > kMaxMoviesAtOnce)
            refuse("O projeto mostra mais de " + std::to_string(kMaxMoviesAtOnce) + " vídeos ao mesmo tempo, aos " +
                       decimal(time, 1) + " s; deixe no máximo " + std::to_string(kMaxMoviesAtOnce) + " na tela juntos.",
                   "mais de " + std::to_string(kMaxMoviesAtOnce) + " vídeos na tela aos " + std::to_string(time));
    }
}

}  // namespace

// The remainder is added even when empty, so there is at least one piece and heldWords can divide
// by their number. 450 ASCII bytes give 200, 200 and 50.
std::vector<std::string> wordPieces(std::string_view rest) {
    std::vector<std::string> out;
    while (rest.size() > kMaxWordBytes) {
        // `rest[cut]` is the first byte after the piece. While it is a UTF-8 continuation byte the
        // cut moves back: a two-byte character at bytes 199 and 200 moves it to 199.
        std::size_t cut = kMaxWordBytes;
        while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
        // An empty piece would never shorten `rest`, and the loop would not end.
        if (cut == 0) cut = kMaxWordBytes;  // no character starts in reach: not UTF-8
        out.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
    }
    out.emplace_back(rest);
    return out;
}

std::vector<Word> heldWords(Word heard) {
    if (heard.text.size() <= kMaxWordBytes) return {std::move(heard)};
    const std::vector<std::string> parts = wordPieces(heard.text);
    // A 450-byte ASCII word from 1.0 to 2.5 s gets a step of 0.5: 1.0–1.5, 1.5–2.0, 2.0–2.5.
    const double step = (heard.end - heard.start) / double(parts.size());
    std::vector<Word> out;
    out.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Word piece = heard;
        piece.text = parts[i];
        piece.start = heard.start + step * double(i);
        // The last piece takes the heard end itself, free of rounding from the steps.
        piece.end = i + 1 == parts.size() ? heard.end : heard.start + step * double(i + 1);
        out.push_back(std::move(piece));
    }
    return out;
}

// The figures in these sentences are written by hand, so they must change together with the
// constants.
void checkProjectCounts(std::size_t words, std::size_t clips, std::size_t overlays, std::size_t markers) {
    atMost(words, kMaxWords, "palavras", "O projeto tem palavras demais: mais de 200 mil.");
    atMost(clips, kMaxClips, "trechos", "O projeto tem trechos demais: mais de 20 mil.");
    atMost(overlays, kMaxOverlays, "camadas", "O projeto tem camadas demais: mais de 5 mil.");
    atMost(markers, kMaxMarkers, "marcadores", "O projeto tem marcadores demais: mais de 5 mil.");
}

void checkProjectBounds(const Project& p) {
    checkProjectCounts(p.words.size(), p.clips.size(), p.overlays.size(), p.markers ? p.markers->size() : 0);

    for (std::size_t i = 0; i < p.words.size(); ++i) {
        const Word& w = p.words[i];
        if (w.text.size() > kMaxWordBytes)
            refuse("A palavra " + std::to_string(i + 1) + " da transcrição é longa demais.",
                   "palavra " + std::to_string(i) + " de " + std::to_string(w.text.size()) + " bytes");
        if (w.look && !drawableSize(w.look->style.size))
            refuse("A legenda que começa na palavra " + std::to_string(i + 1) +
                       " está com um tamanho de letra que não dá para desenhar.",
                   "palavra " + std::to_string(i) + " com letra de tamanho " + std::to_string(w.look->style.size));
    }
    if (p.captionStyle && !drawableSize(p.captionStyle->size))
        refuse("O estilo das legendas está com um tamanho de letra que não dá para desenhar.",
               "tamanho da legenda " + std::to_string(p.captionStyle->size));
    std::size_t overlayText = 0;
    for (std::size_t i = 0; i < p.overlays.size(); ++i) {
        const Overlay& o = p.overlays[i];
        const std::string n = std::to_string(i + 1);
        if (o.text.size() > kMaxTextBytes)
            refuse("O texto da camada " + n + " é longo demais.",
                   "camada " + std::to_string(i) + " com texto de " + std::to_string(o.text.size()) + " bytes");
        // Layers within their own limit can still fail together: thirteen of 20000 bytes make
        // 260000 and pass, a fourteenth passes 262144.
        overlayText += o.text.size();
        if (overlayText > kMaxOverlayTextBytes)
            refuse("Os textos das camadas passam de 256 KB juntos, na camada " + n + ".",
                   "os textos das camadas chegam a " + std::to_string(overlayText) + " bytes na camada " +
                       std::to_string(i));
        if (o.size && !drawableSize(*o.size))
            refuse("A camada " + n + " está com um tamanho que não dá para desenhar.",
                   "camada " + std::to_string(i) + " de tamanho " + std::to_string(*o.size));
    }

    double length = 0;
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        const Clip& c = p.clips[i];
        const std::string n = std::to_string(i + 1);
        // No edit makes one: it comes from a damaged or hand-made file, and
        // played as nothing it would leave a video shorter than the person meant.
        if (std::isfinite(c.start) && std::isfinite(c.end) && c.end < c.start)
            refuse("O trecho " + n + " termina antes de começar (de " + decimal(c.start, 2) + " s a " +
                       decimal(c.end, 2) + " s do vídeo); o arquivo do projeto está danificado.",
                   "trecho " + std::to_string(i) + " de " + std::to_string(c.start) + " a " + std::to_string(c.end));
        // Only constant speeds are judged here. Two seconds of source at 0.05 are refused; 0.2 s
        // at that speed counts as a held frame and goes on to the one-minute check below. The
        // negated test keeps times that are not finite from passing as held.
        if (!c.curve && c.speed && std::isfinite(*c.speed) && *c.speed > 0 && *c.speed < kSlowestSpeed &&
            !(std::isfinite(c.start) && std::isfinite(c.end) && c.end - c.start <= kLongestHeldFrame))
            refuse("O trecho " + n + " está com uma velocidade que não dá para exportar; escolha uma entre 0,1× e 10×.",
                   "trecho " + std::to_string(i) + " com velocidade " + std::to_string(*c.speed) + " sobre " +
                       std::to_string(c.end - c.start) + " s da origem");
        if (!c.plays()) continue;  // plays nothing, takes no time
        const double d = c.duration();
        if (!c.curve && c.speed && *c.speed < kSlowestSpeed && d > kLongestHold)
            refuse("O trecho " + n + " segura um quadro parado por mais de 1 minuto; encurte-o.",
                   "trecho " + std::to_string(i) + " segura um quadro por " + std::to_string(d) + " s");
        // A duration that is not finite counts as eight hours, so it is refused at once; a NaN in
        // the sum would make the comparison below false for every later clip.
        length += std::isfinite(d) ? d : kMaxVideoSeconds * 2;
        // Testing inside the loop lets the sentence name the clip that crosses the limit: with
        // three of 90 minutes, the third.
        if (length > kMaxVideoSeconds)
            refuse("O vídeo do projeto passaria de 4 horas no trecho " + n + ".",
                   "trecho " + std::to_string(i) + " termina a edição em " + std::to_string(length) + " s");
    }
    checkMoviesAtOnce(p);
}

}  // namespace tovik
