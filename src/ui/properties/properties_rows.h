#pragma once
// The option rows every overlay section shares: the entrance duration, the
// exit with its duration, the loop, the opacity with the blending, and the
// rotation. Each is one row of the kit over the overlay's binding by id: a
// section puts it in its list of rows and refreshes it with the others, and
// the row re-reads the overlay from the project each time. Values are
// stored by the rules of document/overlay_forms.h (the default as absent).
#include "ui/properties/properties_binding.h"
#include "ui/kit/row_kit.h"

#include <optional>

class QWidget;

namespace tovik::ui {

// "Entrada: 0,4 s", 0.1…1.5 s. The text and media sections show it only
// while the overlay has an entrance animation.
rows::Row* inTimeSlider(const OverlayBinding& overlay, QWidget* parent);
// "Saída": "Seca" or an exit; under it, while an exit is set, its duration.
rows::Row* exitPicker(const OverlayBinding& overlay, QWidget* parent);
// "Enquanto aparece": "Parado" or a loop.
rows::Row* loopPicker(const OverlayBinding& overlay, QWidget* parent);
// "Opacidade", 0.1…1; then "Mistura" for a text or a picture.
rows::Row* opacitySlider(const OverlayBinding& overlay, QWidget* parent);
// "Girar N°", −180…180, and "Deixar reto" while a rotation is stored. It
// writes through the Editor's rotation of the selected overlay, which
// folds, snaps to right angles and stores 0 as absent.
rows::Row* rotationSlider(const OverlayBinding& overlay, QWidget* parent);

// A media file whose extension names a picture type (PNG, JPEG, …).
bool isPicture(const std::optional<Url>& media);

}  // namespace tovik::ui
