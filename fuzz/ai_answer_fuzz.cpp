// A Messages API reply body as the AI tasks read it: the reply checked (as
// a success and as a failed status), its text read as JSON, then decoded by
// the per-line answer and by each of the answer_json readers the tasks use.
// Every failure reaches the task as Claude::Failure; a per-line answer only
// ever maps to a line of its own block.
#include "harnesses.h"

#include "ai/answer_json.h"
#include "ai/claude.h"
#include "ai/line_tasks.h"

#include <string>
#include <vector>

namespace tovik::fuzz {

namespace {

using Json = nlohmann::json;

struct TextAnswer {
    static TextAnswer decode(const Json& v) { return {answer::text(v, "text")}; }
    std::string text;
};
struct IntegerAnswer {
    static IntegerAnswer decode(const Json& v) { return {answer::integer(v, "n")}; }
    int n;
};
struct ListsAnswer {
    static ListsAnswer decode(const Json& v) { return {answer::texts(v, "items"), answer::integers(v, "picks")}; }
    std::vector<std::string> items;
    std::vector<int> picks;
};

template <class T>
void decodeAs(const Json& reply) {
    try {
        (void)Claude::answer<T>(reply);
    } catch (const Claude::Failure&) {
    }
}

}  // namespace

int fuzzAiAnswer(const uint8_t* data, size_t size) {
    const std::string body(text(data, size));
    try {
        (void)Claude::reply(500, body);
        require(false, "a failed status always throws");
    } catch (const Claude::Failure&) {
    }

    Json reply;
    try {
        reply = Claude::reply(200, body);
    } catch (const Claude::Failure&) {
        return 0;
    }
    decodeAs<TextAnswer>(reply);
    decodeAs<IntegerAnswer>(reply);
    decodeAs<ListsAnswer>(reply);

    AI::LineAnswers lines;
    try {
        lines = Claude::answer<AI::LineAnswers>(reply);
    } catch (const Claude::Failure&) {
        return 0;
    }
    const auto blocks = AI::blocks({"um", "dois", "três", "quatro"}, 12);
    for (const AI::Block& block : blocks) {
        for (const auto& item : lines.lines) {
            auto line = AI::shownLine(block, item.n);
            require(!line || (*line >= block.front().n && *line <= block.back().n), "an answer maps into its block");
        }
    }
    return 0;
}

}  // namespace tovik::fuzz
