#pragma once
// The small value types the Editor holds besides the project: side-panel
// tabs, caption-edit scope, export-queue entries, chat lines, film strips.
#include "ai/ai_types.h"
#include "document/enum_table.h"
#include "document/overlay.h"
#include "document/progress.h"
#include "document/project.h"
#include "document/url.h"
#include "document/uuid.h"
#include "platform/image/image.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovik {

// The side-panel tabs, in rail order. Stored as the case name.
enum class Aba { midia, modelos, legendas, fala, texto, audio, efeitos, transicoes, filtros, elementos, ia };
// raw = case name, name = `nome`, tip = `dica`.
inline constexpr EnumCase<Aba> kAbaCases[] = {
    {Aba::midia, "midia", "Mídia", "Vídeos, fotos, música e gravação"},
    {Aba::modelos, "modelos", "Modelos", "Edições prontas de um clique e modelos criados pela IA"},
    {Aba::legendas, "legendas", "Legendas", "Legenda automática, estilos, cores e lugar"},
    {Aba::fala, "fala", "Fala", "Editar o vídeo pelo texto do que foi dito"},
    {Aba::texto, "texto", "Texto", "Textos, estilos prontos e emojis"},
    {Aba::audio, "audio", "Áudio", "Música, efeitos sonoros, voz e narração"},
    {Aba::efeitos, "efeitos", "Efeitos", "Efeitos na imagem do trecho, com amostra no seu vídeo"},
    {Aba::transicoes, "transicoes", "Transições", "A passagem entre dois trechos"},
    {Aba::filtros, "filtros", "Filtros", "Filtros de cor do vídeo inteiro"},
    {Aba::elementos, "elementos", "Elementos", "Zoom, formas, cenas animadas e motions"},
    {Aba::ia, "ia", "IA", "Raio-X, cortes, gancho, post e o chat que edita"},
};
template <>
inline constexpr std::span<const EnumCase<Aba>> enumCases<Aba> = kAbaCases;

inline std::string_view nome(Aba aba) { return name(aba); }
inline std::string_view dica(Aba aba) { return tip(aba); }
// The panel title: the short name, except for four tabs with titles of their own.
std::string_view titulo(Aba aba);
// The symbol name of the tab's icon.
std::string_view icone(Aba aba);

// What a caption-look edit applies to: the whole video, or the target caption.
enum class CaptionScope { all, current };

// One entry of the export queue (export_queue.cpp runs it). A job goes
// waiting → running → done or failed(message), and never back.
struct ExportJob {
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Waiting {
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    struct Running {
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Done {
        friend bool operator==(const Done&, const Done&) = default;
    };
    using State = std::variant<Failed, Waiting, Running, Done>;

    Uuid id = Uuid::random();
    Project project;
    Url url;
    std::optional<std::pair<double, double>> range;  // timeline seconds: start, duration
    std::optional<AI::Post> post;
    bool small = false;
    bool high = false;  // the high quality (ignored for the smaller file)
    bool audioOnly = false;
    double progress = 0;
    // The step running: "Exportando", or the making of a derived movie first
    // ("Desenhando o motion…"); empty until the first report.
    std::string step;
    State state = Waiting{};
    // Its own stop, shared by every copy of the job: the queue's Cancelar
    // and Esc set it, the writer polls it.
    CancelToken cancel;
};

// The state's case name as the command line prints it: waiting, running,
// done, or failed("text") with `"` and `\` escaped inside the quotes.
inline std::string stateText(const ExportJob::State& state) {
    if (std::holds_alternative<ExportJob::Waiting>(state)) return "waiting";
    if (std::holds_alternative<ExportJob::Running>(state)) return "running";
    if (std::holds_alternative<ExportJob::Done>(state)) return "done";
    std::string text = "failed(\"";
    for (char c : std::get<ExportJob::Failed>(state).message) {
        if (c == '"' || c == '\\') text += '\\';
        if (c == '\n') {
            text += "\\n";
            continue;
        }
        text += c;
    }
    return text + "\")";
}

// One line of a chat panel.
struct ChatLine {
    std::string who;
    std::string text;
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

// Centre lines being snapped to while a text is moved.
struct Guides {
    bool x = false;
    bool y = false;
    friend bool operator==(const Guides&, const Guides&) = default;
};

// A film strip: frame i shows source second i × `step`.
struct Strip {
    double step = 1;
    std::vector<Image> frames;
};

// An overlay on the clipboard, with its offset from the first copied one.
struct CopiedOverlay {
    Overlay overlay;
    double offset = 0;
};

}  // namespace tovik
