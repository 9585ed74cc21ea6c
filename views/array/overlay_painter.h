#pragma once

#include "views/array/overlay_inputs.h"

class QPainter;

namespace nimbra {

// Paints the checked overlay boxes over the grid the painter has just drawn. The painter's state is
// as it was afterwards. A painter that lands on whole device pixels and lays colours on unblended, as the
// grid's does, gets the shapes in batches of one colour; any other gets them one by one. Both give the
// same pixels.
void DrawOverlay(QPainter& painter, const OverlayInputs& inputs);

}  // namespace nimbra
