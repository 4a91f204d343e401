// The option blocks: switches and style fields of the project, its media and
// text overlays and its clips, set from the command line without waiting.
// They act on the overlays present when they run; later steps' overlays
// (the showcase cards) keep their own values.
#include "document/text_presets.h"
#include "featurerun/late_steps.h"
#include "featurerun/report_lines.h"
#include "featurerun/late_support.h"

namespace tovik::featurerun {

namespace {

bool isText(const Overlay& o) { return o.kind == Overlay::Kind::text; }
bool isMedia(const Overlay& o) { return o.kind == Overlay::Kind::media; }

// The colour adjustment of a look or a LUT: every other control neutral.
ColorAdjust plainLook(const Inputs& in) {
    ColorAdjust color;
    color.brightness = 0;
    color.contrast = 1.0;
    color.saturation = 1.0;
    color.warmth = 0;
    color.amount = in.number("--forca");
    return color;
}

}  // namespace

QCoro::Task<void> textXStep(Run& run) {
    if (auto x = run.in.number("--texto-x"))
        for (Overlay& o : run.project.overlays)
            if (isText(o)) o.x = *x;
    co_return;
}

QCoro::Task<void> mediaWindowStep(Run& run) {
    const Inputs& in = run.in;
    Project& p = run.project;
    if (in.has("--podcast")) p.podcast = true;
    if (auto start = in.number("--musica-inicio"))
        if (p.music) p.music->start = *start;  // no range check: a start past the end is kept

    const bool chroma = in.has("--chroma");
    const bool person = in.has("--pessoa");
    const auto shape = late::named<WindowShape>(in, "--janela-formato");
    const auto border = in.arg("--borda");
    const auto turn = in.number("--janela-girar");
    for (Overlay& o : p.overlays) {
        if (!isMedia(o)) continue;
        if (chroma) o.chroma = "#00FF00";
        if (person) o.cutPerson = true;
        if (shape) o.windowShape = *shape;
        if (border) o.borderColor = *border;  // unchecked: the renderer decides what it can draw
        if (turn) o.rotation = *turn;
    }
    co_return;
}

QCoro::Task<void> clipOptionsStep(Run& run) {
    const Inputs& in = run.in;
    Project& p = run.project;

    const bool path = in.has("--movimento");
    // Written on every text overlay, also to nothing.
    const auto loop = late::named<LoopAnimation>(in, "--loop");
    const auto opacity = in.number("--opacidade");
    for (Overlay& o : p.overlays) {
        if (!isText(o)) continue;
        if (path) o.keys = std::vector<Keyframe>{{0.2, 0.25, 0.85, 1.0}, {1.8, 0.7, 0.45, 1.6}};
        o.loop = loop;
        o.opacity = opacity;
    }

    // A LUT given with a look wins: it is set last.
    if (auto look = in.arg("--filtro")) {
        ColorAdjust color = plainLook(in);
        color.look = *look;
        p.color = color;
    }
    if (auto lut = in.path("--lut")) {
        ColorAdjust color = plainLook(in);
        color.lut = lut->string();
        p.color = color;
    }
    if (auto effect = late::named<VoiceEffect>(in, "--voz-efeito")) p.voiceFX = *effect;
    if (in.has("--espelhar"))
        for (Clip& c : p.clips) c.flip = true;
    if (auto turns = late::smallWhole(in, "--girar"))
        for (Clip& c : p.clips) c.turns = *turns;  // stored as given, also past 3
    co_return;
}

QCoro::Task<void> textStyleStep(Run& run) {
    const Inputs& in = run.in;
    Project& p = run.project;

    // Only the built-in table's indices name a preset; any other number does nothing.
    if (auto index = in.whole("--estilo-texto"))
        if (const TextPreset* preset = TextPreset::at(*index))
            for (Overlay& o : p.overlays)
                if (isText(o)) preset->apply(o);

    // After the preset, so these win over it.
    const auto exit = late::named<ExitAnimation>(in, "--saida");
    const auto inTime = in.number("--tempo-entrada");
    const auto outTime = in.number("--tempo-saida");
    const auto weight = late::smallWhole(in, "--peso");
    const auto spacing = in.number("--espaco");
    const auto shadowColor = in.arg("--sombra-cor");
    const auto gradient = in.arg("--gradiente");
    const auto corners = in.number("--cantos");
    const bool mark = in.has("--destaque");
    for (Overlay& o : p.overlays) {
        if (!isText(o)) continue;
        if (exit) o.exit = *exit;
        if (inTime) o.inTime = *inTime;
        if (outTime) o.outTime = *outTime;
        if (weight) o.weight = *weight;
        if (spacing) o.spacing = *spacing;
        if (shadowColor) {
            o.shadow = true;
            o.shadowColor = *shadowColor;
            o.shadowDistance = 14;
        }
        if (gradient) o.color2 = *gradient;
        if (corners) {
            o.box = true;
            o.boxRadius = *corners;
        }
        if (mark) {
            const auto words = o.markedWords();
            if (!words.empty()) o.toggleMark(int(words.size()) - 1);
        }
    }

    if (auto degrees = in.number("--texto-girar"))
        for (Overlay& o : p.overlays)
            if (isText(o) || o.kind == Overlay::Kind::shape) o.rotation = *degrees;
    co_return;
}

}  // namespace tovik::featurerun
