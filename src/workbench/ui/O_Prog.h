// The about box: the program's name, version, maker and the terms of use.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // The four numbers of the file version of the executable Jmeno, each
    // reduced to its low 8 bits; 0.0.0.0 when it has no version we can read.
    // Our executables carry the program's version from the build.
    static void PrectiVerziSW(const QString& Jmeno, std::uint8_t& V1, std::uint8_t& V2, std::uint8_t& V3,
                              std::uint8_t& V4);
    // The program's own version, as the project files store it.
    static void VerzeProgramu(std::uint8_t& V1, std::uint8_t& V2, std::uint8_t& V3, std::uint8_t& V4);

    void FormCreate();
    void B_OKClick();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);

    QLabel* L_Nazev = nullptr;
    QLabel* L_Popis = nullptr;
    QLabel* L_Verze = nullptr;
    QLabel* L_Vyrobce = nullptr;
    QLabel* L_Autor = nullptr;
    QLabel* L_Kontakt = nullptr;
    QLineEdit* E_Kontakt = nullptr;
    QLabel* L_Lic = nullptr;
    QPushButton* B_OK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

}  // namespace ui
