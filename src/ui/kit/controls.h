#pragma once
// The few controls the panels and sheets are built from, one header per
// kind: buttons, labels and text lines, gallery tiles, pickers, the spinner.
#include "ui/kit/buttons.h"
#include "ui/kit/gallery_tile.h"
#include "ui/kit/labels.h"
#include "ui/kit/pickers.h"
#include "ui/kit/spinner.h"
