#pragma once
// Keys by their place on the keyboard: the native key code of X11 and
// Wayland (an evdev code + 8) read as the key a US layout has there, so the
// single-letter shortcuts keep their place on AZERTY and QWERTZ keyboards.
// An event without a native code (synthesized ones) keeps its Qt key.
#include <cstdint>

namespace tovik::ui {

int usKeyAt(std::uint32_t nativeScanCode, int qtKey);

}  // namespace tovik::ui
