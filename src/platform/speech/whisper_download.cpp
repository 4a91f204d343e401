/*
 * Downloads the whisper model into a partial file, checks it and only then renames it to its
 * installed name. `WhisperSource::load` settles the addresses, digest and size from the settings
 * or the published values; `WhisperDownload::install` then tries the addresses in order, resuming
 * whatever an earlier run or address left. All addresses share one partial file, so the digest
 * over the whole file is what decides whether the joined parts belong together. Trouble with one
 * address is remembered and the next one tried, while cancellation or a local disk problem ends
 * the download at once.
 */
#include "platform/speech/whisper_download.h"

#include "document/tovik_error.h"
#include "platform/archive/archive.h"
#include "platform/defaults/defaults.h"
#include "platform/http/http.h"
#include "platform/speech/whisper_model_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tovik::speech {

namespace fs = std::filesystem;

namespace {

// `bytes` must be the exact length: `install` compares the partial file with it to tell a complete
// download, and uses it as the upper limit.
struct Published {
    const char* address;
    const char* digest;
    std::uintmax_t bytes;
};

// The multilingual models as whisper.cpp publishes them.
Published published(WhisperSize size) {
    if (size == WhisperSize::small)
        return {"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin",
                "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b", 487601967};
    return {"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin",
            "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe", 147951465};
}

// A file that does not exist or cannot be read counts as 0 bytes, so `install` treats it as
// nothing to resume.
std::uintmax_t sizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

const char* const kNoNetwork =
    "Não deu para baixar o reconhecimento de fala: sem conexão com o endereço das configurações. Confira a internet e "
    "tente de novo";
const char* const kResumes = " O que já veio continua guardado: tente de novo e o download continua de onde parou.";

// "1 segundo", "30 segundos", "0,5 segundo".
std::string seconds(double s) {
    // Works in rounded tenths: 0.5 gives 5, so "0" and then ",5"; 30 gives 300, whose last digit
    // is 0, so no decimals are written.
    std::string number = std::to_string(std::lround(s * 10) / 10);
    if (const long tenths = std::lround(s * 10) % 10; tenths != 0) number += "," + std::to_string(tenths);
    return number + (s < 2 ? " segundo" : " segundos");
}

// One download at a time: a second one for the same model would write the
// same partial file.
std::timed_mutex downloading;

}  // namespace

// The size setting picks the published entry first; the other settings then override its address,
// digest and length one by one.
WhisperSource WhisperSource::load(const Defaults& defaults) {
    WhisperSource s;
    s.size = Settings::load(defaults).whisperSize;
    const Published standard = published(s.size);
    for (const auto& [key, variable] : {std::pair{"fala/whisper/origem1", "MERVEX_SPEECH_WHISPER_ORIGIN1"},
                                        std::pair{"fala/whisper/origem2", "MERVEX_SPEECH_WHISPER_ORIGIN2"}})
        if (auto origin = defaults.text(key, variable); origin && !origin->empty()) s.origins.push_back(*origin);
    // Addresses of the user's own replace the published one altogether; it is not kept as a last
    // resort.
    const bool own = !s.origins.empty();
    if (!own) s.origins.push_back(standard.address);
    // A configured digest wins. The published one is the fallback only alongside the published
    // address, since it describes that file alone.
    s.digest = defaults.text("fala/whisper/sha256", "MERVEX_SPEECH_WHISPER_SHA256").value_or(own ? "" : standard.digest);
    s.bytes = standard.bytes;
    // A configured positive length wins even with the published address; zero or negative values
    // are ignored.
    if (auto bytes = defaults.number("fala/whisper/tamanho", "MERVEX_SPEECH_WHISPER_BYTES"); bytes && *bytes > 0)
        s.bytes = std::uintmax_t(*bytes);
    else if (own)
        s.bytes = 0;  // unknown: another file than the published one
    if (auto stall = defaults.number("fala/whisper/espera", "MERVEX_SPEECH_WHISPER_STALL"); stall && *stall > 0)
        s.stall = *stall;
    return s;
}

std::string downloadSize(std::uintmax_t bytes) {
    // An unknown size gives an empty text. Units are 1024 × 1024 bytes: 147951465 is about 141.1,
    // shown as 141, and tiny sizes show as 1.
    if (bytes == 0) return {};
    // A no-break space: the number never ends a line without its unit.
    return std::to_string(std::max<long>(1, std::lround(double(bytes) / (1024.0 * 1024.0)))) + "\u00a0MB";
}

WhisperDownload::WhisperDownload(Options options) : options_(std::move(options)) {}

fs::path WhisperDownload::partialPath() const {
    // Kept in the same folder as the installed file, so the final rename need not cross file
    // systems. A model named "ggml-base.bin" is collected in "ggml-base.bin.parcial".
    return options_.installed.parent_path() / (options_.installed.filename().string() + ".parcial");
}

// Blocks until the model is in place or throws TovikError. On most failures the partial file
// stays, so calling again resumes it.
void WhisperDownload::install(const WhisperSource& source, const Progress& progress,
                              const std::atomic<bool>* cancel) {
    // Waits in 100 ms steps rather than blocking outright, so a caller queued behind another
    // download can still cancel.
    std::unique_lock lock(downloading, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(100)))
        if (cancel && cancel->load()) throw TovikError("Download cancelado.", "outro download estava em curso");
    std::error_code error;
    // Looked at only once the lock is held: the download just waited for may have installed this
    // very file. An existing file is accepted without checking its digest.
    if (fs::is_regular_file(options_.installed, error)) return;
    // A malformed digest is refused before anything is fetched, since the result could not be
    // checked against it.
    const std::optional<std::string> digest = archive::sha256Text(source.digest);
    if (!digest)
        throw TovikError("O resumo SHA-256 do reconhecimento de fala nas configurações (fala/whisper/sha256) precisa "
                         "de 64 dígitos hexadecimais.",
                         "fala/whisper/sha256 é \"" + source.digest + "\"");
    // `load` supplies at least one address; this covers a source put together by hand.
    if (source.origins.empty())
        throw TovikError("O reconhecimento de fala não tem endereço de download nas configurações.",
                         "sem fala/whisper/origem1");
    const std::string& expected = *digest;

    const fs::path folder = options_.installed.parent_path();
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não consegui criar a pasta " + folder.string() + ".", error.message());
    const fs::path partial = partialPath();

    if (source.bytes > 0) {
        const auto space = fs::space(folder, error);
        // Only what is still to come needs room: with 100000000 of 147951465 bytes kept, that is
        // 47951465. The `min` stops the unsigned subtraction from wrapping when the partial file
        // is longer than the model.
        const std::uintmax_t missing = source.bytes - std::min(source.bytes, sizeOf(partial));
        // Asks for 16 MiB beyond the download itself. If the free space cannot be read, the check
        // is skipped and a full disk shows up during the transfer.
        if (!error && space.available < missing + (std::uintmax_t(16) << 20))
            throw TovikError("Não há espaço no disco para o reconhecimento de fala: ele precisa de " +
                                 downloadSize(missing) + " livres em " + folder.string() + ".",
                             std::to_string(space.available) + " bytes livres");
    }
    // No file bigger than the model is taken, with or without a length
    // announced; of an unknown size, room for a full-precision one.
    const std::uintmax_t bound = source.bytes > 0 ? source.bytes : 2 * published(source.size).bytes;

    // These hold the latest address's trouble, overwritten as the loop goes on; the last one is
    // thrown when no address is left.
    std::string failure = std::string(kNoNetwork) + ".";
    std::string detail;
    for (const std::string& origin : source.origins) {
        // One address at most twice: again from the start when it would not resume.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Measured anew on each attempt, because the previous attempt or address may have
            // added to the file or removed it.
            const std::uintmax_t had = sizeOf(partial);
            // All there already (a run that ended before the check): only checked.
            const bool whole = had > 0 && had == source.bytes;
            // Past this test `had` is below `bound` unless the file is whole, so `bound - had`
            // further down cannot wrap. The `continue` uses up one of the two attempts.
            if (!whole && had >= bound) {
                fs::remove(partial, error);  // no model is that long: not worth resuming
                continue;
            }
            const char* step = had > 0 ? kWhisperResumeStep : kWhisperDownloadStep;
            http::Request request;
            request.url = origin;
            request.saveTo = partial;
            request.append = had > 0;
            // Offsets count from zero: with 1000 bytes kept (0 to 999) the request asks for
            // "bytes=1000-", and `append` puts the answer right after them.
            if (had > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(had) + "-");
            request.secureOnly = true;
            request.followRedirects = true;
            // The limit covers this transfer alone, so the part already kept is taken off.
            request.maxBytes = bound - had;
            request.timeout = options_.timeout;
            request.connectTimeout = 30;
            request.stallTimeout = source.stall;
            request.cancel = cancel;
            // Starting below zero lets the first report through even at fraction 0. The callback
            // holds references to this attempt's locals, so it must not be called after `send` has
            // returned.
            double told = -1;
            if (progress) {
                progress(step, source.bytes > 0 ? double(had) / double(source.bytes) : 0.0);
                request.progress = [&](std::int64_t received, std::int64_t total) {
                    // `total` counts only this answer's bytes: with 50 kept, 100 announced and 25
                    // received the fraction is 75 / 150 = 0.5. With no announced length the
                    // configured size serves, and with neither nothing is reported.
                    const double whole = total > 0 ? double(had) + double(total) : double(source.bytes);
                    if (!(whole > 0)) return;
                    // Told at each half per cent: libcurl calls many times a second.
                    const double fraction = std::min(1.0, (double(had) + double(received)) / whole);
                    if (fraction < told + 0.005) return;
                    told = fraction;
                    progress(step, fraction);
                };
            }
            http::Response response;
            try {
                // A complete partial file skips the network and takes the path of a server with
                // nothing left to send, straight to the digest check.
                if (whole) response.status = 416;
                else response = http::send(request);
            } catch (const http::TransportError& e) {
                using Kind = http::TransportError::Kind;
                // What came stays for the next try; an empty file is no start.
                if (fs::is_regular_file(partial, error) && sizeOf(partial) == 0) fs::remove(partial, error);
                // Read after the empty file is removed, so the messages promise a resume only when
                // there is something to resume.
                const bool kept = sizeOf(partial) > 0;
                switch (e.kind()) {
                // Thrown rather than remembered: the user's cancellation holds for every address,
                // and so does a full disk below.
                case Kind::cancelled: throw TovikError("Download cancelado.", e.detail());
                case Kind::diskFull:
                    throw TovikError("O disco ficou cheio durante o download do reconhecimento de fala; libere espaço e "
                                     "tente de novo (o que já veio continua guardado).",
                                     e.detail());
                case Kind::tooLarge:
                    // An oversized file cannot be the model, so unlike after a dropped connection
                    // nothing is kept.
                    fs::remove(partial, error);
                    failure = "O endereço do reconhecimento de fala mandou um arquivo maior que o modelo" +
                              (source.bytes > 0 ? " (" + downloadSize(source.bytes) + ")" : std::string()) +
                              ", e o download foi recusado.";
                    detail = e.detail();
                    // A whole file sent after the part kept outgrows the rest: again from the start.
                    if (had > 0) continue;
                    break;
                // One kind covers two causes, told apart by the address: if it is secure, the
                // trouble was writing the file, which another address would not cure.
                case Kind::refused:
                    // Refused before sending, or the file could not be written.
                    if (http::secureAddress(origin))
                        throw TovikError("Não consegui gravar o reconhecimento de fala em " + folder.string() + ".",
                                         e.detail());
                    failure = "O endereço do reconhecimento de fala nas configurações não é seguro: use https.";
                    break;
                case Kind::insecureRedirect:
                    failure = "O endereço do reconhecimento de fala nas configurações redireciona para um endereço sem "
                              "https, e o download foi recusado.";
                    break;
                case Kind::certificate:
                    failure = "O certificado do endereço do reconhecimento de fala não é confiável, e o download foi "
                              "recusado. Confira o endereço nas configurações.";
                    break;
                case Kind::cut:
                    failure = std::string("A conexão com o endereço do reconhecimento de fala caiu no meio do download.") +
                              (kept ? kResumes : " Tente de novo.");
                    break;
                case Kind::stalled:
                case Kind::silent:
                    failure = "O download do reconhecimento de fala parou: o endereço das configurações deixou de mandar "
                              "dados por " +
                              seconds(source.stall) + "." + (kept ? kResumes : " Tente de novo.");
                    break;
                case Kind::timeout:
                    failure = std::string("O download do reconhecimento de fala demorou demais.") +
                              (kept ? kResumes : " Tente de novo.");
                    break;
                default: failure = std::string(kNoNetwork) + (kept ? ": o download continua de onde parou." : ".");
                }
                // Reached by the cases that leave the switch with `break`; those that throw or
                // `continue` do not pass here.
                detail = e.detail();
                break;  // the next address
            }
            // A 206 counts only if a range was asked for; without a kept part it is handled as an
            // error answer.
            if (response.status == 206 && had > 0) {
                // resumed: the rest came after what was there
            } else if (response.status == 200) {
                // With nothing kept, a 200 is the normal full download and goes on to the digest
                // check.
                if (had > 0) {
                    // The server sent the whole file after the part kept: start again.
                    fs::remove(partial, error);
                    continue;
                }
            } else if (response.status == 416 && had > 0) {
                // Nothing left to send: the part kept may be the whole file
                // (the answer's page, appended, is cut off).
                fs::resize_file(partial, had, error);
            } else {
                // The error's own page went after the part kept: cut it off.
                if (had == 0) fs::remove(partial, error);
                else fs::resize_file(partial, had, error);
                // An error answer moves on to the next address without a second attempt, and the
                // kept part stays for it to resume.
                failure = "O endereço do reconhecimento de fala respondeu com o erro " + std::to_string(response.status) +
                          ".";
                detail = origin;
                break;
            }
            // Hashes the whole file, not just the newest part, so pieces joined from different
            // runs or addresses are checked together.
            if (archive::sha256(partial) != expected) {
                fs::remove(partial, error);
                // A 200 here was a complete fresh download, so repeating it is not tried. After a
                // 206 or 416 the kept part may be at fault, and with the file removed the next
                // attempt starts at zero.
                if (response.status != 200) continue;  // a kept part that went wrong: once more from the start
                failure = "O arquivo baixado não confere com o resumo SHA-256 das configurações e foi apagado.";
                detail = origin;
                break;
            }
            try {
                // Runs after the digest matched. Another address could only deliver the same
                // bytes, so a rejected model ends the download instead of trying the next one.
                checkWhisperModel(partial);
            } catch (const TovikError&) {
                fs::remove(partial, error);
                throw;
            }
            // The installed name appears only after both checks, so an interrupted download cannot
            // be taken for a model. If the rename fails, the checked partial file stays for the
            // next call.
            fs::rename(partial, options_.installed, error);
            if (error) throw TovikError("Não consegui guardar o reconhecimento de fala em " + folder.string() + ".",
                                        error.message());
            if (progress) progress(step, 1.0);
            return;
        }
    }
    // Only the last recorded failure is reported, not one per address.
    throw TovikError(failure, detail);
}

}  // namespace tovik::speech
