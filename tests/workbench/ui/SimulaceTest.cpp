// The simulation's control on the real window: steps, runs, pacing through
// a clock of the test's, the buttons, the highlight, and what other commands
// do to a run under way.
#include "controls/RealEdit.h"
#include "platform/Clock.h"
#include "scene/gl/SceneViewer.h"
#include "scene/SceneObjects.h"
#include "support/CpuTime.h"
#include "support/TestWindow.h"
#include "workbench/core/Simulace.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Udaj.h"
#include "workbench/ui/Unit1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>

namespace {

const std::string kCube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";  // 0..10 mm

// A layer at 0.2 with a lifted travel inside it, then a layer at 0.4.
const char* const kVrstvy =
    "; header\n"          // 0
    "G0 X0 Y0 Z0.2\n"     // 1
    "M40\n"               // 2
    "G1 X10\n"            // 3
    "G1 Y10\n"            // 4
    "M41\n"               // 5
    "G0 Z0.7\n"           // 6 lift
    "G0 X20\n"            // 7
    "G0 Z0.2\n"           // 8
    "M40 (on)\n"          // 9
    "G1 X30\n"            // 10
    "M41\n"               // 11
    "G0 Z0.4\n"           // 12 next layer
    "G1 X0 Y0 E5";        // 13

class SimulaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        dialogs = win.dialogs;
        form = win.form.get();
        form->TiskPar().Ezap = "M40";
        form->TiskPar().Evyp = "M41";
        form->TickCount = [this] { return now; };
        dialogs->OnProcessMessages = [this] {
            now += krokHodin;
            auto it = akce.find(dialogs->ProcessCalls);
            if (it != akce.end()) it->second();
        };
        Znovu();
    }
    // Counting the message processing from zero again, with nothing scripted.
    void Znovu()
    {
        dialogs->Clear();
        dialogs->ProcessCalls = 0;
        akce.clear();
    }

    // A listing as the G-code commands leave it: text, then the reset.
    void Listing(const QString& text)
    {
        form->M_Gkod->SetText(text);
        form->NulujSimulaci();
    }
    // Enabled state of TB_Sim, TB_SimBlok, TB_SimStop, TB_SimZpet.
    std::string Tlacitka() const
    {
        std::string s;
        for (QToolButton* b : {form->TB_Sim, form->TB_SimBlok, form->TB_SimStop, form->TB_SimZpet})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
    bool Zvyraznen(int line) const
    {
        bool special = false;
        QColor fg, bg;
        form->M_GkodSpecialLineColors(line, special, fg, bg);
        return special && fg == QColor(255, 255, 255) && bg == QColor(0, 0, 255);
    }
    void Rez()
    {
        form->Par->Edit("E_Tloustka")->setText(QStringLiteral("2.5"));
        form->Par->Edit("E_TolSTL")->setText(QStringLiteral("0.04"));
        // A wall that gives a positive material coefficient for 2.5 mm layers.
        form->Par->Edit("E_Dtrysky")->setText(QStringLiteral("1"));
        form->Par->Edit("E_TlSteny")->setText(QStringLiteral("1.2"));
        form->NactiSTL(kCube);
        form->TB_STLrezy->click();
        ASSERT_FALSE(form->Lines.empty()) << (dialogs->Texts().empty() ? "" : dialogs->Texts()[0]);
        Znovu();
    }
    bool DrahyViditelne(bool v) const
    {
        for (const ui::TLines& l : form->Lines)
            if (l.L->Visible != v) return false;
        return true;
    }
    void ExpectReset(const char* tlacitka)
    {
        EXPECT_EQ(form->PrgMonIndexValue(), -1);
        EXPECT_EQ(form->MIndexValue(), -1);
        EXPECT_TRUE(form->SimStopValue());
        EXPECT_TRUE(form->L_Sim.empty());
        EXPECT_TRUE(form->Sim.L_Sim.empty());
        EXPECT_EQ(form->M_Gkod->TopLine(), 0);
        EXPECT_TRUE(DrahyViditelne(true));
        EXPECT_EQ(Tlacitka(), tlacitka);
    }
    void Rychlost(int v) { form->TB_Rychlost->setValue(v); }
    // Back to the run's start, the view's page in front.
    void ZpetKPohledu()
    {
        form->TB_SimZpet->click();
        form->PageControl->setCurrentWidget(form->TS_CAD);
    }
    static QString Radky(int n)
    {
        QString t;
        for (int i = 0; i < n; ++i) t += QStringLiteral("G1 X%1 Y%2\n").arg(i).arg(i % 7);
        t.chop(1);
        return t;
    }

    TTestWindow win;
    platform::TRecordingDialogs* dialogs = nullptr;
    ui::TForm1* form = nullptr;
    std::uint32_t now = 1000;
    std::uint32_t krokHodin = 1;  // ms per message processing
    std::map<int, std::function<void()>> akce;  // what the "user" does at the n-th processing
};

TEST_F(SimulaceTest, StepsDrawTheListingAndMirrorTheInterpreter)
{
    Rez();
    Listing(QString::fromLatin1(kVrstvy));
    EXPECT_EQ(Tlacitka(), "1100");
    EXPECT_TRUE(DrahyViditelne(true));

    const int n = form->M_Gkod->LineCount();
    for (int i = 0; i < n; ++i) {
        form->TB_SimBlok->click();
        ASSERT_EQ(form->PrgMonIndexValue(), i);
        EXPECT_EQ(form->MIndexValue(), i);
        EXPECT_TRUE(Zvyraznen(i + 1));
        EXPECT_FALSE(Zvyraznen(i));
        EXPECT_EQ(Tlacitka(), "1101");
        EXPECT_TRUE(DrahyViditelne(false)) << "head paths hide while a simulation is under way";
    }
    EXPECT_TRUE(dialogs->ProcessCalls == 0) << "a step does not pause";

    // The scene holds what the interpreter made of the same text in one run.
    const core::TSimulace ref = core::SimulujText(kVrstvy, "M40", "M41");
    ASSERT_EQ(form->L_Sim.size(), ref.L_Sim.size());
    for (size_t i = 0; i < ref.L_Sim.size(); ++i) {
        const ui::TLSim& l = form->L_Sim[i];
        const core::TLSim& r = ref.L_Sim[i];
        EXPECT_EQ(l.L->Parent(), form->ModelCube);
        EXPECT_EQ(l.G, r.G);
        EXPECT_EQ(l.Z, r.Z);
        EXPECT_EQ(l.L->NodesAspect, scene::lnaInvisible);
        EXPECT_EQ(l.L->LinePattern, r.G ? 0xFFFF : 0x0F0F);
        EXPECT_EQ(l.L->LineWidth, r.G ? 10.0f : 1.0f);
        const float c = r.Seda ? 128 / 255.0f : 0.0f;
        EXPECT_EQ(l.L->LineColor, (scene::TColorVector{c, c, c, 1})) << i;
        ASSERT_EQ(l.L->NodeCount(), static_cast<int>(r.Uzly.size()));
        for (int k = 0; k < l.L->NodeCount(); ++k)
            EXPECT_EQ(l.L->Node(k), (scene::TVector3f{r.Uzly[k].X, r.Uzly[k].Y, r.Uzly[k].Z}));
    }
    // The readouts in the user's locale.
    const QString sep = QLocale::system().decimalPoint();
    EXPECT_EQ(form->L_Xsim->text(), QStringLiteral("0") + sep + QStringLiteral("000"));
    EXPECT_EQ(form->L_Zsim->text(), QStringLiteral("0") + sep + QStringLiteral("400"));

    // Past the end: an empty step without highlight, then the reset.
    form->TB_SimBlok->click();
    EXPECT_EQ(form->PrgMonIndexValue(), n);
    EXPECT_FALSE(Zvyraznen(n));
    EXPECT_EQ(Tlacitka(), "1101");
    form->TB_SimBlok->click();
    ExpectReset("1100");
}

// A run whose lines outgrow the memory stops with its message as by the
// Stop button: position, drawing and listing kept, Run and Step at hand. An
// allocation that fails in the run ends it the same way.
TEST_F(SimulaceTest, RunBeyondTheMemoryStopsWithItsMessage)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "G01 X" + std::to_string(i % 100) + " Y" + std::to_string(i / 100 % 100) + " Z0.2\n";
    Listing(QString::fromStdString(text));
    form->TB_Rychlost->setValue(form->TB_Rychlost->maximum());
    const struct {
        const char* nazev;
        std::function<std::uint64_t()> pamet;
        std::function<void()> akce;
        std::string zprava;
    } pripady[] = {
        // Room for the nodes of some 60,000 moves.
        {"the budget spent", [] { return std::uint64_t(3) << 20; }, nullptr,
         "Nedostatek paměti: simulace by na řádku "},
        {"an allocation failed", nullptr, [] { throw std::bad_alloc(); },
         "Nedostatek paměti: nelze dokončit simulaci."},
    };
    for (const auto& p : pripady) {
        SCOPED_TRACE(p.nazev);
        form->TB_SimZpet->click();
        Znovu();
        form->DostupnaPamet = p.pamet;
        if (p.akce) akce[1000] = p.akce;
        form->TB_Sim->click();
        ASSERT_EQ(dialogs->Messages.size(), 1u);
        EXPECT_EQ(dialogs->Messages[0].Kind, platform::TMsgKind::Error);
        EXPECT_EQ(dialogs->Messages[0].Text.rfind(p.zprava, 0), 0u) << dialogs->Messages[0].Text;
        EXPECT_GT(form->PrgMonIndexValue(), 500);
        EXPECT_LT(form->PrgMonIndexValue(), 150000);
        EXPECT_TRUE(form->SimStopValue());
        EXPECT_EQ(Tlacitka(), "1101");
        EXPECT_FALSE(form->L_Sim.empty()) << "the drawing stays";
        EXPECT_EQ(form->M_Gkod->LineCount(), 200001);
        EXPECT_EQ(dialogs->BusyDepth, 0);
    }
    form->DostupnaPamet = nullptr;
}

TEST_F(SimulaceTest, HighlightedLineHasThreeLinesAboveIt)
{
    Listing(Radky(200));
    for (int i = 0; i < 40; ++i) {
        form->TB_SimBlok->click();
        EXPECT_EQ(form->M_Gkod->TopLine(), std::max(0, i - 3)) << i;
    }
    form->TB_SimZpet->click();
    ExpectReset("1100");
    EXPECT_FALSE(Zvyraznen(40));
    EXPECT_EQ(form->L_Xsim->text(), QStringLiteral("39") + QLocale::system().decimalPoint() + QStringLiteral("000"))
        << "the machine's coordinates stay";
    EXPECT_EQ(form->Sim.SimStroje.X, 39);
}

TEST_F(SimulaceTest, WholeLayerStepsEndAtTheFirstLineThatLeavesTheZ)
{
    Listing(QString::fromLatin1(kVrstvy));
    form->CB_CelaVrstva->setChecked(true);
    // From -1 the step begins with line 0; each ends on the line that changes Z.
    for (int konec : {1, 6, 8, 12, 14}) {
        form->TB_SimBlok->click();
        EXPECT_EQ(form->PrgMonIndexValue(), konec);
        EXPECT_EQ(form->MIndexValue(), konec);
    }
    // At the last new level the line before it stayed black, older ones grey.
    ASSERT_EQ(form->L_Sim.size(), 9u);
    EXPECT_EQ(form->L_Sim[6].L->LineColor, (scene::TColorVector{0, 0, 0, 1}));
    EXPECT_EQ(form->L_Sim[5].L->LineColor.Value().X, 128 / 255.0f);
    form->TB_SimBlok->click();
    ExpectReset("1100");

    // The box counts as it stands at each step.
    form->TB_SimBlok->click();
    EXPECT_EQ(form->PrgMonIndexValue(), 1);
    form->CB_CelaVrstva->setChecked(false);
    form->TB_SimBlok->click();
    EXPECT_EQ(form->PrgMonIndexValue(), 2);
}

TEST_F(SimulaceTest, RunToTheEndResets)
{
    Rez();
    Listing(Radky(50));
    Rychlost(20);
    bool prubeh = false;
    akce[10] = [&] {
        prubeh = Tlacitka() == "0111" && !form->SimStopValue() && DrahyViditelne(false) &&
                 form->PrgMonIndexValue() == 9;
    };
    form->TB_Sim->click();
    EXPECT_TRUE(prubeh);
    // At full speed messages once per step, the empty step past the end included.
    EXPECT_EQ(dialogs->ProcessCalls, 51);
    ExpectReset("1100");
}

TEST_F(SimulaceTest, PacingBySpeed)
{
    // Ten moves and five lines that are empty without their comments; the
    // step past the end is empty too.
    QString t = Radky(10);
    for (int i = 0; i < 5; ++i) t += QStringLiteral("\n(komentar %1)").arg(i);
    const struct {
        int speed;
        int calls;
    } cases[] = {{0, 10 * 300 + 6}, {10, 10 * 150 + 6}, {19, 10 * 15 + 6}, {20, 10 + 6}};
    for (const auto& c : cases) {
        Listing(t);
        Rychlost(c.speed);
        Znovu();
        form->TB_Sim->click();
        EXPECT_EQ(dialogs->ProcessCalls, c.calls) << c.speed;
        ExpectReset("1100");
    }
}

TEST_F(SimulaceTest, ListingOfCommentsOnlyRunsWithoutPauses)
{
    Listing(QStringLiteral("; G-kod\n(Vytvoreno programem)\n' x\n\n/ G1 X5"));
    Rychlost(0);
    form->TB_Sim->click();
    EXPECT_EQ(dialogs->ProcessCalls, 6);
    EXPECT_TRUE(form->Sim.L_Sim.empty());
    ExpectReset("1100");
}

TEST_F(SimulaceTest, WaitProcessesMessagesUntilTheTimeIsUp)
{
    const struct {
        std::uint32_t start;
        std::int64_t ms;
        int calls;
    } cases[] = {{1000, 300, 300}, {1000, 0, 0}, {1000, -5, 0}, {0xFFFFFF00u, 300, 256} /* wrap ends it */};
    for (const auto& c : cases) {
        now = c.start;
        Znovu();
        form->Cekej(c.ms);
        EXPECT_EQ(dialogs->ProcessCalls, c.calls) << c.start << " " << c.ms;
        // Each wait sleeps at most for the time left.
        ASSERT_EQ(dialogs->Waits.size(), static_cast<size_t>(c.calls));
        for (size_t i = 0; i < dialogs->Waits.size(); ++i) EXPECT_EQ(dialogs->Waits[i], c.ms - std::int64_t(i));
    }

    // Waits that sleep: a message after 120 ms wakes the first, the second
    // sleeps to the pause's end.
    Znovu();
    dialogs->OnProcessMessages = [this] { now += dialogs->Waits.size() == 1 ? 120 : std::uint32_t(dialogs->Waits.back()); };
    form->Cekej(300);
    EXPECT_EQ(dialogs->Waits, (std::vector<std::int64_t>{300, 180}));

    // Through the window's own waits on the real clock the pause sleeps: its
    // thread runs for a small part of it, where one that spun would use
    // about all of it, even on a busy machine.
    ui::TQtDialogs qt(form);
    form->TickCount = [] { return static_cast<std::uint32_t>(platform::TickCountMs()); };
    Znovu();
    dialogs->OnProcessMessages = [&] { qt.WaitMessages(dialogs->Waits.back()); };
    QElapsedTimer t;
    t.start();
    const double cpu0 = ThreadCpuMs();
    form->Cekej(300);
    const double cpu = ThreadCpuMs() - cpu0;
    const qint64 stena = t.elapsed();
    EXPECT_GE(stena, 299);  // the two clocks round apart
    EXPECT_LT(cpu, double(stena) / 4) << stena << " ms in " << dialogs->Waits.size() << " waits";
}

// At speed 0 a step that moves nothing draws no frame of the view, M105
// after a move neither (the interpreter repeats the point it stands at);
// a move draws one.
TEST_F(SimulaceTest, PacedRunDrawsTheViewOnlyWhenTheSceneChanges)
{
    QStringList nic, pohyby, stridave;
    for (int i = 0; i < 20; ++i) {
        nic << QStringLiteral("M105");
        pohyby << QStringLiteral("G1 X%1 Y%2").arg(i).arg(i % 7);
        stridave << (i % 2 ? QStringLiteral("M105") : QStringLiteral("G1 X%1").arg(i));
    }
    const struct {
        const char* name;
        QStringList radky;
        int pohybu;
    } cases[] = {{"M105 only", nic, 0}, {"moves", pohyby, 20}, {"every other line", stridave, 10}};
    Rychlost(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listing(c.radky.join('\n'));
        QApplication::processEvents();
        Znovu();
        const int pred = form->SceneViewer->FramesRendered();
        int predKrokem = pred;
        // The window draws in each pause; a frame that a step asked for
        // comes at its start.
        dialogs->OnProcessMessages = [&] {
            now += krokHodin;
            if (dialogs->Waits.back() == 300)
                (void)QTest::qWaitFor([&] { return form->SceneViewer->FramesRendered() > predKrokem; }, 50);
            QApplication::processEvents();
            predKrokem = form->SceneViewer->FramesRendered();
        };
        form->TB_Sim->click();
        ASSERT_EQ(dialogs->Waits.size(), 20u * 300);
        const int snimku = form->SceneViewer->FramesRendered() - pred;
        EXPECT_LE(snimku, c.pohybu + 1);
        EXPECT_GE(snimku, c.pohybu / 2);
        ExpectReset("1100");
    }
}

TEST_F(SimulaceTest, StopThenRunContinuesWithTheNextLine)
{
    Rez();
    Listing(Radky(30));
    Rychlost(20);
    akce[5] = [&] { form->TB_SimStop->click(); };
    form->TB_Sim->click();
    // The stop counts after the step under way.
    EXPECT_EQ(form->PrgMonIndexValue(), 4);
    EXPECT_TRUE(form->SimStopValue());
    EXPECT_EQ(Tlacitka(), "1101");
    EXPECT_TRUE(DrahyViditelne(false));
    ASSERT_EQ(form->L_Sim.size(), 1u);
    EXPECT_EQ(form->L_Sim[0].L->NodeCount(), 5) << "the display catches up when the run stops";
    EXPECT_EQ(form->MIndexValue(), 4);

    int dalsi = -1, uzlu = 0;
    akce[6] = [&] {
        dalsi = form->PrgMonIndexValue();
        uzlu = static_cast<int>(form->Sim.L_Sim[0].Uzly.size());
    };
    form->TB_Sim->click();
    EXPECT_EQ(dalsi, 5);
    EXPECT_EQ(uzlu, 6) << "the drawing stays";
    ExpectReset("1100");
}

TEST_F(SimulaceTest, StepOrBackDuringARun)
{
    Rez();
    Listing(Radky(30));
    Rychlost(20);
    akce[3] = [&] { form->TB_SimBlok->click(); };
    form->TB_Sim->click();
    EXPECT_EQ(form->PrgMonIndexValue(), 3) << "the step's own line, then the run ends";
    EXPECT_EQ(Tlacitka(), "1101");
    EXPECT_TRUE(form->SimStopValue());

    Znovu();
    akce[2] = [&] { form->TB_SimZpet->click(); };
    form->TB_Sim->click();
    ExpectReset("1100");
}

TEST_F(SimulaceTest, RunStartedInsideAStoppedRunsPause)
{
    Listing(Radky(20));
    Rychlost(10);  // 150 ms pauses
    // Stop in the first pause, and run again before that pause is over.
    akce[10] = [&] {
        form->TB_SimStop->click();
        EXPECT_EQ(Tlacitka(), "1101");
        form->TB_Sim->click();
    };
    form->TB_Sim->click();
    ExpectReset("1100");
    // The stopped run's first 10 ms, then the second run's 19 pauses and its
    // empty step past the end; the first pause is over by then and its loop
    // ends without a further step.
    EXPECT_EQ(dialogs->ProcessCalls, 10 + 19 * 150 + 1);
}

TEST_F(SimulaceTest, FullSpeedShowsAStepOnlyWhenTheWindowWouldDrawIt)
{
    Listing(Radky(500));
    Rychlost(20);
    dialogs->OnPaintDue = [] { return false; };  // a window that never wants a frame
    int zrcadleno = -1, horni = -1;
    akce[300] = [&] {
        zrcadleno = static_cast<int>(form->L_Sim.size());
        horni = form->M_Gkod->TopLine();
        form->TB_SimStop->click();
    };
    form->TB_Sim->click();
    EXPECT_EQ(zrcadleno, 0);
    EXPECT_EQ(horni, 0);
    // Stopped: everything shown at once.
    EXPECT_EQ(form->L_Sim.at(0).L->NodeCount(), 300);
    EXPECT_EQ(form->M_Gkod->TopLine(), 299 - 3);

    // A frame due at every 16th processing: the view catches up each time.
    form->TB_SimZpet->click();
    Znovu();
    dialogs->OnPaintDue = [&] { return dialogs->ProcessCalls % 16 == 0; };
    std::vector<int> zobrazeno;
    dialogs->OnProcessMessages = [&] {
        const int uzlu = form->L_Sim.empty() ? 0 : form->L_Sim[0].L->NodeCount();
        if (zobrazeno.empty() || uzlu != zobrazeno.back()) zobrazeno.push_back(uzlu);
        if (dialogs->ProcessCalls == 200) form->TB_SimStop->click();
    };
    form->TB_Sim->click();
    ASSERT_GE(zobrazeno.size(), 10u);
    for (size_t i = 2; i < zobrazeno.size(); ++i) EXPECT_EQ(zobrazeno[i] - zobrazeno[i - 1], 16) << i;
}

// The window's own pacing on a clock of the test's: a step takes 1 ms, a
// frame of the view 40 ms, so at least 120 ms pass between frames, and a
// step is mirrored into the scene only for a frame that will be drawn.
class TTempoOkna {
public:
    TTempoOkna(ui::TForm1* form, platform::TRecordingDialogs* dialogs) : form_(form), dialogs_(dialogs), qt(form)
    {
        ui::TQtDialogs::SetPaintClock([this] { return t; });
        form->SceneViewer->OnFrame = [this] {
            snimky.push_back({t, Uzlu()});
            t += 40;
        };
        dialogs->OnPaintDue = [this] { return qt.PaintDue(); };
        dialogs->OnProcessMessages = [this] {
            t += 1;
            const int uzlu = Uzlu();
            const bool novy = zrcadleno.empty() || uzlu != zrcadleno.back();
            if (novy) zrcadleno.push_back(uzlu);
            const size_t pred = snimky.size();
            if (PredKrokem) PredKrokem();
            VeZpracovani = true;
            qt.ProcessMessages();
            VeZpracovani = false;
            // The platform may deliver a requested frame a few real ms later,
            // which this clock does not count.
            if (novy) (void)QTest::qWaitFor([&] { return snimky.size() > pred; }, 1000);
        };
    }
    ~TTempoOkna()
    {
        form_->SceneViewer->OnFrame = nullptr;
        ui::TQtDialogs::SetPaintClock(nullptr);
        dialogs_->OnPaintDue = nullptr;
        dialogs_->OnProcessMessages = nullptr;
    }
    int Uzlu() const { return form_->L_Sim.empty() ? 0 : form_->L_Sim[0].L->NodeCount(); }
    // Each frame is followed by at least three times its cost without one
    // (the window's cheaper paints in between count by their own cost).
    void ExpectTempo() const
    {
        for (size_t i = 1; i < snimky.size(); ++i) EXPECT_GE(snimky[i].first - snimky[i - 1].first, 40 + 120) << i;
    }

    ui::TForm1* form_;
    platform::TRecordingDialogs* dialogs_;
    std::int64_t t = static_cast<std::int64_t>(platform::TickCountMs());
    ui::TQtDialogs qt;
    std::vector<std::pair<std::int64_t, int>> snimky;  // start, nodes mirrored by then
    std::vector<int> zrcadleno;
    std::function<void()> PredKrokem;  // before the step's message processing
    bool VeZpracovani = false;         // inside it
};

TEST_F(SimulaceTest, FullSpeedRunKeepsTheWindowsPaintPace)
{
    TTempoOkna tempo(form, dialogs);
    Listing(Radky(3000));
    Rychlost(20);
    form->TB_Sim->click();
    ExpectReset("1100");
    ASSERT_GE(tempo.snimky.size(), 5u);
    tempo.ExpectTempo();
    EXPECT_LE(40 * std::int64_t(tempo.snimky.size()), (tempo.t - tempo.snimky.front().first) / 4 + 40);
    // Mirrored as often as drawn, not at every step.
    EXPECT_LE(tempo.zrcadleno.size(), tempo.snimky.size() + 2);
}

// Calls co when a widget gets an event of the type (a paint, a paint of
// its window), with kdy true.
class TMalba : public QObject {
public:
    TMalba(QWidget* w, QEvent::Type typ, std::function<bool()> kdy, std::function<void()> co)
        : w_(w), typ_(typ), kdy_(std::move(kdy)), co_(std::move(co))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == w_ && e->type() == typ_ && kdy_()) co_();
        return false;
    }

private:
    QWidget* w_;
    QEvent::Type typ_;
    std::function<bool()> kdy_;
    std::function<void()> co_;
};

// A click handled inside a step's message processing, as the window would
// get it; a slow machine may still wait for the view's frame after the
// processing, and the click then goes in the next one. `pred` runs just
// before the click.
class TKlikVKroku {
public:
    TKlikVKroku(const TTempoOkna& tempo, std::function<void()> pred, std::function<QWidget*()> kam,
                std::function<QPoint()> kde)
    {
        t_.setSingleShot(true);
        QObject::connect(&t_, &QTimer::timeout, [this, &tempo, pred, kam, kde] {
            if (!tempo.VeZpracovani) {
                t_.start(0);
                return;
            }
            pred();
            QTest::mouseClick(kam(), Qt::LeftButton, {}, kde());
        });
    }
    void Start() { t_.start(0); }
    bool Active() const { return t_.isActive(); }

private:
    QTimer t_;
};

// A click during a run: where it goes, the widget whose paint shows its
// result, what is true once it has done its work, and the run's steps after.
struct TKlikVBehu {
    const char* name;
    std::function<QWidget*()> kam;
    std::function<QPoint()> kde;
    std::function<QWidget*()> ukaze;
    std::function<bool()> hotovo;
    int dale = 0;
};

// Stop, and the tab of the parameter page.
std::vector<TKlikVBehu> StopATab(ui::TForm1* form)
{
    QTabBar* taby = form->PageControl->tabBar();
    return {{"page tab", [=] { return taby; },
             [=] { return taby->tabRect(form->PageControl->indexOf(form->TS_Nast3Dtisk)).center(); },
             [=] { return form->TS_Nast3Dtisk; },
             [=] { return form->PageControl->currentWidget() == form->TS_Nast3Dtisk; }},
            {"Stop", [=] { return form->TB_SimStop; }, [=] { return form->TB_SimStop->rect().center(); },
             [=] { return form->TB_Sim; }, [=] { return form->TB_Sim->isEnabled(); }}};
}

// What a user's click during a full-speed run does is drawn by the message
// processing that handled it, though the view's last frame has just been
// drawn and the pace holds the next; the run's own frames keep that pace.
TEST_F(SimulaceTest, AClickDuringARunIsDrawnAtOnce)
{
    std::vector<TKlikVBehu> cases = StopATab(form);
    cases.push_back({"caret in the listing", [&] { return form->M_Gkod->viewport(); }, [] { return QPoint(60, 8); },
                     [&] { return form->M_Gkod->viewport(); }, [&] { return form->M_Gkod->hasFocus(); }, 500});
    Listing(Radky(3000));
    Rychlost(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZpetKPohledu();
        form->TB_Sim->setFocus();
        QApplication::processEvents();
        TTempoOkna tempo(form, dialogs);
        std::int64_t kliknuto = -1, ukazano = -1;
        int krokKliku = -1;
        bool vJehoKroku = false;
        TMalba malba(c.ukaze(), QEvent::Paint, c.hotovo, [&] {
            if (kliknuto < 0 || ukazano >= 0) return;
            ukazano = tempo.t;
            vJehoKroku = tempo.VeZpracovani && dialogs->ProcessCalls == krokKliku;
        });
        std::vector<std::int64_t> okno;  // the window's paints
        TMalba malbyOkna(form, QEvent::UpdateRequest, [] { return true; }, [&] { okno.push_back(tempo.t); });
        // Right after the view's second frame.
        TKlikVKroku klik(
            tempo,
            [&] {
                kliknuto = tempo.t;
                krokKliku = dialogs->ProcessCalls;
            },
            c.kam, c.kde);
        tempo.PredKrokem = [&] {
            if (kliknuto < 0 && !klik.Active() && tempo.snimky.size() >= 2) klik.Start();
            if (krokKliku >= 0 && dialogs->ProcessCalls > krokKliku + c.dale) form->TB_SimStop->click();
        };
        form->TB_Sim->click();
        ASSERT_GE(kliknuto, 0);
        EXPECT_TRUE(c.hotovo());
        EXPECT_EQ(ukazano, kliknuto);
        EXPECT_TRUE(vJehoKroku) << "drawn before the run's next step";
        tempo.ExpectTempo();
        if (c.dale == 0) continue;
        // The click's paint brought the run's next one no closer than the
        // last frame's pace.
        auto pred = std::find_if(tempo.snimky.rbegin(), tempo.snimky.rend(), [&](const auto& f) { return f.first < kliknuto; });
        ASSERT_NE(pred, tempo.snimky.rend());
        auto dalsi = std::upper_bound(okno.begin(), okno.end(), kliknuto);
        ASSERT_NE(dalsi, okno.end());
        EXPECT_GE(*dalsi - pred->first, 40 + 120);
        EXPECT_GE(std::count_if(tempo.snimky.begin(), tempo.snimky.end(), [&](const auto& f) { return f.first > kliknuto; }), 2)
            << "the run's frames go on";
    }
}

// Late in a long run, a click's result goes on screen without the view
// drawing the run's lines again, and the frame it may come during draws
// only what the run added since the view's last frame: frames stay cheap as
// the run goes on.
TEST_F(SimulaceTest, AClickLateInALongRunDrawsOnlyWhatTheRunAdded)
{
    const std::vector<TKlikVBehu> cases = StopATab(form);
    // Rings round the view's middle, printed (ten pixels wide).
    const int kroku = 20000;
    QString text;
    for (int i = 0; i < kroku; ++i)
        text += QStringLiteral("G1 X%1 Y%2 E%3\n")
                    .arg(20 * std::cos(i * 0.05), 0, 'f', 3)
                    .arg(20 * std::sin(i * 0.05), 0, 'f', 3)
                    .arg(0.01 * i, 0, 'f', 2);
    text.chop(1);
    Listing(text);
    Rychlost(20);
    scene::TSceneViewer* view = form->SceneViewer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZpetKPohledu();
        QApplication::processEvents();
        TTempoOkna tempo(form, dialogs);
        // Nodes each frame of the view drew, and the run's nodes by then.
        std::vector<std::pair<std::uint64_t, int>> snimky;
        std::uint64_t pred = view->LineNodesDrawn();
        const std::function<void()> tempoSnimku = view->OnFrame;
        view->OnFrame = [&] {
            tempoSnimku();
            int uzlu = 0;
            for (const ui::TLSim& l : form->L_Sim) uzlu += l.L->NodeCount();
            snimky.push_back({view->LineNodesDrawn() - pred, uzlu});
            pred = view->LineNodesDrawn();
        };
        std::uint64_t kliknuto = 0, ukazano = 0;  // nodes drawn by then
        bool klikl = false, hotovo = false;
        TMalba malba(c.ukaze(), QEvent::Paint, c.hotovo, [&] {
            // On screen once the window's paint that holds it is done.
            if (klikl && !hotovo) QTimer::singleShot(0, [&] {
                    if (hotovo) return;
                    hotovo = true;
                    ukazano = view->LineNodesDrawn();
                });
        });
        TKlikVKroku klik(
            tempo,
            [&] {
                klikl = true;
                kliknuto = view->LineNodesDrawn();
            },
            c.kam, c.kde);
        const int od = dialogs->ProcessCalls;
        tempo.PredKrokem = [&] {
            if (!klikl && !klik.Active() && dialogs->ProcessCalls - od >= kroku * 9 / 10) klik.Start();
            if (hotovo) form->TB_SimStop->click();
        };
        form->TB_Sim->click();
        ASSERT_TRUE(klikl);
        // Time goes on on the test's clock once the run is over, as it
        // would on the window's: a paint the pace held comes.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tempo.t += 5;
                return hotovo;
            },
            5000));
        int uzlu = 0;
        for (const ui::TLSim& l : form->L_Sim) uzlu += l.L->NodeCount();
        ASSERT_GT(uzlu, kroku * 8 / 10);
        EXPECT_LT(3 * (ukazano - kliknuto), std::uint64_t(uzlu)) << ukazano - kliknuto << " of " << uzlu;
        int pozde = 0;
        for (const auto& [nakreslil, bylo] : snimky) {
            if (bylo < kroku / 2) continue;
            ++pozde;
            EXPECT_LT(3 * nakreslil, std::uint64_t(bylo)) << nakreslil << " of " << bylo;
        }
        EXPECT_GE(pozde, 2) << "frames in the run's second half";
    }
}

// A run's start hides the head paths, and the window's first paint of the
// run holds that frame of the view; a click made just before it shows its
// result with that paint, and no frame before it draws the model again:
// only the lines changed.
TEST_F(SimulaceTest, AClickAtARunsStartWaitsForNoFrameOfTheModel)
{
    const std::vector<TKlikVBehu> cases = StopATab(form);
    Rez();
    form->TB_STLzobr->click();
    Listing(Radky(3000));
    Rychlost(20);
    scene::TSceneViewer* view = form->SceneViewer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZpetKPohledu();
        // The paths and the model on screen.
        const int pred = view->FramesRendered();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->FramesRendered() > pred && !view->LinesPending(); }, 5000));
        QApplication::processEvents();
        ASSERT_GT(view->MeshTrianglesDrawn(), 0u);
        ASSERT_TRUE(DrahyViditelne(true));
        TTempoOkna tempo(form, dialogs);
        // C the click, M a frame of the view that drew the model, L one that
        // did not, R the click's result on screen.
        std::string poradi;
        std::uint64_t model = view->MeshTrianglesDrawn();
        const std::function<void()> tempoSnimku = view->OnFrame;
        view->OnFrame = [&] {
            tempoSnimku();
            poradi += view->MeshTrianglesDrawn() > model ? 'M' : 'L';
            model = view->MeshTrianglesDrawn();
        };
        bool klikl = false, hotovo = false;
        TMalba malba(c.ukaze(), QEvent::Paint, c.hotovo, [&] {
            if (klikl && !hotovo) QTimer::singleShot(0, [&] {
                    if (hotovo) return;
                    hotovo = true;
                    poradi += 'R';
                });
        });
        tempo.PredKrokem = [&] {
            if (!klikl) {
                // Before the run's first paint: the paths are hidden by now.
                EXPECT_TRUE(DrahyViditelne(false));
                klikl = true;
                poradi += 'C';
                QTest::mouseClick(c.kam(), Qt::LeftButton, {}, c.kde());
            }
            if (hotovo) form->TB_SimStop->click();
        };
        form->TB_Sim->click();
        // Time goes on on the test's clock once the run is over, as it
        // would on the window's: a paint the pace held comes.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tempo.t += 5;
                return hotovo;
            },
            5000))
            << poradi << "; run button " << form->TB_Sim->isEnabled() << ", stop " << form->TB_SimStop->isEnabled()
            << ", line " << form->PrgMonIndexValue();
        const std::size_t od = poradi.find('C'), po = poradi.find('R');
        ASSERT_EQ(od, 0u) << poradi;
        ASSERT_NE(po, std::string::npos) << poradi;
        const std::string mezi = poradi.substr(od + 1, po - od - 1);
        // A page over the view's own leaves it out of the paint.
        if (view->isVisible()) {
            EXPECT_FALSE(mezi.empty()) << "the view's frame of the paths hidden went with the click's result: " << poradi;
        }
        EXPECT_EQ(mezi.find('M'), std::string::npos) << poradi;
        view->OnFrame = tempoSnimku;
    }
}

TEST_F(SimulaceTest, EditedAndEmptiedListing)
{
    Listing(Radky(3));
    form->TB_SimBlok->click();
    form->TB_SimBlok->click();
    // Lines added between steps count at the next test.
    form->M_Gkod->SetText(Radky(6));
    Rychlost(20);
    form->TB_Sim->click();
    EXPECT_EQ(form->Sim.SimStroje.X, 5);
    ExpectReset("1100");

    // Emptied by hand while the buttons are still enabled: from the reset
    // one empty line and the reset, which disables the buttons.
    form->M_Gkod->SetText(QString());
    EXPECT_EQ(Tlacitka(), "1100");
    Znovu();
    form->TB_Sim->click();
    EXPECT_EQ(dialogs->ProcessCalls, 1);
    ExpectReset("0000");

    // While paused: the run resets at once, the step too.
    for (QToolButton* b : {form->TB_Sim, form->TB_SimBlok}) {
        Listing(Radky(3));
        form->TB_SimBlok->click();
        form->M_Gkod->SetText(QString());
        Znovu();
        b->click();
        EXPECT_EQ(dialogs->ProcessCalls, 0);
        ExpectReset("0000");
    }
}

TEST_F(SimulaceTest, OtherCommandsDuringARun)
{
    Rez();
    const struct {
        const char* name;
        std::function<void(ui::TForm1*)> command;
        bool resets;
    } cases[] = {
        {"TB_NCkod", [](ui::TForm1* f) { f->TB_NCkod->click(); }, true},
        {"TB_NC_Oktra", [](ui::TForm1* f) { f->TB_NC_Oktra->click(); }, true},
        {"NactiSTL", [](ui::TForm1* f) { f->NactiSTL(kCube); }, true},
        // Slicing stops the run as Stop does and leaves the simulation as it was.
        {"TB_STLrezy", [](ui::TForm1* f) { f->TB_STLrezy->click(); }, false},
    };
    for (const auto& c : cases) {
        Listing(Radky(40));
        Rychlost(20);
        Znovu();
        akce[10] = [&] { c.command(form); };
        form->TB_Sim->click();
        EXPECT_TRUE(dialogs->Messages.empty()) << c.name;
        // The run ends after its tenth line.
        EXPECT_EQ(form->Sim.SimStroje.X, 9) << c.name;
        EXPECT_FALSE(form->Lines.empty());
        if (c.resets) {
            ExpectReset("1100");
        } else {
            EXPECT_EQ(form->PrgMonIndexValue(), 9);
            EXPECT_TRUE(form->SimStopValue());
            EXPECT_EQ(Tlacitka(), "1101");
            ASSERT_EQ(form->L_Sim.size(), 1u);
            EXPECT_EQ(form->L_Sim[0].L->NodeCount(), 10);
            form->TB_SimZpet->click();
            ExpectReset("1100");
        }
        // Nothing of the run is left in the scene: every line object there
        // is a head path or a model's outline box.
        std::set<const scene::TBaseSceneObject*> drahy;
        for (const ui::TLines& l : form->Lines) drahy.insert(l.L);
        for (const auto& m : form->Modely->MeshList) drahy.insert(m->MeshObal);
        int cizi = 0;
        form->ModelCube->ForEachChild([&](scene::TBaseSceneObject* o) {
            if (dynamic_cast<scene::TLines*>(o) && !drahy.count(o)) ++cizi;
        });
        EXPECT_EQ(cizi, 0) << c.name;
    }
}

TEST_F(SimulaceTest, ClosingTheWindowDuringARunClosesItAfterTheLoop)
{
    // As the program makes it: the window frees itself once closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ui::TForm1> okno(win.form.release());
    Listing(Radky(40));
    Rychlost(20);
    bool zije = false, viditelne = false;
    akce[5] = [&] {
        okno->close();
        // A deferred deletion that slipped through would happen here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        zije = !okno.isNull();
        viditelne = zije && okno->isVisible();
    };
    QToolButton* sim = okno->TB_Sim;
    sim->click();
    EXPECT_TRUE(zije) << "the window lives until the loop has returned";
    EXPECT_TRUE(viditelne);
    EXPECT_EQ(dialogs->ProcessCalls, 5) << "the loop ended after the step under way";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(okno.isNull()) << "then it closed and was freed";
    EXPECT_TRUE(std::filesystem::exists(win.SettingsFile())) << "closing wrote the settings";
    form = nullptr;
}

}  // namespace

namespace {

// The coordinate readouts, in a locale whose decimal separator is a comma:
// ctest runs these under cs_CZ.UTF-8, as the user's system locale.
class SimulaceUdajeTest : public SimulaceTest {
protected:
    void SetUp() override
    {
        if (QLocale::system().decimalPoint() != QStringLiteral(",")) {
            if (qEnvironmentVariableIsSet("MORVELAN_LOCALE_TEST"))
                FAIL() << "the locale " << qgetenv("LC_ALL").toStdString() << " is not installed (scripts/deps.sh)";
            GTEST_SKIP() << "needs a locale with a decimal comma, e.g. LC_ALL=cs_CZ.UTF-8";
        }
        SimulaceTest::SetUp();
    }
    QStringList Udaje() const { return {form->L_Xsim->text(), form->L_Ysim->text(), form->L_Zsim->text()}; }
    void Smaz()
    {
        for (QLabel* l : {form->L_Xsim, form->L_Ysim, form->L_Zsim}) l->setText(QStringLiteral("?"));
    }
};

TEST_F(SimulaceUdajeTest, ReadoutsShowWhereTheMachineIsWhenARunEndsOrIsInterrupted)
{
    // At full speed with a window that never wants a frame, only the run's
    // end writes the readouts. Line i moves to X i, Y i % 7, Z 0.
    Listing(Radky(50) + QStringLiteral("\nG1 Z-0.0004"));
    Rychlost(20);
    dialogs->OnPaintDue = [] { return false; };
    const struct {
        const char* jak;
        std::function<void()> akce;  // at the 20th processing; none: to the end
        QStringList udaje;
    } cases[] = {
        {"end", nullptr, {"49,000", "0,000", "0,000"}},
        {"stop", [this] { form->TB_SimStop->click(); }, {"19,000", "5,000", "0,000"}},
        {"back", [this] { form->TB_SimZpet->click(); }, {"19,000", "5,000", "0,000"}},
        {"step", [this] { form->TB_SimBlok->click(); }, {"20,000", "6,000", "0,000"}},
    };
    for (const auto& c : cases) {
        form->TB_SimZpet->click();
        Znovu();
        Smaz();
        if (c.akce) akce[20] = c.akce;
        form->TB_Sim->click();
        EXPECT_EQ(Udaje(), c.udaje) << c.jak;
    }
    // Steps write them at once.
    form->TB_SimZpet->click();
    Smaz();
    form->TB_SimBlok->click();
    EXPECT_EQ(Udaje(), (QStringList{"0,000", "0,000", "0,000"}));
}

TEST_F(SimulaceUdajeTest, ReadoutTooLongForItsLabelIsShownWhole)
{
    Listing(QStringLiteral("G0 X-2147483648 Y1%1 Z-12.3456\nG0 X%2").arg(QString(40, QLatin1Char('0')), QString(300, QLatin1Char('9'))));
    form->TB_SimBlok->click();
    EXPECT_EQ(Udaje().join(' ').toStdString(), "-2147483648,000 " + core::TextSouradnice(1e40, ",") + " -12,346");
    auto vejde = [](QLabel* l, int minPx, int maxRadku) {
        auto* u = dynamic_cast<ui::TUdaj*>(l);
        EXPECT_NE(u, nullptr);
        if (!u) return;
        const ui::TUdaj::TRozvrh r = u->Rozvrh();
        const QFontMetrics fm(r.Font);
        EXPECT_EQ(r.Radky.join(QString()), l->text()) << "nothing left out";
        for (const QString& radek : r.Radky) EXPECT_LE(fm.horizontalAdvance(radek), u->contentsRect().width()) << radek.toStdString();
        EXPECT_LE(int(r.Radky.size()) * fm.lineSpacing(), u->contentsRect().height());
        EXPECT_GE(r.Font.pixelSize(), minPx) << l->text().toStdString();
        EXPECT_LE(int(r.Radky.size()), maxRadku) << l->text().toStdString();
    };
    vejde(form->L_Xsim, 10, 1);
    vejde(form->L_Ysim, 6, 3);
    EXPECT_EQ(dynamic_cast<ui::TUdaj*>(form->L_Zsim)->Rozvrh().Font.pixelSize(), 16) << "a usual figure keeps its size";
    if (qEnvironmentVariableIsSet("MORVELAN_SCREENSHOT")) form->P_Simulace->grab().save(QStringLiteral("/tmp/morvelan_udaje.png"));
    // 300 digits still all there.
    form->TB_SimBlok->click();
    ASSERT_EQ(form->L_Xsim->text().toStdString(), core::TextSouradnice(1e300, ","));
    vejde(form->L_Xsim, 1, 1000);
}

}  // namespace
