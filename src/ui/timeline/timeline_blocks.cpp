/*
 * Turns the editor's project, captions and selection into flat lists of blocks for the timeline
 * rows, reading the editor without changing it. timelineRows gathers everything: it takes the
 * clips and their badges from the two helpers, then adds captions, overlays and music itself.
 * Clips are placed by adding up the durations before them, in clipBlocks and again in
 * cutsWithTransition, so both sums must stay alike for a badge to sit on its cut. Waves are copied
 * out of the editor's previews, while thumbs and strips are pointers into them.
 */
#include "ui/timeline/timeline_blocks.h"

#include "compose/sound_effects.h"
#include "document/number_text.h"
#include "document/overlay_span.h"
#include "document/project.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "ui/kit/brand.h"
#include "ui/kit/text.h"
#include "ui/timeline/timeline_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tovik::ui {

namespace {

constexpr double kLevelStep = 0.02;  // seconds per measured level


std::string stem(const Url& url) { return std::filesystem::path(url.lastComponent()).stem().string(); }

// A whole part that never overflows an int for huge or negative inputs.
std::size_t index(double x) {
    // Written as a negated test so that NaN also gives 0. The cap below matters because converting
    // a double too large for the integer type is undefined. Callers still limit the result to
    // their own sizes.
    if (!(x > 0)) return 0;
    return x >= 1e15 ? std::size_t(1e15) : static_cast<std::size_t>(x);
}

}  // namespace

std::string brazilianNumber(double value) { return shortDecimal(value); }

std::vector<TimelineBlock> clipBlocks(const Editor& ed) {
    const Project& p = ed.project();
    const std::set<Uuid> selected = ed.selectedIDs();
    std::vector<TimelineBlock> blocks;
    blocks.reserve(p.clips.size());
    double t = 0;
    for (const Clip& clip : p.clips) {
        TimelineBlock b;
        b.kind = TimelineBlock::Kind::clip;
        b.id = clip.id;
        const double duration = clip.duration();
        b.start = t;
        b.end = t + duration;
        t = b.end;
        // A clip counts as main when the project treats its file as the same as having none; its
        // label then leaves out the file name and its block takes the video colour.
        const bool main = p.same(clip.file, std::nullopt);
        std::string label = clip.effect ? "✦ " : "";
        if (main || !clip.file) label += clock(duration);
        else label += stem(*clip.file) + " · " + clock(duration);
        // A curve hides the constant speed, and a speed of exactly 1 is not mentioned. A clip at
        // 1.5 without a curve ends in "· 1,5×".
        if (clip.curve) label += " · " + std::string(name(*clip.curve));
        else if (clip.speed && *clip.speed != 1) label += " · " + brazilianNumber(*clip.speed) + "×";
        b.label = QString::fromStdString(label);
        b.color = main ? Marca::blocoVideo : QColor(58, 47, 107);
        b.selected = selected.count(clip.id) > 0;

        // A clip without a file of its own draws on the project's source.
        const std::optional<Url> file = clip.file ? clip.file : p.source;
        if (file) {
            if (auto it = ed.previews().levels().find(*file); it != ed.previews().levels().end()) {
                const std::vector<float>& levels = it->second.levels;
                // The range is in source time, not timeline time: a clip cut from 2 s to 3 s takes
                // levels 100 to 149, whatever its speed. Levels that stop early give a shorter or
                // empty wave, and the max two lines down keeps an end before the start from making
                // a reversed range.
                const std::size_t from = std::min(levels.size(), index(clip.start / kLevelStep));
                const std::size_t to = std::min(levels.size(), index(clip.end / kLevelStep));
                b.wave.assign(levels.begin() + std::ptrdiff_t(from), levels.begin() + std::ptrdiff_t(std::max(from, to)));
            }
            // Strips are looked up under what visto returns for the file, whereas levels use the
            // file itself. A strip without frames counts as none, so the pointer stays null.
            if (auto it = ed.previews().strips().find(ed.previews().visto(*file)); it != ed.previews().strips().end() && !it->second.frames.empty()) {
                b.strip = &it->second;
                b.stripStart = clip.start;
                b.stripRate = clip.meanRate();
            }
        }
        if (auto it = ed.previews().thumbs().find(ed.previews().thumbKey(clip, p)); it != ed.previews().thumbs().end() && !it->second.empty())
            b.thumb = &it->second;
        b.draggable = true;
        b.leadingHandle = b.trailingHandle = true;
        blocks.push_back(std::move(b));
    }
    return blocks;
}

QString blockTip(const TimelineBlock& b, const Editor& ed) {
    switch (b.kind) {
    case TimelineBlock::Kind::clip: {
        const auto& clips = ed.project().clips;
        auto clip = std::find_if(clips.begin(), clips.end(), [&b](const Clip& c) { return c.id == b.id; });
        // The block may be older than the project, so the clip is looked up again by id; one that
        // has gone gets an empty tip.
        if (clip == clips.end()) return {};
        std::string tip = "Trecho de " + clock(clip->duration());
        if (clip->transition) tip += " · transição " + std::string(name(*clip->transition));
        if (clip->effect) tip += " · efeito " + std::string(name(*clip->effect));
        tip += "\nClique para editar; arraste para mudar a ordem; puxe as bordas para aparar.";
        return QString::fromStdString(tip);
    }
    case TimelineBlock::Kind::caption: return "Legenda: " + b.label + "\nClique para corrigir o texto.";
    case TimelineBlock::Kind::overlay:
        return b.label + "\nClique para editar; arraste para mover; puxe a borda direita para mudar a duração.";
    case TimelineBlock::Kind::music:
        return "Música de fundo. Clique para ver o volume e se ela sobe nas pausas (aba Áudio).";
    }
    return {};
}

std::vector<CutBadge> cutsWithTransition(const Project& p) {
    std::vector<CutBadge> badges;
    double t = 0;
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        // The badge is added before this clip's duration, so t is still the cut: after a first
        // clip of 4 s, a transition on the second sits at 4. The first clip has no cut before it
        // and gets no badge.
        if (i > 0 && p.clips[i].transition) badges.push_back({t, qtext(name(*p.clips[i].transition))});
        t += p.clips[i].duration();
    }
    return badges;
}

QString overlayLabel(const Overlay& o) {
    switch (o.kind) {
    case Overlay::Kind::text: return QString::fromStdString(o.plain().text);
    case Overlay::Kind::zoom: return "Zoom";
    case Overlay::Kind::media: return o.media ? QString::fromStdString(o.media->lastComponent()) : "Mídia";
    case Overlay::Kind::shape: return "Forma";
    case Overlay::Kind::card: {
        QString label = qtext(name(o.card.value_or(CardKind::title)));
        if (!o.text.empty()) label += ": " + QString::fromStdString(o.text);
        return label;
    }
    case Overlay::Kind::sound: {
        QString label = "♪ ";
        // The first name that applies wins: a sound the composer knows, then the text as
        // narration, then the media's file name, then plain "Som". A sound id the composer does
        // not know falls through to the later ones.
        if (auto known = o.sound ? Composer::sound(*o.sound) : std::nullopt) return label + qtext(known->name);
        if (!o.text.empty()) return label + "Narração: " + QString::fromStdString(o.text);
        if (!o.media) return label + "Som";
        return label + QString::fromStdString(stem(*o.media));
    }
    case Overlay::Kind::motion: {
        QString label = "✦ " + qtext(name(o.template_.value_or(MotionTemplate::title)));
        if (!o.text.empty()) label += ": " + QString::fromStdString(o.text);
        return label;
    }
    }
    return {};
}

QColor overlayColor(const Overlay& o) {
    switch (o.kind) {
    case Overlay::Kind::text: return Marca::blocoTexto;
    case Overlay::Kind::zoom: return Marca::blocoZoom;
    case Overlay::Kind::media:
    case Overlay::Kind::shape: return Marca::blocoMidia;
    case Overlay::Kind::card:
    case Overlay::Kind::motion: return Marca::blocoCena;
    case Overlay::Kind::sound: return Marca::blocoSom;
    }
    return Marca::blocoMidia;
}

std::vector<float> musicWave(const std::vector<float>& levels, const Music& music, double duration) {
    if (levels.empty()) return {};
    // Stopping at the last index keeps the period below at least 1, so the modulo never divides by
    // zero. An offset past the end repeats the last level.
    const std::size_t from = std::min(levels.size() - 1, index(music.start.value_or(0) / kLevelStep));
    // At most 67,108,864 values, so an enormous duration cannot ask for unbounded memory.
    const std::size_t n = std::min(index(duration / kLevelStep), std::size_t(1) << 26);
    const std::size_t period = levels.size() - from;
    std::vector<float> wave(n);
    // Each repeat returns to the offset, not to the start of the file: with 500 levels and an
    // offset of 4 s, from is 200 and the period 300, so wave[300] is levels[200] again.
    for (std::size_t i = 0; i < n; ++i) wave[i] = levels[from + i % period];
    return wave;
}

TimelineRows timelineRows(const Editor& ed) {
    const Project& p = ed.project();
    TimelineRows rows;
    rows.clips = clipBlocks(ed);
    rows.badges = cutsWithTransition(p);

    const std::optional<int> selectedCaption = ed.selectedCaption();
    rows.captions.reserve(ed.captions().size());
    for (const Caption& c : ed.captions()) {
        TimelineBlock b;
        b.kind = TimelineBlock::Kind::caption;
        b.firstWord = c.words.first;
        b.start = c.start;
        b.end = c.end;
        b.label = QString::fromStdString(c.text);
        b.color = Marca::blocoLegenda;
        b.selected = selectedCaption == c.words.first;
        rows.captions.push_back(std::move(b));
    }

    const std::map<Uuid, int> lanes = p.lanes();
    // Without overlays this stays -1 and one empty lane is still made; a highest lane of 5 gives
    // four.
    int highest = -1;
    for (const auto& [id, lane] : lanes) highest = std::max(highest, lane);
    rows.lanes.resize(std::size_t(shownLanes(highest)));
    const std::set<Uuid> selected = ed.selectedIDs();
    const double total = p.duration();
    for (const Overlay& o : p.overlays) {
        // Where the export draws it: a call to action at its moment's last showing.
        const auto span = overlaySpan(p, o, total);
        // An overlay without a span gets no block, though its lane has already counted towards the
        // number of rows.
        if (!span) continue;
        auto lane = lanes.find(o.id);
        TimelineBlock b;
        b.kind = TimelineBlock::Kind::overlay;
        b.id = o.id;
        b.start = span->start;
        b.end = span->end;
        b.label = overlayLabel(o);
        b.color = overlayColor(o);
        b.selected = selected.count(o.id) > 0;
        if (o.keys)
            for (const Keyframe& k : *o.keys) b.keys.push_back(k.t);
        b.draggable = true;
        // There is no leading handle: an overlay is moved by its body or resized at its right
        // edge, the two cases BlockTool passes on for overlays.
        b.trailingHandle = true;
        b.editsText = o.kind == Overlay::Kind::text;
        // Lanes count from 0, so lane 6 lands at index 3, the fourth row. An overlay missing from
        // the map goes to the first row.
        const int shown = std::min(shownLane(lane == lanes.end() ? 0 : lane->second), int(rows.lanes.size()) - 1);
        rows.lanes[std::size_t(shown)].push_back(std::move(b));
    }

    if (p.music) {
        TimelineBlock b;
        b.kind = TimelineBlock::Kind::music;
        b.start = 0;
        b.end = total;
        b.label = "♪ " + QString::fromStdString(stem(p.music->url));
        b.color = Marca::blocoMusica;
        // Until the music's levels have been measured the block is made with an empty wave.
        if (auto it = ed.previews().levels().find(p.music->url); it != ed.previews().levels().end())
            b.wave = musicWave(it->second.levels, *p.music, total);
        rows.music = std::move(b);
    }
    return rows;
}

}  // namespace tovik::ui
