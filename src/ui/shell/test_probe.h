#pragma once
// What the real-window tests read from the running program: with
// MERVEX_TEST_PROBE naming a private folder of the user's own, the program
// writes there the state of its first window (state.json, rewritten when it
// changes) and one line per key press the keyboard map decided (keys.log:
// the press's X time and the monotonic time once it was decided, both in
// milliseconds). Without the variable nothing of this exists.
class QKeyEvent;

namespace tovik::ui::probe {

// Starts the probe when the variable names a usable folder.
void startFromEnvironment();

// Told by the key router after each press it decided.
void keyDecided(const QKeyEvent& event, bool handled);

}  // namespace tovik::ui::probe
