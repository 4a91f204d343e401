// The library's text and audio sections.
#include "ui/library_sections.h"

#include "editor/editor_types.h"
#include "ui/library.h"

namespace tovik::ui {

QWidget* makeTextSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::texto, parent); }

QWidget* makeAudioSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::audio, parent); }

}  // namespace tovik::ui
