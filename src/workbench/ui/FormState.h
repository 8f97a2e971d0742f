// State shared by the main window and the page modules it is built from.
#pragma once

namespace ui {

// The form-wide update lock: while True, the change handlers of parameter,
// mouse-assignment, placement and layer-range controls do nothing. A flag,
// not a counter: whoever sets it clears it.
extern bool ZakazZmen;

}  // namespace ui
