#pragma once
// The recogniser's download belongs to the program, not to the settings
// window that started it: closing the window leaves it running, the window
// opened again shows its progress and its Cancelar, and its end or cancel is
// told as a notice in every window of the program, its failure as an error.
#include <QObject>

#include <atomic>
#include <memory>
#include <string>

namespace tovik {

class SpeechSettings;

class RecogniserDownload : public QObject {
    Q_OBJECT

public:
    // The program's one download; never destroyed.
    static RecogniserDownload& shared();

    bool running() const { return cancel_ != nullptr; }
    // While it runs, the step and its share ("Baixando o reconhecimento de
    // fala… 42%"); after it, the sentence it ended with.
    const std::string& said() const { return said_; }
    // Whether the last download ended with the model in place.
    bool installed() const { return installed_; }

    // Starts the download from `settings`' addresses; nothing while one runs.
    void start(const SpeechSettings& settings);
    // Stops the running one; what came stays for the next try.
    void cancel();

signals:
    // Started, moved on, or ended.
    void changed();

private:
    RecogniserDownload() = default;
    void ended(bool ok, const std::string& sentence);

    std::shared_ptr<std::atomic<bool>> cancel_;
    std::string said_;
    bool installed_ = false;
};

}  // namespace tovik
