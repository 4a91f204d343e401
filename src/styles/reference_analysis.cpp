/*
 * Measures a video's style: cuts, zooms, on-screen text, speech, tempo and colour. One walk over
 * the picture at six samples a second collects small grey thumbnails, face heights, text lines and
 * colour sums; pure functions then turn those series into cuts and zooms. Cuts must be found
 * before zooms, because a face that grows across a cut is no zoom. Text, faces, speech and beats
 * come from replaceable callbacks, and a callback that is empty or throws leaves its part of the
 * result without that data instead of ending the analysis.
 */
#include "styles/reference_analysis.h"

#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "platform/faces/detector.h"
#include "platform/media/asset.h"
#include "platform/media/video_reader.h"
#include "platform/ocr/ocr.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

namespace tovik::analise {

namespace {

constexpr const char* semVideo = "Esse arquivo não tem vídeo.";

// The mean of each box of a `cols` × `rows` grid over the picture: r, g, b
// in 0–1. The shape is not kept.
std::vector<std::array<float, 3>> grid(const Image& image, int cols, int rows) {
    std::vector<std::array<float, 3>> out(size_t(cols) * size_t(rows), {0, 0, 0});
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return {};
    for (int gy = 0; gy < rows; ++gy) {
        // Integer bounds make neighbouring boxes meet without gaps. The `max` gives a box at least
        // one pixel when the picture is smaller than the grid: 10 rows in 32 boxes would otherwise
        // leave some with none and divide by zero.
        const int y0 = gy * h / rows, y1 = std::max(y0 + 1, (gy + 1) * h / rows);
        for (int gx = 0; gx < cols; ++gx) {
            const int x0 = gx * w / cols, x1 = std::max(x0 + 1, (gx + 1) * w / cols);
            double b = 0, g = 0, r = 0;
            for (int y = y0; y < y1 && y < h; ++y) {
                const std::uint8_t* row = image.row(y);
                for (int x = x0; x < x1 && x < w; ++x) {
                    // Pixels are four bytes wide with blue first, while the result is ordered red,
                    // green, blue.
                    b += row[4 * x];
                    g += row[4 * x + 1];
                    r += row[4 * x + 2];
                }
            }
            const double n = double(std::min(y1, h) - y0) * double(std::min(x1, w) - x0) * 255.0;
            out[size_t(gy) * size_t(cols) + size_t(gx)] = {float(r / n), float(g / n), float(b / n)};
        }
    }
    return out;
}

double secondsSince2001() {
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    // Takes away the Unix time of the start of 2001 in UTC.
    return unix - 978307200.0;
}

}  // namespace

Format formato(int width, int height) {
    const double w = std::abs(double(width)), h = std::abs(double(height));
    // A height of 0 or 1 skips the division and lets the width stand for the ratio. Examples:
    // 1080×1920 gives 0.56, vertical; 1080×1350 gives 0.8, portrait; 1920×1080 gives 1.78,
    // horizontal.
    const double aspect = h > 1 ? w / h : w;
    if (aspect < 0.7) return Format::vertical;
    if (aspect < 0.9) return Format::portrait;
    if (aspect < 1.2) return Format::square;
    return Format::horizontal;
}

std::vector<float> cinza(const Image& image) {
    std::vector<float> out;
    // Gives 1024 values in 0–1, row by row, or none for an empty picture.
    for (const auto& [r, g, b] : grid(image, 32, 32)) out.push_back(0.299f * r + 0.587f * g + 0.114f * b);
    return out;
}

std::vector<double> cortes(const std::vector<std::pair<double, std::vector<float>>>& frames) {
    if (frames.size() < 3) return {};
    std::vector<double> diffs;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const auto& a = frames[i].second;
        const auto& b = frames[i + 1].second;
        double sum = 0;
        for (size_t k = 0; k < a.size() && k < b.size(); ++k) sum += std::abs(double(a[k]) - double(b[k]));
        // The mean change per box between two neighbouring thumbnails, so it stays in 0–1 whatever
        // the grid size.
        diffs.push_back(sum / double(std::max<size_t>(a.size(), 1)));
    }
    std::vector<double> sorted = diffs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // The bar follows the video's own movement: a median change of 0.05 asks for more than 0.2.
    // The floor of 0.1 keeps small flickers in a still video from counting, as a median of 0.01
    // would otherwise set the bar at 0.04.
    const double threshold = 4 * median >= 0.1 ? 4 * median : 0.1;
    std::vector<double> out;
    for (size_t i = 0; i < diffs.size(); ++i) {
        if (diffs[i] <= threshold) continue;
        const double t = frames[i + 1].first;
        // The cut is dated by the first frame after the jump. At six samples a second, a jump in
        // the very next sample (0.17 s later) is taken as the same cut, while one two samples
        // later (0.33 s) is new.
        if (t > 0.1 && (out.empty() || t - out.back() > 0.25)) out.push_back(t);
    }
    return out;
}

std::vector<double> zooms(const std::vector<std::pair<double, double>>& faces, const std::vector<double>& cuts) {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < faces.size(); ++i) {
        const auto& [at, ah] = faces[i];
        const auto& [bt, bh] = faces[i + 1];
        // Faces must be close in time and grow by more than 12%: from 0.30 to 0.34 counts (0.30 ×
        // 1.12 = 0.336), to 0.33 does not. One sample without a face may lie between them (0.33
        // s), two may not (0.5 s). Shrinking is not reported.
        if (!(bt - at < 0.4) || !(ah * 1.12 < bh)) continue;
        if (std::any_of(cuts.begin(), cuts.end(), [from = at, to = bt](double c) { return from - 0.05 < c && c <= to + 0.05; })) continue;
        // A zoom spread over several samples would pass more than once; the half second keeps its
        // first step.
        if (out.empty() || bt - out.back() > 0.5) out.push_back(bt);
    }
    return out;
}

std::optional<double> bpm(const std::vector<double>& beats) {
    std::vector<double> intervals;
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        const double d = beats[i + 1] - beats[i];
        // Keeps gaps that fit about 40 to 240 beats a minute, so a long silence or a double onset
        // does not shift the median.
        if (d > 0.25 && d < 1.5) intervals.push_back(d);
    }
    if (intervals.size() < 8) return std::nullopt;
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    const auto near = std::count_if(intervals.begin(), intervals.end(),
                                    [&](double d) { return std::abs(d - median) < 0.15 * median; });
    // More than half the gaps must lie within 15% of the median: for 0.5 s, between 0.425 and
    // 0.575.
    if (double(near) / double(intervals.size()) <= 0.5) return std::nullopt;
    // Speech has onsets at a syllable's pace too, but they drift off any
    // grid; a beat keeps its phase over the whole clip. The period (near the
    // median interval) whose grid the onsets keep to best must hold most of
    // them: the mean of their phases on it is a long vector.
    double best = 0, period = median;
    // Tries 61 periods, from 15% below the median to 15% above in steps of 0.5%.
    for (int step = -30; step <= 30; ++step) {
        const double p = median * (1 + step * 0.005);
        double re = 0, im = 0;
        // Each onset becomes a unit vector at its phase in the period. Onsets on one grid add up
        // to a mean length near 1, scattered ones cancel towards 0. All onsets take part, even
        // those whose gaps were dropped above.
        for (double t : beats) re += std::cos(2 * M_PI * t / p), im += std::sin(2 * M_PI * t / p);
        const double length = std::hypot(re, im) / double(beats.size());
        if (length > best) best = length, period = p;
    }
    if (best < 0.6) return std::nullopt;
    return std::round(60 / period);
}

Servicos Servicos::padrao(std::function<std::vector<Word>(const std::filesystem::path&)> transcrever,
                          std::function<std::vector<double>(const std::filesystem::path&)> batidas) {
    Servicos s;
    s.transcrever = std::move(transcrever);
    s.batidas = std::move(batidas);
    // Made on first use, on the analysing thread, and kept for the call.
    auto reader = std::make_shared<std::unique_ptr<ocr::Reader>>();
    // `std::function` must be copyable and a `unique_ptr` is not, hence the shared holder: copies
    // of the callback use one reader.
    s.ler = [reader](const Image& image, double t) {
        if (!*reader) *reader = std::make_unique<ocr::Reader>();
        std::vector<Referencia::Texto> out;
        for (const ocr::Line& line : (*reader)->lines(image)) {
            // Written as a negation so that a NaN confidence is dropped too.
            if (!(line.confidence > 0.4)) continue;
            std::string text = line.text;
            const auto blank = [](char c) { return c == ' ' || c == '\t'; };
            while (!text.empty() && blank(text.back())) text.pop_back();
            size_t first = 0;
            while (first < text.size() && blank(text[first])) ++first;
            text = text.substr(first);
            // Counts decoded characters, not bytes: a lone "é" takes two bytes in UTF-8 but is
            // still left out.
            if (unicode::decode(text).size() < 2) continue;
            // Flips the line's middle to count from the opposite edge: y 0.1 with height 0.1 gives
            // 0.85.
            out.push_back({t, text, 1 - (line.y + line.height / 2), line.height});
        }
        return out;
    };
    auto detector = std::make_shared<std::unique_ptr<faces::Detector>>();
    s.rosto = [detector](const Image& image) -> std::optional<double> {
        if (!*detector) *detector = std::make_unique<faces::Detector>(faces::Settings::load());
        double tallest = 0;
        for (const faces::Box& box : (*detector)->faces(image)) tallest = std::max(tallest, box.height);
        // No face gives no value rather than 0, so `zooms` compares real heights alone.
        if (tallest <= 0 || image.height() <= 0) return std::nullopt;
        return tallest / image.height();
    };
    return s;
}

Referencia analisar(const std::filesystem::path& file, bool ouvir, const std::function<void(std::string)>& step,
                    const Servicos& servicos) {
    const media::Asset asset = media::probe(file);
    if (!asset.video) throw TovikError(semVideo, file.string() + ": sem faixa de vídeo");
    const double duracao = asset.duration;
    if (!(duracao > 0.5))
        throw TovikError("Esse vídeo é curto demais para servir de referência: escolha um de mais de meio segundo.",
                         file.string() + ": " + std::to_string(duracao) + " s");

    Referencia r;
    r.id = Uuid::random();
    r.criada = secondsSince2001();
    r.nome = file.stem().string();
    // Made absolute so that the stored reference does not depend on the folder the program was
    // started in.
    r.arquivo = Url::file(std::filesystem::absolute(file).lexically_normal().string());
    r.duracao = duracao;
    r.formato = formato(asset.video->uprightWidth(), asset.video->uprightHeight());

    step("Vendo os cortes, o texto e o rosto… (a 1ª leitura do dia demora até 1 min: o computador prepara o leitor de "
         "texto)");
    media::VideoReader::Options options;
    options.maxSize = {540, 540};
    options.upright = true;
    media::VideoReader reader(file, options);

    std::vector<std::pair<double, std::vector<float>>> thumbs;
    std::vector<std::pair<double, double>> faceList;
    std::vector<double> lumas;
    double chroma = 0, red = 0, blue = 0;
    // Counts decoded frames, whereas `i` counts samples asked for; a failed sample does not use up
    // a turn for text or colour.
    int k = 0;
    // Sampling follows the frames the file really has: a header may claim
    // hours for seconds of picture, so the walk ends where the stream does
    // (the reader then keeps giving its last frame) or after a run of
    // samples that do not decode, whatever length the header declares.
    constexpr int kFalhasSeguidas = 12;  // two seconds of samples
    int falhas = 0;
    double fim = 0;  // where the last decoded frame stops showing
    bool acabou = false;
    for (int i = 0;; ++i) {
        const double want = double(i) / 6;
        if (!(want < duracao)) break;
        std::optional<media::VideoReader::Frame> frame;
        try {
            frame = reader.frame(want);
        } catch (const TovikError&) {
            if (++falhas >= kFalhasSeguidas) break;
            continue;  // a frame that does not decode is skipped
        }
        falhas = 0;
        fim = std::max(fim, frame->time + frame->duration);
        // With a header of 3600 s and a last frame at 10.0 s shown for 0.04 s, the sample at 10.17
        // gets that frame again; the walk stops and the length becomes 10.04. The first test
        // spares a frame that starts after the time asked for.
        if (want > frame->time && !frame->shows(want)) {
            acabou = true;
            break;
        }
        const double t = frame->time;
        thumbs.emplace_back(t, cinza(frame->image));
        // Text is read about twice a second and colour, below, about once, as both cost more than
        // a thumbnail or change slowly.
        if (k % 3 == 0 && servicos.ler) {
            try {
                for (Referencia::Texto& text : servicos.ler(frame->image, t)) r.textos.push_back(std::move(text));
            } catch (const std::exception&) {
            }
        }
        if (servicos.rosto) {
            try {
                if (auto h = servicos.rosto(frame->image)) faceList.emplace_back(t, *h);
            } catch (const std::exception&) {
            }
        }
        if (k % 6 == 0) {
            for (const auto& [cr, cg, cb] : grid(frame->image, 64, 64)) {
                lumas.push_back(0.2126 * cr + 0.7152 * cg + 0.0722 * cb);
                chroma += std::max({cr, cg, cb}) - std::min({cr, cg, cb});
                red += cr;
                blue += cb;
            }
        }
        ++k;
    }
    // The length is what was decoded when the stream ended early.
    if (acabou && fim > 0 && fim < duracao) r.duracao = fim;
    r.cortes = cortes(thumbs);

    step("Ouvindo a fala…");
    if (ouvir && servicos.transcrever) {
        try {
            r.palavras = servicos.transcrever(file);
        } catch (const std::exception&) {
            r.palavras.clear();
        }
    }
    step("Ouvindo a música…");
    if (servicos.batidas) {
        try {
            r.bpm = bpm(servicos.batidas(file));
        } catch (const std::exception&) {
            r.bpm.reset();
        }
    }
    if (!lumas.empty()) {
        const double n = double(lumas.size());
        double sum = 0;
        for (double l : lumas) sum += l;
        std::sort(lumas.begin(), lumas.end());
        // Sorting makes the 5% and 95% brightness levels plain lookups: 4096 values from one frame
        // give places 204 and 3891. Unlike the extremes, they ignore a few stray dark or bright
        // boxes.
        r.medidas = Medidas{sum / n, lumas[lumas.size() / 20], lumas[19 * lumas.size() / 20], chroma / n, red / n,
                            blue / n};
    }
    r.zooms = zooms(faceList, r.cortes);
    return r;
}

}  // namespace tovik::analise
