#include "audio/transcribe.h"

#include "audio/silence.h"
#include "audio/speech_audio.h"
#include "document/project_limits.h"
#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"
#include "platform/media/audio_file.h"
#include "platform/media/audio_reader.h"

#include <algorithm>
#include <cmath>

namespace tovik::Transcribe {

namespace {

// ASCII white space, no-break space and the Unicode line and paragraph
// separators, as UTF-8.
std::string trimmed(std::string_view text) {
    auto strip = [&](bool front) {
        for (;;) {
            if (text.empty()) return;
            unsigned char c = static_cast<unsigned char>(front ? text.front() : text.back());
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                front ? text.remove_prefix(1) : text.remove_suffix(1);
                continue;
            }
            bool removed = false;
            for (std::string_view mark : {"\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
                if (front ? text.starts_with(mark) : text.ends_with(mark)) {
                    front ? text.remove_prefix(mark.size()) : text.remove_suffix(mark.size());
                    removed = true;
                    break;
                }
            }
            if (!removed) return;
        }
    };
    strip(true);
    strip(false);
    return std::string(text);
}

// Pauses shorter than this are breaths inside a phrase, not a place to cut.
constexpr double kCutPause = 0.25;
constexpr double kCutPad = 0.08;
constexpr double kShortestPiece = 8;
// The inside of a pause this long is left unheard when the engine pays for
// the audio it hears (a third of pocketsphinx's work on a talk): the silence
// cut removes such a pause anyway, and the recogniser hears only silence in
// it. The pause's first and last 0.2 s are heard, so words end and start as
// they would in one long pass.
constexpr double kLeftOutPause = 0.6;
constexpr double kPauseHeard = 0.2;

}  // namespace

double pieceTarget(double seconds, int parallel, double longest) {
    const double even = seconds / (2.0 * std::max(1, parallel));
    return std::clamp(even, std::min(kShortestPiece, longest), longest);
}

std::vector<speech::Piece> pieces(std::span<const float> samples, double target, double longest, bool leavePausesOut) {
    Silence::LevelMeter meter;
    meter.add(samples);
    return pieces(meter.levels(), speech::SamplesInMemory(samples), target, longest, leavePausesOut);
}

std::vector<speech::Piece> pieces(const std::vector<float>& levels, const speech::Samples& samples, double target,
                                  double longest, bool leavePausesOut) {
    std::vector<speech::Piece> out;
    const std::size_t n = samples.size();
    if (n == 0) return out;
    constexpr double rate = speech::sampleRate;
    longest = std::max(longest, 0.01);
    target = std::clamp(target, 0.01, longest);

    const auto ranges = Silence::speech(levels, kCutPause, kCutPad);
    auto sampleAt = [n](double seconds) {
        return std::min(n, std::size_t(std::llround(std::max(0.0, seconds) * rate)));
    };
    // Cut candidates: the middle of each pause between two speech ranges, in samples.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        const std::size_t at = sampleAt((ranges[i - 1].second + ranges[i].first) / 2);
        if (at > 0 && at < n && (cuts.empty() || at > cuts.back())) cuts.push_back(at);
    }
    // The stretches heard: all of it, or all but the inside of long pauses.
    std::vector<speech::Piece> heard;
    if (!leavePausesOut || ranges.empty()) {
        heard.push_back({0, n});
    } else {
        const double total = double(levels.size()) * Silence::window;
        std::size_t from = ranges.front().first >= kLeftOutPause ? sampleAt(ranges.front().first - kPauseHeard) : 0;
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            if (ranges[i].first - ranges[i - 1].second < kLeftOutPause) continue;
            heard.push_back({from, sampleAt(ranges[i - 1].second + kPauseHeard)});
            from = sampleAt(ranges[i].first - kPauseHeard);
        }
        const bool quietEnd = total - ranges.back().second >= kLeftOutPause;
        heard.push_back({from, quietEnd ? sampleAt(ranges.back().second + kPauseHeard) : n});
    }

    const auto targetSamples = std::size_t(target * rate);
    const auto longestSamples = std::max<std::size_t>(1, std::size_t(longest * rate));
    for (const speech::Piece& stretch : heard) {
        const std::size_t end = stretch.end;
        std::size_t start = stretch.begin;
        // The cuts inside the stretch.
        const auto first = std::upper_bound(cuts.begin(), cuts.end(), start);
        const auto last = std::lower_bound(first, cuts.end(), end);
        auto next = first;
        while (start < end) {
            if (end - start <= targetSamples) {
                out.push_back({start, end});
                break;
            }
            while (next != last && *next <= start) ++next;
            // The last pause before the target, unless it leaves a piece under
            // half the target; else the first pause after it within the longest.
            std::size_t cut = 0;
            auto after = std::upper_bound(next, last, start + targetSamples);
            if (after != next && *(after - 1) - start >= targetSamples / 2) cut = *(after - 1);
            else if (after != last && *after - start <= longestSamples) cut = *after;
            else if (after != next) cut = *(after - 1);
            if (cut == 0) {
                if (end - start <= longestSamples) {
                    out.push_back({start, end});
                    break;
                }
                // No pause within reach: the quietest stretch of the allowed length,
                // which only the samples a little past that length decide.
                const std::vector<float> ahead =
                    samples.read(start, start + longestSamples + std::size_t(speech::utterancesReach * rate));
                auto quiet = speech::utterances(ahead, speech::sampleRate, longest);
                cut = start + quiet.front().end;
            }
            out.push_back({start, cut});
            start = cut;
        }
    }
    return out;
}

void prepare(double seconds, std::string_view locale, const speech::Settings& settings) {
    if (!(seconds > 0)) return;
    try {
        auto engine = speech::engine(settings, locale);
        // The pieces `pieces` makes are near the target long, some longer:
        // the estimate rarely asks for a decoder the call will not use.
        const double target = engine->piecesCostTheLongest() ? engine->longestPiece()
                                                             : pieceTarget(seconds, engine->parallel(), engine->longestPiece());
        engine->prepare(std::size_t(std::ceil(std::min(seconds, 1e6) / target)));
    } catch (const std::exception&) {
    }
}

std::vector<Word> words(const std::filesystem::path& file, std::string_view locale, const Options& options) {
    const speech::Settings settings = options.settings ? *options.settings : speech::Settings::load(Defaults());
    auto engine = speech::engine(settings, locale);
    // Measured in one pass; each piece's samples are decoded again when it
    // is heard, so an hour of audio never sits in memory.
    const SpeechAudio samples(file, options.progress, options.cancel);
    std::vector<Word> words;
    const double seconds = double(samples.size()) / speech::sampleRate;
    const double longest = engine->longestPiece();
    const double target = engine->piecesCostTheLongest() ? longest : pieceTarget(seconds, engine->parallel(), longest);
    const auto cut = pieces(samples.levels(), samples, target, longest, engine->piecesCostTheirLength());
    for (const speech::Word& heard : engine->words(samples, cut, options.progress, options.cancel)) {
        std::string text = trimmed(heard.text);
        if (text.empty()) continue;
        // Recognisers may round a last frame past the end of the audio,
        // and give a word's start a frame before the last one's end.
        const double start = std::clamp(heard.start, words.empty() ? 0.0 : words.back().end, seconds);
        const double end = std::clamp(heard.end, start, seconds);
        // A run heard with no space longer than a saved word may be (a
        // repeated sound) is kept as several, its time shared evenly.
        for (Word& piece : heldWords(Word{.text = std::move(text), .start = start, .end = end, .confidence = heard.confidence}))
            words.push_back(std::move(piece));
    }
    return words;
}

media::TemporaryFile extractAudio(const std::filesystem::path& file, double rate) {
    if (!std::isfinite(rate) || rate < 1000 || rate > 384000)
        throw TovikError("Não deu para ler o áudio", "taxa de amostragem sem suporte: " + std::to_string(rate));
    const int r = int(std::lround(rate));
    const std::vector<float> samples = media::readAudio(file, {r, 1});
    // Created empty and private first; the writer then replaces it keeping
    // its owner-only permissions. Dropping the object on a failure removes it.
    media::TemporaryFile destination("mervex-audio-", ".caf");
    media::writeAudioFile(destination.path(), samples, {r, 1});
    return destination;
}

std::string language(const std::optional<std::string>& projectLanguage, const speech::Settings& settings) {
    if (projectLanguage && !projectLanguage->empty()) return *projectLanguage;
    return settings.language;
}

std::string language(const std::optional<std::string>& projectLanguage) {
    return language(projectLanguage, speech::Settings::load(Defaults()));
}

}  // namespace tovik::Transcribe
