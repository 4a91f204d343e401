/*
 * Gives each style enumeration of the project a table of stored text and display text, and
 * registers that table as its `enumCases` specialisation. The templates of enum_table.h do the
 * rest: going from a case to its texts indexes the table by the case's number, going from a stored
 * text to a case scans it, and `allCases` copies its order. So a new or moved case must take the
 * same position in the enum and in its table. The functions here add facts the tables do not hold:
 * a sample length per motion template, and which transitions or effects belong to a group.
 */
#pragma once
// The style enumerations a project stores, each with its cases in order, the
// text it is stored under and its display name (Format has none: its ratio
// is its label).
#include "document/enum_table.h"

namespace tovik {

// The output frame format; its ratio is its label.
enum class Format { vertical, square, portrait, horizontal };
// With no display name, `name(Format::square)` is an empty view, so a label has to come from
// `rawValue`, here "1:1". Vertical is number 0, so a value-initialised `Format{}` is the default
// format.
inline constexpr EnumCase<Format> kFormatCases[] = {
    {Format::vertical, "9:16", ""},
    {Format::square, "1:1", ""},
    {Format::portrait, "4:5", ""},
    {Format::horizontal, "16:9", ""},
};
// The specialisation has to be visible before `enumCases<Format>` is first used. Without it the
// primary template applies, an empty span: every text lookup would miss, `enumCase` would index
// past the end and `StoredEnum` would not hold.
template <>
inline constexpr std::span<const EnumCase<Format>> enumCases<Format> = kFormatCases;

// How a clip is entered from the one before it.
enum class Transition { flash, fade, zoom, slide, spin, shake, blur, glitch, light, dissolve, wipeLeft, wipeRight, wipeUp, wipeDown, iris, push, zoomThrough };
// Order carries meaning here beyond the table index: `mixesClips` is true from `dissolve` (number
// 9) to the end. A new transition that does not mix the two clips goes before `dissolve`, one that
// does goes after it, in both the enum and this table.
inline constexpr EnumCase<Transition> kTransitionCases[] = {
    {Transition::flash, "flash", "Flash"},
    {Transition::fade, "fade", "Escurecer"},
    {Transition::zoom, "zoom", "Zoom"},
    {Transition::slide, "slide", "Deslizar"},
    {Transition::spin, "spin", "Girar"},
    {Transition::shake, "shake", "Tremer"},
    {Transition::blur, "blur", "Desfoque"},
    {Transition::glitch, "glitch", "Glitch"},
    {Transition::light, "light", "Luz"},
    {Transition::dissolve, "dissolve", "Dissolver"},
    {Transition::wipeLeft, "wipeLeft", "Cortina para a esquerda"},
    {Transition::wipeRight, "wipeRight", "Cortina para a direita"},
    {Transition::wipeUp, "wipeUp", "Cortina para cima"},
    {Transition::wipeDown, "wipeDown", "Cortina para baixo"},
    {Transition::iris, "iris", "Íris"},
    {Transition::push, "push", "Empurrar"},
    {Transition::zoomThrough, "zoomThrough", "Zoom através"},
};
// The span takes its length from the array, so a row added to the table is counted without further
// change. It only points at the array, which has static storage and so outlives each use.
template <>
inline constexpr std::span<const EnumCase<Transition>> enumCases<Transition> = kTransitionCases;

// An effect on one clip's picture.
enum class VideoEffect { bw, sepia, blur, pixel, vignette, glow, vivid, drama, overexposed, gloom, posterize, crystal, hexagon, bulge, twirl, motionBlur, zoomBlur, shake, pulse, sway, kenBurns, letterbox, strobe, lightLeak, grain, vhs, oldFilm, dream, rainbow, lightBeat, focusPulse, tunnel, matrix, night, sunset, cyber, duotone, sharp, pinch, vortex };
// Texts need to be unique within one table only, because `fromRawValue` is asked for one type at a
// time. "blur" and "shake" also exist among the transitions and give a different type there, while
// "glitch" is a transition only, so asking for it as a `VideoEffect` gives nothing.
inline constexpr EnumCase<VideoEffect> kVideoEffectCases[] = {
    {VideoEffect::bw, "bw", "Preto e branco"},
    {VideoEffect::sepia, "sepia", "Sépia"},
    {VideoEffect::blur, "blur", "Desfoque"},
    {VideoEffect::pixel, "pixel", "Pixelado"},
    {VideoEffect::vignette, "vignette", "Vinheta"},
    {VideoEffect::glow, "glow", "Brilho"},
    {VideoEffect::vivid, "vivid", "Cores vivas"},
    {VideoEffect::drama, "drama", "Dramático"},
    {VideoEffect::overexposed, "overexposed", "Estourado"},
    {VideoEffect::gloom, "gloom", "Sombrio"},
    {VideoEffect::posterize, "posterize", "Pôster"},
    {VideoEffect::crystal, "crystal", "Cristal"},
    {VideoEffect::hexagon, "hexagon", "Colmeia"},
    {VideoEffect::bulge, "bulge", "Lente bolha"},
    {VideoEffect::twirl, "twirl", "Redemoinho"},
    {VideoEffect::motionBlur, "motionBlur", "Borrão de movimento"},
    {VideoEffect::zoomBlur, "zoomBlur", "Zoom radial"},
    {VideoEffect::shake, "shake", "Tremor"},
    {VideoEffect::pulse, "pulse", "Batida"},
    {VideoEffect::sway, "sway", "Balanço"},
    {VideoEffect::kenBurns, "kenBurns", "Zoom lento"},
    {VideoEffect::letterbox, "letterbox", "Faixas de cinema"},
    {VideoEffect::strobe, "strobe", "Estrobo"},
    {VideoEffect::lightLeak, "lightLeak", "Luz vazando"},
    {VideoEffect::grain, "grain", "Filme granulado"},
    {VideoEffect::vhs, "vhs", "VHS"},
    {VideoEffect::oldFilm, "oldFilm", "Filme antigo"},
    {VideoEffect::dream, "dream", "Sonho"},
    {VideoEffect::rainbow, "rainbow", "Arco-íris"},
    {VideoEffect::lightBeat, "lightBeat", "Batida de luz"},
    {VideoEffect::focusPulse, "focusPulse", "Foco pulsante"},
    {VideoEffect::tunnel, "tunnel", "Túnel"},
    {VideoEffect::matrix, "matrix", "Matrix"},
    {VideoEffect::night, "night", "Noite"},
    {VideoEffect::sunset, "sunset", "Pôr do sol"},
    {VideoEffect::cyber, "cyber", "Cyberpunk"},
    {VideoEffect::duotone, "duotone", "Duotone rosa"},
    {VideoEffect::sharp, "sharp", "Nitidez HD"},
    {VideoEffect::pinch, "pinch", "Aperto"},
    {VideoEffect::vortex, "vortex", "Vórtice"},
};
// `enumCase` does not check its index against this span. The 40 rows cover numbers 0 to 39, from
// `bw` to `vortex`; a case added to the enum without a row would read past the end.
template <>
inline constexpr std::span<const EnumCase<VideoEffect>> enumCases<VideoEffect> = kVideoEffectCases;

// A speed ramp over one clip.
enum class SpeedCurve { montage, hero, bullet, jumpCut, flashIn, flashOut };
// The fourth text is the hint returned by `tip`. Tables that leave it out get the empty default of
// `EnumCase`, so `tip` can be called for those enumerations too and gives an empty view.
inline constexpr EnumCase<SpeedCurve> kSpeedCurveCases[] = {
    {SpeedCurve::montage, "montage", "Montagem", "Acelera e desacelera duas vezes, no ritmo de montagem"},
    {SpeedCurve::hero, "hero", "Herói", "Normal, câmera lenta no meio e normal de novo"},
    {SpeedCurve::bullet, "bullet", "Bala", "Rápido, bem lento no meio (efeito bala) e rápido"},
    {SpeedCurve::jumpCut, "jumpCut", "Corte de salto", "Normal com um salto rápido no meio"},
    {SpeedCurve::flashIn, "flashIn", "Entrada rápida", "Começa bem rápido e chega ao normal"},
    {SpeedCurve::flashOut, "flashOut", "Saída rápida", "Normal e acelera no fim"},
};
template <>
inline constexpr std::span<const EnumCase<SpeedCurve>> enumCases<SpeedCurve> = kSpeedCurveCases;

// Entry and exit animation of a clip.
enum class ClipAnimation { fade, zoomIn, zoomOut, left, right, up, down, spin, blur };
// A value does not say whether it plays at the entry or the exit, so whatever holds it has to keep
// the two apart.
inline constexpr EnumCase<ClipAnimation> kClipAnimationCases[] = {
    {ClipAnimation::fade, "fade", "Esmaecer"},
    {ClipAnimation::zoomIn, "zoomIn", "Zoom para dentro"},
    {ClipAnimation::zoomOut, "zoomOut", "Zoom para fora"},
    {ClipAnimation::left, "left", "Pela esquerda"},
    {ClipAnimation::right, "right", "Pela direita"},
    {ClipAnimation::up, "up", "Por cima"},
    {ClipAnimation::down, "down", "Por baixo"},
    {ClipAnimation::spin, "spin", "Girar"},
    {ClipAnimation::blur, "blur", "Desfocar"},
};
template <>
inline constexpr std::span<const EnumCase<ClipAnimation>> enumCases<ClipAnimation> = kClipAnimationCases;

// Entrance of a text overlay or of captions.
enum class TextAnimation { typewriter, fade, rise, drop, slide, fromRight, zoomIn, zoomOut, bounce, spin, stretch, flicker };
// Several texts are shared with `ExitAnimation`, but the numbers differ: `drop` is 3 here and 1
// there. Going from an entrance to the exit of the same name therefore has to pass through the
// stored text, not a cast. Even then the labels differ: `slide` reads "Da esquerda" here and "Para
// a direita" there.
inline constexpr EnumCase<TextAnimation> kTextAnimationCases[] = {
    {TextAnimation::typewriter, "typewriter", "Máquina de escrever"},
    {TextAnimation::fade, "fade", "Aparecer"},
    {TextAnimation::rise, "rise", "Subir"},
    {TextAnimation::drop, "drop", "Cair"},
    {TextAnimation::slide, "slide", "Da esquerda"},
    {TextAnimation::fromRight, "fromRight", "Da direita"},
    {TextAnimation::zoomIn, "zoomIn", "Crescer"},
    {TextAnimation::zoomOut, "zoomOut", "Encolher para o lugar"},
    {TextAnimation::bounce, "bounce", "Quicar"},
    {TextAnimation::spin, "spin", "Girar"},
    {TextAnimation::stretch, "stretch", "Esticar"},
    {TextAnimation::flicker, "flicker", "Piscar"},
};
template <>
inline constexpr std::span<const EnumCase<TextAnimation>> enumCases<TextAnimation> = kTextAnimationCases;

// Exit of an overlay or of captions.
enum class ExitAnimation { fade, drop, rise, shrink, grow, slide, toLeft, spin, squash, flicker };
// Not each entrance has an exit of the same text: "bounce" and "typewriter" are missing here, so
// looking them up as an `ExitAnimation` gives an empty optional that the caller must handle.
inline constexpr EnumCase<ExitAnimation> kExitAnimationCases[] = {
    {ExitAnimation::fade, "fade", "Sumir"},
    {ExitAnimation::drop, "drop", "Descer"},
    {ExitAnimation::rise, "rise", "Subir"},
    {ExitAnimation::shrink, "shrink", "Encolher"},
    {ExitAnimation::grow, "grow", "Aumentar"},
    {ExitAnimation::slide, "slide", "Para a direita"},
    {ExitAnimation::toLeft, "toLeft", "Para a esquerda"},
    {ExitAnimation::spin, "spin", "Girar"},
    {ExitAnimation::squash, "squash", "Achatar"},
    {ExitAnimation::flicker, "flicker", "Piscar"},
};
template <>
inline constexpr std::span<const EnumCase<ExitAnimation>> enumCases<ExitAnimation> = kExitAnimationCases;

// A movement repeated while an overlay is shown.
enum class LoopAnimation { pulse, wiggle, float_, blink, spin, shake };
// `float` is a C++ keyword, so the enumerator carries an underscore while the stored text does
// not: "float" is found, "float_" is not.
inline constexpr EnumCase<LoopAnimation> kLoopAnimationCases[] = {
    {LoopAnimation::pulse, "pulse", "Pulsar"},
    {LoopAnimation::wiggle, "wiggle", "Balançar"},
    {LoopAnimation::float_, "float", "Flutuar"},
    {LoopAnimation::blink, "blink", "Piscar"},
    {LoopAnimation::spin, "spin", "Girar"},
    {LoopAnimation::shake, "shake", "Tremer"},
};
template <>
inline constexpr std::span<const EnumCase<LoopAnimation>> enumCases<LoopAnimation> = kLoopAnimationCases;

// The shape an overlay draws.
enum class ShapeKind { circle, arrow, underline };
// Lookup compares the stored text, never the label: "underline" is found, "Linha" is not. Labels
// can therefore be reworded freely, whereas changing a stored text makes projects saved with the
// old one fail to match.
inline constexpr EnumCase<ShapeKind> kShapeKindCases[] = {
    {ShapeKind::circle, "circle", "Círculo"},
    {ShapeKind::arrow, "arrow", "Seta"},
    {ShapeKind::underline, "underline", "Linha"},
};
template <>
inline constexpr std::span<const EnumCase<ShapeKind>> enumCases<ShapeKind> = kShapeKindCases;

// Information card designs.
enum class CardKind { title, highlight, list, number, compare, lowerThird };
// "title", "list" and "number" are also motion templates, with other numbers: `number` is 3 here
// and 4 there. The text alone does not tell which of the two enumerations is meant.
inline constexpr EnumCase<CardKind> kCardKindCases[] = {
    {CardKind::title, "title", "Título"},
    {CardKind::highlight, "highlight", "Destaque"},
    {CardKind::list, "list", "Lista"},
    {CardKind::number, "number", "Número"},
    {CardKind::compare, "compare", "Comparação"},
    {CardKind::lowerThird, "lowerThird", "Nome e cargo"},
};
template <>
inline constexpr std::span<const EnumCase<CardKind>> enumCases<CardKind> = kCardKindCases;

// How another video shares the frame with the speaker.
enum class MediaLayout { window, react, split, side, behind };
// Here the label and the stored text can differ widely: `split` is shown as "Em cima" and `behind`
// as "Tela verde". The hint says which of the two videos goes where.
inline constexpr EnumCase<MediaLayout> kMediaLayoutCases[] = {
    {MediaLayout::window, "window", "Janela", "O outro vídeo numa janela por cima de você"},
    {MediaLayout::react, "react", "React", "O outro vídeo na tela toda e você na janelinha"},
    {MediaLayout::split, "split", "Em cima", "O outro vídeo em cima e você embaixo"},
    {MediaLayout::side, "side", "Lado a lado", "Os dois lado a lado, como no dueto"},
    {MediaLayout::behind, "behind", "Tela verde", "O outro vídeo de fundo e você sem o fundo por cima (a IA do computador recorta)"},
};
template <>
inline constexpr std::span<const EnumCase<MediaLayout>> enumCases<MediaLayout> = kMediaLayoutCases;

// The outline of a media window.
enum class WindowShape { rounded, circle, heart, star };
inline constexpr EnumCase<WindowShape> kWindowShapeCases[] = {
    {WindowShape::rounded, "rounded", "Cantos redondos"},
    {WindowShape::circle, "circle", "Círculo"},
    {WindowShape::heart, "heart", "Coração"},
    {WindowShape::star, "star", "Estrela"},
};
template <>
inline constexpr std::span<const EnumCase<WindowShape>> enumCases<WindowShape> = kWindowShapeCases;

// How a media overlay blends over the video.
enum class BlendMode { multiply, screen, overlay, softLight, hardLight, darken, lighten, colorDodge, colorBurn, difference };
// There is no case for plain drawing without a blend, so that state cannot be expressed by a
// `BlendMode` value itself. Matching is case-sensitive: "softLight" is found, "softlight" is not.
inline constexpr EnumCase<BlendMode> kBlendModeCases[] = {
    {BlendMode::multiply, "multiply", "Multiplicar"},
    {BlendMode::screen, "screen", "Tela"},
    {BlendMode::overlay, "overlay", "Sobrepor"},
    {BlendMode::softLight, "softLight", "Luz suave"},
    {BlendMode::hardLight, "hardLight", "Luz forte"},
    {BlendMode::darken, "darken", "Escurecer"},
    {BlendMode::lighten, "lighten", "Clarear"},
    {BlendMode::colorDodge, "colorDodge", "Subexpor cor"},
    {BlendMode::colorBurn, "colorBurn", "Superexpor cor"},
    {BlendMode::difference, "difference", "Diferença"},
};
template <>
inline constexpr std::span<const EnumCase<BlendMode>> enumCases<BlendMode> = kBlendModeCases;

// The kind of an animated motion overlay.
enum class MotionTemplate { title, list, steps, quote, number, cta };
// The hints hold accented letters and a ✓, which take more than one byte in UTF-8. The size of
// such a view counts bytes, not characters, so it must not be used to measure or cut the text for
// display.
inline constexpr EnumCase<MotionTemplate> kMotionTemplateCases[] = {
    {MotionTemplate::title, "title", "Título", "Selo pequeno e um título em duas cores"},
    {MotionTemplate::list, "list", "Lista", "Título e itens com ✓ que entram um a um; o último em destaque"},
    {MotionTemplate::steps, "steps", "Passos", "\"3 perguntas\": itens numerados que se montam enquanto você fala"},
    {MotionTemplate::quote, "quote", "Citação", "Uma frase sendo digitada e um carimbo depois (\"todo mundo diz isso\")"},
    {MotionTemplate::number, "number", "Número", "Título, subtítulo e um número que conta até o valor (90 dias, 3x, R$ 10 mil)"},
    {MotionTemplate::cta, "cta", "Chamada", "Botão no fim (\"QUERO SABER\"), por cima de você"},
};
template <>
inline constexpr std::span<const EnumCase<MotionTemplate>> enumCases<MotionTemplate> = kMotionTemplateCases;
// A template's sample length in seconds.
constexpr double defaultMotionSeconds(MotionTemplate kind) {
    // The switch has no `default`, so a compiler that warns about unhandled enumerators can point
    // here when a template is added.
    switch (kind) {
    case MotionTemplate::title: return 3.5;
    case MotionTemplate::list: return 6;
    case MotionTemplate::steps: return 7;
    case MotionTemplate::quote: return 6;
    case MotionTemplate::number: return 5.5;
    case MotionTemplate::cta: return 3.5;
    }
    // Reached only by a value that no `case` names, such as a number cast from outside the
    // enumeration. It keeps the function from running off its end without a value, and a template
    // added without its own `case` would also get 3.5 seconds.
    return 3.5;
}

// The colour theme of a motion overlay.
enum class MotionTheme { night, light, black };
inline constexpr EnumCase<MotionTheme> kMotionThemeCases[] = {
    {MotionTheme::night, "night", "Noite"},
    {MotionTheme::light, "light", "Claro"},
    {MotionTheme::black, "black", "Preto"},
};
template <>
inline constexpr std::span<const EnumCase<MotionTheme>> enumCases<MotionTheme> = kMotionThemeCases;

// A playful voice treatment of the whole project.
enum class VoiceEffect { deep, chipmunk, robot, alien, radio, phone, megaphone, echo, hall };
// No case stands for an untreated voice, so the absence of an effect has to be kept outside this
// enumeration.
inline constexpr EnumCase<VoiceEffect> kVoiceEffectCases[] = {
    {VoiceEffect::deep, "deep", "Grave"},
    {VoiceEffect::chipmunk, "chipmunk", "Esquilo"},
    {VoiceEffect::robot, "robot", "Robô"},
    {VoiceEffect::alien, "alien", "Alienígena"},
    {VoiceEffect::radio, "radio", "Rádio"},
    {VoiceEffect::phone, "phone", "Telefone"},
    {VoiceEffect::megaphone, "megaphone", "Megafone"},
    {VoiceEffect::echo, "echo", "Eco"},
    {VoiceEffect::hall, "hall", "Salão"},
};
template <>
inline constexpr std::span<const EnumCase<VoiceEffect>> enumCases<VoiceEffect> = kVoiceEffectCases;

// The transitions that mix the outgoing clip into the incoming one (they
// alone have a length of their own).
constexpr bool mixesClips(Transition t) { return t >= Transition::dissolve; }

// The effects that move the frame over time.
constexpr bool moves(VideoEffect e) {
    // The four effects are named one by one instead of by range, so reordering the enum does not
    // change the answer, unlike in `mixesClips`. A new effect counts as still until it is added
    // here: `zoomBlur`, right before `shake` in the enum, gives false.
    return e == VideoEffect::shake || e == VideoEffect::pulse || e == VideoEffect::sway || e == VideoEffect::kenBurns;
}

}  // namespace tovik
