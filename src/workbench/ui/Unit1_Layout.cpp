// The main window's controls and their layout.
#include "controls/RealEdit.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Udaj.h"

#include "scene/gl/SceneViewer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// Default face for PixelFont, which Label and the icon text in DrawText both use, so labels and
// icons share one typeface unless a caller passes another face, as the listing's monospace font
// does.
const QString kFace = QStringLiteral("DejaVu Sans");

// Holds one child at its own size, without a layout that the child's
// changes would run again.
class TBezRozvrzeni : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // children() also returns non-widget objects, so each one is tested with isWidgetType
        // before the cast; each widget child is then set to the holder's full rectangle, so a
        // change of the child's text moves nothing and only a resize of the holder changes its
        // geometry.
        for (QObject* o : children())
            if (o->isWidgetType()) static_cast<QWidget*>(o)->setGeometry(rect());
    }
};

// Sized in pixels rather than points, so text keeps to the fixed pixel geometry used throughout:
// 32-pixel icons, 20-pixel title row, 25-pixel bottom bars.
QFont PixelFont(int px, bool bold = false, const QString& face = kFace)
{
    QFont f(face);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The label is parented to parent, so Qt deletes it with that widget; callers keep no owning
// pointer. Default is 12 px, not bold.
QLabel* Label(const QString& text, QWidget* parent, bool bold = false, int px = 12)
{
    auto* l = new QLabel(text, parent);
    l->setFont(PixelFont(px, bold));
    return l;
}

// ---- Pictures, drawn here rather than loaded --------------------------------

enum TIcon {
    // The enumerators index ImageList_Ovl, filled in this same order by the loop in
    // BuildCommandStrip, so ImageList_Ovl[icSim] is the icSim picture; icCount must stay last
    // because it is the loop's bound.
    icOtevriProj, icUlozProj, icOtevriSTL, icSmazSTL, icSTLzobr, icSTLskryj, icSTLstav, icSTLnestav,
    icSTLrezy, icNCkod, icNC_Oktra, icSim, icSimBlok, icSimStop, icSimZpet, icZoomVse, icPohlXY,
    icPohlXZ, icPohlYZ, icPohlISO, icInfo, icCount
};

// The outline pen is the fill made darker by the factor 170, so green, grey and blue meshes each
// get a matching edge; the four inner lines split the outline into triangles, three of them
// meeting at the top vertex (14,6).
void DrawMesh(QPainter& p, QColor fill)
{
    // A small triangulated solid.
    QPolygonF outer({QPointF(6, 22), QPointF(14, 6), QPointF(24, 10), QPointF(26, 24), QPointF(14, 27)});
    p.setBrush(fill);
    p.setPen(QPen(fill.darker(170), 1.2));
    p.drawPolygon(outer);
    p.drawLine(QPointF(14, 6), QPointF(14, 27));
    p.drawLine(QPointF(14, 6), QPointF(26, 24));
    p.drawLine(QPointF(6, 22), QPointF(14, 17));
    p.drawLine(QPointF(14, 17), QPointF(24, 10));
}

// The back of the folder, with its tab at (11,9)-(13,11), is drawn first and the lighter front
// flap after, so the flap covers the lower part of the back.
void DrawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath path;
    path.moveTo(3, 9);
    path.lineTo(11, 9);
    path.lineTo(13, 11);
    path.lineTo(27, 11);
    path.lineTo(27, 26);
    path.lineTo(3, 26);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(7, 15), QPointF(30, 15), QPointF(27, 26)}));
}

// The circle fills the lower right corner, x and y 17 to 30; what picks one of four white
// round-capped glyphs, and any other string leaves the circle empty.
void DrawBadge(QPainter& p, QColor c, const QString& what)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(17, 17, 13, 13));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    if (what == QLatin1String("+")) {
        p.drawLine(QPointF(23.5, 19.5), QPointF(23.5, 27.5));
        p.drawLine(QPointF(19.5, 23.5), QPointF(27.5, 23.5));
    } else if (what == QLatin1String("x")) {
        p.drawLine(QPointF(20.5, 20.5), QPointF(26.5, 26.5));
        p.drawLine(QPointF(26.5, 20.5), QPointF(20.5, 26.5));
    } else if (what == QLatin1String("v")) {
        p.drawLine(QPointF(19.5, 23.5), QPointF(22.5, 26.5));
        p.drawLine(QPointF(22.5, 26.5), QPointF(27.5, 20));
    } else if (what == QLatin1String("-")) {
        p.drawLine(QPointF(19.5, 23.5), QPointF(27.5, 23.5));
    }
}

// Two quadratic curves from (3,16) to (29,16), bending up and down, make the eye's outline. The
// hidden variant greys the eye and pupil and draws the red slash last, so the slash lies over
// both.
void DrawEye(QPainter& p, bool open)
{
    QPainterPath eye;
    eye.moveTo(3, 16);
    eye.quadTo(16, 3, 29, 16);
    eye.quadTo(16, 29, 3, 16);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(open ? QColor(255, 255, 255) : QColor(210, 210, 210));
    p.drawPath(eye);
    p.setBrush(open ? QColor(40, 110, 200) : QColor(140, 140, 140));
    p.drawEllipse(QPointF(16, 16), 5, 5);
    if (!open) {
        p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 27), QPointF(27, 5));
    }
}

// Always bold and centred in r; the default r is the whole 32x32 icon.
void DrawText(QPainter& p, const QString& t, int px, QColor c, QRectF r = QRectF(0, 0, 32, 32))
{
    p.setPen(c);
    p.setFont(PixelFont(px, true));
    p.drawText(r, Qt::AlignCenter, t);
}

// Red horizontal and green vertical strokes share the corner (8,24); the two axis letters are
// joined, e.g. "X" + "Y" gives "XY", and centred in the upper right area.
void DrawAxesView(QPainter& p, const QString& a, const QString& b)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(230, 236, 245));
    p.drawRect(QRectF(4, 4, 24, 24));
    p.setPen(QPen(QColor(200, 40, 40), 2));
    p.drawLine(QPointF(8, 24), QPointF(22, 24));
    p.setPen(QPen(QColor(30, 150, 40), 2));
    p.drawLine(QPointF(8, 24), QPointF(8, 10));
    DrawText(p, a + b, 10, QColor(30, 30, 30), QRectF(9, 6, 20, 16));
}

// kind is a TIcon value; any value without a case, icCount included, falls to default and returns
// the fully transparent 32x32 pixmap.
QPixmap IconPixmap(int kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor meshColor(120, 170, 220);
    switch (kind) {
    case icOtevriProj:
        DrawFolder(p);
        DrawText(p, QStringLiteral("3D"), 9, QColor(90, 60, 0), QRectF(6, 14, 22, 12));
        break;
    case icUlozProj: {
        p.setPen(QPen(QColor(20, 40, 90), 1.2));
        p.setBrush(QColor(60, 100, 180));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    }
    case icOtevriSTL: DrawMesh(p, meshColor); DrawBadge(p, QColor(30, 150, 40), QStringLiteral("+")); break;
    case icSmazSTL: DrawMesh(p, meshColor); DrawBadge(p, QColor(200, 30, 30), QStringLiteral("x")); break;
    case icSTLzobr: DrawEye(p, true); break;
    case icSTLskryj: DrawEye(p, false); break;
    case icSTLstav: DrawMesh(p, QColor(120, 200, 120)); DrawBadge(p, QColor(30, 150, 40), QStringLiteral("v")); break;
    case icSTLnestav: DrawMesh(p, QColor(180, 180, 180)); DrawBadge(p, QColor(220, 120, 20), QStringLiteral("-")); break;
    // Five diamonds, each 4 px higher than the one before: i = 0 spans y 20 to 28, i = 4 spans y 4
    // to 12. Red rises 120 to 220 and green 170 to 230, and later layers are painted over earlier
    // ones, so the top layer is the lightest and fully visible.
    case icSTLrezy:
        for (int i = 0; i < 5; ++i) {
            p.setPen(QPen(QColor(40, 80, 160), 1.2));
            p.setBrush(QColor(120 + i * 25, 170 + i * 15, 230));
            QPolygonF layer({QPointF(6, 24 - i * 4), QPointF(16, 20 - i * 4), QPointF(26, 24 - i * 4),
                             QPointF(16, 28 - i * 4)});
            p.drawPolygon(layer);
        }
        break;
    case icNCkod:
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 3, 22, 26));
        DrawText(p, QStringLiteral("G"), 16, QColor(30, 110, 40));
        break;
    // The G is centred in the upper 24 px and the small SIM in the band y 18 to 28, so both fit on
    // the page drawn like the plain G-code icon but cream-coloured.
    case icNC_Oktra:
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(QColor(255, 250, 220));
        p.drawRect(QRectF(5, 3, 22, 26));
        DrawText(p, QStringLiteral("G"), 14, QColor(160, 80, 0), QRectF(0, 0, 32, 24));
        DrawText(p, QStringLiteral("SIM"), 7, QColor(60, 60, 60), QRectF(0, 18, 32, 10));
        break;
    case icSim:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 160, 50));
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(26, 16), QPointF(9, 26)}));
        break;
    // A narrower play triangle, ending at x 21, leaves room for the bar at x 22 to 26.
    case icSimBlok:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 160, 50));
        p.drawPolygon(QPolygonF({QPointF(7, 6), QPointF(21, 16), QPointF(7, 26)}));
        p.drawRect(QRectF(22, 6, 4, 20));
        break;
    case icSimStop:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(QRectF(8, 8, 16, 16));
        break;
    // A bar at the left with a triangle pointing left, toward it.
    case icSimZpet:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 180));
        p.drawRect(QRectF(5, 7, 4, 18));
        p.drawPolygon(QPolygonF({QPointF(27, 7), QPointF(11, 16), QPointF(27, 25)}));
        break;
    // The handle is drawn first, so the lens circle painted after it hides the handle's inner end;
    // the small square inside the lens is outlined only, since the brush is cleared before it.
    case icZoomVse:
        p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(QColor(40, 90, 180), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 9, 8, 8));
        break;
    case icPohlXY: DrawAxesView(p, QStringLiteral("X"), QStringLiteral("Y")); break;
    case icPohlXZ: DrawAxesView(p, QStringLiteral("X"), QStringLiteral("Z")); break;
    case icPohlYZ: DrawAxesView(p, QStringLiteral("Y"), QStringLiteral("Z")); break;
    // Three faces of a cube in three shades; the top face is the lightest and the right face the
    // darkest.
    case icPohlISO: {
        p.setPen(QPen(QColor(40, 60, 100), 1.2));
        p.setBrush(QColor(150, 180, 230));
        p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(27, 10), QPointF(16, 16), QPointF(5, 10)}));
        p.setBrush(QColor(110, 140, 200));
        p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(16, 16), QPointF(16, 28), QPointF(5, 22)}));
        p.setBrush(QColor(80, 110, 170));
        p.drawPolygon(QPolygonF({QPointF(27, 10), QPointF(16, 16), QPointF(16, 28), QPointF(27, 22)}));
        break;
    }
    case icInfo:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 100, 200));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        DrawText(p, QStringLiteral("i"), 18, Qt::white);
        break;
    default: break;
    }
    return pm;
}

// Qt arcs take angles in sixteenths of a degree, hence the * 16. The locked shackle is a half
// circle over the body's centre; the open one is moved right and up and spans 160 degrees from 20.
// The body is drawn last, so it covers the shackle's lower ends.
QPixmap LockPixmap(bool locked)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    if (locked)
        p.drawArc(QRectF(5, 2, 10, 12), 0, 180 * 16);
    else
        p.drawArc(QRectF(9, 0, 10, 12), 20 * 16, 160 * 16);
    p.setPen(QPen(QColor(120, 90, 10), 1));
    p.setBrush(locked ? QColor(230, 180, 40) : QColor(200, 200, 200));
    p.drawRect(QRectF(3, 9, 14, 10));
    return pm;
}

// Model list entries: a fixed height of 20; what they show comes with the model list.
class TMeshItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the base width but forces every row to 20 px, which matches setUniformItemSizes(true)
    // on LB_Mesh in BuildModelPane.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
    }
};

// The circle is inset by half a pixel so its antialiased edge stays inside the 10x10 pixmap.
QPixmap Dot(QColor c)
{
    QPixmap pm(10, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    return pm;
}

}  // namespace

// ---- Splitter bar -------------------------------------------------------------

TSplitBar::TSplitBar(TForm1* form, QWidget* parent) : QWidget(parent), form_(form)
{
    setCursor(Qt::SplitVCursor);
    // The bar is a fixed 6 px strip; the vertical-split cursor shows it can be dragged up and
    // down.
    setFixedHeight(6);
}

// Light top and left edges with dark bottom and right edges give a raised look; width() - 1 and
// height() - 1 are the last pixel row and column.
void TSplitBar::paintEvent(QPaintEvent*)
{
    // A raised bevel.
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void TSplitBar::mousePressEvent(QMouseEvent* e)
{
    // The press goes to the form in the bar's own coordinates, with the modifiers and held buttons
    // combined by ShiftFromQt.
    const QPoint pos = e->position().toPoint();
    form_->P_VelSJMouseDown(e->button(), ShiftFromQt(e->modifiers(), e->buttons()), pos.x(), pos.y());
    e->accept();
}

void TSplitBar::mouseMoveEvent(QMouseEvent* e)
{
    // Without mouse tracking, Qt sends moves only while a button is held, so this runs only during
    // a drag. It passes the screen y, a fixed reference, because the bar sits at the top of the
    // pane whose height the drag changes.
    form_->DragListingPane(qRound(e->globalPosition().y()));
    e->accept();
}

void TSplitBar::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag ends only when no button is held any more; releasing one of two held buttons keeps
    // it going.
    if (e->buttons() == Qt::NoButton) form_->EndListingDrag();
    e->accept();
}

// ---- Window --------------------------------------------------------------------

void TForm1::BuildCommandStrip()
{
    // The icons must exist before the button lambda below indexes ImageList_Ovl; they are appended
    // in TIcon order.
    for (int i = 0; i < icCount; ++i) ImageList_Ovl.append(QIcon(IconPixmap(i)));
    // Index 0 is the locked picture and 1 the open one; BuildModelPane reads IL_Zamek[1], so it
    // must run after this function.
    IL_Zamek = {QIcon(LockPixmap(true)), QIcon(LockPixmap(false))};

    P_Ikony = new QWidget(centralWidget());
    P_Ikony->setObjectName(QStringLiteral("P_Ikony"));
    // 34 px, the fixed size of every button, so the strip fits one row of buttons exactly.
    P_Ikony->setFixedHeight(34);
    auto* row = new QHBoxLayout(P_Ikony);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Each toolbar is fixed in place, with no margins or spacing, and is added to the row in
    // creation order, so the groups appear left to right as built below.
    auto bar = [&](const char* name) {
        auto* tb = new QToolBar(P_Ikony);
        tb->setObjectName(QString::fromLatin1(name));
        tb->setMovable(false);
        tb->setFloatable(false);
        tb->setIconSize(QSize(28, 28));
        tb->setContentsMargins(0, 0, 0, 0);
        tb->layout()->setContentsMargins(0, 0, 0, 0);
        tb->layout()->setSpacing(0);
        row->addWidget(tb);
        return tb;
    };
    // The 28 px icon sits in a 34 px flat button; sepAfter adds a separator to the toolbar after
    // the button, closing a group. The hint is UTF-8 because the tooltips contain Czech letters.
    auto button = [&](QToolBar* tb, const char* name, int icon, const char* hint, bool sepAfter = false) {
        auto* b = new QToolButton(tb);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ImageList_Ovl[icon]);
        b->setIconSize(QSize(28, 28));
        b->setFixedSize(34, 34);
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(hint));
        tb->addWidget(b);
        if (sepAfter) tb->addSeparator();
        return b;
    };

    TB_Ovl = bar("TB_Ovl");
    TB_OtevriProj = button(TB_Ovl, "TB_OtevriProj", icOtevriProj, "Otevření souboru projektu (*.3ds)");
    TB_UlozProj = button(TB_Ovl, "TB_UlozProj", icUlozProj, "Uložení souboru projektu (*.3ds) nebo G-kódu (*.cnc)", true);

    ToolBar1 = bar("ToolBar1");
    TB_OtevriSTL = button(ToolBar1, "TB_OtevriSTL", icOtevriSTL, "Přidání STL dat ze souboru");
    TB_SmazSTL = button(ToolBar1, "TB_SmazSTL", icSmazSTL, "Smazání vybraných STL dat", true);
    TB_STLzobr = button(ToolBar1, "TB_STLzobr", icSTLzobr, "Zviditelnění vybraných / všech STL dat");
    TB_STLskryj = button(ToolBar1, "TB_STLskryj", icSTLskryj, "Skrytí vybraných / všech STL dat", true);
    TB_STLstav = button(ToolBar1, "TB_STLstav", icSTLstav, "STL data budou použita ke stavbě objektu");
    TB_STLnestav = button(ToolBar1, "TB_STLnestav", icSTLnestav, "STL data jsou postavena, hlava se bude vyhýbat", true);
    TB_STLrezy = button(ToolBar1, "TB_STLrezy", icSTLrezy, "Výpočet a optimalizace řezů STL modelem");
    TB_NCkod = button(ToolBar1, "TB_NCkod", icNCkod, "Vygenerování G-kódu pro 3D tisk");
    TB_NC_Oktra = button(ToolBar1, "TB_NC_Oktra", icNC_Oktra, "Vygenerování G-kódu pro simulaci 3D tisku v SW OKTRA", true);

    ToolBar_Sim = bar("ToolBar_Sim");
    TB_Sim = button(ToolBar_Sim, "TB_Sim", icSim, "Simulace plynule");
    TB_SimBlok = button(ToolBar_Sim, "TB_SimBlok", icSimBlok, "Simulace blok po bloku");
    TB_SimStop = button(ToolBar_Sim, "TB_SimStop", icSimStop, "Zastavit simulaci");
    TB_SimZpet = button(ToolBar_Sim, "TB_SimZpet", icSimZpet, "Zpět na začátek programu", true);

    TB_CAD = bar("TB_CAD");
    TB_ZoomVse = button(TB_CAD, "TB_ZoomVse", icZoomVse, "Zoom vše");
    TB_PohlXY = button(TB_CAD, "TB_PohlXY", icPohlXY, "Pohled XY");
    TB_PohlXZ = button(TB_CAD, "TB_PohlXZ", icPohlXZ, "Pohled XZ");
    TB_PohlYZ = button(TB_CAD, "TB_PohlYZ", icPohlYZ, "Pohled YZ");
    TB_PohlISO = button(TB_CAD, "TB_PohlISO", icPohlISO, "3D pohled", true);

    I_MeshStatus = new QLabel(P_Ikony);
    I_MeshStatus->setObjectName(QStringLiteral("I_MeshStatus"));
    // Created hidden, with its picture from TModely; it is a child of the strip but is not added
    // to its row layout.
    I_MeshStatus->setPixmap(TModely::KresliMeshStatus());
    I_MeshStatus->hide();

    // The stretch pushes ToolBar2, and so the info button, to the right end of the strip.
    row->addStretch(1);
    ToolBar2 = bar("ToolBar2");
    TB_Info = button(ToolBar2, "TB_Info", icInfo, "Informace o programu");

    // Each click runs a lambda that calls the form's handler with no arguments, so the clicked
    // signal's checked flag is dropped.
    connect(TB_STLrezy, &QToolButton::clicked, this, [this] { TB_RezyClick(); });
    connect(TB_NCkod, &QToolButton::clicked, this, [this] { TB_NCkod1Click(); });
    connect(TB_NC_Oktra, &QToolButton::clicked, this, [this] { TB_NC_OktraClick(); });
    connect(TB_Sim, &QToolButton::clicked, this, [this] { TB_SimClick(); });
    connect(TB_SimBlok, &QToolButton::clicked, this, [this] { TB_SimBlokClick(); });
    connect(TB_SimStop, &QToolButton::clicked, this, [this] { TB_SimStopClick(); });
    connect(TB_SimZpet, &QToolButton::clicked, this, [this] { TB_SimZpetClick(); });
    connect(TB_ZoomVse, &QToolButton::clicked, this, [this] { TB_ZoomVseClick(); });
    connect(TB_PohlXY, &QToolButton::clicked, this, [this] { TB_PohlXYClick(); });
    connect(TB_PohlXZ, &QToolButton::clicked, this, [this] { TB_PohlXZClick(); });
    connect(TB_PohlYZ, &QToolButton::clicked, this, [this] { TB_PohlYZClick(); });
    connect(TB_PohlISO, &QToolButton::clicked, this, [this] { TB_PohlISOClick(); });
}

void TForm1::BuildCadPage()
{
    // The page is built without a parent; the scene viewer gets a stretch of 1 and the listing
    // pane 0, so the viewer takes whatever height the fixed-height listing leaves.
    TS_CAD = new QWidget;
    TS_CAD->setObjectName(QStringLiteral("TS_CAD"));
    auto* h = new QHBoxLayout(TS_CAD);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    auto* left = new QWidget(TS_CAD);
    auto* v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    SceneViewer = new scene::TSceneViewer(left);
    SceneViewer->setObjectName(QStringLiteral("SceneViewer"));
    // Only the raw pointer is handed over; Scene keeps ownership, so the viewer must not outlive
    // it.
    SceneViewer->SetScene(Scene.get());
    SceneViewer->SetCamera(Camera);
    v->addWidget(SceneViewer, 1);
    // This creates P_NC_kod, so it must come before the addWidget just below.
    BuildListingPane(left);
    v->addWidget(P_NC_kod, 0);
    h->addWidget(left, 1);

    // This creates SB_Modely, the fixed-width column to the right of the viewer.
    BuildModelPane(TS_CAD);
    h->addWidget(SB_Modely, 0);
}

void TForm1::BuildListingPane(QWidget* parent)
{
    P_NC_kod = new QWidget(parent);
    P_NC_kod->setObjectName(QStringLiteral("P_NC_kod"));
    // 185 px fixed: split bar, 20 px title and the listing with the simulation panel beside it.
    P_NC_kod->setFixedHeight(185);
    auto* v = new QVBoxLayout(P_NC_kod);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    P_VelSJ = new TSplitBar(this, P_NC_kod);
    P_VelSJ->setObjectName(QStringLiteral("P_VelSJ"));
    v->addWidget(P_VelSJ);

    auto* title = new QWidget(P_NC_kod);
    title->setFixedHeight(20);
    auto* th = new QHBoxLayout(title);
    th->setContentsMargins(4, 0, 4, 0);
    // The starting caption; ZapisGKod replaces it with each G-code command's own caption.
    L_NCkod = Label(QStringLiteral("G-kód pro řízení tiskárny:"), title, true, 13);
    L_NCkod->setObjectName(QStringLiteral("L_NCkod"));
    th->addWidget(L_NCkod);
    th->addStretch(1);
    v->addWidget(title);

    auto* body = new QWidget(P_NC_kod);
    auto* bh = new QHBoxLayout(body);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(0);
    M_Gkod = new TListing(body);
    M_Gkod->setObjectName(QStringLiteral("M_Gkod"));
    // Monospace, so the columns of G-code lines line up.
    M_Gkod->setFont(PixelFont(13, false, QStringLiteral("DejaVu Sans Mono")));
    // The listing asks the form for each line's colours; the listing pointer passed in is not
    // used.
    M_Gkod->OnSpecialLineColors = [this](TListing*, int line, bool& special, QColor& fg, QColor& bg) {
        M_GkodSpecialLineColors(line, special, fg, bg);
    };
    bh->addWidget(M_Gkod, 1);

    P_Simulace = new QFrame(body);
    P_Simulace->setObjectName(QStringLiteral("P_Simulace"));
    // As wide as the listing pane is tall, 185 px, holding the three coordinate readouts, the
    // whole-layer checkbox and the speed slider.
    P_Simulace->setFixedWidth(185);
    auto* sv = new QVBoxLayout(P_Simulace);
    sv->setContentsMargins(8, 4, 8, 4);
    sv->setSpacing(2);
    sv->addWidget(Label(QStringLiteral("Souřadnice:"), P_Simulace, true));
    // Each row is a coloured dot, a bold letter and a right-aligned value that takes the remaining
    // width; the TUdaj starts with the text "-000.000".
    auto readout = [&](const char* letter, const char* name, QColor c) {
        auto* r = new QHBoxLayout;
        auto* dot = new QLabel(P_Simulace);
        dot->setPixmap(Dot(c));
        dot->setFixedSize(10, 10);
        r->addWidget(dot);
        r->addWidget(Label(QString::fromLatin1(letter), P_Simulace, true, 16));
        auto* value = new TUdaj(QStringLiteral("-000.000"), P_Simulace);
        value->setFont(PixelFont(16, true));
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r->addWidget(value, 1);
        sv->addLayout(r);
        return value;
    };
    // The dots are red for X, green for Y and blue for Z.
    L_Xsim = readout("X", "L_Xsim", QColor(255, 0, 0));
    L_Ysim = readout("Y", "L_Ysim", QColor(0, 160, 0));
    L_Zsim = readout("Z", "L_Zsim", QColor(0, 0, 255));
    CB_CelaVrstva = new QCheckBox(QStringLiteral("Simulovat celou vrstvu"), P_Simulace);
    CB_CelaVrstva->setObjectName(QStringLiteral("CB_CelaVrstva"));
    sv->addWidget(CB_CelaVrstva);
    sv->addWidget(Label(QStringLiteral("Rychlost simulace:"), P_Simulace, true));
    // Range 0 to 20, starting at 19, one tick every 2, so 11 ticks below the track between the
    // min. and max. labels.
    TB_Rychlost = new QSlider(Qt::Horizontal, P_Simulace);
    TB_Rychlost->setObjectName(QStringLiteral("TB_Rychlost"));
    TB_Rychlost->setRange(0, 20);
    TB_Rychlost->setValue(19);
    TB_Rychlost->setTickInterval(2);
    TB_Rychlost->setTickPosition(QSlider::TicksBelow);
    sv->addWidget(TB_Rychlost);
    auto* ends = new QHBoxLayout;
    ends->addWidget(Label(QStringLiteral("min."), P_Simulace));
    ends->addStretch(1);
    ends->addWidget(Label(QStringLiteral("max."), P_Simulace));
    sv->addLayout(ends);
    sv->addStretch(1);
    bh->addWidget(P_Simulace, 0);
    v->addWidget(body, 1);
}

void TForm1::BuildModelPane(QWidget* parent)
{
    // 303 px fixed width with no horizontal scroll bar; widgetResizable makes the inner box follow
    // that width, so only vertical scrolling is left.
    SB_Modely = new QScrollArea(parent);
    SB_Modely->setObjectName(QStringLiteral("SB_Modely"));
    SB_Modely->setFrameShape(QFrame::NoFrame);
    SB_Modely->setFixedWidth(303);
    SB_Modely->setWidgetResizable(true);
    SB_Modely->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(4);

    v->addWidget(Label(QStringLiteral("STL model:"), box));
    LB_Mesh = new QListWidget(box);
    LB_Mesh->setObjectName(QStringLiteral("LB_Mesh"));
    // Extended selection allows several models at once, which the "selected / all" commands of the
    // toolbar act on.
    LB_Mesh->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LB_Mesh->setUniformItemSizes(true);
    LB_Mesh->setItemDelegate(new TMeshItemDelegate(LB_Mesh));
    LB_Mesh->setMinimumHeight(160);
    v->addWidget(LB_Mesh, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // Column 0 holds the row captions, so the X, Y, Z headers go in columns 1 to 3.
    const char* heads[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) {
        auto* l = Label(QString::fromLatin1(heads[c]), box, true);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, c + 1);
    }
    const char* rows[3] = {"Poloha:", "Rotace:", "Měřítko:"};
    // names and cells share the [row][column] order, so the loop both names each edit and stores
    // it in the matching form member through its address.
    const char* names[3][3] = {{"E_PolX", "E_PolY", "E_PolZ"}, {"E_RotX", "E_RotY", "E_RotZ"},
                               {"E_MerX", "E_MerY", "E_MerZ"}};
    controls::TRealEdit** cells[3][3] = {{&E_PolX, &E_PolY, &E_PolZ}, {&E_RotX, &E_RotY, &E_RotZ},
                                         {&E_MerX, &E_MerY, &E_MerZ}};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(Label(QString::fromUtf8(rows[r]), box), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto* e = new controls::TRealEdit(box);
            e->setObjectName(QString::fromLatin1(names[r][c]));
            e->SetDialogs(dialogs_.get());
            e->SetTypeEdit(controls::TTypeEdit::teFloat);
            e->SetDecimalSeparator(QLatin1Char('.'));
            // Position and rotation (rows 0 and 1) accept a minus sign; scale (row 2) does not,
            // and starts at 1.
            e->SetEnableMinus(r < 2);
            e->SetEnableEmpty(true);
            e->SetArrowLikeTab(true);
            e->setMaxLength(9);
            if (r == 2) e->setText(QStringLiteral("1"));
            e->setFixedWidth(64);
            grid->addWidget(e, r + 1, c + 1);
            *cells[r][c] = e;
        }
    }
    // Placed in row 3, column 4, beside the scale row; it starts with the open picture,
    // IL_Zamek[1], and a Tag of 0.
    TB_Zamek = new QToolButton(box);
    TB_Zamek->setObjectName(QStringLiteral("TB_Zamek"));
    TB_Zamek->setIcon(IL_Zamek[1]);
    TB_Zamek->setAutoRaise(true);
    TB_Zamek->setProperty("Tag", 0);
    grid->addWidget(TB_Zamek, 3, 4);
    connect(TB_Zamek, &QToolButton::clicked, this, [this] { TB_ZamekClick(); });
    v->addLayout(grid);

    CB_PrizpPoloze = new QCheckBox(QStringLiteral("Automaticky hlídat polohu objektů"), box);
    CB_PrizpPoloze->setObjectName(QStringLiteral("CB_PrizpPoloze"));
    v->addWidget(CB_PrizpPoloze);

    P_Rezy = new QFrame(box);
    P_Rezy->setObjectName(QStringLiteral("P_Rezy"));
    auto* rv = new QVBoxLayout(P_Rezy);
    rv->setContentsMargins(0, 6, 0, 0);
    // All three buttons share P_Rezy as parent, so Qt's automatic exclusivity lets only one be
    // checked; "all sections" starts checked.
    auto radio = [&](const char* name, const char* text) {
        auto* rb = new QRadioButton(QString::fromUtf8(text), P_Rezy);
        rb->setObjectName(QString::fromLatin1(name));
        rv->addWidget(rb);
        return rb;
    };
    RB_RezyVse = radio("RB_RezyVse", "Zobrazit všechny řezy");
    RB_JedenRez = radio("RB_JedenRez", "Zobrazit jeden řez");
    RB_RezyOdDo = radio("RB_RezyOdDo", "Zobrazit řezy od vrstvy do vrstvy");
    RB_RezyVse->setChecked(true);
    // Builds one row: caption, integer edit that accepts no minus and no empty text and starts at
    // 1, and a slider starting at 1. Only the minimum is set, so the slider's maximum stays at
    // Qt's default of 99.
    auto range = [&](const char* caption, const char* edit, const char* track, QSlider*& slider) {
        auto* r = new QHBoxLayout;
        auto* l = Label(QString::fromLatin1(caption), P_Rezy);
        l->setFixedWidth(70);
        r->addWidget(l);
        auto* e = new controls::TRealEdit(P_Rezy);
        e->setObjectName(QString::fromLatin1(edit));
        e->SetDialogs(dialogs_.get());
        e->SetTypeEdit(controls::TTypeEdit::teInteger);
        e->SetEnableMinus(false);
        e->SetEnableEmpty(false);
        e->SetArrowLikeTab(false);
        e->setText(QStringLiteral("1"));
        e->setFixedWidth(56);
        r->addWidget(e);
        slider = new QSlider(Qt::Horizontal, P_Rezy);
        slider->setObjectName(QString::fromLatin1(track));
        slider->setMinimum(1);
        slider->setValue(1);
        r->addWidget(slider, 1);
        rv->addLayout(r);
        return e;
    };
    E_VrstvaOd = range("Od vrstvy:", "E_VrstvaOd", "TB_VrstvaOd", TB_VrstvaOd);
    E_VrstvaDo = range("Do vrstvy:", "E_VrstvaDo", "TB_VrstvaDo", TB_VrstvaDo);
    // The section controls start hidden.
    P_Rezy->hide();
    v->addWidget(P_Rezy);
    v->addStretch(0);

    // The box is installed only once it is filled.
    SB_Modely->setWidget(box);
}

void TForm1::BuildParameterPage()
{
    TS_Nast3Dtisk = new QWidget;
    TS_Nast3Dtisk->setObjectName(QStringLiteral("TS_Nast3Dtisk"));
    // Each hook captures this, so TParametry calls back into the form for dialogs, the settings
    // path, status text, drawing the build area and the ISO view.
    TParametry::THooks hooks;
    hooks.Dialogs = [this]() -> platform::TDialogs& { return Dialogs(); };
    // The path is worked out at each call from ParSW.SystCesta, so a change of that setting
    // reaches the next call.
    hooks.CestaNastaveni = [this] {
        std::string p;
        CestaNastaveni(ParSW.SystCesta, p);
        return p;
    };
    // Repaints at once, so the text shows while a long task still holds the event loop, the same
    // way ZapisGKod paints its status line.
    hooks.Info = [this](const std::string& text) {
        InfoPanel->setText(QString::fromStdString(text));
        InfoPanel->repaint();
    };
    hooks.KresliProstor = [this](const core::TProstor& p) { KresliProstor(p); };
    hooks.NastavPohledISO = [this] { NastavPohled(ModelCube, 3); };
    // Par owns the parameter page's controls; ScrollBox and CB_Profily are plain pointers into it,
    // and TB_NCkod1Click reads the profile name from CB_Profily.
    Par = std::make_unique<TParametry>(TS_Nast3Dtisk, std::move(hooks));
    ScrollBox = Par->ScrollBox;
    CB_Profily = Par->CB_Profily;
}

void TForm1::BuildProgramPage()
{
    TS_NastPrg = new QWidget;
    TS_NastPrg->setObjectName(QStringLiteral("TS_NastPrg"));
    auto* v = new QVBoxLayout(TS_NastPrg);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(6);

    v->addWidget(Label(QStringLiteral("Manipulace s CAD daty:"), TS_NastPrg, true));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setContentsMargins(16, 0, 0, 0);
    grid->addWidget(Label(QStringLiteral("Tlačítka myši:"), TS_NastPrg), 0, 1, 1, 3);
    grid->addWidget(Label(QStringLiteral("+ speciální klávesy:"), TS_NastPrg), 0, 5, 1, 3);
    // Four actions by six buttons or keys. Defaults from ticked: move view with the middle button,
    // rotate with the right one, select objects with the left one plus CTRL, move objects with the
    // left one plus SHIFT.
    const char* rowCaptions[4] = {"Posun:", "Rotace:", "Výběr objektů:", "Posun objektů:"};
    const char* rowNames[4] = {"Posun", "Rotace", "VybMesh", "PosMesh"};
    const char* members[6] = {"L", "M", "R", "A", "C", "S"};
    const char* captions[6] = {"levé", "prostřední", "pravé", "ALT", "CTRL", "SHIFT"};
    const bool ticked[4][6] = {{false, true, false, false, false, false},
                               {false, false, true, false, false, false},
                               {true, false, false, false, true, false},
                               {true, false, false, false, false, true}};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(Label(QString::fromUtf8(rowCaptions[r]), TS_NastPrg), r + 1, 0);
        for (int m = 0; m < 6; ++m) {
            auto* cb = new QCheckBox(QString::fromUtf8(captions[m]), TS_NastPrg);
            // Names such as CB_Posun_L or CB_PosMesh_S, from the row name and the button or key
            // letter.
            cb->setObjectName(QStringLiteral("CB_%1_%2").arg(QLatin1String(rowNames[r]), QLatin1String(members[m])));
            cb->setChecked(ticked[r][m]);
            // Every box runs the same handler, which can read all of them through CB_Mys.
            connect(cb, &QCheckBox::clicked, this, [this] { CB_CADmanClick(); });
            // Mouse buttons go to columns 1 to 3 and keys to 5 to 7, under their spanned headers;
            // column 4 stays empty as a gap of at least 24 px, and column 8 takes the spare width.
            grid->addWidget(cb, r + 1, m < 3 ? m + 1 : m + 2);
            CB_Mys[r][m] = cb;
        }
    }
    grid->setColumnMinimumWidth(4, 24);
    grid->setColumnStretch(8, 1);
    v->addLayout(grid);

    auto* zoom = new QHBoxLayout;
    zoom->setContentsMargins(16, 0, 0, 0);
    zoom->addWidget(Label(QStringLiteral("Zoom:"), TS_NastPrg));
    CB_Zoom = new QCheckBox(QStringLiteral("otočit směr kolečka myši"), TS_NastPrg);
    CB_Zoom->setObjectName(QStringLiteral("CB_Zoom"));
    CB_Zoom->setChecked(true);
    connect(CB_Zoom, &QCheckBox::clicked, this, [this] { CB_ZoomClick(); });
    zoom->addWidget(CB_Zoom);
    zoom->addStretch(1);
    v->addLayout(zoom);

    v->addSpacing(8);
    v->addWidget(Label(QStringLiteral("3D zobrazení:"), TS_NastPrg, true));
    CB_OrtoProjekce = new QCheckBox(QStringLiteral("Rovnoběžná projekce"), TS_NastPrg);
    CB_OrtoProjekce->setObjectName(QStringLiteral("CB_OrtoProjekce"));
    CB_OrtoProjekce->setChecked(true);
    connect(CB_OrtoProjekce, &QCheckBox::clicked, this, [this] { CB_OrtoProjekceClick(); });
    auto* orto = new QHBoxLayout;
    orto->setContentsMargins(16, 0, 0, 0);
    orto->addWidget(CB_OrtoProjekce);
    orto->addStretch(1);
    v->addLayout(orto);

    v->addSpacing(8);
    v->addWidget(Label(QStringLiteral("Cesta ukládání tiskových profilů a nastavení programu:"), TS_NastPrg, true));
    auto* where = new QWidget(TS_NastPrg);
    auto* wv = new QVBoxLayout(where);
    wv->setContentsMargins(16, 0, 0, 0);
    // Both buttons share the parent where, so only one can be checked; both run RB_AppDataClick,
    // which therefore handles either choice. The application folder starts selected.
    RB_AppData = new QRadioButton(QStringLiteral("Systémová cesta v profilu uživatele \\ Data aplikací"), where);
    RB_AppData->setObjectName(QStringLiteral("RB_AppData"));
    RB_CestaPrg = new QRadioButton(QStringLiteral("Složka aplikace (nemusí být kompatibilní s Windows 10 a vyšší)"), where);
    RB_CestaPrg->setObjectName(QStringLiteral("RB_CestaPrg"));
    RB_CestaPrg->setChecked(true);
    connect(RB_AppData, &QRadioButton::clicked, this, [this] { RB_AppDataClick(); });
    connect(RB_CestaPrg, &QRadioButton::clicked, this, [this] { RB_AppDataClick(); });
    wv->addWidget(RB_AppData);
    wv->addWidget(RB_CestaPrg);
    v->addWidget(where);
    v->addStretch(1);
}

void TForm1::BuildBottomBars(QWidget* parent)
{
    // The figure bar starts hidden, along with its "more data" cell.
    PanelCisel = new QFrame(parent);
    PanelCisel->setObjectName(QStringLiteral("PanelCisel"));
    PanelCisel->setFixedHeight(25);
    PanelCisel->setFrameShape(QFrame::StyledPanel);
    PanelCisel->setFont(PixelFont(13, true));
    auto* h = new QHBoxLayout(PanelCisel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // Each cell is a framed caption with a value label stretched to the right; the value starts as
    // "0 ", its trailing space keeping the digits off the frame.
    auto figure = [&](const QString& caption, int width, const char* name) {
        auto* cell = new QFrame(PanelCisel);
        cell->setFrameShape(QFrame::StyledPanel);
        cell->setMinimumWidth(width);  // wider fonts than the original's must not clip the caption
        auto* ch = new QHBoxLayout(cell);
        ch->setContentsMargins(0, 0, 2, 0);
        auto* c = new QLabel(caption, cell);
        ch->addWidget(c);
        auto* value = new QLabel(QStringLiteral("0 "), cell);
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ch->addWidget(value, 1);
        h->addWidget(cell);
        return value;
    };
    L_Trojuhelniku = figure(QStringLiteral("  Počet trojůhelníků:"), 200, "L_Trojuhelniku");
    L_VelX = figure(QStringLiteral("  Rozměr X:"), 140, "L_VelX");
    L_VelY = figure(QStringLiteral("  Rozměr Y:"), 140, "L_VelY");
    L_VelZ = figure(QStringLiteral("  Rozměr Z:"), 140, "L_VelZ");
    h->addSpacing(20);
    P_Stat = new QLabel(QStringLiteral("Další data..."), PanelCisel);
    P_Stat->setObjectName(QStringLiteral("P_Stat"));
    P_Stat->setFixedWidth(100);
    P_Stat->setAlignment(Qt::AlignCenter);
    P_Stat->setFrameShape(QFrame::StyledPanel);
    P_Stat->setCursor(Qt::PointingHandCursor);
    P_Stat->hide();
    h->addWidget(P_Stat);
    h->addStretch(1);
    PanelCisel->hide();

    // The panel's text changes at every slicing pass: in a layout, each
    // change would measure the text and lay the window out again.
    auto* holder = new TBezRozvrzeni(parent);
    // The holder has no layout; TBezRozvrzeni::resizeEvent gives InfoPanel the holder's full
    // rectangle at each resize, and both are 25 px tall.
    holder->setFixedHeight(25);
    InfoPanel = new QLabel(holder);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedHeight(25);
    InfoPanel->setFont(PixelFont(13, true));
    InfoPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InfoPanel->setFrameShape(QFrame::StyledPanel);
}

}  // namespace ui
