/*
 * Builds Project values in memory from literals and index arithmetic, with no randomness or clock,
 * so repeated calls give equal data. The full clip and full overlay makers feed the fully set
 * project, and the full overlay also recurs inside the large one. Paths come from one helper that
 * only forms a Url and puts nothing on disk. The only state kept between calls is the shared long
 * project; the other functions build a fresh value each time.
 */
#pragma once
// Projects made for tests and benchmarks: one with every field of every
// record set, and large ones of a chosen size.
#include "document/project.h"

#include <string>

namespace tovik::fixture {

// The folder name has spaces and a non-ASCII letter, so each path made here also exercises
// encoding and decoding.
inline Url media(const std::string& name) { return Url::file("/tmp/mídia de teste/" + name); }

// Fields of many overlay kinds are set together on a media overlay: this covers the record's
// fields and is not meant as a plausible overlay.
inline Overlay fullOverlay() {
    Overlay o;
    o.kind = Overlay::Kind::media;
    o.sourceStart = 1.25, o.duration = 2.5, o.text = "Compre *agora* 😀", o.y = 0.4, o.scale = 1.2;
    o.smooth = true, o.media = media("broll.mov"), o.mediaStart = 0.5, o.file = media("b.mov");
    o.color = "#FFFFFF", o.size = 72, o.box = true, o.layout = MediaLayout::react, o.swap = false;
    o.mediaVolume = 0.3, o.duck = true, o.animation = TextAnimation::bounce, o.x = 0.25;
    o.shape = ShapeKind::arrow, o.exit = ExitAnimation::squash, o.card = CardKind::number, o.kicker = "R$|%";
    o.sub = "sub", o.items = std::vector<std::string>{"um", "dois"}, o.sound = "pop", o.volume = 1.5;
    o.font = "Impact", o.outline = 0, o.outlineColor = "#000000", o.shadow = true, o.glow = false;
    o.boxColor = "#101010", o.loop = LoopAnimation::wiggle, o.opacity = 0.75;
    o.keys = std::vector<Keyframe>{{0, 0.5, 0.5, 1}, {2, 0.25, 0.75, 1.5}};
    o.chroma = "#00FF00", o.chromaTolerance = 0.2, o.inTime = 0.3, o.outTime = 0.4, o.weight = 9;
    o.spacing = 0.05, o.align = "left", o.shadowColor = "#333333", o.shadowBlur = 4, o.shadowDistance = 3;
    o.boxOpacity = 0.5, o.rotation = -12.5, o.accent = "#E5262B", o.color2 = "#FF00FF", o.boxRadius = 10;
    o.cutPerson = true, o.windowShape = WindowShape::heart, o.borderColor = "#FFFFFF", o.borderWidth = 0.03;
    o.feather = 0.1, o.blend = BlendMode::softLight, o.template_ = MotionTemplate::quote;
    o.theme = MotionTheme::black, o.stat = "GARANTIA DE|90|DIAS", o.itemTimes = std::vector<double>{0.5, 1.0};
    return o;
}

inline Clip fullClip() {
    Clip c;
    c.start = 1.5, c.end = 4.25, c.x = 0.4, c.y = 0.6, c.file = media("a.mov"), c.transition = Transition::wipeUp;
    c.volume = 0.8, c.speed = 1.5, c.scale = 1.15, c.track = std::vector<FacePoint>{{1.5, 0.5, 0.4}, {2, 0.55, 0.4}};
    c.card = false, c.effect = VideoEffect::vhs, c.flip = true, c.turns = 3, c.curve = SpeedCurve::hero;
    c.transitionTime = 0.6, c.animIn = ClipAnimation::zoomIn, c.animOut = ClipAnimation::blur, c.animTime = 0.3;
    c.reverso = Reverso{media("a.mov"), 1, 2}, c.ajuste = AjusteTrecho{0.1, 1.1, 0.9, 0.2};
    c.somEntra = 0.2, c.somSai = 0.5;
    return c;
}

inline Project fullProject() {
    Project p;
    p.version = 25;
    p.source = media("fala.mov");
    // A filled record sits next to a default one here, and again in the overlays, so both extremes
    // pass through the same list.
    p.clips = {fullClip(), Clip{}};
    Word w{"Então,", 0.5, 0.9};
    w.file = media("a.mov"), w.confidence = 0.93, w.emphasis = true, w.emoji = "🔥";
    // Presets are picked by position: this needs at least 23 of them, and reordering the list
    // changes the fixture.
    w.look = CaptionLook{CaptionStyle::presets()[22].style, std::string("Georgia")};
    p.words = {w, Word{"né?", 1.0, 1.2}};
    p.overlays = {fullOverlay(), Overlay{}};
    p.captionStyle = CaptionStyle::presets()[19].style;
    p.music = Music{media("música.m4a"), 0.25, true, 12.5};
    p.format = Format::portrait, p.blur = true, p.sfx = false;
    // A copy of the preset, so the overrides below leave the preset list untouched.
    ColorAdjust color = ColorAdjust::presets()[4].adjust;
    color.lut = "/tmp/x.cube", color.amount = 0.7, color.exposure = 0.3, color.highlights = 0.2;
    color.shadows = -0.1, color.tint = 0.05, color.sharpen = 0.4, color.vignette = 0.3, color.grain = 0.2;
    color.fade = 0.1;
    p.color = color;
    p.font = "Montserrat", p.progressBar = true, p.logo = media("logo.png"), p.language = "pt-BR";
    p.voice = true, p.voiceFX = VoiceEffect::robot;
    p.markers = std::vector<Marker>{Marker{}};
    p.subtitles = std::vector<Subtitle>{{0.5, 1.2, std::nullopt, "So, right?"}};
    p.handle = "@tovik", p.showHandle = true;
    p.background = Background{Background::Kind::color, "#101010", std::nullopt};
    p.remocoes = std::vector<Remocao>{Remocao{}};
    // Relies on the line above having put one element in the list.
    p.remocoes->front().grao = 0.02;
    p.name = "Ana", p.role = "Médica", p.fades = true, p.podcast = false;
    // Values go by position, and neighbouring strings would swap without a compile error, so keep
    // the order of the fields.
    p.pedido = Pedido{"p1", "c1", "Cliente", "Vídeo de junho", std::nullopt, {"a.mov"}, std::nullopt,
                      std::nullopt, std::nullopt, "aberto", "2026-01-01T10:00:00Z"};
    return p;
}

// A project the size of a long edited video.
inline Project largeProject(int words, int clips, int overlays) {
    // Each count fills its own list independently; zero leaves that list empty.
    Project p;
    p.source = media("fala.mov");
    for (int i = 0; i < words; ++i) {
        // Words start 0.3 s apart and last 0.25 s, leaving 0.05 s between them. Word 11 is
        // "palavra11,", from 3.3 to 3.55 s; word 97 starts the numbering again as "palavra0".
        Word w{"palavra" + std::to_string(i % 97) + (i % 11 == 0 ? "," : ""), i * 0.3, i * 0.3 + 0.25};
        w.confidence = 0.9;
        if (i % 40 == 0) w.emphasis = true;
        p.words.push_back(w);
    }
    for (int i = 0; i < clips; ++i) {
        Clip c;
        // Clips keep 4.5 s of every 5 s, so there is a 0.5 s cut between neighbours.
        c.start = i * 5.0, c.end = i * 5.0 + 4.5;
        if (i % 3 == 0) c.transition = Transition::dissolve;
        if (i % 5 == 0) c.scale = 1.15;
        p.clips.push_back(c);
    }
    for (int i = 0; i < overlays; ++i) {
        Overlay o = i % 4 == 0 ? fullOverlay() : Overlay{};
        // Set after the overlay is chosen, because every fourth one arrives with the full
        // overlay's own start and duration.
        o.sourceStart = i * 7.0;
        o.duration = 2;
        p.overlays.push_back(o);
    }
    return p;
}

// The long project the benchmarks share, made once.
inline const Project& longProject() {
    // Words, clips and overlays all end within 1500 s: the last word at 1499.95, the last clip at
    // 1499.5, the last overlay at 1395. Callers share this one const object and must copy it to
    // change anything.
    static const Project p = largeProject(5000, 300, 200);
    return p;
}

// Four seconds of a landscape `source` in the vertical frame, framed on a
// face that moves across it and held a little closer (the clip's scale),
// with spoken-word captions all along and a smooth zoom from 1 to 2.5 s:
// what a preview and an export must both show alike.
inline Project framedCaptionedProject(const Url& source) {
    Project p;
    p.source = source;
    Clip c;
    c.start = 0, c.end = 4;
    c.scale = 1.2;
    // The points run from 0 to 4, covering the clip from its start to its end.
    c.track = std::vector<FacePoint>{{0, 0.3, 0.45}, {1.5, 0.55, 0.4}, {3, 0.7, 0.5}, {4, 0.6, 0.55}};
    p.clips = {c};
    const char* texts[] = {"hoje", "a gente", "vai", "ver", "um", "corte", "de", "perto"};
    // The bound must match the number of texts. The last word runs from 3.5 to 3.95 s, just inside
    // the 4 s clip.
    for (int i = 0; i < 8; ++i) {
        Word w;
        w.text = texts[i];
        w.start = 0.5 * i, w.end = w.start + 0.45;
        p.words.push_back(w);
    }
    Overlay zoom;
    zoom.kind = Overlay::Kind::zoom, zoom.sourceStart = 1, zoom.duration = 1.5, zoom.scale = 1.4, zoom.smooth = true;
    p.overlays = {zoom};
    return p;
}

}  // namespace tovik::fixture
