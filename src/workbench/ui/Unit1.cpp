#include "workbench/ui/Unit1.h"

#include "workbench/ui/QtDialogs.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace ui {

TForm1::TForm1(QStringList args, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::make_unique<TQtDialogs>(this)), args_(std::move(args))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvelan"));
    setMinimumSize(1024, 640);
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormCreate()
{
}

void TForm1::FormShow()
{
}

void TForm1::FormClose()
{
}

void TForm1::FormDestroy()
{
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

}  // namespace ui
