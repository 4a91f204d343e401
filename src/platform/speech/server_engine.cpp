/*
 * Uploads pieces of audio as WAV files in POST requests and turns the answers into words timed
 * against the whole audio. A plain span of samples is first cut into utterances, while ready-made
 * pieces go straight to the worker pool. For each piece a load step puts the audio in its worker's
 * slot, then a job step empties the slot, sends the request and parses the reply. The two steps
 * share only that slot, so they must run in this order under the same worker number. Transport
 * failures and refused requests surface as TovikError.
 */
#include "platform/speech/server_engine.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "platform/http/http.h"
#include "platform/log/log.h"
#include "platform/speech/piece_pool.h"
#include "platform/speech/utterances.h"


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tovik::speech {

namespace {

constexpr std::size_t kLongestComplaint = 300;

// WAV numbers are little-endian, so the bytes are split by hand instead of copied from memory:
// 0x1234 goes out as 34 12 on any processor.
void put16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// The server's own complaint, for developers: OpenAI's {"error": {"message"}},
// whisper.cpp's {"error": "..."}, or the start of whatever came. A server
// may echo the key it refused, so the start is taken once the key is gone.
std::string complaint(const std::string& body) {
    // A body that is not JSON, or has no error message in it, is quoted raw. Both forms pass
    // through the same redaction and length limit.
    auto json = answerJson(body);
    auto said = json ? errorMessage(*json) : std::nullopt;
    return diagnosis::redactedStart(said ? *said : body, kLongestComplaint);
}

// Never returns, so the caller's response is always filled once its catch block has been passed.
// The transport's own detail travels as the second argument, apart from the sentence for the user.
[[noreturn]] void failTransport(const http::TransportError& error) {
    using Kind = http::TransportError::Kind;
    switch (error.kind()) {
    case Kind::cancelled: throw TovikError("Transcrição cancelada.", error.detail());
    case Kind::timeout: throw TovikError("O servidor de transcrição demorou demais para responder.", error.detail());
    case Kind::stalled: throw TovikError("O servidor de transcrição parou de mandar dados.", error.detail());
    case Kind::silent: throw TovikError("O servidor de transcrição não respondeu a tempo.", error.detail());
    case Kind::connect: throw TovikError("Não deu para conectar ao servidor de transcrição.", error.detail());
    case Kind::refused: throw TovikError("O endereço do servidor de transcrição não é válido.", error.detail());
    default: throw TovikError("A conexão com o servidor de transcrição falhou.", error.detail());
    }
}

}  // namespace

std::string wavBytes(std::span<const float> samples, int rate) {
    // Two bytes per sample. The size fields of a WAV hold 32 bits, so the audio data must stay
    // below 4 GiB.
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    std::string out;
    out.reserve(44 + bytes);
    out += "RIFF";
    // This size counts what follows the field: 36 more header bytes and the data. One second at
    // 16000 Hz has 32000 data bytes and gives 32036 here.
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // integer PCM
    put16(out, 1);  // mono
    put32(out, std::uint32_t(rate));
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with the format.
    put32(out, std::uint32_t(rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (float s : samples) {
        // Clamping comes before scaling because a sample of 1.5 would become 49151, which does not
        // fit in 16 bits. Full scale is symmetric: -1 gives -32767.
        auto v = std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put16(out, std::uint16_t(v));
    }
    return out;
}

ServerEngine::ServerEngine(Options options) : options_(std::move(options)) {}

// Trailing slashes go first so that the suffix tests match. A full endpoint is kept as it is, and
// a base already ending in /v1 does not get a second one.
std::string ServerEngine::endpoint() const {
    std::string url = options_.url;
    while (url.ends_with('/')) url.pop_back();
    if (options_.kind == EngineKind::whisper) return url.ends_with("/inference") ? url : url + "/inference";
    if (url.ends_with("/audio/transcriptions")) return url;
    return url.ends_with("/v1") ? url + "/audio/transcriptions" : url + "/v1/audio/transcriptions";
}

double ServerEngine::longestPiece() const { return options_.longest; }

// At least 1 even when the options say 0, since this number sizes both the audio slots and the
// pool.
int ServerEngine::parallel() const { return std::max(1, options_.requests); }

std::vector<Word> ServerEngine::words(std::span<const float> samples, const Progress& progress,
                                      const std::atomic<bool>* cancel) {
    const auto parts = utterances(samples, sampleRate, options_.longest);
    return words(samples, parts, progress, cancel);
}

std::vector<Word> ServerEngine::words(const Samples& samples, std::span<const Piece> pieces,
                                      const Progress& progress, const std::atomic<bool>* cancel) {
    // Each request holds the audio of its piece until it is sent.
    std::vector<std::vector<float>> held(static_cast<std::size_t>(parallel()));
    // Runs on the worker that will send the piece. Each worker writes only its own slot, so the
    // slots need no lock.
    auto load = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) {
        const Piece& part = pieces[i];
        // Emptied before the checks, so a piece skipped below reaches the job as no audio instead
        // of the slot's earlier content.
        held[worker] = {};
        if (part.end <= part.begin || part.end > samples.size()) return;
        held[worker] = samples.read(part.begin, part.end, &stop);
    };
    auto job = [&](std::size_t worker, std::size_t i, const std::atomic<bool>& stop) -> std::vector<Word> {
        const Piece& part = pieces[i];
        // Taking the audio out of the slot leaves the slot empty and frees the samples when the
        // job ends. No audio means no request and no words.
        const std::vector<float> piece = std::exchange(held[worker], {});
        if (piece.empty()) return {};
        const double seconds = double(piece.size()) / sampleRate;

        http::Request request;
        request.method = "POST";
        request.url = endpoint();
        request.parts.push_back({"file", wavBytes(piece, sampleRate), {}, "audio.wav", "audio/wav"});
        // serverWords reads the word and segment lists with their times, which this format
        // carries.
        request.parts.push_back({"response_format", "verbose_json"});
        if (auto language = primaryLanguage(options_.language); !language.empty())
            request.parts.push_back({"language", language});
        if (options_.kind == EngineKind::openai) {
            request.parts.push_back({"model", options_.model});
            request.parts.push_back({"timestamp_granularities[]", "word"});
        }
        if (options_.apiKey) request.headers.emplace_back("Authorization", "Bearer " + *options_.apiKey);
        request.connectTimeout = 10;
        // A 60 s piece gets 120 + 180 = 300 s in all, unless the options set a limit.
        request.timeout = options_.timeout.value_or(120 + 3 * seconds);
        request.stallTimeout = http::peerStall();
        // A transcription server answers once the piece is heard, and says
        // nothing before: the piece's own length sizes that silence.
        request.answerWithin = http::peerStall() + 3 * seconds;
        // The pool's stop: set by the caller's cancel or another piece's failure.
        request.cancel = &stop;

        http::Response response;
        try {
            response = http::send(request);
        } catch (const http::TransportError& error) {
            failTransport(error);
        }
        // Tested before the general status check, which would otherwise report a refused key as
        // any other error.
        if (response.status == 401 || response.status == 403)
            throw TovikError("O servidor de transcrição recusou a chave de acesso (MERVEX_SPEECH_API_KEY).",
                             "HTTP " + std::to_string(response.status) + ": " + complaint(response.body));
        if (response.status < 200 || response.status >= 300)
            throw TovikError("O servidor de transcrição recusou o pedido (erro " + std::to_string(response.status) +
                                 ").",
                             complaint(response.body));

        // The server counts from the start of the upload. For a piece that begins 30 s into the
        // audio, a word at 1.2 s moves to 31.2 s.
        const double offset = double(part.begin) / sampleRate;
        std::vector<Word> words = serverWords(response.body);
        for (Word& word : words) {
            word.start += offset;
            word.end += offset;
        }
        return words;
    };
    return recogniseAll(pieces.size(), std::size_t(parallel()), job, "Transcrevendo no servidor", progress, cancel, {},
                        0, {}, {}, load);
}

}  // namespace tovik::speech
