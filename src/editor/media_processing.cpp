// Clips played backwards and media overlays keyed or shaped. The processed
// copies are made before the change enters the project, so the preview
// rebuilt after the commit and any export find them ready in the cache.
#include "compose/picture_layer.h"
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/worker.h"
#include "tools/prepared_media.h"
#include "tools/reverse.h"

namespace tovik {

void Editor::toggleReverse(const Uuid& id) {
    const auto& clips = project().clips;
    auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; });
    if (it == clips.end()) return;
    if (it->reverso) {
        change([&](Project& p) {
            for (Clip& c : p.clips)
                if (c.id == id && c.reverso) {
                    c.file = c.reverso->file;
                    c.start = c.reverso->start;
                    c.end = c.reverso->end;
                    c.reverso.reset();
                }
        });
        return;
    }
    const std::optional<Url> source = it->file ? it->file : project().source;
    if (!source) return;
    const Clip kept = *it;
    work("Invertendo o trecho…", [this, kept, source = *source]() -> QCoro::Task<> {
        auto render = [source, kept, progress = showProgress("Invertendo o trecho… ")] {
            return tools::reverse(source.path(), kept.start, kept.end, tools::reversedFolder(), progress);
        };
        const std::filesystem::path copy = co_await onWorker(std::move(render));
        const Url copyUrl = Url::file(copy.string());
        auto read = [media = services().media, copy] { return media->duration(copy); };
        const double length = co_await onWorker(std::move(read));
        previews().durations[copyUrl] = length;
        previews().setLevel(copyUrl, {});
        const auto& now = project().clips;
        if (std::none_of(now.begin(), now.end(), [&](const Clip& c) { return c.id == kept.id; }))
            co_return;  // deleted while it rendered: no step, no notice
        change([&](Project& p) {
            for (Clip& c : p.clips)
                if (c.id == kept.id) {
                    Reverso r;
                    r.file = kept.file;
                    r.start = kept.start;
                    r.end = kept.end;
                    c.reverso = r;
                    c.file = copyUrl;
                    c.start = 0;
                    c.end = length;
                    c.track.reset();
                }
        });
        setNotice("Trecho de trás para frente (Ctrl+Z desfaz)");
    });
}

void Editor::setChroma(const Uuid& id, std::optional<std::string> key, std::optional<double> tolerance) {
    const auto& overlays = project().overlays;
    auto it = std::find_if(overlays.begin(), overlays.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == overlays.end() || !it->media) return;
    const double fixed = tolerance.value_or(it->chromaTolerance.value_or(0.15));
    const Url media = *it->media;
    work("Tirando o fundo…", [this, id, key, fixed, media]() -> QCoro::Task<> {
        std::optional<std::string> k = key;
        if (k && *k == "canto") {
            auto sample = [media] { return tools::cornerColor(media.path()); };
            k = co_await onWorker(std::move(sample));
        }
        // Named, not temporaries inside the co_await: GCC 12 destroys such
        // temporaries twice.
        std::function<void(Overlay&)> edit = [k, fixed](Overlay& o) {
            o.chroma = k;
            o.chromaTolerance = !k || fixed == 0.15 ? std::nullopt : std::optional<double>(fixed);
            if (k) o.cutPerson.reset();
        };
        std::string label = "Tirando o fundo…";
        co_await updateMedia(id, std::move(label), std::move(edit));
    });
}

void Editor::setMedia(const Uuid& id, const std::string& label, std::function<void(Overlay&)> edit) {
    work(label, [this, id, label, edit]() -> QCoro::Task<> { co_await updateMedia(id, label, edit); });
}

QCoro::Task<> Editor::updateMedia(Uuid id, std::string label, std::function<void(Overlay&)> edit) {
    const auto& overlays = project().overlays;
    auto it = std::find_if(overlays.begin(), overlays.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == overlays.end() || !it->media) co_return;
    Overlay copy = *it;
    edit(copy);
    if (!tools::recipeOf(copy).isEmpty()) {
        auto prepare = [copy, progress = showProgress(label + " ")] {
            try {
                tools::prepareFor(copy, tools::preparedFolder(), progress);
            } catch (const TovikError&) {
                // A picture that does not read does not stop the change.
                if (!Composer::isPicture(*copy.media)) throw;
            }
        };
        co_await onWorker(std::move(prepare));
    }
    const auto& now = project().overlays;
    if (std::none_of(now.begin(), now.end(), [&](const Overlay& o) { return o.id == id; })) co_return;
    change([&](Project& p) {
        for (Overlay& o : p.overlays)
            if (o.id == id) edit(o);
    });
}

}  // namespace tovik
