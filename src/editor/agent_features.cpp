// The automatic features the chat agent's tool "recurso" names. Each works
// on the open project; an AI task or the face search gets a copy taken just
// before it, and the feature writes its result into the project as it is
// when the answer arrives.
#include "ai/ai.h"
#include "compose/build.h"
#include "editor/auto_edit.h"
#include "audio/voice.h"
#include "document/edits.h"
#include "document/tovik_error.h"
#include "editor/agent_support.h"
#include "editor/ai_engines.h"
#include "editor/auto_edit_engines.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/worker.h"
#include "tools/backdrop.h"
#include "tools/colour_measures.h"

#include <algorithm>

namespace tovik {

namespace {

// Underscores become spaces for reading: "cortar_vicios" comes back as "Feito: cortar vicios".
std::string featureDone(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return "Feito: " + name;
}

}  // namespace

// Compares `name` with each feature's fixed name and runs one branch. Slow work goes to a worker
// and is awaited; the edit comes after it, so a failure thrown while waiting leaves the project
// without that feature's change and the caller gets the exception instead of the "Feito" text.
QCoro::Task<std::string> Agent::runFeature(std::string name) {
    if (name == "seguir_rosto") {
        auto faces = editor_.automatic().autoEditEngines().faces;
        AutoEdit::Faced faced = co_await faces(editor_.project(), CancelToken{});
        editor_.setProject(std::move(faced.project));
    } else if (name == "zoom_alternado") {
        applied(&Project::alternateZoom, true);
    } else if (name == "palavras_chave") {
        // The job owns its providers and its copy of the project, so the worker thread never reads
        // the open project while the main thread may be changing it.
        auto job = [providers = aiEngines().providers(), copy = editor_.project()] {
            return AI::keywords(copy, providers);
        };
        AI::Marked marked = co_await onWorker(std::move(job));
        editor_.setProject(std::move(marked.project));
    } else if (name == "zoom_nas_palavras_chave") {
        // No wait lies between reading the project and adding the overlays, so the zooms fit the
        // very project they are laid on.
        std::vector<Overlay> zooms = editor_.project().keywordZooms();
        applied(edits::addOverlays, zooms);
    } else if (name == "titulo_no_comeco" || name == "chamada_no_fim") {
        // One flag carries both features through the wait: it picks which text the AI writes on
        // the worker, then where the overlay goes.
        const bool title = name == "titulo_no_comeco";
        auto job = [providers = aiEngines().providers(), copy = editor_.project(), title] {
            return title ? AI::headline(copy, providers) : AI::ask(copy, providers);
        };
        std::string text = co_await onWorker(std::move(job));
        // The project is read again here, not taken from the job's copy, so the overlay's times
        // suit the video as it stands after the wait. Without an overlay nothing is laid.
        std::optional<Overlay> o =
            title ? openingTitle(editor_.project(), std::move(text)) : closingCall(editor_.project(), std::move(text));
        if (o) applied(layAiText, std::move(*o));
    } else if (name == "cortar_vicios") {
        const std::vector<std::string> fillers = editor_.automatic().fillerWords(editor_.fillerList());
        // Stands in for the levels of a file that has no entry in the previews yet, so its written
        // fillers are still looked for.
        static const std::vector<float> none;
        // A reference is enough: this branch never suspends, so the project cannot change under
        // `p` before the cuts are applied.
        const Project& p = editor_.project();
        // Held to the sound like the automatic edit's cuts: no missed word goes.
        const Project::KeepRanges speech =
            speechBySound(editor_.previews().levels(), editor_.project(), editor_.minSilence(), editor_.silencePad());
        edits::FileRanges cuts;
        for (const Url& file : p.files()) {
            // Two sources feed one list: fillers found by the word list, then hesitations found
            // from the sound levels. Both are joined before `heldToSound`, so the same limits hold
            // for each range whichever way it was found.
            std::vector<std::pair<double, double>> ranges = p.fillers(fillers, file);
            auto found = editor_.previews().levels().find(file);
            auto hesitations = p.unwrittenFillers(found == editor_.previews().levels().end() ? none : found->second.levels, file);
            ranges.insert(ranges.end(), hesitations.begin(), hesitations.end());
            cuts.emplace_back(file, p.heldToSound(std::move(ranges), soundOf(speech, file), file));
        }
        // The ranges of all files go in as one edit, computed from the same project state.
        applied(edits::cutRanges, cuts);
    } else if (name == "cortar_repeticoes") {
        const Project& p = editor_.project();
        const Project::KeepRanges speech =
            speechBySound(editor_.previews().levels(), editor_.project(), editor_.minSilence(), editor_.silencePad());
        // Like the fillers, but the ranges come from `retakes` alone; they too are held to the
        // file's sound before one edit cuts them all.
        edits::FileRanges cuts;
        for (const Url& file : p.files())
            cuts.emplace_back(file, p.heldToSound(p.retakes(file, retakeWords, retakeWindow), soundOf(speech, file), file));
        applied(edits::cutRanges, cuts);
    } else if (name == "tela_final") {
        const auto& clips = editor_.project().clips;
        // The edit is a toggle, so it runs only while no clip is marked as a card; asking twice
        // keeps the end card. A clip with no `card` value counts as an ordinary one.
        if (std::none_of(clips.begin(), clips.end(), [](const Clip& c) { return c.card.value_or(false); }))
            applied(&Project::toggleEndCard, 2.5, 1.0 / 30);
    } else if (name == "melhorar_voz") {
        // Renders (or finds in its cache) each file's cleaned-up voice first,
        // so the preview never waits on it.
        for (const Url& file : editor_.project().files()) {
            // Files go one at a time, and a failure on any of them leaves the loop before the
            // voice setting is turned on.
            auto job = [path = file.path()] { Voice::VoiceCache().cleaned(path, {}); };
            co_await onWorker(std::move(job));
        }
        applied(edits::setVoice, true);
    } else if (name == "cor_automatica") {
        // Measuring and working out the colour both run on the worker. The return type is spelled
        // out because the two returns differ in type.
        auto job = [medidas = editor_.automatic().autoEditEngines().medidas,
                    copy = editor_.project()]() -> std::optional<ColorAdjust> {
            if (auto m = medidas(copy)) return tools::autoColor(*m);
            return std::nullopt;
        };
        std::optional<ColorAdjust> color = co_await onWorker(std::move(job));
        applied(edits::setColor, color);
    } else if (name == "fundo_desfocado") {
        Background blur;
        blur.kind = Background::Kind::blur;
        // A copy, unlike the references in the cutting branches: the loop suspends at each file,
        // and the list of files and their spans must stay the same throughout.
        const Project project = editor_.project();
        for (const Url& file : project.files()) {
            // Only the part of the file the project uses is separated; a file with no used span is
            // skipped.
            const auto span = Composer::usedSpan(project, file);
            if (!span) continue;
            auto job = [path = file.path(), span = *span] {
                tools::backdrop::separate(path, span.first, span.second, tools::backdrop::defaultFolder());
            };
            co_await onWorker(std::move(job));
        }
        // Set only after every used file has been separated, so a failure midway leaves the
        // background as it was.
        applied(edits::setBackground, blur);
    } else {
        // Reached before any edit, so an unknown name changes nothing.
        throw TovikError("Recurso desconhecido: " + name);
    }
    co_return featureDone(std::move(name));
}

}  // namespace tovik
