#pragma once
// The editor's keyboard shortcuts that are not menu items: single keys for
// playback, marks, trims, markers and deleting, and Ctrl with C, V and D for
// overlays. One constant table; each window binds it to its own editor, so a
// key only ever acts on the editor of the window that received it.
//
// Keys are Qt::Key values of the US layout's key positions as the window
// reads them; Ctrl, Alt and Meta decide, Shift only changes the arrows' step.
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tovik {

class Editor;

// One key press as the window sees it.
struct KeyPress {
    int key = 0;  // a Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool editingText = false;  // a text field or text view of the window has the focus
};

struct KeyBinding {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;  // none, or Ctrl alone
    std::string_view action;          // a stable name (help lists, tests)
    // Runs the action on the window's editor; false lets the press through.
    bool (*run)(Editor&, const KeyPress&);
};

namespace KeyboardMap {

// The arrows' step: one frame at 30 fps, or 1 s with Shift.
inline constexpr double frameStep = 1.0 / 30;
inline constexpr double shiftStep = 1;

const std::vector<KeyBinding>& table();

// Decides one press for `editor`: true when it was handled and must not go on
// to the window and its menus. Nothing is handled while a long operation
// runs or while text is being edited.
bool handle(Editor& editor, const KeyPress& press);

// The handler a window installs for its own key presses. It holds its editor
// weakly: once the editor is gone, every press goes through.
std::function<bool(const KeyPress&)> bind(std::weak_ptr<Editor> editor);

}  // namespace KeyboardMap

}  // namespace tovik
