// The recogniser's model, downloaded from the sheet that asks for it before
// an edit that needs the words.
#include "audio/transcribe.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/services.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"
#include "platform/speech/speech.h"
#include "platform/speech/whisper_download.h"

#include <QPointer>

namespace tovik {

std::string AutoEdit::speechDownloadTitle() { return "Baixar o reconhecimento de fala?"; }

std::string AutoEdit::speechDownloadMessage(const std::string& languageName, const std::string& size) {
    return "Para escrever a fala em " + languageName + " no computador, o app baixa uma vez o reconhecimento de fala" +
           (size.empty() ? "" : " (" + size + ")") + ". Depois ele funciona sem internet, e o áudio não sai do computador.";
}

void AutoEdit::withSpeech(std::function<void()> then) {
    const Defaults& defaults = *editor_.services().defaults;
    const speech::Settings settings = speech::Settings::load(defaults);
    const std::string language = Transcribe::language(editor_.project().language, settings);
    try {
        speech::engine(settings, language);
        then();
        return;
    } catch (const speech::Unserved& unserved) {
        if (!unserved.downloadable()) {
            then();
            return;
        }
    }
    const speech::WhisperSource source = speech::WhisperSource::load(defaults);
    const std::string name = speech::languageName(language);
    QPointer<Editor> editor(&editor_);
    editor_.shell().confirm(
        speechDownloadTitle(), speechDownloadMessage(name, speech::downloadSize(source.bytes)), "Baixar e continuar",
        [editor, then = std::move(then), source](bool yes) {
            if (!editor) return;
            if (!yes) {
                then();
                return;
            }
            editor->work("Baixando o reconhecimento de fala…", [editor, then, source]() -> QCoro::Task<> {
                auto progress = editor->showProgress("Baixando o reconhecimento de fala");
                auto job = [source, progress] {
                    speech::WhisperDownload download({speech::installedWhisperModel(source.size)});
                    download.install(source, [&](std::string_view, double fraction) { progress(fraction); });
                    return true;
                };
                co_await onWorker(std::move(job));
                if (editor) then();
            });
        });
}

}  // namespace tovik
