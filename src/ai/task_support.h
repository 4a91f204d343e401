#pragma once
// What the transcript tasks share: the numbered lines they read, the speech
// text, and the on-device answer of the per-line tasks.
#include "ai/ai.h"
#include "ai/line_tasks.h"

#include <string>
#include <utility>
#include <vector>

namespace tovik::AI::support {

inline constexpr int maxTokens = 16000;

// Line k: the words of sentence range k joined by single spaces.
struct SentenceLines {
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> texts;
};
// The sentence lines (30 words, 1 s gap); throws the captions sentence when
// the project has no words.
SentenceLines sentenceLines(const Project& project);
// The word texts of a range, in order.
std::vector<std::string> wordTexts(const Project& project, std::pair<int, int> range);

// The captions (30 words, 1 s gap); throws the captions sentence when none.
std::vector<Caption> captionLines(const Project& project);
// The captions' texts joined by single spaces.
std::string speechText(const std::vector<Caption>& captions);

// The on-device form of a per-line answer: {"lines": [{"n", <field>}]} with
// the descriptions the model reads.
struct DeviceLines {
    const char* name;
    const char* listDescription;
    const char* field;
    const char* fieldDescription;
};
std::vector<Answer> askLines(const Session& session, const std::string& prompt, const DeviceLines& form);

// Every block of `lines` through the provider of the moment, one answer per
// line, on device in the shape of `form` (which must outlive the call).
std::vector<BlockAnswers> askEachLine(const std::vector<std::string>& lines, std::string instructions,
                                      std::string field, const DeviceLines& form, const Providers& providers);

// Throws the captions sentence.
[[noreturn]] void noCaptions();

}  // namespace tovik::AI::support
