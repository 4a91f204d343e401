// --roteiro topic: writes a teleprompter script with the AI provider of the
// moment and prints it as it comes.
#include "ai/ai.h"
#include "ai/providers.h"
#include "app/modes.h"
#include "editor/reported.h"
#include "editor/worker.h"

namespace tovik {

QCoro::Task<int> runRoteiro(std::vector<std::string> args, std::size_t k) {
    std::string topic = args[k + 1];
    auto job = [topic] { return AI::script(topic, "", AI::Providers::standard()); };
    try {
        std::string text = co_await onWorker(std::move(job));
        printLine(text);
    } catch (const std::exception& e) {
        co_return printError(reported(e));
    }
    co_return 0;
}

}  // namespace tovik
