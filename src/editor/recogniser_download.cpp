#include "editor/recogniser_download.h"

#include "editor/editor.h"
#include "editor/speech_settings.h"

#include <algorithm>
#include <cmath>

namespace tovik {

RecogniserDownload& RecogniserDownload::shared() {
    static RecogniserDownload* const one = new RecogniserDownload;
    return *one;
}

void RecogniserDownload::start(const SpeechSettings& settings) {
    if (running()) return;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    installed_ = false;
    said_ = "Baixando o reconhecimento de fala… 0%";
    emit changed();
    settings.downloadRecogniser(
        this, cancel_,
        [this](const std::string& step, double fraction) {
            if (!running() || !std::isfinite(fraction)) return;
            said_ = step + "… " + std::to_string(int(std::clamp(fraction, 0.0, 1.0) * 100)) + "%";
            emit changed();
        },
        [this](bool ok, const std::string& sentence) { ended(ok, sentence); });
}

void RecogniserDownload::cancel() {
    if (cancel_) *cancel_ = true;
}

void RecogniserDownload::ended(bool ok, const std::string& sentence) {
    const bool cancelled = cancel_ && *cancel_;
    cancel_.reset();
    installed_ = ok;
    said_ = sentence;
    emit changed();
    // Told wherever the person is now: the settings window may be long closed.
    // A failure is an error, the one thing the start screen shows too; an end
    // or a cancel the person asked for is a notice.
    for (const auto& editor : Editor::live()) {
        if (ok || cancelled)
            editor->setNotice(sentence);
        else
            editor->setError(sentence);
    }
}

}  // namespace tovik
