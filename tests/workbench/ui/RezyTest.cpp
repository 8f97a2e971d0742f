#include "platform/Clock.h"
#include "platform/Memory.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "controls/RealEdit.h"
#include "workbench/core/GKod.h"
#include "workbench/core/RezModelu.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/QtDialogs.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/ui/Startup.h"
#include "support/TestWindow.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>

namespace {

const std::string kCube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";  // 0..10 mm
const std::string kPetTisicDevitek(5000, '9');  // reads as no number a double holds

// 10^nul written out.
std::string Jednicka(size_t nul)
{
    std::string s(nul + 1, '0');
    s[0] = '1';
    return s;
}

class RezyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        dialogs = win.dialogs;
        form = std::move(win.form);
        Par("E_Tloustka", "2.5");
        Par("E_TolSTL", "0.04");
        Par("E_ZdvihZ", "1");
        dialogs->Clear();
    }
    void Par(const char* name, const char* text) { form->Par->Edit(name)->setText(QString::fromLatin1(text)); }
    void Slice() { form->TB_STLrezy->click(); }

    TTestWindow win;
    platform::TRecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::TForm1> form;
};

TEST_F(RezyTest, ModelBecomesLinesUnderTheModelGroup)
{
    form->NactiSTL(kCube);
    ASSERT_EQ(form->Modely->MeshList.size(), 1u);
    Slice();
    EXPECT_TRUE(dialogs->Messages.empty());
    ASSERT_FALSE(form->Lines.empty());
    ASSERT_EQ(form->Lines.size(), form->Drahy.size());
    // Layers 1 to 4 at 2.5 mm; the first entry prints without a travel.
    EXPECT_EQ(form->Lines.front().G, 1);
    EXPECT_EQ(form->Lines.front().Vrstva, 1);
    EXPECT_EQ(form->Lines.back().Vrstva, 4);
    EXPECT_DOUBLE_EQ(form->Lines.back().Z, 10.0);
    for (size_t i = 0; i < form->Lines.size(); ++i) {
        const ui::TLines& l = form->Lines[i];
        ASSERT_NE(l.L, nullptr);
        EXPECT_EQ(l.L->Parent(), form->ModelCube);
        EXPECT_EQ(l.L->NodeCount(), static_cast<int>(form->Drahy[i].Uzly.size()));
        EXPECT_EQ(l.L->NodesAspect, scene::lnaInvisible);
        EXPECT_EQ(l.L->LinePattern, l.G == 0 ? 0x0F0F : 0xFFFF);
    }
    // The model to be built is hidden, the layer panel and the figures shown.
    EXPECT_FALSE(form->Modely->MeshList[0]->Mesh->Visible);
    EXPECT_FALSE(form->P_Rezy->isHidden());
    EXPECT_FALSE(form->P_Stat->isHidden());
    EXPECT_TRUE(form->InfoPanel->text().isEmpty());
    EXPECT_TRUE(form->P_Ikony->isEnabled());
    EXPECT_EQ(dialogs->BusyDepth, 0);
    if (qEnvironmentVariableIsSet("MORVELAN_SCREENSHOT")) {
        QTest::qWait(300);
        form->grab().save(QStringLiteral("/tmp/morvelan_slice.png"));
    }

    // Slicing again replaces the list instead of adding to it.
    const size_t n = form->Lines.size();
    const int children = form->ModelCube->Count();
    Slice();
    EXPECT_EQ(form->Lines.size(), n);
    EXPECT_EQ(form->ModelCube->Count(), children);
}

TEST_F(RezyTest, BadLayerHeightOrToleranceIsRefusedBeforeCutting)
{
    form->NactiSTL(kCube);
    Slice();
    const size_t n = form->Lines.size();
    ASSERT_GT(n, 0u);
    struct {
        const char* box;
        const char* text;
        const char* message;
    } cases[] = {{"E_Tloustka", "0", "Tloušťka vrstvy musí být větší než nula."},
                 {"E_TolSTL", "0", "Tolerance STL dat musí být větší než nula."},
                 {"E_Tloustka", "0.000000001", core::ZpravaPocetVrstev},
                 {"E_Tloustka", kPetTisicDevitek.c_str(), "Hodnota parametru 'Tloušťka vrstvy' je příliš velká."},
                 {"E_TolSTL", kPetTisicDevitek.c_str(), "Hodnota parametru 'Tolerance STL dat' je příliš velká."}};
    for (const auto& c : cases) {
        Par("E_Tloustka", "2.5");
        Par("E_TolSTL", "0.04");
        Par(c.box, c.text);
        dialogs->Clear();
        Slice();
        ASSERT_EQ(dialogs->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(dialogs->Messages[0].Kind, platform::TMsgKind::Error);
        EXPECT_EQ(form->Lines.size(), n) << "the old head paths stay";
        EXPECT_FALSE(form->Modely->MeshList[0]->Mesh->Visible) << "hidden by the last slicing, as it was";
    }
}

TEST_F(RezyTest, HeadPathsBeyondTheMemoryAreRefusedOrStopped)
{
    form->NactiSTL(kCube);
    const int deti = form->ModelCube->Count();
    Slice();
    const size_t n = form->Lines.size();
    ASSERT_GT(n, 0u);
    core::TMesh& model = *form->Modely->MeshList[0];
    ASSERT_FALSE(model.Mesh->Visible);

    // A hundred million layers need far more than a gigabyte: refused
    // before anything changes.
    form->DostupnaPamet = [] { return std::uint64_t(1) << 30; };
    Par("E_Tloustka", "0.0000001");
    Slice();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Kind, platform::TMsgKind::Error);
    EXPECT_EQ(dialogs->Messages[0].Text.rfind("Nedostatek paměti: dráhy hlavy pro 99999999 vrstev by zabraly "
                                              "nejméně ", 0), 0u)
        << dialogs->Messages[0].Text;
    EXPECT_NE(dialogs->Messages[0].Text.find("k dispozici je 1024 MB."), std::string::npos);
    EXPECT_EQ(form->Lines.size(), n) << "the old head paths stay";
    EXPECT_FALSE(model.Mesh->Visible) << "hidden by the last slicing, as it was";

    // Room for less than the cutter's copy of the model: refused before the
    // copy is made, the old paths stay.
    form->DostupnaPamet = [&] { return core::PametTelesProRez(form->Modely->MeshList) - 1; };
    dialogs->Clear();
    Slice();
    EXPECT_EQ(dialogs->Texts(),
              std::vector<std::string>{"Nedostatek paměti: modely pro řezání by zabraly nejméně 1 MB, k dispozici je 0 MB."});
    EXPECT_EQ(form->Lines.size(), n);

    // A budget the estimate fits and the paths outgrow (the cube's contours
    // have more nodes than the least a layer takes): slicing stops, nothing
    // of its paths stays, and the model shows as it did before.
    Par("E_Tloustka", "0.01");
    form->NactiTiskPar(form->TiskPar(), true);
    const std::uint64_t odhad = core::OdhadPametiDrah(core::TelesaProRez(form->Modely->MeshList),
                                                      core::ParametryRezu(form->TiskPar()), form->PametOkna());
    form->DostupnaPamet = [odhad] { return odhad; };
    model.Mesh->Visible = true;
    dialogs->Clear();
    Slice();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Kind, platform::TMsgKind::Error);
    EXPECT_EQ(dialogs->Messages[0].Text.rfind("Nedostatek paměti: dráhy hlavy by ve vrstvě ", 0), 0u)
        << dialogs->Messages[0].Text;
    EXPECT_TRUE(form->Lines.empty());
    EXPECT_TRUE(form->Drahy.empty());
    EXPECT_EQ(form->ModelCube->Count(), deti) << "no line object of the paths left";
    EXPECT_TRUE(model.Mesh->Visible);
    EXPECT_TRUE(form->InfoPanel->text().isEmpty());
    EXPECT_TRUE(form->ToolBar1->isEnabled());
    EXPECT_FALSE(form->Rezani());
    EXPECT_EQ(dialogs->BusyDepth, 0);

    // With the memory there, the same job runs to its end.
    form->DostupnaPamet = nullptr;
    dialogs->Clear();
    Slice();
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(form->Lines.back().Vrstva, 1000);
}

TEST_F(RezyTest, NothingToBuildEmptiesTheOldPaths)
{
    form->NactiSTL(kCube);
    Slice();
    ASSERT_FALSE(form->Lines.empty());
    form->Modely->MeshList[0]->Stavet = false;
    Slice();
    EXPECT_TRUE(form->Lines.empty());
    EXPECT_FALSE(form->P_Rezy->isHidden());
}

TEST_F(RezyTest, ClosingWhileSlicingStopsItAndCloses)
{
    form->NactiSTL(kCube);
    int passes = 0;
    dialogs->OnProcessMessages = [&] {
        if (++passes == 3) form->close();
        // Nothing that changes the paths may run in between.
        EXPECT_FALSE(form->ToolBar1->isEnabled());
    };
    Slice();
    EXPECT_EQ(passes, 3);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Rezani());
}

TEST_F(RezyTest, ViewIsDrawnAtTheWindowsPaceNotAtEveryPass)
{
    // The window's own pending-messages step between the passes.
    ui::TQtDialogs qt(form.get());
    dialogs->OnProcessMessages = [&] { qt.ProcessMessages(); };
    Par("E_Tloustka", "0.2");  // 50 layers of the 10 mm cube
    form->NactiSTL(kCube);
    QApplication::processEvents();
    const int before = form->SceneViewer->FramesRendered();
    QElapsedTimer t;
    t.start();
    Slice();
    const qint64 ms = t.elapsed();
    ASSERT_EQ(form->Lines.back().Vrstva, 50);
    EXPECT_GE(dialogs->ProcessCalls, 50);
    EXPECT_LE(form->SceneViewer->FramesRendered() - before, 1 + ms / ui::TQtDialogs::kBusyPaintMs);
    // The finished paths are drawn soon after.
    const int after = form->SceneViewer->FramesRendered();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SceneViewer->FramesRendered() > after; }, 2000));
}

// A drop is loaded after its event returned. One accepted just before
// slicing began is not loaded between the passes but once slicing ended;
// one whose window is gone is not loaded at all.
TEST_F(RezyTest, DropAcceptedJustBeforeSlicingWaitsForItsEnd)
{
    form->NactiSTL(kCube);
    ASSERT_EQ(form->Modely->MeshList.size(), 1u);
    auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(kCube))});
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent d(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &d);
        return d.isAccepted();
    };
    ASSERT_TRUE(drop());
    std::vector<size_t> during;
    dialogs->OnProcessMessages = [&] {
        QApplication::processEvents();
        during.push_back(form->Modely->MeshList.size());
    };
    Slice();
    dialogs->OnProcessMessages = nullptr;
    ASSERT_FALSE(during.empty());
    for (size_t n : during) EXPECT_EQ(n, 1u);
    ASSERT_FALSE(form->Lines.empty());
    EXPECT_EQ(form->Modely->MeshList.size(), 1u) << "not inside the slicing command either";
    QApplication::processEvents();
    EXPECT_EQ(form->Modely->MeshList.size(), 2u);
    EXPECT_EQ(form->LB_Mesh->count(), 2);
    EXPECT_TRUE(dialogs->Messages.empty());

    ASSERT_TRUE(drop());
    form.reset();
    QApplication::processEvents();
}

TEST_F(RezyTest, SlowFramesAreSpacedByWhatTheyCost)
{
    // A clock of the test's: a pass takes 20 ms, a frame of the view 150 ms,
    // so a frame may follow the end of the last one only after 450 ms. It
    // goes on from the real one, which timed the window's paints so far.
    auto now = static_cast<std::int64_t>(platform::TickCountMs());
    ui::TQtDialogs::SetPaintClock([&] { return now; });
    struct TSnimek {
        std::int64_t Od, Do;
    };
    std::vector<TSnimek> snimky;
    form->SceneViewer->OnFrame = [&] {
        snimky.push_back({now, now + 150});
        now += 150;
    };
    ui::TQtDialogs qt(form.get());
    dialogs->OnProcessMessages = [&] {
        now += 20;
        qt.ProcessMessages();
    };
    Par("E_Tloustka", "0.2");  // 50 layers, 51 passes
    form->NactiSTL(kCube);
    QApplication::processEvents();
    snimky.clear();
    const std::int64_t zacatek = now;
    Slice();
    form->SceneViewer->OnFrame = nullptr;
    ui::TQtDialogs::SetPaintClock(nullptr);
    ASSERT_EQ(form->Lines.back().Vrstva, 50);
    ASSERT_EQ(dialogs->ProcessCalls, 51);
    const std::int64_t interval = ui::TQtDialogs::PaintInterval(150);
    ASSERT_EQ(interval, 450);
    // The view still grows while slicing, at the rule's pace and no faster:
    // the next frame comes with the first pass after the interval.
    ASSERT_GE(snimky.size(), 2u);
    for (size_t i = 1; i < snimky.size(); ++i) {
        EXPECT_GE(snimky[i].Od - snimky[i - 1].Do, interval) << i;
        EXPECT_LT(snimky[i].Od - snimky[i - 1].Do, interval + 20) << i;
    }
    // Drawing took at most about a quarter of the loop's time.
    EXPECT_LE(150 * std::int64_t(snimky.size()), (now - zacatek) / 4 + 150);
}

TEST_F(RezyTest, WhileSlicingOnlyTheCommandsThatChangeTheJobWait)
{
    form->NactiSTL(kCube);
    struct {
        const char* name;
        bool enabled;
    } cases[] = {
        {"TB_ZoomVse", true},   {"TB_PohlXY", true},   {"TB_PohlXZ", true},    {"TB_PohlYZ", true},
        {"TB_PohlISO", true},   {"TB_Info", true},     {"TB_UlozProj", true},  {"TB_OtevriProj", false},
        {"TB_OtevriSTL", false}, {"TB_SmazSTL", false}, {"TB_STLzobr", false},  {"TB_STLskryj", false},
        {"TB_STLstav", false},  {"TB_STLnestav", false}, {"TB_STLrezy", false}, {"TB_NCkod", false},
        {"TB_NC_Oktra", false}, {"TB_Sim", false},     {"E_PolX", false},      {"LB_Mesh", false},
        {"CB_Profily", false},  {"E_Tloustka", false},
    };
    auto find = [&](const char* n) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(n));
        EXPECT_NE(w, nullptr) << n;
        return w;
    };
    int passes = 0;
    scene::TVector3f before, during;
    dialogs->OnProcessMessages = [&] {
        if (++passes != 2) return;
        for (const auto& c : cases) EXPECT_EQ(find(c.name)->isEnabled(), c.enabled) << c.name;
        EXPECT_FALSE(form->acceptDrops());
        // A view preset works in between.
        before = form->Camera->Position();
        form->TB_PohlXY->click();
        during = form->Camera->Position();
    };
    form->TB_PohlISO->click();
    Slice();
    ASSERT_GE(passes, 2);
    EXPECT_NE(during, before);
    for (const auto& c : cases) {
        if (std::string_view(c.name) == "TB_Sim") continue;  // needs a listing
        EXPECT_TRUE(find(c.name)->isEnabled()) << c.name << " afterwards";
    }
    EXPECT_TRUE(form->acceptDrops());
}

}  // namespace

namespace {

class GKodWindowTest : public RezyTest {
protected:
    void SetUp() override
    {
        RezyTest::SetUp();
        form->OpenDialog.FileName = kCube;
        form->NactiSTL(kCube);
        Slice();
        ASSERT_FALSE(form->Lines.empty());
        // The design values give no nozzle and no wall: a negative coefficient
        // (as does any wall much narrower than the layer is high).
        Par("E_Dtrysky", "1");
        Par("E_TlSteny", "1.2");
        dialogs->Clear();
    }
    QStringList Listing() { return form->M_Gkod->Text().split(QLatin1Char('\n')); }
};

TEST_F(GKodWindowTest, PrinterProgramFillsTheListing)
{
    form->TB_NCkod->click();
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(form->L_NCkod->text(), QStringLiteral("G-kód pro řízení 3D tiskárny:"));
    const QStringList lines = Listing();
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Program cube.stl"))) << lines[0].toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("vrstva 4, Z = 10.000")).size() == 1);
    EXPECT_TRUE(form->TB_Sim->isEnabled());
    EXPECT_TRUE(form->TB_SimBlok->isEnabled());
    EXPECT_TRUE(form->InfoPanel->text().isEmpty());
    EXPECT_EQ(dialogs->BusyDepth, 0);
}

TEST_F(GKodWindowTest, SimulationDialectFillsTheListing)
{
    form->TB_NC_Oktra->click();
    EXPECT_EQ(form->L_NCkod->text(), QStringLiteral("G-kód pro simulaci 3D tisku v programu OKTRA:"));
    const QStringList lines = Listing();
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("( Program cube.stl)"));
    EXPECT_TRUE(lines.filter(QStringLiteral("G01 X")).size() > 4);
}

TEST_F(GKodWindowTest, BadFeedIsRefusedAndTheListingStays)
{
    form->TB_NCkod->click();
    const QString before = form->M_Gkod->Text();
    Par("E_PosuvXY", "0");
    for (QToolButton* b : {form->TB_NCkod, form->TB_NC_Oktra}) {
        dialogs->Clear();
        b->click();
        ASSERT_EQ(dialogs->Texts(), std::vector<std::string>{"Posuv XY musí být větší než nula."});
        EXPECT_EQ(form->M_Gkod->Text(), before);
    }
}

TEST_F(GKodWindowTest, NonPositiveMaterialCoefficientIsRefused)
{
    form->TB_NC_Oktra->click();
    const QString before = form->M_Gkod->Text();
    Par("E_Dtrysky", "0");
    Par("E_TlSteny", "0");
    form->TB_NCkod->click();
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Koeficient množství materiálu musí být větší než nula."});
    EXPECT_EQ(form->M_Gkod->Text(), before);
}

TEST_F(GKodWindowTest, FiguresBeyondTheirRangeAreRefusedAndTheListingStays)
{
    form->TB_NCkod->click();
    const QString before = form->M_Gkod->Text();
    ASSERT_FALSE(before.isEmpty());
    struct {
        const char* box;
        std::string text;
        std::vector<std::string> message;  // printer, simulation program
    } cases[] = {
        // The lift overflows the single-precision travel nodes.
        {"E_ZdvihZ", Jednicka(40), {core::ZpravaZdvihZ, core::ZpravaZdvihZ}},
        // Found only at the end of the walk.
        {"E_NasMat", Jednicka(307), {core::ZpravaSlovoE, ""}},
        {"E_NasMat", Jednicka(300), {core::ZpravaSlovoE, ""}},
        {"E_Dtrysky", Jednicka(300), {core::ZpravaSlovoE, ""}},
        // Finite, but too large for its digits to be true.
        {"E_PosunZ", "1000000000000", {core::ZpravaPosunZ, core::ZpravaPosunZ}},
        // Beyond any number: named, not read as zero.
        {"E_Dtrysky", std::string(5000, '9'), {"Hodnota parametru 'Průměr trysky' je příliš velká.", ""}},
        {"E_PosuvZ", "99999999999999999999",
         {"Hodnota parametru 'Posuv Z' je příliš velká.", "Hodnota parametru 'Posuv Z' je příliš velká."}},
    };
    for (const auto& c : cases) {
        Par("E_ZdvihZ", "1");
        Par("E_NasMat", "1");
        Par("E_Dtrysky", "1");
        Par("E_PosunZ", "0");
        Par("E_PosuvZ", "1500");
        Par(c.box, c.text.c_str());
        Slice();
        int i = 0;
        for (QToolButton* b : {form->TB_NCkod, form->TB_NC_Oktra}) {
            const std::string& m = c.message[static_cast<size_t>(i++)];
            if (m.empty()) continue;
            dialogs->Clear();
            b->click();
            EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{m}) << c.box;
            EXPECT_EQ(form->M_Gkod->Text(), before) << c.box;
        }
    }
}

// The G-code step under a budget of its own: a listing beyond it is refused
// before it is written, one that outgrows it stops while it is written, and
// an allocation that fails ends it too; each time the message says so, and
// the old listing, the paths and the models stay.
TEST_F(GKodWindowTest, ListingBeyondTheMemoryLeavesWhatWasThere)
{
    Par("E_Tloustka", "0.0005");  // 20,000 layers: megabytes of listing
    Par("E_ZdvihZ", "0");
    Slice();
    ASSERT_EQ(form->Lines.back().Vrstva, 20000);
    const size_t cest = form->Lines.size();
    const std::vector<core::TDraha> drahy = form->Drahy;
    for (QToolButton* b : {form->TB_NCkod, form->TB_NC_Oktra}) {
        const bool oktra = b == form->TB_NC_Oktra;
        SCOPED_TRACE(oktra ? "Oktra" : "printer");
        form->DostupnaPamet = nullptr;
        dialogs->Clear();
        b->click();
        ASSERT_TRUE(dialogs->Messages.empty()) << dialogs->Texts().front();
        const std::string plny = form->M_Gkod->TextUtf8();
        ASSERT_GT(plny.size(), std::size_t(3) << 20);
        const core::TOdhadGKodu o = core::OdhadGKodu(form->Drahy, form->TiskPar(), oktra);
        const std::uint64_t nejmene = o.Bajty + o.Radky * ui::TListingText::IndexBytesPerLine;
        ASSERT_LT(nejmene, plny.size());
        const struct {
            const char* nazev;
            std::function<std::uint64_t()> pamet;
            std::string zprava;
        } pripady[] = {
            {"refused before writing", [nejmene] { return nejmene - 1; }, "Nedostatek paměti: G-kód o nejméně "},
            {"stopped while writing", [&] { return (nejmene + plny.size()) / 2; },
             "Nedostatek paměti: G-kód by ve vrstvě "},
            {"an allocation failed", []() -> std::uint64_t { throw std::bad_alloc(); },
             "Nedostatek paměti: nelze dokončit generování G-kódu. Předchozí výpis zůstal."},
        };
        for (const auto& p : pripady) {
            SCOPED_TRACE(p.nazev);
            form->DostupnaPamet = p.pamet;
            dialogs->Clear();
            b->click();
            ASSERT_EQ(dialogs->Messages.size(), 1u);
            EXPECT_EQ(dialogs->Messages[0].Kind, platform::TMsgKind::Error);
            EXPECT_EQ(dialogs->Messages[0].Text.rfind(p.zprava, 0), 0u) << dialogs->Messages[0].Text;
            EXPECT_TRUE(form->M_Gkod->TextUtf8() == plny) << "the old listing stays";
            EXPECT_EQ(form->Lines.size(), cest);
            EXPECT_TRUE(form->Drahy == drahy);
            EXPECT_EQ(form->Modely->MeshList.size(), 1u);
            EXPECT_TRUE(form->TB_Sim->isEnabled());
            EXPECT_TRUE(form->InfoPanel->text().isEmpty());
            EXPECT_EQ(dialogs->BusyDepth, 0);
        }
    }
    form->DostupnaPamet = nullptr;
}

TEST_F(GKodWindowTest, WithoutHeadPathsOnlyTheCaptionChanges)
{
    form->TB_NC_Oktra->click();
    const QString before = form->M_Gkod->Text();
    form->Modely->MeshList[0]->Stavet = false;
    Slice();
    ASSERT_TRUE(form->Lines.empty());
    form->TB_NCkod->click();
    EXPECT_EQ(form->L_NCkod->text(), QStringLiteral("G-kód pro řízení 3D tiskárny:"));
    EXPECT_EQ(form->M_Gkod->Text(), before);
}

}  // namespace

// An allocation that fails while slicing runs: the memory message, not the
// run time's text; the paths built so far go, the models show as before and
// the window is at hand again.
TEST_F(RezyTest, FailedAllocationWhileSlicingIsTheMemoryMessage)
{
    form->NactiSTL(kCube);
    Par("E_Tloustka", "0.01");
    dialogs->Clear();
    int pruchodu = 0;
    dialogs->OnProcessMessages = [&] {
        if (++pruchodu == 200) throw std::bad_alloc();
    };
    Slice();
    dialogs->OnProcessMessages = nullptr;
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Nedostatek paměti: nelze dokončit řezání."});
    EXPECT_TRUE(form->Lines.empty());
    EXPECT_TRUE(form->Drahy.empty());
    ASSERT_EQ(form->Modely->MeshList.size(), 1u);
    EXPECT_TRUE(form->Modely->MeshList[0]->Mesh->Visible);
    EXPECT_FALSE(form->Rezani());
    EXPECT_TRUE(form->TB_STLrezy->isEnabled());
    EXPECT_TRUE(form->InfoPanel->text().isEmpty());
    EXPECT_EQ(dialogs->BusyDepth, 0);
    // And it slices again.
    dialogs->Clear();
    Slice();
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(form->Lines.back().Vrstva, 1000);
}

// The view found no memory for the paths' lines: the message, once however
// many frames try again, and the paths and models stay; new paths may say it
// again.
TEST_F(RezyTest, ViewOutOfMemoryIsSaidOnceAndThePathsStay)
{
    form->NactiSTL(kCube);
    Par("E_Tloustka", "0.5");
    Slice();
    ASSERT_TRUE(dialogs->Messages.empty());
    const size_t cest = form->Lines.size();
    ASSERT_GT(cest, 0u);
    const std::vector<std::string> zprava{"Nedostatek paměti: nelze dokončit zobrazení drah hlavy."};
    for (int i = 0; i < 3; ++i) emit form->SceneViewer->OutOfMemory();
    EXPECT_EQ(dialogs->Texts(), zprava);
    EXPECT_EQ(form->Lines.size(), cest);
    EXPECT_EQ(form->Modely->MeshList.size(), 1u);
    EXPECT_TRUE(form->TB_STLrezy->isEnabled());
    dialogs->Clear();
    Slice();
    emit form->SceneViewer->OutOfMemory();
    EXPECT_EQ(dialogs->Texts(), zprava);
}

// The paths of a heavy job and the model deleted: once the window has been
// idle a moment, what they took goes back to the system. The return that
// slicing asked for is over first, so only freeing the paths asks for this one.
TEST_F(RezyTest, MemoryGoesBackOnceThePathsAndModelsAreDeleted)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory for its own checks";
#endif
    auto vlastni = [] { return platform::MemoryInUse(platform::SystemMemorySources()).Private; };
    form->NactiSTL(kCube);
    QTest::qWait(100);
    const std::uint64_t bez = vlastni();
    Par("E_Tloustka", "0.00025");  // 40,000 layers: tens of megabytes of paths in the window
    Par("E_ZdvihZ", "0");
    Slice();
    ASSERT_TRUE(dialogs->Messages.empty());
    ASSERT_EQ(form->Lines.back().Vrstva, 40000);
    QElapsedTimer cekani;
    cekani.start();
    while (form->VraceniPametiCeka() && cekani.elapsed() < 10000) QTest::qWait(50);
    ASSERT_FALSE(form->VraceniPametiCeka());
    QTest::qWait(100);
    const std::uint64_t plna = vlastni();
    form->LB_Mesh->selectAll();
    form->TB_SmazSTL->click();
    ASSERT_TRUE(form->Lines.empty());
    ASSERT_TRUE(form->Modely->MeshList.empty());
    constexpr std::uint64_t MB = 1 << 20;
    ASSERT_GT(plna, bez + 10 * MB) << "the paths took too little to tell";
    // At least half of what the paths took: the rest may be pages the heap
    // keeps at its top.
    const std::uint64_t mez = bez + (plna - bez) / 2;
    QElapsedTimer t;
    t.start();
    while (vlastni() > mez && t.elapsed() < 5000) QTest::qWait(100);
    EXPECT_LE(vlastni(), mez) << "before slicing " << bez / MB << " MB, with the paths " << plna / MB << " MB, now "
                              << vlastni() / MB << " MB";
}
