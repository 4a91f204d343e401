#pragma once
// The value lists of the chat agent's tools, in the order the model sees
// them. The empty choices ("nenhuma", "nenhum") and "pulo" come first; every
// other value is the stored text of a project enumeration, so what the model
// picks and what the project keeps are the same string.
#include "document/project.h"
#include "editor/agent.h"
#include "editor/ai_texts.h"
#include "editor/editor.h"

#include <functional>
#include <utility>

#include <optional>
#include <string>
#include <vector>

namespace tovik::agent {

// "%.1f": one decimal after a point, whatever the locale.
std::string tenths(double value);

std::vector<std::string> entrances();     // "pulo", then the text animations
std::vector<std::string> captionStyles();  // the caption preset names
std::vector<std::string> transitions();   // "nenhuma", then the transitions
std::vector<std::string> effects();       // "nenhum", then the video effects
std::vector<std::string> sounds();        // the built-in sound ids
std::vector<std::string> shapes();
std::vector<std::string> scenes();        // the card kinds
std::vector<std::string> formats();
std::vector<std::string> features();      // what the tool "recurso" runs

// Whether `value` is one of `list`.
bool listed(const std::vector<std::string>& list, const std::string& value);

}  // namespace tovik::agent

namespace tovik {

template <class Op, class... Args>
void Agent::applied(Op op, Args&&... args) {
    editor_.editProject([&](Project& p) { std::invoke(op, p, std::forward<Args>(args)...); });
}

}  // namespace tovik
