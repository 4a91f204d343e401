/*
 * Holds the fixed tables of effect and transition groups and maps some effects to symbol names.
 * Each table is a function-local static, built on the first call and then returned by const
 * reference, so callers share one vector that lasts until the program ends.
 */
#include "document/look_groups.h"

namespace tovik {

const std::vector<EnumGroup<VideoEffect>>& videoEffectGroups() {
    using E = VideoEffect;
    // Nothing checks this list against the enumeration: a new VideoEffect case compiles without
    // being here and is then absent from the returned groups.
    static const std::vector<EnumGroup<VideoEffect>> groups = {
        {"Básicos", {E::bw, E::sepia, E::vivid, E::drama, E::vignette, E::glow, E::blur, E::overexposed, E::sharp}},
        {"Cor", {E::rainbow, E::cyber, E::matrix, E::duotone, E::sunset, E::night}},
        {"Retrô", {E::vhs, E::oldFilm, E::grain, E::posterize}},
        {"Luz", {E::dream, E::lightBeat, E::lightLeak, E::strobe, E::gloom}},
        {"Distorção", {E::pixel, E::crystal, E::hexagon, E::bulge, E::pinch, E::twirl, E::vortex, E::motionBlur,
                       E::zoomBlur, E::tunnel, E::focusPulse}},
        {"Movimento", {E::shake, E::pulse, E::sway, E::kenBurns}},
        {"Cinema", {E::letterbox}},
    };
    return groups;
}

std::optional<std::string_view> effectSymbol(VideoEffect effect) {
    switch (effect) {
    case VideoEffect::shake: return "water.waves";
    case VideoEffect::pulse: return "heart.fill";
    case VideoEffect::sway: return "arrow.left.and.right";
    case VideoEffect::kenBurns: return "plus.magnifyingglass";
    case VideoEffect::letterbox: return "film";
    case VideoEffect::strobe: return "bolt.fill";
    case VideoEffect::lightLeak: return "sun.max.fill";
    case VideoEffect::grain: return "circle.dotted";
    // New effects fall here too and get no symbol until a case is added.
    default: return std::nullopt;
    }
}

const std::vector<EnumGroup<Transition>>& transitionGroups() {
    using T = Transition;
    // "Movimento" names a group here and among the effects, so a group name is unique only within
    // its own table.
    static const std::vector<EnumGroup<Transition>> groups = {
        {"Básicas", {T::dissolve, T::fade, T::flash, T::blur, T::light}},
        {"Movimento", {T::zoom, T::zoomThrough, T::slide, T::push, T::spin, T::shake}},
        {"Cortinas", {T::wipeLeft, T::wipeRight, T::wipeUp, T::wipeDown, T::iris}},
        {"Glitch", {T::glitch}},
    };
    return groups;
}

}  // namespace tovik
