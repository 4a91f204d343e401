#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "platform/log/log.h"
#include "platform/speech/server_engine.h"

#include <algorithm>
#include <cmath>

namespace tovik::speech {

namespace {

const std::string kUnreadable = "O servidor de transcrição deu uma resposta que não se entende.";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD, a character the server could not encode

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (isSpace(c)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// The answer of an OpenAI-style or whisper.cpp server. Everything in it is
// a bonus: a value of another shape than these is left out, never a failure.
using coding::IfFits;

struct ServerToken {
    IfFits<std::string> word;
    IfFits<double> start, end, probability;
    static constexpr auto fields() {
        using R = ServerToken;
        using coding::field;
        return std::tuple{field("word", &R::word), field("start", &R::start), field("end", &R::end),
                          field("probability", &R::probability)};
    }
};
using ServerTokens = std::vector<IfFits<ServerToken>>;

struct ServerSegment {
    IfFits<std::string> text;
    IfFits<double> start, end;
    IfFits<ServerTokens> words;
    static constexpr auto fields() {
        using R = ServerSegment;
        using coding::field;
        return std::tuple{field("text", &R::text), field("start", &R::start), field("end", &R::end),
                          field("words", &R::words)};
    }
};

struct ServerAnswer {
    std::optional<Json> error;
    IfFits<ServerTokens> words;
    IfFits<std::vector<IfFits<ServerSegment>>> segments;
    std::optional<Json> text;
    static constexpr auto fields() {
        using R = ServerAnswer;
        using coding::field;
        return std::tuple{field("error", &R::error), field("words", &R::words), field("segments", &R::segments),
                          field("text", &R::text)};
    }
};

// A time in seconds; whisper.cpp writes -0.01 for a token it could not place.
std::optional<double> time(const IfFits<double>& value) {
    if (!value.value || !std::isfinite(*value.value) || *value.value < 0) return std::nullopt;
    return value.value;
}

std::optional<double> probability(const IfFits<double>& value) {
    if (!value.value || !std::isfinite(*value.value)) return std::nullopt;
    return std::clamp(*value.value, 0.0, 1.0);
}

std::string text(const IfFits<std::string>& value) { return value.value.value_or(std::string()); }

// A word built from one or more entries of a `words` list.
struct Run {
    std::string text;
    std::optional<double> start, end;
    double probabilitySum = 0;
    int probabilities = 0;
};

void keep(const Run& run, std::vector<Word>& out) {
    std::string t = trimmed(run.text);
    if (t.empty() || !run.start || !run.end) return;
    if (t.front() == '[' && t.back() == ']') return;  // [BLANK_AUDIO], [MUSIC], [_BEG_]
    std::optional<double> confidence;
    if (run.probabilities > 0) confidence = run.probabilitySum / run.probabilities;
    out.push_back({t, *run.start, std::max(*run.start, *run.end), confidence});
}

// With `join`, an entry that does not start with white space continues the
// run before it (sub-word tokens); without, every entry is a word.
std::vector<Run> runs(const ServerTokens& entries, bool join) {
    std::vector<Run> out;
    for (const auto& token : entries) {
        if (!token.value) continue;
        const ServerToken& entry = *token.value;
        std::string piece = text(entry.word);
        if (piece.empty()) continue;
        bool startsWord = !join || out.empty() || isSpace(piece.front());
        if (startsWord) out.emplace_back();
        Run& run = out.back();
        run.text += piece;
        if (auto s = time(entry.start); s && !run.start) run.start = s;
        if (auto e = time(entry.end)) run.end = e;
        if (auto p = probability(entry.probability)) {
            run.probabilitySum += *p;
            ++run.probabilities;
        }
    }
    return out;
}

}  // namespace

std::vector<Word> serverWords(std::string_view answer) {
    const auto json = fromAnswer<ServerAnswer>(parseAnswerText(answer, kUnreadable), kUnreadable);
    if (json.error) {
        auto said = maybeFromAnswer<std::string>(*json.error);
        std::string detail = said ? *said : jsonText(*json.error);
        throw TovikError("O servidor de transcrição não conseguiu transcrever o áudio.", diagnosis::redactedStart(detail, 300));
    }

    std::vector<Word> words;
    if (json.words.value) {
        for (const Run& run : runs(*json.words.value, false)) keep(run, words);
        return words;
    }
    if (!json.segments.value) {
        if (json.text) return words;  // a server that heard nothing may leave the list out
        throw TovikError(kUnreadable, "nem words nem segments na resposta");
    }
    for (const auto& part : *json.segments.value) {
        if (!part.value) continue;
        const ServerSegment& segment = *part.value;
        if (!segment.words.value || segment.words.value->empty()) {
            keep({text(segment.text), time(segment.start), time(segment.end)}, words);
            continue;
        }
        auto found = runs(*segment.words.value, true);
        // Byte-level tokens may split a letter ("ã") in two; a server that
        // had to encode each half alone wrote U+FFFD. The segment's own text
        // is whole: when its pieces line up with the runs, take theirs.
        bool damaged = std::any_of(found.begin(), found.end(),
                                   [](const Run& r) { return r.text.find(kReplacement) != std::string::npos; });
        if (damaged) {
            auto whole = pieces(text(segment.text));
            if (whole.size() == found.size())
                for (size_t i = 0; i < found.size(); ++i) found[i].text = whole[i];
        }
        for (const Run& run : found) keep(run, words);
    }
    return words;
}

}  // namespace tovik::speech
