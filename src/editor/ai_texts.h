#pragma once
// The AI's opening title and call to action as text overlays, and the one
// rule that lays them on a project, shared by every route that adds them
// (the window, the chat agent, the scripted run). ai_text_commands.cpp.
#include "document/project.h"

#include <optional>
#include <string>

namespace tovik {

// The AI's opening title over the first seconds, and its call to action over
// the last three, as text overlays placed on `p`; nothing when no clip plays
// where they go.
std::optional<Overlay> openingTitle(const Project& p, std::string text);
std::optional<Overlay> closingCall(const Project& p, std::string text);
// Adds one of them to `p`: at its own height, moved to the nearest one where
// it covers no text, card or caption only when something is there.
void layAiText(Project& p, Overlay o);

}  // namespace tovik
