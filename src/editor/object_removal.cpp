// Object removal and background replacement commands: the patch is made and the processed copy rendered
// before the removal enters the project, so the preview rebuilt after the
// commit finds the copy in the cache.
#include "editor/media_processing.h"

#include "compose/build.h"

#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "tools/backdrop.h"
#include "tools/removal.h"

#include <algorithm>

namespace tovik {

namespace {

namespace rm = tools::removal;

// The painted pixels of a mask picture, and their bounding box.
struct Painted {
    rm::GreyPlane mask;
    rm::Box box;
    bool any = false;
};

Painted paintedOf(const Image& picture) {
    Painted out{rm::GreyPlane(picture.width(), picture.height()), {}, false};
    int l = picture.width(), t = picture.height(), r = -1, b = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x)
            if (p[4 * x] | p[4 * x + 1] | p[4 * x + 2] | p[4 * x + 3]) {
                out.mask.at(x, y) = 255;
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    }
    if (r >= 0) out.box = {double(l), double(t), double(r - l + 1), double(b - t + 1)}, out.any = true;
    return out;
}

}  // namespace

void MediaProcessing::removerObjeto(const Url& video, std::optional<Url> file, double tempo, const Image& mascara) {
    Editor& ed = editor_;
    ed.work("Removendo o objeto…", [&ed, video, file, tempo, mascara](CancelToken cancel) -> QCoro::Task<> {
        auto makePatch = [video, file, tempo, mascara, cancel, step = ed.showStep()] {
            // The model comes first: its one-time download shows its own steps.
            auto filler = rm::configuredInpainter(step);
            cancel.check();
            step("Reconstruindo o fundo…");
            const Image frame = rm::frameAt(video.path(), tempo);
            const Image sized = mascara.width() == frame.width() && mascara.height() == frame.height()
                                    ? mascara
                                    : Image();
            if (sized.empty())
                throw TovikError("Não deu para montar o remendo", "a máscara não tem o tamanho do quadro");
            const Painted painted = paintedOf(sized);
            if (!painted.any) throw TovikError("Não deu para montar o remendo", "nada pintado");
            const rm::Patch patch = rm::makePatch(frame, painted.mask, painted.box, *filler);
            cancel.check();
            Remocao removal = rm::recordFor(patch, {frame.width(), frame.height()}, tempo, rm::grain(frame, painted.box));
            removal.file = file;
            rm::savePatch(patch, removal, rm::defaultFolders().patches);
            return removal;
        };
        const Remocao removal = co_await onWorker(std::move(makePatch));
        if (cancel.cancelled()) co_return;
        std::vector<Remocao> all = ed.project().remocoes.value_or(std::vector<Remocao>{});
        all.push_back(removal);
        std::vector<Remocao> ofFile;
        for (const Remocao& r : all)
            if (ed.project().same(r.file, removal.file)) ofFile.push_back(r);
        auto render = [video, ofFile, progress = ed.showProgress("Tirando o objeto de todos os quadros… ", cancel)] {
            return rm::processed(video.path(), ofFile, rm::defaultFolders(), progress);
        };
        co_await onWorker(std::move(render));
        if (cancel.cancelled()) co_return;
        std::function<void(Project&)> edit = [all](Project& p) {
            std::vector<Remocao> now = p.remocoes.value_or(std::vector<Remocao>{});
            now.push_back(all.back());
            p.remocoes = std::move(now);
        };
        ed.change(edit);
        ed.setNotice("Objeto removido do vídeo inteiro (Ctrl+Z desfaz)");
    });
}

void MediaProcessing::desfazerRemocoes(const std::optional<Url>& file) {
    editor_.change([&](Project& p) {
        std::vector<Remocao> kept;
        for (const Remocao& r : p.remocoes.value_or(std::vector<Remocao>{}))
            if (!p.same(r.file, file)) kept.push_back(r);
        if (kept.empty())
            p.remocoes.reset();
        else
            p.remocoes = std::move(kept);
    });
    editor_.setNotice("Remoção desfeita: o vídeo voltou ao original");
}

QCoro::Task<MediaProcessing::FrameToPaint> MediaProcessing::frameToPaint(Url video, double tempo) {
    auto read = [video, tempo]() -> FrameToPaint {
        try {
            return {rm::frameAt(video.path(), tempo), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, reported(e)};
        }
    };
    co_return co_await onWorker(std::move(read));
}

}  // namespace tovik

namespace tovik {

namespace {

class CachedRemovalCopies : public ObjectRemovals {
public:
    RemovedCopies copies(const Project& project) const override {
        RemovedCopies out;
        const auto folders = tools::removal::defaultFolders();
        const std::vector<Remocao> all = project.remocoes.value_or(std::vector<Remocao>{});
        for (const Url& file : project.files()) {
            std::vector<Remocao> ofFile;
            for (const Remocao& r : all)
                if (project.same(r.file, file)) ofFile.push_back(r);
            const auto usable = tools::removal::usable(ofFile, folders.patches);
            if (auto copy = tools::removal::ready(file.path(), usable, folders)) out[file] = Url::file(copy->string());
        }
        return out;
    }
};

}  // namespace

std::shared_ptr<const ObjectRemovals> cachedRemovalCopies() { return std::make_shared<CachedRemovalCopies>(); }

}  // namespace tovik

namespace tovik {

void MediaProcessing::setBackground(std::optional<Background> background) {
    if (!background) {
        editor_.change([](Project& p) { p.background.reset(); });
        return;
    }
    Editor& ed = editor_;
    ed.work("Separando a pessoa do fundo…", [&ed, chosen = *background](CancelToken cancel) -> QCoro::Task<> {
        const Project project = ed.project();
        const std::vector<Url> files = project.files();
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Only what the clips play, the part the build asks for.
            const auto span = Composer::usedSpan(project, files[i]);
            if (!span) continue;
            if (cancel.cancelled()) co_return;
            // The person is found once per part; another background only blends.
            const bool found =
                tools::backdrop::separated(files[i].path(), span->first, span->second, tools::backdrop::defaultFolder());
            const std::string text = std::string(found ? "Trocando o fundo" : "Separando a pessoa do fundo") + " (" +
                                     std::to_string(i + 1) + " de " + std::to_string(files.size()) + ")… ";
            // Said at once: kept masks blend within a turn, before a progress
            // report from the worker could reach the window.
            ed.setBusy(text);
            // No copy is made: the background is drawn over the clips as they
            // play. The masks are read (found first when missing) and held
            // for the build that follows.
            auto render = [file = files[i], chosen, span = *span, progress = ed.showProgress(text, cancel)] {
                (void)tools::backdrop::blended(file.path(), chosen, span.first, span.second,
                                               tools::backdrop::defaultFolder(), progress);
                progress(1);  // kept masks report nothing on their way
            };
            co_await onWorker(std::move(render));
        }
        if (cancel.cancelled()) co_return;
        // Cut by GrabCut because the person network is missing or damaged: said once.
        if (auto notice = tools::backdrop::takeSegmenterNotice()) ed.setNotice(std::move(notice));
        std::function<void(Project&)> edit = [chosen](Project& p) { p.background = chosen; };
        ed.change(edit);
    });
}

void MediaProcessing::chooseBackgroundImage() {
    auto chosen = [](Editor& e, Editor::ChosenPath file) {
        if (!file || file->empty()) return;
        Background b;
        b.kind = Background::Kind::image;
        b.image = Url::file(file->string());
        e.processing().setBackground(b);
    };
    editor_.shell().chooseFile("Escolher imagem de fundo", {.pictures = true},
                               editor_.onAnswer<Editor::ChosenPath>(chosen));
}

}  // namespace tovik
