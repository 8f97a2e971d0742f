#include "workbench/ui/O_Prog.h"

namespace ui {

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
}

}  // namespace ui
