// What the recorder screen asks of the editor: its recorder over the
// editor's clock and devices, and the AI script in the video's own words.
#include "editor/recording.h"

#include "ai/ai.h"
#include "editor/editor.h"
#include "editor/recorder.h"
#include "editor/reported.h"
#include "editor/worker.h"

namespace tovik {

Recorder* Recording::makeRecorder(QObject* parent) const {
    return new Recorder(editor_.services().clock, editor_.services().devices, parent);
}

// The style sample is the first 150 spoken pieces of the open video.
QCoro::Task<Recording::Script> Recording::writeScript(std::string assunto) const {
    std::string estilo;
    int n = 0;
    for (const Caption& c : editor_.spoken()) {
        if (n++ == 150) break;
        if (!estilo.empty()) estilo += " ";
        estilo += c.text;
    }
    auto write = [assunto, estilo]() -> Script {
        try {
            return {AI::script(assunto, estilo, AI::Providers::standard()), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, reported(e)};
        }
    };
    co_return co_await onWorker(std::move(write));
}

}  // namespace tovik
