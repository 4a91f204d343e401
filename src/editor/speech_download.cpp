// The recogniser's model, downloaded from the sheet that asks for it before
// an edit that needs the words.
#include "audio/transcribe.h"
#include "document/languages.h"
#include "document/tovik_error.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/services.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"
#include "platform/speech/speech.h"
#include "platform/speech/whisper_download.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {
const std::string kCancelled = "Download cancelado: o que já veio fica guardado para a próxima vez.";
// Counts the tries, so a cancelled one that ends after the next has begun
// does not speak over it.
int tries = 0;
}

std::string AutoEdit::speechDownloadTitle() { return "Baixar o reconhecimento de fala?"; }

std::string AutoEdit::speechDownloadMessage(const std::string& languageName, const std::string& size) {
    return "Para escrever a fala em " + languageName + " no computador, o app baixa uma vez o reconhecimento de fala" +
           (size.empty() ? "" : " (" + size + ")") + ". Depois ele funciona sem internet, e o áudio não sai do computador.";
}

// Tries to get an engine just to see whether it is refused. Nothing comes back both when the
// engine is there and when a download would not help; exceptions other than Unserved pass through.
std::optional<std::pair<std::string, std::string>> AutoEdit::recogniserOffer(const Project& p,
                                                                            const Defaults& defaults) {
    const speech::Settings settings = speech::Settings::load(defaults);
    const std::string language = Transcribe::language(p.language, settings);
    try {
        speech::engine(settings, language);
        return std::nullopt;
    } catch (const speech::Unserved& unserved) {
        if (!unserved.downloadable()) return std::nullopt;
    }
    // The size is read from the same WhisperSource settings that fetchRecogniser loads, so the
    // offer matches the download unless the defaults change in between.
    return std::pair{speech::languageName(language), speech::downloadSize(speech::WhisperSource::load(defaults).bytes)};
}

// Blocks until the install ends, so withSpeech runs it on a worker. `cancel` is a raw pointer and
// must outlive the call.
void AutoEdit::fetchRecogniser(const Defaults& defaults, const std::function<void(std::string_view, double)>& progress,
                               const std::atomic<bool>* cancel) {
    const speech::WhisperSource source = speech::WhisperSource::load(defaults);
    speech::WhisperDownload download({speech::installedWhisperModel(source.size)});
    download.install(source, progress, cancel);
}

void AutoEdit::offerLanguage(const std::string& heard, const std::string& sentence) {
    const LanguageName* to = nullptr;
    // `heard` has to be a primary language code already, since only the list's side is reduced.
    // The loop does not stop at a match, so the last one wins.
    for (const LanguageName& language : projectLanguages)
        if (speech::primaryLanguage(language.code) == heard) to = &language;
    if (!to) {
        editor_.setError(sentence);
        return;
    }
    QPointer<Editor> editor(&editor_);
    editor_.shell().confirm("Idioma da fala", sentence, "Mudar para " + std::string(to->name),
                            [editor, code = std::string(to->code)](bool yes) {
                                if (!editor || !yes) return;
                                // The language is set first so that the captions requested next
                                // are made with it.
                                editor->automatic().setSpeechLanguage(code);
                                editor->automatic().autoCaptions();
                            });
}

// `then` runs at once when there is nothing to offer or no way to fetch it, and also when the
// person declines the download. After an accepted download it runs only if the fetch succeeded and
// was not cancelled.
void AutoEdit::withSpeech(std::function<void()> then) {
    const AutoEditEngines engines = autoEditEngines();
    const auto offer = engines.recogniserOffer ? engines.recogniserOffer(editor_.project()) : std::nullopt;
    if (!offer || !engines.fetchRecogniser) {
        then();
        return;
    }
    QPointer<Editor> editor(&editor_);
    editor_.shell().confirm(
        speechDownloadTitle(), speechDownloadMessage(offer->first, offer->second), "Baixar e continuar",
        [editor, then = std::move(then), fetch = engines.fetchRecogniser](bool yes) {
            if (!editor) return;
            if (!yes) {
                then();
                return;
            }
            // Cancelled (the card's "Cancelar", Esc), the edit does not go on:
            // the window is the person's again, and what came is kept.
            auto cancel = std::make_shared<std::atomic<bool>>(false);
            // A new download replaces the one cancelled before.
            if (editor->notice() == kCancelled) editor->setNotice(std::nullopt);
            // Each accepted download takes its own number. If try 1 is cancelled and try 2 begins
            // before it ends, try 1 finds tries at 2 and leaves the notice alone.
            const int mine = ++tries;
            editor->work(
                "Baixando o reconhecimento de fala…",
                [editor, then, fetch, cancel, mine]() -> QCoro::Task<> {
                    auto show = editor->showStep();
                    // The job holds its own share of the flag, which keeps cancel.get() valid for
                    // the whole fetch even if the editor goes away.
                    auto job = [fetch, show, cancel] {
                        try {
                            fetch(
                                [&show](std::string_view step, double fraction) {
                                    // Converting NaN to int is undefined and clamp would let it
                                    // through, so such a report is dropped. The percentage is cut,
                                    // not rounded: 0.999 shows 99%, and 100% appears only from 1.0
                                    // up.
                                    if (!std::isfinite(fraction)) return;
                                    const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
                                    show(std::string(step) + " " + std::to_string(percent) + "%");
                                },
                                cancel.get());
                        } catch (const TovikError&) {
                            // With the flag set, a TovikError is taken as the result of cancelling
                            // and goes no further. Otherwise it is rethrown, leaves the co_await
                            // below and keeps `then` from running.
                            if (!*cancel) throw;
                        }
                        return true;
                    };
                    co_await onWorker(std::move(job));
                    // The editor may have been destroyed during the wait, so it is checked again
                    // before any use.
                    if (!editor) co_return;
                    // The flag decides, not how the fetch ended: a cancel that arrives just as the
                    // download completes still stops the edit.
                    if (*cancel) {
                        if (mine == tries) editor->setNotice(kCancelled);
                    } else
                        then();
                },
                cancel);
        });
}

}  // namespace tovik
