#include "workbench/ui/Unit2.h"

namespace ui {

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
}

}  // namespace ui
