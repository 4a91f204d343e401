#pragma once
// The inspector's sections for a selection: one caption, several items, one
// overlay (by kind), one clip. Each maker builds the section once for the
// item it is given; the section reads and writes through a binding by id
// (ui/properties_binding.h) and updates its rows in place on the Editor's
// signals. The inspector rebuilds it only when the selected item or its
// shape changes.
#include "document/clip.h"
#include "document/overlay.h"

#include <QString>

class QWidget;

namespace tovik {
class Editor;
}

namespace tovik::ui {

QWidget* makeCaptionSection(Editor& ed, int caption, QWidget* parent);
QWidget* makeSeveralSection(Editor& ed, QWidget* parent);
QWidget* makeOverlaySections(Editor& ed, const Overlay& copy, QWidget* parent);
QWidget* makeClipSections(Editor& ed, const Clip& copy, QWidget* parent);

// Points sections made by makeOverlaySections or makeClipSections at another
// item that needs the same rows (the same kind, card, motion template and
// `overlayBuild`); their rows read and write that item from then on.
void retargetSections(QWidget* sections, const Overlay& copy);
void retargetSections(QWidget* sections, const Clip& copy);
// What else an overlay's sections are built from: whether movement follows,
// whether the media is a picture, and which row names a sound.
int overlayBuild(const Overlay& overlay);

// The opening rows of an item section: the title with its symbol, a close
// button back to the whole-video view, and the description under them.
QWidget* itemHeader(Editor& ed, const QString& title, const char* symbol, const QString& description,
                    QWidget* parent);

// Back to the whole-video view: no selection, no caption, nothing else selected.
void backToWholeVideo(Editor& ed);

}  // namespace tovik::ui
