/*
 * Prepares a project's words for the AI tasks and asks the per-line questions. sentenceLines and
 * captionLines give the text to send and throw when there is none, so a task stops before any
 * request is made. askEachLine hands the lines to perLine together with askLines, which perLine
 * calls for the blocks that go to the local model.
 */
#include "ai/task_support.h"

#include "ai/answer_json.h"

namespace tovik::AI::support {

void noCaptions() { throw TovikError(std::string(noCaptionsSentence), "o projeto não tem legendas"); }

// Entry k of texts is built from entry k of ranges. Callers use a line's position to find its
// words, so the two lists must keep the same length and order.
SentenceLines sentenceLines(const Project& project) {
    SentenceLines out;
    out.ranges = project.sentences(30, 1);
    if (out.ranges.empty()) noCaptions();
    out.texts.reserve(out.ranges.size());
    // A range includes its first index and excludes its second: (4, 7) joins words 4, 5 and 6.
    for (auto range : out.ranges) {
        std::string line;
        for (int i = range.first; i < range.second; ++i) {
            if (i > range.first) line += ' ';
            line += project.words[size_t(i)].text;
        }
        out.texts.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> wordTexts(const Project& project, std::pair<int, int> range) {
    std::vector<std::string> out;
    for (int i = range.first; i < range.second; ++i) out.push_back(project.words[size_t(i)].text);
    return out;
}

std::vector<Caption> captionLines(const Project& project) {
    auto captions = project.captions(30, 1.0);
    if (captions.empty()) noCaptions();
    return captions;
}

std::string speechText(const std::vector<Caption>& captions) {
    std::string out;
    for (const auto& caption : captions) {
        if (!out.empty()) out += ' ';
        out += caption.text;
    }
    return out;
}

std::vector<Answer> askLines(const Session& session, const std::string& prompt, const DeviceLines& form) {
    using answer::Json;
    // form.field is the key in the schema and again when the reply is read, so "word" or "emoji"
    // both end up in Answer::text.
    Json item = answer::closedObject(
        {{"n", answer::integerSchema("Número da linha")}, {form.field, answer::textSchema(form.fieldDescription)}});
    Json schema = answer::closedObject({{"lines", answer::arraySchema(item, form.listDescription)}});
    // Kept outside the try, so a failed request keeps its own error and only a reply of the wrong
    // shape gets the format sentence.
    Json value = session.generate(prompt, form.name, schema);
    try {
        const Json& lines = answer::member(value, "lines");
        // Caught just below, where this message becomes the detail of the TovikError.
        if (!lines.is_array()) throw std::runtime_error("lines não é uma lista");
        std::vector<Answer> out;
        for (const auto& entry : lines) out.push_back({answer::integer(entry, "n"), answer::text(entry, form.field)});
        return out;
    } catch (const std::exception& e) {
        throw TovikError(std::string(localFormatSentence), e.what());
    }
}

std::vector<BlockAnswers> askEachLine(const std::vector<std::string>& lines, std::string instructions,
                                      std::string field, const DeviceLines& form, const Providers& providers) {
    // 1500 is the block limit used when Claude is not enabled at the start. The function holds
    // form by reference, which works because perLine makes its calls before it returns.
    PerLineTask task{std::move(instructions), std::move(field), 1500,
                     [&form](const std::string& prompt, const Session& session) {
                         return askLines(session, prompt, form);
                     }};
    return perLine(lines, task, providers);
}

}  // namespace tovik::AI::support
