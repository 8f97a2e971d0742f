// The statistics dialog.
#pragma once

#include <QDialog>

namespace ui {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

}  // namespace ui
