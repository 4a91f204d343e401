// The last steps before the save: narration, fades, a ready-made look, a
// sound effect every two seconds and the showcase of clip looks and cards.
#include "compose/sound_effects.h"
#include "compose/text_boxes.h"
#include "editor/timeline.h"
#include "editor/worker.h"
#include "featurerun/late_steps.h"
#include "featurerun/report_lines.h"
#include "featurerun/late_support.h"

#include <array>

namespace tovik::featurerun {

namespace {

constexpr std::array<Transition, 7> transitionCycle = {Transition::slide, Transition::spin,  Transition::shake,
                                                       Transition::blur,  Transition::glitch, Transition::light,
                                                       Transition::flash};
constexpr std::array<std::optional<VideoEffect>, 7> effectCycle = {
    std::nullopt,        VideoEffect::bw,    VideoEffect::vignette, VideoEffect::pixel,
    VideoEffect::glow,   VideoEffect::sepia, VideoEffect::drama};

struct ShowcaseCard {
    double at;
    Overlay card;
};

// The six cards, one of each kind, each ending 0.2 s before the next begins.
std::vector<ShowcaseCard> showcaseCards() {
    auto card = [](CardKind kind, std::string text, double duration) {
        Overlay o = late::anchored(Overlay::Kind::card, {}, duration);
        o.card = kind;
        o.text = std::move(text);
        return o;
    };
    using Items = std::vector<std::string>;
    Overlay title = card(CardKind::title, "Fazer mais não é crescer", 2.2);
    title.kicker = "A lição";
    Overlay highlight = card(CardKind::highlight, "Estratégia", 2.0);
    highlight.sub = "antes de volume";
    Overlay list = card(CardKind::list, "O que eu fazia", 2.6);
    list.items = Items{"Mais volume", "Mais clientes", "Mais entrega"};
    Overlay number = card(CardKind::number, "100", 2.0);
    number.kicker = "|%";
    number.sub = "de esforço sem plano";
    number.exit = ExitAnimation::shrink;
    Overlay compare = card(CardKind::compare, "", 2.2);
    compare.items = Items{"Volume", "Estratégia", "ruído", "autoridade"};
    Overlay signature = card(CardKind::lowerThird, "Marina Duarte Lopes", 2.4);
    signature.sub = "TOVIK";
    signature.exit = ExitAnimation::slide;
    return {{0.2, title}, {2.6, highlight}, {4.8, list}, {7.6, number}, {9.8, compare}, {12.2, signature}};
}

}  // namespace

QCoro::Task<void> narrationStep(Run& run) {
    auto text = run.in.arg("--narrar");
    if (!text) co_return;
    // Nothing plays at 1 s: nothing is spoken.
    auto at = run.project.sourceTime(1.0);
    if (!at) co_return;
    const Project::SourcePoint anchor = *at;
    auto job = [narrate = lateEngines().narrate, text = *text, language = run.project.language.value_or("pt-BR")] {
        return narrate(text, language);
    };
    const Speech::Recording spoken = co_await onWorker(std::move(job));
    run.print(format("narração: %.2f s em %s", spoken.duration, spoken.url.filename().string().c_str()));

    Overlay narration = late::anchored(Overlay::Kind::sound, anchor, spoken.duration);
    narration.media = Url::file(std::filesystem::absolute(spoken.url).lexically_normal().string());
    run.project.overlays.push_back(std::move(narration));
}

QCoro::Task<void> fadeStep(Run& run) {
    if (run.in.has("--fade")) run.project.fades = true;
    co_return;
}

QCoro::Task<void> visualLookStep(Run& run) {
    // Only 0, 1 and 2 name a look; any other number is skipped like an unreadable one.
    auto look = run.in.whole("--visual");
    if (look && *look >= 0 && *look < std::int64_t(Timeline::visuals().size()))
        Timeline::apply(int(*look), run.project);
    co_return;
}

QCoro::Task<void> soundStep(Run& run) {
    auto id = run.in.arg("--som");
    if (!id) co_return;
    const double duration = run.project.duration();
    const auto entry = soundEntry(*id);
    const double length = entry ? entry->length : 0.5;  // an unknown id still gets its overlays
    for (int k = 0;; ++k) {
        const double t = 1.0 + 2.0 * k;
        if (!(t < duration - 0.5)) break;
        auto at = run.project.sourceTime(t);
        if (!at) continue;
        Overlay sound = late::anchored(Overlay::Kind::sound, *at, length);
        sound.sound = *id;
        run.project.overlays.push_back(std::move(sound));
    }
    co_return;
}

QCoro::Task<void> showcaseStep(Run& run) {
    if (!run.in.has("--vitrine")) co_return;
    auto& clips = run.project.clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i > 0) clips[i].transition = transitionCycle[(i - 1) % transitionCycle.size()];
        clips[i].effect = effectCycle[i % effectCycle.size()];
    }
    for (ShowcaseCard& c : showcaseCards()) {
        auto at = run.project.sourceTime(c.at);
        if (!at) continue;  // past the end: this card is left out
        c.card.sourceStart = at->time;
        c.card.file = at->file;
        run.project.overlays.push_back(std::move(c.card));
    }
    co_return;
}

QCoro::Task<void> itemsApartStep(Run& run) {
    // The run starts from a bare video: every overlay in it is one a step
    // laid, and only a keyframed path is the user's own placement.
    Project& p = run.project;
    const std::vector<Composer::TextBox> boxes = Composer::textBoxes(p);
    auto boxOf = [&](std::size_t i) -> std::optional<Composer::TextBox> {
        for (const Composer::TextBox& b : boxes)
            if (b.overlay == i) return b;
        return std::nullopt;
    };
    // Texts and shapes cannot leave a page that fills the frame: a motion
    // keeps out of their moments.
    std::vector<Composer::TextBox> movers;
    for (const Composer::TextBox& b : boxes) {
        if (!b.overlay) continue;
        const Overlay::Kind kind = p.overlays[*b.overlay].kind;
        if (kind == Overlay::Kind::text || kind == Overlay::Kind::shape) movers.push_back(b);
    }

    // Cards and motions first, in the order laid, each clear of those settled before it.
    std::vector<Composer::TextBox> settled;
    std::vector<std::size_t> dropped;
    for (std::size_t i = 0; i < p.overlays.size(); ++i) {
        const Overlay::Kind kind = p.overlays[i].kind;
        if (kind != Overlay::Kind::card && kind != Overlay::Kind::motion) continue;
        std::optional<Composer::TextBox> box = boxOf(i);
        if (!box) continue;  // a call to action, or not played
        std::vector<Composer::TextBox> others = settled;
        if (kind == Overlay::Kind::motion) others.insert(others.end(), movers.begin(), movers.end());
        const std::optional<double> start = Composer::clearStart(p, i, others);
        const std::optional<Project::SourcePoint> at = start ? p.sourceTime(*start) : std::nullopt;
        if (!at) {
            dropped.push_back(i);
            const Overlay& o = p.overlays[i];
            const std::string what = kind == Overlay::Kind::card ? "cartão" : "motion";
            // A comparison card has no main line: its first item names it.
            const std::string& name = o.text.empty() && o.items && !o.items->empty() ? o.items->front() : o.text;
            run.print({"sem lugar livre:", what, "\"" + printable(name) + "\"", "ficou de fora"});
            continue;
        }
        if (*start != box->start) {
            p.overlays[i].sourceStart = at->time;
            p.overlays[i].file = at->file;
        }
        box->end += *start - box->start;
        box->start = *start;
        settled.push_back(*box);
    }
    for (auto i = dropped.rbegin(); i != dropped.rend(); ++i) p.overlays.erase(p.overlays.begin() + std::ptrdiff_t(*i));

    // Then texts and shapes, in height, clear of everything where they now lie.
    for (std::size_t i = 0; i < p.overlays.size(); ++i)
        if (std::optional<double> y = Composer::clearHeight(p, i)) p.overlays[i].y = *y;
    co_return;
}

}  // namespace tovik::featurerun
