#pragma once

#include "views/array/overlay_inputs.h"

class QPainter;

namespace nimbra {

// Paints the checked overlay boxes over the grid the painter has just drawn. The painter's state is
// as it was afterwards.
void DrawOverlay(QPainter& painter, const OverlayInputs& inputs);

}  // namespace nimbra
