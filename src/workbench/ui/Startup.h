// What runs before the application object exists: format registrations and
// the reset of module-wide state.
#pragma once

namespace ui {

void InitializeUnits();

}  // namespace ui
