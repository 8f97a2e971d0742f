// The statistics dialog: figures of the head paths of the last slicing.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ui {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* L_PocVrstev = nullptr;
    QLabel* L_PocPolygonu = nullptr;
    QLabel* L_PocBodu = nullptr;
    QLabel* L_Delka = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
};

// Puts a dialog in the middle of the screen it is on.
void VycentrujNaObrazovce(QWidget* w);

}  // namespace ui
