// The G-code commands in the window: what they paint while they write.
#include "controls/RealEdit.h"
#include "scene/gl/SceneViewer.h"
#include "support/TestWindow.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kCube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";  // 0..10 mm

class GKodPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.Open());
        form = win.form.get();
        Par("E_Tloustka", "0.05");  // 200 layers of the 10 mm cube
        Par("E_TolSTL", "0.04");
        Par("E_ZdvihZ", "1");
        Par("E_Dtrysky", "1");
        Par("E_TlSteny", "1.2");
        form->NactiSTL(kCube);
        form->TB_STLrezy->click();
        ASSERT_EQ(form->Lines.back().Vrstva, 200);
        QApplication::processEvents();
        win.dialogs->Clear();
    }
    void Par(const char* name, const char* text) { form->Par->Edit(name)->setText(QString::fromLatin1(text)); }
    std::vector<QToolButton*> Buttons() const { return {form->TB_NCkod, form->TB_NC_Oktra}; }

    TTestWindow win;
    ui::TForm1* form = nullptr;
};

// The status line is not painted at every layer: the first layer's text at
// once, later ones no sooner than 250 ms, and 19 times a paint's duration,
// after the last paint ended. The clock tells when a new text was put up
// (the reading right after it is the end of its paint).
TEST_F(GKodPaintTest, StatusLineIsPaintedAtABoundedRate)
{
    const struct {
        std::uint32_t step;     // ms the clock moves at each reading
        std::uint32_t paintMs;  // what one paint of the status line costs
        std::uint32_t minGap;   // from the end of one paint to the next
        size_t minShown, maxShown;
    } cases[] = {
        {0, 0, 0, 1, 1},        // a clock that stands still: the first layer only
        {50, 0, 250, 3, 100},   // progress is still shown during a long job
        {50, 200, 3800, 2, 3},  // slow paints are spaced out further
    };
    for (const auto& c : cases) {
        for (QToolButton* b : Buttons()) {
            struct TShown {
                std::uint32_t start, end;
                std::string text;
            };
            std::vector<TShown> shown;
            std::uint32_t now = 0;
            QString last = form->InfoPanel->text();
            const auto clock = form->TickCount;
            form->TickCount = [&] {
                const std::uint32_t before = now;
                const QString text = form->InfoPanel->text();
                if (text != last) {
                    last = text;
                    now += c.paintMs;
                    shown.push_back({before, now + c.step, text.toStdString()});
                }
                return now += c.step;
            };
            b->click();
            form->TickCount = clock;
            const std::string which = b->objectName().toStdString() + " step " + std::to_string(c.step) + " paint " +
                                      std::to_string(c.paintMs);
            EXPECT_TRUE(win.dialogs->Messages.empty()) << which;
            ASSERT_GE(shown.size(), c.minShown) << which;
            EXPECT_LE(shown.size(), c.maxShown) << which;
            EXPECT_EQ(shown[0].text, "  Generuji dráhy hlavy pro vrstvu Z: 0.050") << which;
            for (size_t i = 1; i < shown.size(); ++i) {
                EXPECT_EQ(shown[i].text.rfind("  Generuji dráhy hlavy pro vrstvu Z: ", 0), 0u) << which;
                EXPECT_GE(shown[i].start - shown[i - 1].end, c.minGap) << which << " text " << i;
            }
            // Once done the status line is empty again, and the listing full.
            EXPECT_TRUE(form->InfoPanel->text().isEmpty()) << which;
            EXPECT_GT(form->M_Gkod->LineCount(), 200 * 4) << which;
        }
    }
}

// The view is never drawn inside the command, though the status line is
// painted there; once the command is done it is drawn again only when the
// command changed the scene, also after a refusal found at the end.
TEST_F(GKodPaintTest, ViewIsDrawnAfterTheCommandAndOnlyWhenItsSceneChanged)
{
    const std::string tooMuch = "1" + std::string(307, '0');  // the filament is found too long at the end
    const struct {
        const char* name;
        std::function<void()> before;
        const char* nasMat;
        bool refused, drawn;
    } cases[] = {
        {"nothing changed", [] {}, "1", false, false},
        {"a simulation step drawn", [&] { form->TB_SimBlok->click(); }, "1", false, true},
        {"another build area", [&] { Par("E_MaxX", "140"); }, "1", false, true},
        {"refused with a simulation step drawn", [&] { form->TB_SimBlok->click(); }, tooMuch.c_str(), true, true},
    };
    for (QToolButton* b : Buttons()) {
        // The printer program first, so that the simulation has a listing to step through.
        form->TB_NCkod->click();
        QTest::qWait(100);
        for (const auto& c : cases) {
            if (c.refused && b == form->TB_NC_Oktra) continue;  // writes no filament
            const std::string which = b->objectName().toStdString() + ": " + c.name;
            Par("E_NasMat", c.nasMat);
            c.before();
            QTest::qWait(100);  // whatever that drew is drawn
            win.dialogs->Clear();
            const int before = form->SceneViewer->FramesRendered();
            b->click();
            EXPECT_EQ(win.dialogs->Messages.size(), c.refused ? 1u : 0u) << which;
            EXPECT_TRUE(form->L_Sim.empty()) << which;
            EXPECT_EQ(form->SceneViewer->FramesRendered(), before) << which;
            if (c.drawn)
                EXPECT_TRUE(QTest::qWaitFor([&] { return form->SceneViewer->FramesRendered() > before; }, 2000))
                    << which;
            else
                EXPECT_FALSE(QTest::qWaitFor([&] { return form->SceneViewer->FramesRendered() > before; }, 300))
                    << which;
        }
        Par("E_NasMat", "1");
        Par("E_MaxX", "150");
    }
}

}  // namespace
