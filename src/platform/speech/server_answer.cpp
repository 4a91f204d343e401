#include "document/json_limits.h"
#include "document/tovik_error.h"
#include "platform/speech/server_engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tovik::speech {

namespace {

using Json = nlohmann::json;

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

// A time in seconds; whisper.cpp writes -0.01 for a token it could not place.
std::optional<double> time(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<double> probability(const Json& object) {
    auto it = object.find("probability");
    if (it == object.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

std::string text(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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
std::vector<Run> runs(const Json& entries, bool join) {
    std::vector<Run> out;
    for (const Json& entry : entries) {
        if (!entry.is_object()) continue;
        std::string piece = text(entry, "word");
        if (piece.empty()) continue;
        bool startsWord = !join || out.empty() || isSpace(piece.front());
        if (startsWord) out.emplace_back();
        Run& run = out.back();
        run.text += piece;
        if (auto s = time(entry, "start"); s && !run.start) run.start = s;
        if (auto e = time(entry, "end")) run.end = e;
        if (auto p = probability(entry)) {
            run.probabilitySum += *p;
            ++run.probabilities;
        }
    }
    return out;
}

}  // namespace

std::vector<Word> serverWords(std::string_view answer) {
    checkPeerJson(answer, kUnreadable);
    Json json = Json::parse(answer, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw TovikError(kUnreadable, "not a JSON object: " + std::string(answer.substr(0, 200)));
    if (auto error = json.find("error"); error != json.end() && !error->is_null()) {
        std::string detail = error->is_string() ? error->get<std::string>() : error->dump();
        throw TovikError("O servidor de transcrição não conseguiu transcrever o áudio.", detail.substr(0, 300));
    }

    std::vector<Word> words;
    if (auto list = json.find("words"); list != json.end() && list->is_array()) {
        for (const Run& run : runs(*list, false)) keep(run, words);
        return words;
    }
    auto segments = json.find("segments");
    if (segments == json.end() || !segments->is_array()) {
        if (json.contains("text")) return words;  // a server that heard nothing may leave the list out
        throw TovikError(kUnreadable, "neither words nor segments in the answer");
    }
    for (const Json& segment : *segments) {
        if (!segment.is_object()) continue;
        auto list = segment.find("words");
        if (list == segment.end() || !list->is_array() || list->empty()) {
            keep({text(segment, "text"), time(segment, "start"), time(segment, "end")}, words);
            continue;
        }
        auto found = runs(*list, true);
        // Byte-level tokens may split a letter ("ã") in two; a server that
        // had to encode each half alone wrote U+FFFD. The segment's own text
        // is whole: when its pieces line up with the runs, take theirs.
        bool damaged = std::any_of(found.begin(), found.end(),
                                   [](const Run& r) { return r.text.find(kReplacement) != std::string::npos; });
        if (damaged) {
            auto whole = pieces(text(segment, "text"));
            if (whole.size() == found.size())
                for (size_t i = 0; i < found.size(); ++i) found[i].text = whole[i];
        }
        for (const Run& run : found) keep(run, words);
    }
    return words;
}

}  // namespace tovik::speech
