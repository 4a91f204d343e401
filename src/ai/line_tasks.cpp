/*
 * Carries numbered lines to a model and its answers back. perLine drives the work: blocks cuts the
 * list, prompt writes a block as text, and the answers are returned beside the block they were
 * asked for, so that a caller can hand that block to shownLine. Positions are kept from 0 and
 * shown from 1: prompt adds the one and shownLine takes it off, so the two must change together.
 */
#include "ai/line_tasks.h"

#include "ai/answer_json.h"
#include "ai/text_tools.h"

namespace tovik::AI {

LineAnswers LineAnswers::decode(const nlohmann::ordered_json& value) {
    LineAnswers out;
    out.lines = answer::list<Item>(value, "lines", [](const nlohmann::ordered_json& item) {
        return Item{answer::integer(item, "n"), answer::text(item, "text")};
    });
    return out;
}

nlohmann::ordered_json LineAnswers::schema() {
    return Claude::object(
        {{"lines", {{"type", "array"}, {"items", Claude::object({{"n", Claude::integer()}, {"text", Claude::string()}})}}}});
}

std::vector<Block> blocks(const std::vector<std::string>& lines, int limit) {
    std::vector<Block> out;
    Block current;
    long long size = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        long long c = static_cast<long long>(text::characters(lines[i]));
        // With a limit of 100 and lines of 60, 30 and 20 characters, the size goes 68, then 106
        // (68 + 30 still fits), and the third line opens a new block. The empty check keeps an
        // overlong first line from pushing an empty block.
        if (size + c > limit && !current.empty()) {
            out.push_back(std::move(current));
            // A moved-from vector has no promised content, so it is reset before it is filled
            // again.
            current = {};
            size = 0;
        }
        current.push_back({static_cast<int>(i), lines[i]});
        size += c + 8;
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string prompt(const Block& block) {
    std::string out;
    for (const auto& line : block) {
        if (!out.empty()) out += '\n';
        out += '[';
        out += std::to_string(line.n + 1);
        out += "] ";
        out += line.text;
    }
    return out;
}

std::optional<int> shownLine(const Block& block, int shown) {
    if (block.empty()) return std::nullopt;
    // A block holds consecutive lines, so the number maps by offset.
    long long position = static_cast<long long>(shown) - 1;
    long long first = block.front().n;
    // A block holding positions 10 to 14 accepts the shown numbers 11 to 15; 10 and 16 give
    // nothing.
    if (position < first || position > block.back().n) return std::nullopt;
    return static_cast<int>(position);
}

std::vector<BlockAnswers> perLine(const std::vector<std::string>& lines, const PerLineTask& task,
                                  const Providers& providers) {
    int limit = providers.claude().enabled() ? claudeLimit : task.deviceLimit;
    std::vector<BlockAnswers> results;
    for (auto& block : blocks(lines, limit)) {
        std::string text = prompt(block);
        std::vector<Answer> answers;
        if (providers.claude().enabled()) {  // decided anew for every block
            std::string system = task.instructions + "\nEm `lines`: o número da linha (n) e " + task.field + " (text).";
            auto answer = providers.claude().json<LineAnswers>(system, text, LineAnswers::schema(), "medium", 16000,
                                                               providers.cancel());
            for (auto& item : answer.lines) answers.push_back({item.n, std::move(item.text)});
        } else {
            // A new session for each block checks the local model again. If it has stopped
            // answering, the throw also discards the results gathered so far.
            Session session = Session::open(task.instructions, providers);
            answers = task.onDevice(text, session);
        }
        // The block can be moved out here because its prompt is already built and the loop's list
        // of blocks is a temporary.
        results.push_back({std::move(block), std::move(answers)});
    }
    return results;
}

}  // namespace tovik::AI
