#pragma once
// A slider held in the studio, or in one of its pop-ups and sheets, is one
// undo step from press to release,
// however long the hand rests on it: the press opens the window's editor
// gesture, the release (anywhere) closes it once the slider has written its
// last value. One filter on the application serves every panel's sliders.
namespace tovik::ui {

// Installs the filter once per process (each EditorWindow asks).
void holdSlidersAsOneStep();

}  // namespace tovik::ui
