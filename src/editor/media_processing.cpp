// Clips played backwards and media overlays keyed or shaped. The processed
// copies are made before the change enters the project, so the preview
// rebuilt after the commit and any export find them ready in the cache.
#include "editor/media_processing.h"
#include "editor/previews.h"

#include "compose/filter_render.h"
#include "compose/picture_layer.h"
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/reported.h"
#include "editor/whole_look.h"
#include "editor/worker.h"
#include "platform/draw/canvas.h"
#include "tools/prepared_media.h"
#include "tools/reverse.h"

namespace tovik {

// Going backwards swaps the clip's file for a rendered copy and keeps the original file and range
// in `reverso`; going forwards puts those back, which needs no rendering and happens at once.
void MediaProcessing::toggleReverse(const Uuid& id) {
    const auto& clips = editor_.project().clips;
    auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; });
    if (it == clips.end()) return;
    if (it->reverso) {
        editor_.change([&](Project& p) {
            for (Clip& c : p.clips)
                if (c.id == id && c.reverso) {
                    // The saved values must be read before the reset below destroys them.
                    c.file = c.reverso->file;
                    c.start = c.reverso->start;
                    c.end = c.reverso->end;
                    c.reverso.reset();
                }
        });
        return;
    }
    // A clip without a file of its own plays the project's source.
    const std::optional<Url> source = it->file ? it->file : editor_.project().source;
    if (!source) return;
    // Copied because `it` points into the project's clips, which may change while the worker
    // renders.
    const Clip kept = *it;
    Editor& ed = editor_;
    ed.work("Invertendo o trecho…", [&ed, kept, source = *source](CancelToken cancel) -> QCoro::Task<> {
        auto render = [source, kept, progress = ed.showProgress("Invertendo o trecho… ", cancel)] {
            // Only the clip's range is rendered, so the copy starts at 0: a clip from 12 s to 15 s
            // becomes a file of about 3 s.
            return tools::reverse(source.path(), kept.start, kept.end, tools::reversedFolder(), progress);
        };
        const std::filesystem::path copy = co_await onWorker(std::move(render));
        const Url copyUrl = Url::file(copy.string());
        // The length is measured on the finished copy rather than taken as end minus start, so the
        // clip ends where the rendered file does.
        auto read = [media = ed.services().media, copy] { return media->duration(copy); };
        const double length = co_await onWorker(std::move(read));
        if (cancel.cancelled()) co_return;
        // Length and level are set before the change, so they are in place when the clip first
        // points at the copy.
        ed.previews().durations[copyUrl] = length;
        ed.previews().setLevel(copyUrl, {});
        const auto& now = ed.project().clips;
        if (std::none_of(now.begin(), now.end(), [&](const Clip& c) { return c.id == kept.id; }))
            co_return;  // deleted while it rendered: no step, no notice
        ed.change([&](Project& p) {
            for (Clip& c : p.clips)
                if (c.id == kept.id) {
                    Reverso r;
                    // Kept as it was, possibly unset, so a clip of the project's source goes back
                    // to following the source.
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
        ed.setNotice("Trecho de trás para frente (Ctrl+Z desfaz)");
    });
}

void MediaProcessing::setChroma(const Uuid& id, std::optional<std::string> key, std::optional<double> tolerance) {
    const auto& overlays = editor_.project().overlays;
    auto it = std::find_if(overlays.begin(), overlays.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == overlays.end() || !it->media) return;
    // The given tolerance comes first, then the overlay's own, then the default of 0.15.
    const double fixed = tolerance.value_or(it->chromaTolerance.value_or(0.15));
    const Url media = *it->media;
    editor_.work("Tirando o fundo…", [this, id, key, fixed, media](CancelToken cancel) -> QCoro::Task<> {
        std::optional<std::string> k = key;
        // The corner is turned into a colour here, before the edit is built, so the word "canto"
        // itself is not stored as the key.
        if (k && *k == "canto") {
            auto sample = [media] { return tools::cornerColor(media.path()); };
            k = co_await onWorker(std::move(sample));
            if (cancel.cancelled()) co_return;
        }
        // Named, not temporaries inside the co_await: GCC 12 destroys such
        // temporaries twice.
        std::function<void(Overlay&)> edit = [k, fixed](Overlay& o) {
            o.chroma = k;
            // The default is stored as absent, and so is the tolerance when there is no key. With
            // a key, 0.15 leaves the field empty while 0.3 is written. The exact comparison works
            // because both sides use the same literal.
            o.chromaTolerance = !k || fixed == 0.15 ? std::nullopt : std::optional<double>(fixed);
            // A colour key replaces the person cut-out; taking the key away leaves that setting
            // alone.
            if (k) o.cutPerson.reset();
        };
        std::string label = "Tirando o fundo…";
        co_await updateMedia(id, std::move(label), std::move(edit), cancel);
    });
}

void MediaProcessing::setMedia(const Uuid& id, const std::string& label, std::function<void(Overlay&)> edit) {
    editor_.work(label, [this, id, label, edit](CancelToken cancel) -> QCoro::Task<> {
        co_await updateMedia(id, label, edit, cancel);
    });
}

// The arguments are taken by value because the coroutine goes on after its waits, when a caller's
// references might be gone. `edit` runs twice, first on a copy to learn what to prepare and then
// on the live overlay, so it must give the same result both times.
QCoro::Task<> MediaProcessing::updateMedia(Uuid id, std::string label, std::function<void(Overlay&)> edit,
                                           CancelToken cancel) {
    const auto& overlays = editor_.project().overlays;
    auto it = std::find_if(overlays.begin(), overlays.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == overlays.end() || !it->media) co_return;
    Overlay copy = *it;
    edit(copy);
    // Shared because the worker's closure sets it and this coroutine reads it after the wait.
    auto unreadable = std::make_shared<bool>(false);
    // An edit that leaves no processing to do skips the worker and goes straight to the commit.
    if (!tools::recipeOf(copy).isEmpty()) {
        auto prepare = [copy, unreadable, progress = editor_.showProgress(label + " ", cancel)] {
            try {
                // Prepared from the edited copy, while the project still shows the old settings.
                tools::prepareFor(copy, tools::preparedFolder(), progress);
            } catch (const JobCancelled&) {
                // Caught ahead of the handler below, so a cancel is never mistaken for a picture
                // that does not read.
                throw;
            } catch (const TovikError&) {
                // A picture that does not read does not stop the change
                // (saved projects keep such settings), but it is no success.
                if (!Composer::isPicture(*copy.media)) throw;
                *unreadable = true;
            }
        };
        co_await onWorker(std::move(prepare));
    }
    if (cancel.cancelled()) co_return;
    const auto& now = editor_.project().overlays;
    // The overlay may have been deleted during the preparation; then there is no step.
    if (std::none_of(now.begin(), now.end(), [&](const Overlay& o) { return o.id == id; })) co_return;
    editor_.change([&](Project& p) {
        // Applied to the overlay as it is now, not replaced by `copy`, so other changes made to it
        // meanwhile are kept.
        for (Overlay& o : p.overlays)
            if (o.id == id) edit(o);
    });
    if (*unreadable) editor_.setError("Não deu para ler a imagem");
}

Image MediaProcessing::lookOf(const Image& frame, const std::vector<Composer::Filter>& filters, int side) {
    const int square = std::min(frame.width(), frame.height());
    if (square <= 0 || side <= 0) return {};
    Image out(side, side);
    {
        // The inner scope ends the canvas before the filters work on `out`.
        draw::Canvas canvas(out);
        // For a 1920 by 1080 frame and a side of 120, `square` is 1080, `s` is 1/9, `x` is 420 and
        // `y` is 0, so the frame's centre (960, 540) lands on (60, 60).
        const double s = double(side) / square;
        const double x = (frame.width() - square) / 2.0, y = (frame.height() - square) / 2.0;
        canvas.drawImage(frame, draw::Matrix::translation(-x, -y).then(draw::Matrix::scale(s, s)), 1);
    }
    // The filters get the same reduction as the picture, so sizes given in pixels can shrink with
    // it.
    if (!filters.empty()) Composer::applyFilters(out, filters, double(side) / square, {0, 0, side, side});
    return out;
}

QCoro::Task<std::optional<Image>> MediaProcessing::lookSample(Image frame, std::vector<Composer::Filter> filters,
                                                              int side) {
    // The closure owns the frame and the filters, so the worker depends on nothing of the
    // caller's. It is a named variable for the reason given in setChroma.
    std::function<Image()> make = [frame = std::move(frame), filters = std::move(filters), side] {
        return lookOf(frame, filters, side);
    };
    co_return co_await imageOnWorker(std::move(make));
}

}  // namespace tovik
