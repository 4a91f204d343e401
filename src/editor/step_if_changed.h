#pragma once
// One undo step for a command, but only when it changes the project: a
// command that finds nothing to do must leave undo and redo alone.
#include "editor/editor.h"

#include <functional>

namespace tovik {

// Applies `body` to a copy of the project; when the copy differs, records it
// as one immediate step and returns true.
inline bool stepIfChanged(Editor& editor, const std::function<void(Project&)>& body) {
    Project changed = editor.project();
    body(changed);
    if (changed == editor.project()) return false;
    editor.change([&](Project& p) { p = std::move(changed); });
    return true;
}

}  // namespace tovik
