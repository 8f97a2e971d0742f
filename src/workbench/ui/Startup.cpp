#include "workbench/ui/Startup.h"

namespace ui {

void InitializeUnits()
{
}

}  // namespace ui
