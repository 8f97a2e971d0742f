// Picking and dragging in the 3D view with real mouse events, delivered to
// the main window's native window as the window system does.
#include "controls/RealEdit.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "support/TestWindow.h"
#include "workbench/core/Modely.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using scene::TVector3f;

const std::string kCube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";  // 0..10 mm
constexpr float kPi = 3.14159265358979f;

class MysUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        form = std::move(win.form);
        // Two cubes side by side: model 0 at X 0..10, model 1 at X 30..40.
        form->NactiSTL(kCube);
        form->NactiSTL(kCube);
        ASSERT_EQ(form->Modely->MeshList.size(), 2u);
        Place(1, "30", "0", "0");
        Top(scene::csOrthogonal);
    }

    core::TMesh& M(int i) { return *form->Modely->MeshList.at(static_cast<size_t>(i)); }
    bool Selected(int i) { return form->LB_Mesh->item(i)->isSelected(); }
    bool Outlined(int i) { return M(i).MeshObal->Visible; }

    // Selects models through the list, as a click on its entries would.
    void SelectOnly(std::initializer_list<int> rows)
    {
        form->LB_Mesh->clearSelection();
        for (int r : rows) form->LB_Mesh->item(r)->setSelected(true);
    }
    // Puts model i alone at X, Y, Z through the placement boxes.
    void Place(int i, const char* x, const char* y, const char* z)
    {
        SelectOnly({i});
        form->E_PolX->setText(QString::fromLatin1(x));
        form->E_PolY->setText(QString::fromLatin1(y));
        form->E_PolZ->setText(QString::fromLatin1(z));
    }

    // Looking straight down at (20, 5, 0): orthographic at 2 pixels a
    // millimetre, or in perspective from 300 mm above.
    void Top(scene::TCameraStyle style)
    {
        scene::TCamera& c = *form->Camera;
        c.CameraStyle = style;
        c.FocalLength = style == scene::csOrthogonal ? 0.1f : 100.0f;
        form->TargetCube->SetPosition(20, 5, 0);
        c.SetDirection({0, 0, -1});
        c.SetUp({0, 1, 0});
        c.SetPosition(20, 5, style == scene::csOrthogonal ? 10000.0f : 300.0f);
    }

    // The viewer pixel (Y downward) that shows a world point.
    QPoint Pixel(TVector3f p)
    {
        const TVector3f s = form->SceneViewer->WorldToScreen(p);
        return {static_cast<int>(std::lround(s.X)), form->SceneViewer->height() - static_cast<int>(std::lround(s.Y))};
    }

    // Events far apart in time, across tests too, so that no two clicks make
    // a double click unless asked for (gap in milliseconds).
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos, int gap = 1000)
    {
        QWindow* w = form->windowHandle();
        const QPointF local = form->SceneViewer->mapTo(form.get(), QPointF(pos));
        static int timestamp = 0;
        timestamp += gap;
        qt_handleMouseEvent(w, local, w->mapToGlobal(local), buttons_, button, type, mods, timestamp);
    }
    void Press(Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos)
    {
        buttons_ |= b;
        Send(QEvent::MouseButtonPress, b, mods, pos);
    }
    void Move(Qt::KeyboardModifiers mods, QPoint pos) { Send(QEvent::MouseMove, Qt::NoButton, mods, pos); }
    void Release(Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos)
    {
        buttons_ &= ~Qt::MouseButtons(b);
        Send(QEvent::MouseButtonRelease, b, mods, pos);
    }
    void DoubleClick(Qt::KeyboardModifiers mods, QPoint pos)
    {
        buttons_ = Qt::LeftButton;
        Send(QEvent::MouseButtonPress, Qt::LeftButton, mods, pos);
        for (auto type : {QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            buttons_ = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            Send(type, Qt::LeftButton, mods, pos, 20);
        }
    }
    void Click(Qt::KeyboardModifiers mods, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        Press(b, mods, pos);
        Release(b, mods, pos);
    }
    // A drag from one point through others, each step one move event.
    void Drag(Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint from, std::initializer_list<QPoint> steps)
    {
        Press(b, mods, from);
        QPoint at = from;
        for (QPoint s : steps) Move(mods, at = s);
        Release(b, mods, at);
    }

    QStringList Boxes()
    {
        QStringList r;
        for (auto* b : {form->E_PolX, form->E_PolY, form->E_PolZ, form->E_RotX, form->E_RotY, form->E_RotZ,
                        form->E_MerX, form->E_MerY, form->E_MerZ})
            r << b->text();
        return r << form->L_Trojuhelniku->text() << form->L_VelX->text() << form->L_VelY->text()
                 << form->L_VelZ->text();
    }

    // Centres of the two cubes' tops, and a point over nothing.
    const TVector3f kCube0{5, 5, 10}, kCube1{35, 5, 10}, kEmpty{20, 40, 0};

    TTestWindow win;
    std::unique_ptr<ui::TForm1> form;
    Qt::MouseButtons buttons_;
};

TEST_F(MysUiTest, PlainAndCtrlClicksWithTheDefaultSets)
{
    Click(Qt::NoModifier, Pixel(kCube0));
    EXPECT_TRUE(Selected(0));
    EXPECT_FALSE(Selected(1));
    EXPECT_TRUE(Outlined(0));
    EXPECT_FALSE(Outlined(1));
    EXPECT_EQ(form->E_PolX->text(), "0.000") << "the selection display ran";

    Click(Qt::ControlModifier, Pixel(kCube1));
    EXPECT_TRUE(Selected(0) && Selected(1));
    EXPECT_TRUE(Outlined(0) && Outlined(1));
    EXPECT_EQ(form->E_PolX->text(), "") << "the two differ in X";

    Click(Qt::ControlModifier, Pixel(kCube0));
    EXPECT_FALSE(Selected(0));
    EXPECT_TRUE(Selected(1));
    EXPECT_FALSE(Outlined(0));
    EXPECT_EQ(form->E_PolX->text(), "30.000");

    // Ctrl into empty space, and states that match no set, change nothing.
    const QStringList boxes = Boxes();
    Click(Qt::ControlModifier, Pixel(kEmpty));
    Click(Qt::ShiftModifier, Pixel(kCube0));
    Click(Qt::NoModifier, Pixel(kCube0), Qt::RightButton);
    Click(Qt::ControlModifier | Qt::AltModifier, Pixel(kCube0));
    EXPECT_FALSE(Selected(0));
    EXPECT_TRUE(Selected(1));
    EXPECT_FALSE(Outlined(0));
    EXPECT_TRUE(Outlined(1));
    EXPECT_EQ(Boxes(), boxes);
}

TEST_F(MysUiTest, SecondPressOfADoubleClickPicksNothing)
{
    // It carries a state of its own that no set holds: a Ctrl double click
    // toggles the model once, a plain one selects it alone.
    SelectOnly({1});
    DoubleClick(Qt::ControlModifier, Pixel(kCube0));
    EXPECT_TRUE(Selected(0) && Selected(1));
    DoubleClick(Qt::NoModifier, Pixel(kCube1));
    EXPECT_FALSE(Selected(0));
    EXPECT_TRUE(Selected(1));
}

TEST_F(MysUiTest, PlainClickIntoEmptySpaceDeselectsButKeepsTheDisplay)
{
    Click(Qt::NoModifier, Pixel(kCube0));
    Click(Qt::ControlModifier, Pixel(kCube1));
    ASSERT_TRUE(Selected(0) && Selected(1));
    const QStringList boxes = Boxes();
    Click(Qt::NoModifier, Pixel(kEmpty));
    EXPECT_TRUE(form->LB_Mesh->selectedItems().isEmpty());
    EXPECT_FALSE(Outlined(0) || Outlined(1));
    EXPECT_EQ(Boxes(), boxes);
}

TEST_F(MysUiTest, NearerHitWinsInBothProjections)
{
    for (auto style : {scene::csOrthogonal, scene::csPerspective})
        for (int lifted : {0, 1}) {
            // Both at X 0..10, one of them from Z 20 up: seen from above it
            // is the nearer, whichever comes first in the list.
            Place(lifted, "0", "0", "20");
            Place(1 - lifted, "0", "0", "0");
            form->LB_Mesh->clearSelection();
            Top(style);
            Click(Qt::NoModifier, Pixel({5, 5, 30}));
            EXPECT_TRUE(Selected(lifted)) << style << " lifted " << lifted;
            EXPECT_FALSE(Selected(1 - lifted)) << style << " lifted " << lifted;
        }
    // Hidden models are picked too (slicing hides the models it builds).
    M(0).Mesh->Visible = false;
    M(1).Mesh->Visible = false;
    form->LB_Mesh->clearSelection();
    Click(Qt::NoModifier, Pixel({5, 5, 30}));
    EXPECT_EQ(form->LB_Mesh->selectedItems().size(), 1);
}

TEST_F(MysUiTest, ShiftDragMovesTheSelectedModelInTheBuildPlane)
{
    SelectOnly({0});
    const QPoint p = Pixel(kCube0);
    Press(Qt::LeftButton, Qt::ShiftModifier, p);
    EXPECT_TRUE(Selected(0)) << "Shift+left does not pick";
    // A jump of more than 50 pixels only records the position.
    Move(Qt::ShiftModifier, p + QPoint(51, 0));
    EXPECT_EQ(M(0).Posun.X, 0.0f);
    EXPECT_EQ(form->E_PolX->text(), "0.000");
    // 10 pixels right and 4 down at 2 pixels a millimetre.
    Move(Qt::ShiftModifier, p + QPoint(61, 4));
    Release(Qt::LeftButton, Qt::ShiftModifier, p + QPoint(61, 4));
    EXPECT_EQ(form->E_PolX->text(), "5.000");
    EXPECT_EQ(form->E_PolY->text(), "-2.000");
    EXPECT_EQ(form->E_PolZ->text(), "0.000");
    EXPECT_NEAR(M(0).Posun.X, 5, 1e-4);
    EXPECT_NEAR(M(0).Posun.Y, -2, 1e-4);
    EXPECT_EQ(M(0).Posun.Z, 0.0f);
    EXPECT_EQ(M(1).Posun.X, 30.0f) << "not selected";
    // The mesh moved with the record.
    scene::TVector4f mn, mx;
    core::MeshMinMax(M(0), mn, mx, true, true, false);
    EXPECT_NEAR(mn.X, 5, 1e-3);
    EXPECT_NEAR(mn.Y, -2, 1e-3);
}

TEST_F(MysUiTest, ShiftDragWithTwoModelsSharingX)
{
    Place(1, "0", "30", "0");
    SelectOnly({0, 1});
    ASSERT_EQ(form->E_PolX->text(), "0.000");
    ASSERT_EQ(form->E_PolY->text(), "");
    const QPoint p = Pixel(kCube0);
    Drag(Qt::LeftButton, Qt::ShiftModifier, p, {p + QPoint(10, 4)});
    // The shown X reaches both models once per selected model; the empty Y box
    // stays empty and each model moves once in Y.
    EXPECT_NEAR(M(0).Posun.X, 10, 1e-4);
    EXPECT_NEAR(M(1).Posun.X, 10, 1e-4);
    EXPECT_NEAR(M(0).Posun.Y, -2, 1e-4);
    EXPECT_NEAR(M(1).Posun.Y, 28, 1e-4);
    EXPECT_EQ(form->E_PolX->text(), "10.000");
    EXPECT_EQ(form->E_PolY->text(), "");
}

TEST_F(MysUiTest, MiddleDragPansCameraAndTargetTogether)
{
    const TVector3f cam0 = form->Camera->AbsolutePosition(), dir0 = form->Camera->ViewDirection();
    const TVector3f t0 = form->TargetCube->AbsolutePosition();
    const QPoint p = Pixel(kEmpty);
    Drag(Qt::MiddleButton, Qt::NoModifier, p, {p + QPoint(6, 2), p + QPoint(10, 4)});
    // The scene follows the pointer: the camera goes the other way.
    const TVector3f dc = form->Camera->AbsolutePosition() - cam0, dt = form->TargetCube->AbsolutePosition() - t0;
    EXPECT_NEAR(dt.X, -5, 1e-3);
    EXPECT_NEAR(dt.Y, 2, 1e-3);
    EXPECT_NEAR(dt.Z, 0, 1e-3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(dc[k], dt[k], 1e-3) << k;
        EXPECT_NEAR(form->Camera->ViewDirection()[k], dir0[k], 1e-6) << k;
    }
    EXPECT_EQ(M(0).Posun.X, 0.0f);
    EXPECT_EQ(M(1).Posun.X, 30.0f);
}

// A row with every box unticked is an empty set and switches its action off:
// hovering, whose state is empty too, moves nothing and turns nothing.
TEST_F(MysUiTest, EmptySetsMatchNoEvent)
{
    form->PageControl->setCurrentWidget(form->TS_NastPrg);
    QApplication::processEvents();
    for (const char* name : {"CB_PosMesh_L", "CB_PosMesh_S", "CB_Posun_M", "CB_Rotace_R"}) {
        auto* cb = form->findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(cb, nullptr) << name;
        QTest::mouseClick(cb, Qt::LeftButton, Qt::NoModifier, QPoint(6, cb->height() / 2));
        ASSERT_FALSE(cb->isChecked()) << name;
    }
    ASSERT_TRUE(form->ParSWValue().PosunMesh.Empty());
    ASSERT_TRUE(form->ParSWValue().Posun.Empty());
    ASSERT_TRUE(form->ParSWValue().Rotace.Empty());
    form->PageControl->setCurrentWidget(form->TS_CAD);
    QApplication::processEvents();

    for (auto style : {scene::csOrthogonal, scene::csPerspective}) {
        SCOPED_TRACE(style);
        Top(style);
        SelectOnly({0});
        const QStringList boxes = Boxes();
        const TVector3f cam0 = form->Camera->AbsolutePosition(), t0 = form->TargetCube->AbsolutePosition();
        const TVector3f up0 = form->Camera->ViewUp();
        // A plain hover in small steps across the view, with and without a
        // key, and a drag with a button that no set holds.
        QPoint at = Pixel(kCube0);
        Move(Qt::NoModifier, at);
        for (int i = 0; i < 20; ++i) Move(Qt::NoModifier, at += QPoint(7, 3));
        for (int i = 0; i < 5; ++i) Move(Qt::ShiftModifier, at += QPoint(-5, 2));
        Drag(Qt::LeftButton, Qt::NoModifier, at, {at + QPoint(5, 5), at + QPoint(10, 10)});
        EXPECT_EQ(M(0).Posun.X, 0.0f);
        EXPECT_EQ(M(0).Posun.Y, 0.0f);
        EXPECT_EQ(Boxes(), boxes);
        const TVector3f cam = form->Camera->AbsolutePosition(), t = form->TargetCube->AbsolutePosition();
        const TVector3f up = form->Camera->ViewUp();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cam[k], cam0[k]) << k;
            EXPECT_EQ(t[k], t0[k]) << k;
            EXPECT_EQ(up[k], up0[k]) << k;
        }
    }
    // The select row still works; the plain left drag above, a click into
    // empty space, deselected the model.
    Click(Qt::NoModifier, Pixel(kCube1));
    EXPECT_TRUE(Selected(1));
}

// Stored codes without any of the six members (64, 0) read as empty sets: a
// press of a button outside the six (the empty state) picks nothing either.
TEST(MysSettingsUiTest, StoredCodesWithoutMembersSwitchTheActionsOff)
{
    TTestWindow win;
    ASSERT_TRUE(win.tmp.isValid());
    std::filesystem::create_directories(std::filesystem::path(win.SettingsFile()).parent_path());
    {
        std::ofstream f(win.SettingsFile());
        f << "[nast_prg]\nAppData=1\nPosun=64\nRotace=0\nVyberObj=128\nPosunObj=64\n";
    }
    ASSERT_TRUE(win.Open());
    ui::TForm1& form = *win.form;
    for (const char* row : {"Posun", "Rotace", "VybMesh", "PosMesh"})
        for (const char* m : {"L", "M", "R", "A", "C", "S"}) {
            const QString name = QStringLiteral("CB_%1_%2").arg(QLatin1String(row), QLatin1String(m));
            auto* cb = form.findChild<QCheckBox*>(name);
            ASSERT_NE(cb, nullptr) << name.toStdString();
            EXPECT_FALSE(cb->isChecked()) << name.toStdString();
        }
    form.NactiSTL(kCube);
    ASSERT_EQ(form.Modely->MeshList.size(), 1u);
    form.LB_Mesh->clearSelection();
    scene::TCamera& c = *form.Camera;
    c.CameraStyle = scene::csOrthogonal;
    c.FocalLength = 0.1f;
    form.TargetCube->SetPosition(5, 5, 0);
    c.SetDirection({0, 0, -1});
    c.SetUp({0, 1, 0});
    c.SetPosition(5, 5, 10000);
    const TVector3f cam0 = c.AbsolutePosition();
    const TVector3f s = form.SceneViewer->WorldToScreen({5, 5, 10});
    QPoint at(static_cast<int>(std::lround(s.X)), form.SceneViewer->height() - static_cast<int>(std::lround(s.Y)));

    QWindow* w = form.windowHandle();
    int timestamp = 0;
    auto send = [&](QEvent::Type type, Qt::MouseButtons held, Qt::MouseButton b) {
        const QPointF local = form.SceneViewer->mapTo(&form, QPointF(at));
        qt_handleMouseEvent(w, local, w->mapToGlobal(local), held, b, type, Qt::NoModifier, timestamp += 1000);
    };
    send(QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton, Qt::BackButton);
    EXPECT_TRUE(form.LB_Mesh->selectedItems().isEmpty());
    form.LB_Mesh->item(0)->setSelected(true);
    for (int i = 0; i < 10; ++i) {
        at += QPoint(6, -4);
        send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    }
    const core::TMesh& m = *form.Modely->MeshList.front();
    EXPECT_EQ(m.Posun.X, 0.0f);
    EXPECT_EQ(m.Posun.Y, 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.AbsolutePosition()[k], cam0[k]) << k;
}

// Orbiting needs a viewer whose smaller side is 600 pixels.
class OrbitUiTest : public MysUiTest {
protected:
    void SetUp() override
    {
        MysUiTest::SetUp();
        form->P_NC_kod->setFixedHeight(40);
        form->SceneViewer->setFixedHeight(600);
        form->resize(1200, 790);
        QApplication::processEvents();
        ASSERT_EQ(std::min(form->SceneViewer->width(), form->SceneViewer->height()), 600);
        ASSERT_GT(form->SceneViewer->width(), 600);
    }
    // Seen from the front, 1000 mm away, Z up.
    void Front()
    {
        scene::TCamera& c = *form->Camera;
        c.CameraStyle = scene::csPerspective;
        c.FocalLength = 1000;
        form->TargetCube->SetPosition(0, 0, 0);
        c.SetDirection({0, 1, 0});
        c.SetUp({0, 0, 1});
        c.SetPosition(0, -1000, 0);
    }
};

TEST_F(OrbitUiTest, RightDragOfTenPixelsTurnsThreeThenTenDegrees)
{
    // From the front both steps turn about the vertical: 3 + 10 degrees.
    Front();
    const QPoint p(300, 300);
    Drag(Qt::RightButton, Qt::NoModifier, p, {p - QPoint(10, 0)});
    TVector3f c = form->Camera->AbsolutePosition();
    EXPECT_NEAR(std::atan2(c.X, -c.Y) * 180 / kPi, 13, 1e-3);
    EXPECT_NEAR(c.Z, 0, 1e-3);
    EXPECT_NEAR(scene::VectorLength(c), 1000, 1e-2);

    // From a raised camera the two steps turn about different axes: the
    // first about the camera's own up by 3 degrees, the second about Z by 10.
    scene::TDummyCube group;
    auto* ref = new scene::TCamera(&group);
    auto* refTarget = new scene::TDummyCube(&group);
    ref->TargetObject = refTarget;
    for (scene::TCamera* cam : {form->Camera, ref}) {
        cam->SetPosition(-600, -700, 500);
        cam->SetDirection(scene::VectorNormalize({600, 700, -500}));
        cam->SetUp({0, 0, 1});
    }
    ref->MoveAllAroundTarget(0, 3);
    ref->MoveAroundTarget(0, 10);
    Drag(Qt::RightButton, Qt::NoModifier, p, {p - QPoint(10, 0)});
    c = form->Camera->AbsolutePosition();
    const TVector3f r = ref->AbsolutePosition();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], r[k], 1e-2) << k;
    EXPECT_NEAR(form->TargetCube->AbsolutePosition().X, 0, 1e-6) << "the target stays";
}

TEST_F(OrbitUiTest, EqualSetsForPanAndOrbitDoBoth)
{
    // Orbit on the middle button too, set as a user does.
    form->PageControl->setCurrentWidget(form->TS_NastPrg);
    QApplication::processEvents();
    for (const char* name : {"CB_Rotace_R", "CB_Rotace_M"}) {
        auto* cb = form->findChild<QCheckBox*>(QString::fromLatin1(name));
        QTest::mouseClick(cb, Qt::LeftButton, Qt::NoModifier, QPoint(6, cb->height() / 2));
    }
    ASSERT_EQ(form->ParSWValue().Rotace, form->ParSWValue().Posun);
    form->PageControl->setCurrentWidget(form->TS_CAD);
    QApplication::processEvents();

    Front();
    const QPoint p(300, 300);
    Drag(Qt::MiddleButton, Qt::NoModifier, p, {p + QPoint(10, 0)});
    // The pan moved the target; the orbit turned the camera's view.
    EXPECT_LT(form->TargetCube->AbsolutePosition().X, -1);
    const TVector3f d = form->Camera->ViewDirection();
    EXPECT_GT(std::abs(std::atan2(d.X, d.Y)) * 180 / kPi, 12);
}

}  // namespace
