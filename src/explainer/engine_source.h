#pragma once
// The explainer engine's JavaScript, as a module (its definitions exported).
// The app's script context loads it with the exports removed; the render
// page loads it unchanged.
#include <string>

namespace tovik::explainer {

const std::string& engineSource();

}  // namespace tovik::explainer
