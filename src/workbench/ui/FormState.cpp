#include "workbench/ui/FormState.h"

namespace ui {

bool ZakazZmen = true;  // True from the program's load until the window is first shown

}  // namespace ui
