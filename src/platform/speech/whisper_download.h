#pragma once
// The in-process recogniser's model, fetched once per machine on first use:
// a ggml file from the first of two addresses in the settings that gives the
// file with the settings' SHA-256. It downloads beside its place under a
// partial name, resumes a partial download left by a cancel or a cut
// connection, is checked (digest, then `checkWhisperModel`) and only then
// renamed into place, so the installed file is whole or absent.
#include "platform/speech/settings.h"
#include "platform/speech/speech.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik {
class Defaults;
}

namespace tovik::speech {

// Read from the settings, each with an environment variable for scripts;
// unset, the published whisper.cpp model of the chosen size:
//
//   fala/whisper/origem1   MERVEX_SPEECH_WHISPER_ORIGIN1   the model's first address
//   fala/whisper/origem2   MERVEX_SPEECH_WHISPER_ORIGIN2   the address tried next
//   fala/whisper/sha256    MERVEX_SPEECH_WHISPER_SHA256    the file's digest, 64 hex digits
//   fala/whisper/tamanho   MERVEX_SPEECH_WHISPER_BYTES     its size in bytes, for the space check
//                                                          and the most taken from an address
//   fala/whisper/espera    MERVEX_SPEECH_WHISPER_STALL     seconds with nothing arriving that end
//                                                          the download (30)
struct WhisperSource {
    WhisperSize size = WhisperSize::base;
    std::vector<std::string> origins;
    std::string digest;
    std::uintmax_t bytes = 0;
    double stall = 30;

    static WhisperSource load(const Defaults& defaults);
};

// "141 MB" (a no-break space before the unit) for the base model: what the
// sheets and the settings show; empty when the size is not known.
std::string downloadSize(std::uintmax_t bytes);

// The step text of the download, and of one that goes on from a part kept.
inline constexpr const char* kWhisperDownloadStep = "Baixando o reconhecimento de fala";
inline constexpr const char* kWhisperResumeStep = "Continuando o download do reconhecimento de fala";

class WhisperDownload {
public:
    struct Options {
        std::filesystem::path installed;  // where the model goes
        double timeout = 6 * 3600;        // one address, seconds
    };
    explicit WhisperDownload(Options options);

    // Downloads and installs; at once when the file is already there.
    // Progress is the share of the file's bytes on disk. Throws TovikError:
    // a malformed digest or no address in the settings, no network, no
    // space on the disk, a file whose digest differs (it is deleted),
    // "Download cancelado." (the partial file stays, to resume); a cut
    // connection, an address that stops sending or a redirect to plain
    // http, an untrusted certificate and an answer longer than the model
    // each say so. Addresses are https, or plain http to 127.0.0.1 only.
    // One download runs at a time in the process: another waits for it
    // (and then finds the model there), cancellable while it waits.
    void install(const WhisperSource& source, const Progress& progress = {},
                 const std::atomic<bool>* cancel = nullptr);

    // The partial download kept between tries.
    std::filesystem::path partialPath() const;

private:
    Options options_;
};

}  // namespace tovik::speech
