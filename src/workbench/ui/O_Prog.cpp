/*
 * Builds a fixed-size about dialog from absolutely placed labels, two frames, a read-only contact
 * box and an OK button, then lets FormCreate fill in the version and the terms and size the dialog
 * to fit. FormCreate runs last in the constructor, because it moves the OK button and sets the
 * height from the terms label's final size. Every child widget reports to this dialog's
 * eventFilter, so Escape reaches FormKeyDown before the focused control. FormKeyDown sets Key to 0
 * to tell the filter it handled the press. The version numbers are filled in only when the given
 * path resolves to the running executable, and they then come from the build's ProgramVersion
 * rather than from the file.
 */
#include "workbench/ui/O_Prog.h"

#include "platform/Format.h"
#include "platform/Version.h"
#include "workbench/ui/Unit2.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

namespace ui {

namespace {

// Dialog width in pixels. Vycentruj and the OK button centre against it, and FormCreate fixes the
// dialog to this width.
constexpr int kSirka = 463;

const char* const kLicence =
    "Program se poskytuje zdarma a bez jakékoli záruky.\n"
    "Smí se používat a šířit jen pro nekomerční účely.\n"
    "Za výsledek tisku odpovídá uživatel.\n"
    "\n"
    "The program is provided free and without any warranty.\n"
    "It may be used and shared for non-commercial use only.\n"
    "The user is responsible for the printed result.";

// The condensed face stands in for the narrow face the layout was drawn for.
QFont Pismo(int px, bool tucne)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStretch(QFont::Condensed);
    f.setPixelSize(px);
    f.setBold(tucne);
    return f;
}

// A label at (x, top) that sizes itself to its text.
QLabel* Popisek(QWidget* parent, const QString& text, int x, int top, bool tucne, const char* name = nullptr)
{
    // The label is sized to the text it has now; labels created empty and filled later must be
    // sized again, which Vycentruj does.
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setFont(Pismo(13, tucne));
    l->move(x, top);
    l->adjustSize();
    return l;
}

void Vycentruj(QLabel* l)
{
    // Sizes the label first, so text set after creation counts. A label 163 px wide goes to x =
    // (463 − 163) / 2 = 150, and y is kept.
    l->adjustSize();
    l->move((kSirka - l->width()) / 2, l->y());
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("O programu"));
    // A title bar without buttons: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(Pismo(13, true));
    // Window text is forced to black, so the labels on the white box stay black whatever the
    // palette of the theme.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* ram = new QFrame(this);
    ram->setObjectName(QStringLiteral("Shape1"));
    // White bordered box behind the rows from the name (y 10) down to the maker and author row (y
    // 70).
    ram->setGeometry(21, 8, 421, 81);
    ram->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: white; border: 1px solid black; }"));

    L_Nazev = new QLabel(QStringLiteral("Morvelan"), this);
    L_Nazev->setObjectName(QStringLiteral("L_Nazev"));
    L_Nazev->setFont(Pismo(16, true));
    L_Nazev->move(0, 10);
    Vycentruj(L_Nazev);
    L_Popis = Popisek(this, QStringLiteral("příprava G-kódu z STL dat pro 3D tisk a simulaci v SW Oktra"), 0, 32,
                      true, "L_Popis");
    Vycentruj(L_Popis);
    L_Verze = Popisek(this, QString(), 0, 50, false, "L_Verze");
    L_Vyrobce = Popisek(this, QStringLiteral("Výrobce: Morvelan"), 34, 70, false, "L_Vyrobce");
    L_Autor = Popisek(this, QStringLiteral("Autoři: vývojáři projektu Morvelan"), 0, 70, false, "L_Autor");
    // After adjustSize has set the width, the author label is moved so that its right edge ends at
    // x = 429.
    L_Autor->move(429 - L_Autor->width(), 70);

    L_Kontakt = Popisek(this, QStringLiteral("Kontakt:"), 20, 101, false, "L_Kontakt");
    E_Kontakt = new QLineEdit(QStringLiteral("morvelan@example.org"), this);
    E_Kontakt->setObjectName(QStringLiteral("E_Kontakt"));
    E_Kontakt->setReadOnly(true);
    E_Kontakt->setFrame(false);
    E_Kontakt->setFont(Pismo(13, false));
    // The height comes from sizeHint, so the box follows the font it has just been given.
    E_Kontakt->setGeometry(94, 101, 345, E_Kontakt->sizeHint().height());
    QPalette ep = E_Kontakt->palette();
    // The base takes the button face colour, so the read-only box does not look like an editable
    // field.
    ep.setColor(QPalette::Base, ep.color(QPalette::Button));
    E_Kontakt->setPalette(ep);

    auto* cara = new QFrame(this);
    cara->setObjectName(QStringLiteral("Shape2"));
    // A frame one pixel high, painted black, draws a rule under the contact row.
    cara->setGeometry(21, 126, 421, 1);
    cara->setStyleSheet(QStringLiteral("QFrame#Shape2 { background: black; }"));

    // Stays empty until FormCreate. Top-left alignment keeps the several lines of the terms
    // anchored at the top.
    L_Lic = Popisek(this, QString(), 0, 135, true, "L_Lic");
    L_Lic->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->resize(70, 25);
    // Only x is final here; FormCreate sets y once the height of the terms label is known.
    B_OK->move((kSirka - B_OK->width()) / 2, 0);
    B_OK->setDefault(true);
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });

    // The form sees key presses before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    FormCreate();
}

void TForm3::PrectiVerziSW(const QString& Jmeno, std::uint8_t& V1, std::uint8_t& V2, std::uint8_t& V3,
                           std::uint8_t& V4)
{
    // Zeroed first, so each early return below leaves 0.0.0.0.
    V1 = V2 = V3 = V4 = 0;
    const QFileInfo f(Jmeno);
    const QString self = QCoreApplication::applicationFilePath();
    // Canonical paths are compared, so another spelling of the executable's path still matches. A
    // missing file, any other file, or an unknown own path leaves zeros.
    if (!f.exists() || self.isEmpty() || f.canonicalFilePath() != QFileInfo(self).canonicalFilePath()) return;
    const platform::TFileVersion& v = platform::ProgramVersion;
    // Each part is cut to its low 8 bits; for example, a Build of 300 gives 44.
    V1 = static_cast<std::uint8_t>(v.Major & 0xFF);
    V2 = static_cast<std::uint8_t>(v.Minor & 0xFF);
    V3 = static_cast<std::uint8_t>(v.Release & 0xFF);
    V4 = static_cast<std::uint8_t>(v.Build & 0xFF);
}

void TForm3::VerzeProgramu(std::uint8_t& V1, std::uint8_t& V2, std::uint8_t& V3, std::uint8_t& V4)
{
    PrectiVerziSW(QCoreApplication::applicationFilePath(), V1, V2, V3, V4);
}

void TForm3::FormCreate()
{
    std::uint8_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    try {
        VerzeProgramu(v1, v2, v3, v4);
    } catch (const std::exception&) {
        v1 = 1;
        v2 = 1;
        v3 = 0;
        v4 = 0;
    }
    L_Verze->setText(QString::fromStdString(
        platform::Format("Verze: %d.%d.%d.%d, 2023 - 2025", int{v1}, int{v2}, int{v3}, int{v4})));
    Vycentruj(L_Verze);
    L_Lic->setText(QString::fromUtf8(kLicence));
    Vycentruj(L_Lic);
    // OK goes 20 px below the bottom of the terms, and the dialog ends 20 px below OK;
    // setFixedSize also prevents resizing.
    B_OK->move(B_OK->x(), L_Lic->y() + L_Lic->height() + 20);
    setFixedSize(kSirka, B_OK->y() + B_OK->height() + 20);
}

void TForm3::B_OKClick()
{
    done(QDialog::Accepted);
}

void TForm3::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    (void)Shift;
    // Escape closes the dialog as rejected. Zeroing Key is the signal that eventFilter checks to
    // swallow the press.
    if (Key == Qt::Key_Escape) {
        done(QDialog::Rejected);
        Key = 0;
    }
}

bool TForm3::eventFilter(QObject* watched, QEvent* e)
{
    // Acts only on key presses sent to widgets in this dialog's window; the filter on every child
    // lets a press on the focused control be seen here first.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        int key = k->key();
        FormKeyDown(key, k->modifiers());
        // A handled key stops here; any other key goes on to the control.
        if (key == 0) return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TForm3::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs after the base showEvent, so the window is centred at the size it is actually shown
    // with.
    VycentrujNaObrazovce(this);
}

}  // namespace ui
