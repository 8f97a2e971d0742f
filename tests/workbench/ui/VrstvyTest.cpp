// The layer view range on the real controls: typing, arrow keys, track
// bars, radio buttons and slicing again.
#include "controls/RealEdit.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "support/TestWindow.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QFrame>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

namespace {

// The cube is 10 mm tall, so a 0.25 mm layer height gives 10 / 0.25 = 40 layers and 2.5 mm gives
// 4; the slicing tests below expect exactly those counts.
const std::string kCube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";  // 0..10 mm

// Each test gets a freshly opened window. The form is moved out of the test window so the test
// owns it, and the recorded dialogs are cleared so that messages from opening never count against
// a test.
class VrstvyUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        form = std::move(win.form);
        win.dialogs->Clear();
    }

    // A head-path list of PerLayer entries on each of the layers 1 .. Layers
    // but those in Skip, shown as slicing leaves it.
    void MakeLines(int Layers, int PerLayer, std::set<int> Skip = {})
    {
        // Called first so that each call starts from an empty path list; the track-bar test calls
        // MakeLines three times in one form.
        form->UvolniDrahy();
        for (int v = 1; v <= Layers; ++v) {
            if (Skip.count(v)) continue;
            for (int k = 0; k < PerLayer; ++k) {
                auto* L = new scene::TLines(form->ModelCube);
                // Each entry is a line at height v * 0.2 from (0, 0) to (10, k), so layer 3 with k
                // = 1 runs from (0, 0, 0.6) to (10, 1, 0.6).
                L->AddNode(0, 0, v * 0.2f);
                L->AddNode(10, k, v * 0.2f);
                // The second field holds the layer number v, which Shown reads back as Vrstva.
                form->Lines.push_back({L, v, 1, v * 0.2, 10});
            }
        }
        form->P_Rezy->show();
        // The handler is called directly, so the list starts in all-layers mode as slicing leaves
        // it, without a mouse click.
        form->RB_RezyVseClick(form.get());
    }
    void Slice(const char* layerHeight)
    {
        // Layer height and STL tolerance are set through their named boxes before the slice button
        // is clicked, as a user would enter them.
        form->Par->Edit("E_Tloustka")->setText(QString::fromLatin1(layerHeight));
        form->Par->Edit("E_TolSTL")->setText(QStringLiteral("0.04"));
        form->TB_STLrezy->click();
        ASSERT_FALSE(form->Lines.empty());
    }

    // The layers with a visible entry; -1 marks an entry of a shown layer that is hidden.
    std::set<int> Shown()
    {
        std::set<int> r;
        // The first pass collects every layer with at least one visible entry.
        for (const ui::TLines& l : form->Lines)
            if (l.L->Visible) r.insert(l.Vrstva);
        // The second pass marks a partly shown layer. With three entries on layer 3 and one of
        // them hidden, the result is {-1, 3} rather than {3}, so it no longer equals Range(3, 3).
        for (const ui::TLines& l : form->Lines)
            if (!l.L->Visible && r.count(l.Vrstva)) r.insert(-1);
        return r;
    }
    static std::set<int> Range(int from, int to)
    {
        std::set<int> r;
        for (int v = from; v <= to; ++v) r.insert(v);
        return r;
    }

    // Clicks 6 px from the left edge at half height, so the click lands inside the button as a
    // user's would.
    static void ClickRadio(QRadioButton* rb) { QTest::mouseClick(rb, Qt::LeftButton, Qt::NoModifier, QPoint(6, rb->height() / 2)); }
    // Replaces a box's text by typing, one change per key.
    static void Type(controls::TRealEdit* box, const QString& text)
    {
        box->setFocus();
        // Selecting all lets the first key replace the old text. Each later key is a separate
        // change that the form applies at once.
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    QString Od() const { return form->E_VrstvaOd->text(); }
    QString Do() const { return form->E_VrstvaDo->text(); }
    std::vector<bool> Enabled() const
    {
        // The order is From box, From bar, To box, To bar. The expected vectors, such as {true,
        // true, false, false} in one-layer mode, rely on it.
        return {form->E_VrstvaOd->isEnabled(), form->TB_VrstvaOd->isEnabled(), form->E_VrstvaDo->isEnabled(),
                form->TB_VrstvaDo->isEnabled()};
    }

    TTestWindow win;
    // Declared after win, so the form is destroyed before the test window it came from.
    std::unique_ptr<ui::TForm1> form;
};

TEST_F(VrstvyUiTest, SlicingShowsAllLayersWithTheControlsDisabled)
{
    EXPECT_TRUE(form->E_VrstvaOd->AutoIncrement());
    EXPECT_TRUE(form->E_VrstvaDo->AutoIncrement());
    EXPECT_TRUE(form->P_Rezy->isHidden());
    form->NactiSTL(kCube);
    Slice("0.25");
    EXPECT_FALSE(form->P_Rezy->isHidden());
    EXPECT_TRUE(form->RB_RezyVse->isChecked());
    EXPECT_EQ(Od(), "1");
    EXPECT_EQ(Do(), "40");
    // In all-layers mode all four range controls are disabled.
    EXPECT_EQ(Enabled(), std::vector<bool>(4, false));
    EXPECT_EQ(Shown(), Range(1, 40));
    EXPECT_EQ(form->TB_VrstvaDo->maximum(), 40);
    EXPECT_EQ(form->TB_VrstvaDo->value(), 40);
    EXPECT_EQ(form->TB_VrstvaOd->value(), 1);
}

TEST_F(VrstvyUiTest, TrackBarsRunOverTheLayersWithATickEveryTenth)
{
    struct {
        int layers, frequency;
    } cases[] = {{25, 2}, {9, 0}, {1000, 100}};
    for (const auto& c : cases) {
        MakeLines(c.layers, 1);
        for (QSlider* tb : {form->TB_VrstvaOd, form->TB_VrstvaDo}) {
            EXPECT_EQ(tb->minimum(), 1) << c.layers;
            EXPECT_EQ(tb->maximum(), c.layers) << c.layers;
            EXPECT_EQ(tb->tickInterval(), c.frequency) << c.layers;
        }
        // Each new list moves the To bar to the last layer.
        EXPECT_EQ(form->TB_VrstvaDo->value(), c.layers);
    }
}

TEST_F(VrstvyUiTest, TypedBoundsArePulledIntoTheLayersAndTheEditedOneGivesWay)
{
    MakeLines(40, 2);
    ClickRadio(form->RB_RezyOdDo);
    EXPECT_EQ(Enabled(), std::vector<bool>(4, true));
    EXPECT_TRUE(form->E_VrstvaOd->hasFocus());
    Type(form->E_VrstvaOd, "0");
    // Typing 0 is pulled up to the first layer, and 999 is pulled down to the last, 40; the bar
    // follows the box.
    EXPECT_EQ(Od(), "1");
    Type(form->E_VrstvaOd, "999");
    EXPECT_EQ(Od(), "40");
    EXPECT_EQ(form->TB_VrstvaOd->value(), 40);

    Type(form->E_VrstvaOd, "1");
    Type(form->E_VrstvaDo, "10");
    Type(form->E_VrstvaOd, "15");
    // From 15 above To 10: the box being edited gives way, so From drops to 10 and To stays.
    EXPECT_EQ(Od(), "10");
    EXPECT_EQ(Do(), "10");
    Type(form->E_VrstvaOd, "8");
    Type(form->E_VrstvaDo, "5");
    // To 5 below From 8: this time To is the edited box, so it is raised to 8.
    EXPECT_EQ(Do(), "8");
    EXPECT_EQ(Shown(), Range(8, 8));
    // Each key updates: typing 12 would pass through 1, which gives way to 8
    // at once, so the user steps up instead.
    Type(form->E_VrstvaDo, "12");
    // The second key lands on the already corrected text, and the result is clamped to the last
    // layer, 40.
    EXPECT_EQ(Do(), "40");
    Type(form->E_VrstvaDo, "8");
    // Each Up press steps one layer, 8 to 12.
    for (int i = 0; i < 4; ++i) QTest::keyClick(form->E_VrstvaDo, Qt::Key_Up);
    EXPECT_EQ(Do(), "12");
    EXPECT_EQ(Shown(), Range(8, 12));

    // A track bar writes its box, which updates the range.
    form->TB_VrstvaDo->setFocus();
    // Right on the focused bar steps it from 12 to 13, and that step writes the To box.
    QTest::keyClick(form->TB_VrstvaDo, Qt::Key_Right);
    EXPECT_EQ(Do(), "13");
    EXPECT_EQ(Shown(), Range(8, 13));
    // Dragging From to 30 past To 13 makes From give way: both its box and its bar snap back to
    // 13.
    form->TB_VrstvaOd->setValue(30);
    EXPECT_EQ(Od(), "13") << "the dragged bound gives way";
    EXPECT_EQ(form->TB_VrstvaOd->value(), 13);
    EXPECT_EQ(Shown(), Range(13, 13));
}

TEST_F(VrstvyUiTest, ArrowKeysStepThePastTheEndsBackIntoTheLayers)
{
    MakeLines(40, 1);
    ClickRadio(form->RB_RezyOdDo);
    form->E_VrstvaDo->setFocus();
    // At either end an arrow or PageUp stays on the last or first layer instead of leaving the
    // range, and no message box comes up.
    QTest::keyClick(form->E_VrstvaDo, Qt::Key_Up);
    EXPECT_EQ(Do(), "40");
    QTest::keyClick(form->E_VrstvaDo, Qt::Key_Down);
    EXPECT_EQ(Do(), "39");
    QTest::keyClick(form->E_VrstvaDo, Qt::Key_PageUp);
    QTest::keyClick(form->E_VrstvaDo, Qt::Key_PageUp);
    EXPECT_EQ(Do(), "40");
    EXPECT_EQ(Shown(), Range(1, 40));
    form->E_VrstvaOd->setFocus();
    QTest::keyClick(form->E_VrstvaOd, Qt::Key_Down);
    EXPECT_EQ(Od(), "1");
    EXPECT_TRUE(win.dialogs->Messages.empty());
}

TEST_F(VrstvyUiTest, OneLayerModeShowsExactlyThatLayer)
{
    // Layer 5 is skipped, so one-layer mode can land on a layer with no entry.
    MakeLines(10, 3, {5});
    ClickRadio(form->RB_JedenRez);
    // One-layer mode enables only the From controls; To copies From.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(form->E_VrstvaOd->hasFocus());
    EXPECT_EQ(Shown(), Range(1, 1));
    Type(form->E_VrstvaOd, "3");
    EXPECT_EQ(Do(), "3");
    EXPECT_EQ(form->TB_VrstvaDo->value(), 3);
    EXPECT_EQ(Shown(), Range(3, 3));
    Type(form->E_VrstvaOd, "5");
    EXPECT_EQ(Do(), "5");
    EXPECT_TRUE(Shown().empty()) << "layer 5 has no entry";
    form->TB_VrstvaOd->setValue(7);
    EXPECT_EQ(Od(), "7");
    EXPECT_EQ(Do(), "7");
    EXPECT_EQ(Shown(), Range(7, 7));
}

TEST_F(VrstvyUiTest, AnEmptiedBoxChangesNothingUntilItIsLeft)
{
    MakeLines(40, 1);
    ClickRadio(form->RB_RezyOdDo);
    Type(form->E_VrstvaDo, "20");
    Type(form->E_VrstvaOd, "8");
    form->E_VrstvaOd->setFocus();
    form->E_VrstvaOd->selectAll();
    QTest::keyClick(form->E_VrstvaOd, Qt::Key_Backspace);
    // An emptied box is not applied: the range and the bar keep 8.
    EXPECT_EQ(Od(), "");
    EXPECT_EQ(Do(), "20");
    EXPECT_EQ(Shown(), Range(8, 20));
    EXPECT_EQ(form->TB_VrstvaOd->value(), 8);
    // Leaving it makes it 0, which the update turns into the first layer.
    form->E_VrstvaDo->setFocus();
    EXPECT_EQ(Od(), "1");
    EXPECT_EQ(Shown(), Range(1, 20));
}

TEST_F(VrstvyUiTest, SlicingAgainKeepsTheSelectedRadioButton)
{
    form->NactiSTL(kCube);
    Slice("2.5");
    ClickRadio(form->RB_JedenRez);
    Type(form->E_VrstvaOd, "3");
    // Slicing again at 2.5 mm keeps the checked radio button but resets From to 1; To follows From
    // here, and in range mode To goes to the last layer, 4.
    Slice("2.5");
    // All four controls disabled, but one-layer mode still ties Do to Od.
    EXPECT_TRUE(form->RB_JedenRez->isChecked());
    EXPECT_EQ(Enabled(), std::vector<bool>(4, false));
    EXPECT_EQ(Od(), "1");
    EXPECT_EQ(Do(), "1");
    EXPECT_EQ(Shown(), Range(1, 1));

    ClickRadio(form->RB_RezyOdDo);
    Type(form->E_VrstvaOd, "2");
    Type(form->E_VrstvaDo, "3");
    Slice("2.5");
    EXPECT_TRUE(form->RB_RezyOdDo->isChecked());
    EXPECT_EQ(Enabled(), std::vector<bool>(4, false));
    EXPECT_EQ(Od(), "1");
    EXPECT_EQ(Do(), "4");
    EXPECT_EQ(Shown(), Range(1, 4));
}

TEST_F(VrstvyUiTest, WithoutHeadPathsOnlyTheTrackBarsCopyTheirPosition)
{
    MakeLines(20, 1);
    ClickRadio(form->RB_RezyOdDo);
    Type(form->E_VrstvaOd, "4");
    form->UvolniDrahy();
    ClickRadio(form->RB_RezyVse);
    // With no paths the radio clicks leave all four controls enabled.
    EXPECT_EQ(Enabled(), std::vector<bool>(4, true)) << "the radio handlers do nothing";
    Type(form->E_VrstvaOd, "9");
    EXPECT_EQ(Od(), "9");
    // A typed box no longer moves its bar, but a bar still writes its box, and the bar maximum
    // keeps the old 20 layers.
    EXPECT_EQ(form->TB_VrstvaOd->value(), 4);
    form->TB_VrstvaDo->setValue(17);
    EXPECT_EQ(Do(), "17");
    EXPECT_EQ(form->TB_VrstvaDo->maximum(), 20);
}

TEST_F(VrstvyUiTest, SwitchingTheRangeOnlyFlipsVisibility)
{
    MakeLines(30, 4);
    scene::TSceneViewer* v = form->SceneViewer;
    // Grabbing the framebuffer forces a draw, so every path is uploaded before the byte count is
    // read.
    v->grabFramebuffer();
    const std::uint64_t uploaded = v->UploadedBytes();
    ASSERT_GT(uploaded, 0u);
    ClickRadio(form->RB_JedenRez);
    v->grabFramebuffer();
    ClickRadio(form->RB_RezyVse);
    v->grabFramebuffer();
    EXPECT_EQ(v->UploadedBytes(), uploaded) << "hidden paths keep their buffers";

    // The simulation shows or hides everything; the next update restores the range.
    ClickRadio(form->RB_JedenRez);
    // Showing or hiding all paths ignores the one-layer range; only the change handler, called
    // directly, brings back layer 1 alone.
    form->ZobrazDrahy(true);
    EXPECT_EQ(Shown(), Range(1, 30));
    form->ZobrazDrahy(false);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Od(), "1");
    form->E_VrstvaOdDoChange(form.get());
    EXPECT_EQ(Shown(), Range(1, 1));
}

}  // namespace
