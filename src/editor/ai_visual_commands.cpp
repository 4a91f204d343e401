// Commands that change the picture from what the machine hears or sees.
#include "ai/ai.h"
#include "editor/auto_edit.h"
#include "compose/picture_layer.h"
#include "document/tovik_error.h"
#include "editor/ai_engines.h"
#include "editor/auto_edit_engines.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/worker.h"
#include "platform/faces/detector.h"
#include "tools/colour_measures.h"
#include "tools/cover_frame.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tovik {

namespace broll_folder {

constexpr std::size_t maxCandidates = 30;

// Judges by the text after the last dot, ignoring ASCII case: "aula.final.MP4" gives "mp4" and
// passes, while a name without a dot fails. The file itself is not opened.
bool isMovieName(const std::string& name) {
    static constexpr std::array<std::string_view, 13> kinds{"mp4", "mov",  "m4v", "mkv", "webm", "avi", "mpg",
                                                           "mpeg", "3gp", "mts", "m2ts", "wmv", "flv"};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

// The folder's pictures and videos (hidden ones too, not recursive), by file
// name in plain byte order, at most 30; an unreadable folder gives none.
std::vector<std::filesystem::path> mediaIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // The error code overloads keep a bad folder from throwing. An error partway ends the loop,
    // and the files gathered so far are still used.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        const std::string name = file.filename().string();
        if (Composer::isPicture(Url::file(file.string())) || isMovieName(name)) out.push_back(file);
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    // Trimmed only after sorting; the directory's own order is unspecified, so trimming first
    // could pick a different 30 each time.
    if (out.size() > maxCandidates) out.resize(maxCandidates);
    return out;
}

}  // namespace broll_folder

// Works in two worker steps: the folder's files are described first, then the AI matches those
// descriptions to the talk. Cancelling is checked after each step, so a stopped run adds nothing
// to the project.
void Agent::autoBroll() {
    auto chosen = [](Editor& e, Editor::ChosenPath folder) {
        if (!folder || folder->empty()) return;
        e.work("Olhando as fotos e vídeos…", [&e, folder = *folder](CancelToken cancel) -> QCoro::Task<> {
            auto look = [folder] {
                std::vector<AI::Media> media;
                // The detector and the word reader are created inside the job and shared by all
                // its files, so they are set up once per run and used only on the worker.
                faces::Detector detector(faces::Settings::load());
                tools::PictureWords words;
                for (const auto& file : broll_folder::mediaIn(folder))
                    if (auto d = tools::describe(file, &detector, &words))
                        media.push_back(AI::Media{Url::file(file.string()), d->about, d->length});
                return media;
            };
            std::vector<AI::Media> media = co_await onWorker(std::move(look));
            if (cancel.cancelled()) co_return;
            e.setBusy("A IA está escolhendo o B-roll…");
            // The project is copied here, after the files were described, so edits made during
            // that first step are seen by the AI.
            auto choose = [providers = e.agent().aiEngines().providers().stoppedBy(cancel.flag()), cancel, copy = e.project(), media] {
                return AI::broll(copy, media, providers);
            };
            std::vector<Overlay> placed = co_await onWorker(std::move(choose));
            if (cancel.cancelled()) co_return;
            if (placed.empty()) {
                e.setNotice(std::string("Nenhuma mídia combinou com a fala"));
                co_return;
            }
            const std::size_t n = placed.size();
            // All the overlays go in within a single change, which lets one Ctrl+Z take them out
            // together, as the notice says.
            e.change([&](Project& p) { p.overlays.insert(p.overlays.end(), placed.begin(), placed.end()); });
            e.setNotice(std::to_string(n) + " mídia" + (n == 1 ? "" : "s") + " de B-roll (Ctrl+Z desfaz)");
        });
    };
    editor_.shell().chooseFolder("Pasta com fotos e vídeos para o B-roll", "Usar esta pasta",
                                 editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Agent::autoColor() {
    editor_.work("Medindo a cor…", [this](CancelToken cancel) -> QCoro::Task<> {
        // The measuring function and the project are copied into the job, so the worker doesn't
        // touch the editor's own state.
        auto job = [medidas = editor_.automatic().autoEditEngines().medidas,
                    copy = editor_.project()]() -> std::optional<ColorAdjust> {
            if (auto m = medidas(copy)) return tools::autoColor(*m);
            return std::nullopt;
        };
        std::optional<ColorAdjust> measured = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        // An empty result means that nothing could be measured. It is raised as an error before
        // the change below, so the present colour stays as it was.
        if (!measured) throw TovikError("Não deu para medir a cor do vídeo", "nenhum quadro do vídeo pôde ser medido");
        // A look or LUT the user chose stays; finer controls set by hand go.
        editor_.change([&](Project& p) {
            // Starts from the measured values and takes back just the look, the LUT and the
            // amount; the other fields of the old adjustment are replaced.
            ColorAdjust next = *measured;
            if (p.color) next.look = p.color->look, next.lut = p.color->lut, next.amount = p.color->amount;
            // An adjustment equal to the default is stored as no adjustment at all. A neutral
            // measurement on a project with a chosen look still differs from the default, so it is
            // kept.
            if (next == ColorAdjust())
                p.color.reset();
            else
                p.color = next;
        });
        editor_.setNotice(std::string("Cor automática (Ctrl+Z desfaz)"));
    });
}

void Agent::beatZooms() {
    // Checked before the work starts, because the capture below dereferences the music.
    if (!editor_.project().music) {
        editor_.setError(std::string("Escolha uma música antes"));
        return;
    }
    editor_.work("Ouvindo a música…", [this, music = *editor_.project().music](CancelToken cancel) -> QCoro::Task<> {
        auto job = [beats = aiEngines().beats, file = std::filesystem::path(music.url.path())] { return beats(file); };
        Silence::Beats found = co_await onWorker(std::move(job));
        if (cancel.cancelled()) co_return;
        // The beats come from the music as it was at the start, but the zooms are laid out on the
        // project as it is now, so cuts made while listening are taken into account.
        std::vector<Overlay> zooms = editor_.project().beatZooms(found.beats, found.length, 1.5);
        if (zooms.empty()) {
            editor_.setNotice(std::string("Não achei batidas fortes na música"));
            co_return;
        }
        const std::size_t n = zooms.size();
        // Appended after the existing overlays, which keep their order and their positions in the
        // list.
        editor_.change([&](Project& p) { p.overlays.insert(p.overlays.end(), zooms.begin(), zooms.end()); });
        editor_.setNotice(std::to_string(n) + " zooms na batida (Ctrl+Z desfaz)");
    });
}

}  // namespace tovik
