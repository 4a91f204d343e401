/*
 * Maps a key press to an editor command and reports whether the press was used up. A press first
 * passes the gates for running work, text editing and modifiers, then is looked up in a fixed
 * table by key and deciding modifiers, and the entry found runs on the editor. The entry's own
 * result is the answer, so a command that returns false lets the press travel on. The table holds
 * no editor state: each entry receives the editor and the press as arguments.
 */
#include "editor/keyboard_map.h"
#include "editor/overlays.h"
#include "editor/timeline.h"

#include "editor/editor.h"
#include "editor/exports.h"

#include <algorithm>

namespace tovik::KeyboardMap {

namespace {

// The modifiers that decide: Ctrl alone reaches the overlay clipboard keys,
// any other mix of them leaves the press to the menus. Shift, Keypad and
// group switches play no part.
constexpr Qt::KeyboardModifiers kDeciding = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Shift is masked out before the lookup, so Shift+Left finds the same entry as Left and only the
// length of the step differs here.
double arrowStep(const KeyPress& press) {
    return press.modifiers.testFlag(Qt::ShiftModifier) ? shiftStep : frameStep;
}

template <void (Editor::*Action)()>
bool run(Editor& e, const KeyPress&) {
    (e.*Action)();
    return true;
}

// Wraps a Timeline method without arguments in the signature the table needs. It returns true
// whatever the method did, so the press is used up even when nothing changed.
template <void (Timeline::*Action)()>
bool onTimeline(Editor& e, const KeyPress&) {
    (e.timeline().*Action)();
    return true;
}

}  // namespace

// Built on the first call and shared from then on. The lookup takes the first entry whose key and
// modifiers both match, so a second entry with the same pair would never run.
const std::vector<KeyBinding>& table() {
    static const std::vector<KeyBinding> bindings = {
        {Qt::Key_Space, Qt::NoModifier, "playPause", onTimeline<&Timeline::playPause>},
        {Qt::Key_K, Qt::NoModifier, "pause",
         [](Editor& e, const KeyPress&) {
             e.player().pause();
             return true;
         }},
        {Qt::Key_L, Qt::NoModifier, "shuttleForward", onTimeline<&Timeline::shuttleForward>},
        {Qt::Key_J, Qt::NoModifier, "shuttleBackward", onTimeline<&Timeline::shuttleBackward>},
        {Qt::Key_Left, Qt::NoModifier, "stepBack",
         [](Editor& e, const KeyPress& p) {
             e.timeline().stepPlayhead(-arrowStep(p));
             return true;
         }},
        {Qt::Key_Right, Qt::NoModifier, "stepForward",
         [](Editor& e, const KeyPress& p) {
             e.timeline().stepPlayhead(arrowStep(p));
             return true;
         }},
        {Qt::Key_Up, Qt::NoModifier, "previousCut",
         [](Editor& e, const KeyPress&) {
             e.timeline().jumpCut(false);
             return true;
         }},
        {Qt::Key_Down, Qt::NoModifier, "nextCut",
         [](Editor& e, const KeyPress&) {
             e.timeline().jumpCut(true);
             return true;
         }},
        {Qt::Key_I, Qt::NoModifier, "markIn",
         [](Editor& e, const KeyPress&) {
             e.timeline().setMarkIn(e.time());
             return true;
         }},
        {Qt::Key_O, Qt::NoModifier, "markOut",
         [](Editor& e, const KeyPress&) {
             e.timeline().setMarkOut(e.time());
             return true;
         }},
        {Qt::Key_M, Qt::NoModifier, "toggleMarker", onTimeline<&Timeline::toggleMarker>},
        {Qt::Key_Comma, Qt::NoModifier, "previousMarker",
         [](Editor& e, const KeyPress&) {
             e.timeline().jumpMarker(false);
             return true;
         }},
        {Qt::Key_Period, Qt::NoModifier, "nextMarker",
         [](Editor& e, const KeyPress&) {
             e.timeline().jumpMarker(true);
             return true;
         }},
        {Qt::Key_Q, Qt::NoModifier, "trimBefore",
         [](Editor& e, const KeyPress&) {
             e.timeline().trimToPlayhead(true);
             return true;
         }},
        {Qt::Key_W, Qt::NoModifier, "trimAfter",
         [](Editor& e, const KeyPress&) {
             e.timeline().trimToPlayhead(false);
             return true;
         }},
        {Qt::Key_T, Qt::NoModifier, "addText",
         [](Editor& e, const KeyPress&) {
             e.overlays().add(Overlay::Kind::text);
             return true;
         }},
        {Qt::Key_Backspace, Qt::NoModifier, "deleteSelection", onTimeline<&Timeline::deleteSelection>},
        {Qt::Key_Delete, Qt::NoModifier, "deleteSelection", onTimeline<&Timeline::deleteSelection>},
        {Qt::Key_Escape, Qt::NoModifier, "escape",
         // Esc during a drag cancels the drag: nothing changes, no step.
         // Otherwise it leaves the enlarged preview, then the selection, and
         // with nothing else to leave it stops the running export.
         [](Editor& e, const KeyPress&) {
             // The order matters: the first of these that succeeds ends the press, so one Esc
             // during a drag leaves the enlarged preview and the selection as they were.
             if (e.cancelGesture() || e.timeline().leaveBigPreview()) return true;
             // Returns false when no export was there to stop, and the press then goes on unused.
             if (!e.selection() && !e.selectedCaption() && e.also().empty()) return e.exports().cancelExports();
             e.select(std::nullopt, std::nullopt);
             return true;
         }},
        // With Ctrl a press goes on to the menus when there was nothing to do,
        // so Ctrl+C still copies text elsewhere.
        {Qt::Key_C, Qt::ControlModifier, "copyOverlay", [](Editor& e, const KeyPress&) { return e.overlays().copyOverlay(); }},
        {Qt::Key_V, Qt::ControlModifier, "pasteOverlay",
         [](Editor& e, const KeyPress&) { return e.overlays().pasteOverlay(); }},
        {Qt::Key_D, Qt::ControlModifier, "duplicateOverlay",
         [](Editor& e, const KeyPress&) { return e.overlays().duplicateOverlay(); }},
    };
    return bindings;
}

bool handle(Editor& editor, const KeyPress& press) {
    // While work runs, Esc stops it when it can stop; no other key acts.
    if (editor.busy()) {
        // This comes before the text editing check, so a plain Esc stops the work even while a
        // text field has the focus. Ctrl+Esc does not.
        if (press.key != Qt::Key_Escape || (press.modifiers & kDeciding) || !editor.cancellable()) return false;
        editor.cancelWork();
        return true;
    }
    if (press.editingText) return false;
    const Qt::KeyboardModifiers deciding = press.modifiers & kDeciding;
    // Ctrl+Alt+C leaves two deciding bits set and ends here, while Ctrl+Shift+C leaves just Ctrl
    // and still finds the copy entry.
    if (deciding != Qt::NoModifier && deciding != Qt::ControlModifier) return false;
    const auto& bindings = table();
    auto it = std::find_if(bindings.begin(), bindings.end(), [&](const KeyBinding& b) {
        return b.key == press.key && b.modifiers == deciding;
    });
    return it != bindings.end() && it->run(editor, press);
}

// The returned function holds the editor weakly, so keeping it does not prolong the editor's life;
// once the editor is gone each press is reported as unused. The lock keeps the editor alive until
// the command returns.
std::function<bool(const KeyPress&)> bind(std::weak_ptr<Editor> editor) {
    return [editor = std::move(editor)](const KeyPress& press) {
        auto e = editor.lock();
        return e && handle(*e, press);
    };
}

}  // namespace tovik::KeyboardMap
