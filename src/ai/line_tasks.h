#pragma once
// The frame of the tasks that read the transcript as numbered lines: cutting
// lines into blocks that fit one request, writing a block as the numbered
// text the model reads, and sending every block in turn to the provider of
// the moment. Line numbers are global: block two continues where block one
// ended, and an answer is only ever mapped to a line of its own block.
#include "ai/providers.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik::AI {

// A line at position `n` (from 0) of the task's whole list.
struct Line {
    int n = 0;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
};
using Block = std::vector<Line>;

// One answer: the line number as shown (from 1) and the text for it.
struct Answer {
    int n = 0;
    std::string text;
    friend bool operator==(const Answer&, const Answer&) = default;
};

struct BlockAnswers {
    Block block;
    std::vector<Answer> answers;
};

// Claude's per-line answer: {"lines": [{"n": …, "text": …}]}.
struct LineAnswers {
    struct Item {
        int n = 0;
        std::string text;
    };
    std::vector<Item> lines;
    static LineAnswers decode(const nlohmann::ordered_json& value);
    static nlohmann::ordered_json schema();  // Claude's closed schema
};

// Consecutive blocks of the lines. Each line costs its length in
// user-perceived characters plus 8; a block closes only when the next line's
// own length would take it past `limit`, so a line longer than the limit
// stands alone and is never cut.
std::vector<Block> blocks(const std::vector<std::string>& lines, int limit);

// "[n+1] text" lines joined by a line break, none at the end.
std::string prompt(const Block& block);

// The position in the whole list of the line shown as number `shown`, when
// that line is in `block`; nothing for any other number.
std::optional<int> shownLine(const Block& block, int shown);

// What a per-line task gives the frame.
struct PerLineTask {
    std::string instructions;
    std::string field;  // what an answer's text is, for Claude's system text
    int deviceLimit = 1500;
    // The on-device request of one block: its prompt → its answers.
    std::function<std::vector<Answer>(const std::string& prompt, const Session& session)> onDevice;
};

// Sends every block in turn, Claude or on device as decided before each
// block, and returns each block with its answers. The block size is fixed at
// the start (40,000 on Claude). Any failure ends the call with no result.
std::vector<BlockAnswers> perLine(const std::vector<std::string>& lines, const PerLineTask& task,
                                  const Providers& providers);

// The block limit on Claude.
inline constexpr int claudeLimit = 40000;

}  // namespace tovik::AI
