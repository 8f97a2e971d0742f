/*
 * Builds the statistics dialog by hand at fixed pixel positions: four rows, each a caption with a
 * value label that starts at 0, and an OK button that accepts the dialog. The caller fills the
 * value labels through the public pointers. Each time the dialog is shown, it centres itself on
 * the screen it is on.
 */
#include "workbench/ui/Unit2.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace ui {

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Statistika"));
    // A dialog border: a fixed size, no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(343, 167);
    // The condensed face keeps the captions within the widths of the layout.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStretch(QFont::Condensed);
    f.setPixelSize(13);
    setFont(f);

    // Places a caption at x 24 and its value at x 216 on the same top, with rows 24 px apart.
    // Returns the named value label for the caller to fill.
    auto row = [this](int top, const char* caption, const char* name) {
        auto* c = new QLabel(QString::fromUtf8(caption), this);
        c->move(24, top);
        c->adjustSize();
        auto* v = new QLabel(QStringLiteral("0"), this);
        v->setObjectName(QString::fromLatin1(name));
        v->move(216, top);
        v->adjustSize();
        return v;
    };
    L_PocVrstev = row(16, "Počet vrstev:", "L_PocVrstev");
    L_PocPolygonu = row(40, "Počet polygonů:", "L_PocPolygonu");
    L_PocBodu = row(64, "Počet bodů:", "L_PocBodu");
    L_Delka = row(88, "Celková délka všech polygonů:", "L_Delka");

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(134, 128, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm2::Button1Click()
{
    done(QDialog::Accepted);
}

void TForm2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centring comes after the base show and uses the frame geometry, so the whole window, frame
    // included, is centred.
    VycentrujNaObrazovce(this);
}

void VycentrujNaObrazovce(QWidget* w)
{
    // Falls back to the primary screen. With no screen at all, the window stays where it is.
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect a = s->availableGeometry();
    const QSize f = w->frameGeometry().size();
    // Example: an available area of 1920 by 1040 at (0, 0) and a frame of 345 by 200 put the
    // window at (787, 420), with the halves rounding down.
    w->move(a.left() + (a.width() - f.width()) / 2, a.top() + (a.height() - f.height()) / 2);
}

}  // namespace ui
