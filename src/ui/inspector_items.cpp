// The sections for one caption, several items and one clip.
#include "ui/inspector_items.h"

#include "ui/inspector_groups.h"

namespace tovik::ui {

QWidget* makeCaptionSection(Editor&, int, QWidget* parent) { return absentGroup("Legenda", parent); }
QWidget* makeSeveralSection(Editor&, QWidget* parent) { return absentGroup("Vários itens", parent); }
QWidget* makeClipSections(Editor&, const Clip&, QWidget* parent) { return absentGroup("Trecho do vídeo", parent); }

}  // namespace tovik::ui
