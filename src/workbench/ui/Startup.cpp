#include "workbench/ui/Startup.h"

#include "stl/FileSTL.h"

namespace ui {

void InitializeUnits()
{
    stl::RegisterSTLFormat();
}

}  // namespace ui
