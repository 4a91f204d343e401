#include "editor/explicativo_render.h"

#include "ai/explainer_draft.h"
#include "audio/narration.h"
#include "audio/transcribe.h"
#include "document/json_coding.h"
#include "document/serial_line.h"
#include "document/tovik_error.h"
#include "explainer/alinhamento.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "explainer/som.h"
#include "motion/motion.h"
#include "online/conta.h"
#include "online/funcoes.h"
#include "platform/folders/folders.h"
#include "platform/media/audio_file.h"
#include "platform/media/audio_reader.h"
#include "platform/media/movie_writer.h"
#include "platform/media/temporary_file.h"
#include "platform/speech/speech.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovik::Explicativo {

std::filesystem::path pasta() { return folders::projects() / "Explicativos"; }

const std::vector<Voz>& vozes() {
    static const std::vector<Voz> table = {{"marin", "Marin (feminina)"},
                                           {"cedar", "Cedar (masculina)"},
                                           {"coral", "Coral (feminina, animada)"},
                                           {"ash", "Ash (masculina, grave)"}};
    return table;
}

std::filesystem::path narrarIA(const std::shared_ptr<online::Conta>& conta, const std::string& texto,
                               const std::string& voz) {
    if (!conta || !conta->entrou()) throw TovikError("Entre com a sua conta TOVIK.", "sem conta conectada");
    const long long agora =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return online::narrarIA(*conta, texto, voz, Speech::folder(), agora);
}

AI::AccountText textoDaConta(std::shared_ptr<online::Conta> conta) {
    if (!conta) return {};
    return {[conta] { return conta->entrou(); },
            [conta](const std::string& sistema, const std::string& usuario, int maxTokens, double tempo) {
                return online::textoIA(*conta, sistema, usuario, maxTokens, tempo);
            }};
}

namespace {

void diga(const Andamento& andamento, const std::string& texto) {
    if (andamento) andamento(texto);
}

void seCancelado(const std::atomic<bool>* cancelar) {
    if (cancelar && cancelar->load()) throw Cancelado();
}

// The script's words where the trimmed voice says them. Without a model to
// align with, the words a recogniser hears, which the plan pairs with the
// script; none when that fails too, so the plan estimates the timing.
std::vector<Word> ouvidas(const Json& roteiro, const std::vector<float>& voz, const std::atomic<bool>* cancelar) {
    try {
        media::TemporaryFile file("explicativo-voz-", ".caf");
        media::writeAudioFile(file.path(), voz, {kTaxa, 1});
        const std::string idioma = Transcribe::language(std::nullopt);
        try {
            const std::vector<float> voz16 = media::readAudio(file.path(), {speech::sampleRate, 1});
            return alinhadas(roteiro, voz16, idioma, cancelar);
        } catch (const TovikError&) {
            seCancelado(cancelar);
        }
        return Transcribe::words(file.path(), idioma);
    } catch (const Cancelado&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// Browsers drawing the frames at once: all but two of the processors this
// process may run on (its affinity mask, which a container or `taskset`
// narrows), at most six. The engine's page redraws its whole picture at
// every seek, so every browser draws a frame alike. A capture keeps its
// browser about half busy on a core (its steps run one after another on
// different threads), each browser holds a few hundred megabytes, and the
// encoder takes two to three cores.
int paginas() { return std::clamp(int(threads::usableProcessors()) - 2, 1, 6); }

// The title names the file; a script without a text title gets the default name.
struct TituloDoRoteiro {
    coding::IfFits<std::string> titulo;
    static constexpr auto fields() { return std::tuple{coding::field("titulo", &TituloDoRoteiro::titulo)}; }
};

}  // namespace

std::filesystem::path fazer(const Json& roteiro, const std::filesystem::path& audio, bool legendas,
                            const Andamento& andamento, const std::atomic<bool>* cancelar) {
    MotorDaThread motor;
    const auto problemas = validar(roteiro);
    if (!problemas.empty()) {
        std::string texto;
        for (const auto& p : problemas) texto += (texto.empty() ? "" : "\n") + p;
        throw TovikError(texto, "problemas no roteiro");
    }
    std::error_code made;
    std::filesystem::create_directories(pasta(), made);
    if (made) throw TovikError("Não deu para criar a pasta dos explicativos.", made.message());

    diga(andamento, "Ouvindo a narração…");
    const std::vector<float> voz = aparar(amostras(audio));
    seCancelado(cancelar);
    const std::vector<Word> palavras = ouvidas(roteiro, voz, cancelar);
    seCancelado(cancelar);
    const std::string plano = planejar(roteiro, palavras, double(voz.size()) / kTaxa + 0.2, legendas);
    const double D = duracao(plano);

    diga(andamento, "Juntando os sons…");
    const std::vector<float> som = mixar(voz, eventos(plano), D);
    seCancelado(cancelar);

    auto lido = maybeFromAnswer<TituloDoRoteiro>(roteiro);
    std::string titulo = lido ? lido->titulo.value.value_or("") : "";
    const std::filesystem::path destino = nomeDoArquivo(titulo, pasta());
    const std::string page = pagina(plano);
    const int n = Motion::frameCount(D);
    // The page and the encoder both live on the page line: one job, so no
    // other page job can load its page between two frames.
    Motion::line()
        .run([&] {
            Motion::open(page, 1080, 1920);
            media::MovieWriter::VideoSettings video;
            video.codec = media::MovieWriter::hevcAvailable() ? media::MovieWriter::VideoCodec::hevc
                                                              : media::MovieWriter::VideoCodec::h264;
            video.quality = 22;
            // Flat shapes and text: x265's "faster" keeps them within about
            // 2.5 dB of "medium" (both over 50 dB against the frames) in a
            // third of the time and two thirds of the processor, for a file
            // some 8% larger. At "medium" the encoder alone set the
            // pace of the render.
            video.preset = "faster";
            media::MovieWriter::AudioSettings sound;
            sound.channels = 1;
            sound.bitRate = 160000;
            media::MovieWriter writer(destino, {video, sound});
            std::size_t pushed = 0;
            auto take = [&](int i, const Image& image) {
                seCancelado(cancelar);  // ends the run; the writer drops its partial file
                if (image.width() != 1080 || image.height() != 1920)
                    throw TovikError("Não deu para gravar o explicativo", "tamanho do quadro");
                writer.writeVideo(image, i / 30.0);
                // Sound up to the end of this frame, cut at the picture's end.
                const std::size_t until = std::min(som.size(), std::size_t(std::llround((i + 1) * double(kTaxa) / 30)));
                if (until > pushed) {
                    writer.writeAudio(std::span<const float>(som).subspan(pushed, until - pushed));
                    pushed = until;
                }
                diga(andamento, "Desenhando " + std::to_string(int(std::floor(100.0 * (i + 1) / n))) + "%");
            };
            Motion::frames(n, 1080, take, paginas());
            seCancelado(cancelar);
            diga(andamento, "Finalizando…");
            writer.finish();
        })
        .get();
    return destino;
}

}  // namespace tovik::Explicativo
