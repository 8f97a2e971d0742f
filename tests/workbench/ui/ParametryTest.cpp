/*
 * Tests the print-parameter page through a fixture that builds it on a bare page and routes every
 * outside effect to recorded fields: dialogs, the settings-file path, info lines, the drawn build
 * area and the ISO-view calls. Most tests type into or set the controls, then read the change
 * marks, which are the control colour compared with the page's change colour. Profiles are saved
 * to and loaded from the INI file at `path_` through the combo box's handlers. A second fixture
 * opens the full window on the same page and checks that Tab, Backtab and the arrow keys walk the
 * controls in their on-screen order.
 */
#include "workbench/ui/Parametry.h"

#include "controls/RealEdit.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "workbench/core/Profily.h"
#include "workbench/ui/FormState.h"
#include "support/TestWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using core::TTiskPar;
using core::TTiskParTexty;
using platform::TMsgKind;

namespace {

// Each test gets its own page, hooks and settings folder; the global update lock `ui::ZakazZmen`
// is reset at both ends so that a test leaving it set cannot mute the next one.
class ParametryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the process id and the test name so that parallel runs and
        // consecutive tests never share a settings file; `remove_all` first clears anything a
        // crashed run left behind.
        dir_ = std::filesystem::temp_directory_path() /
               ("morvelan_parametry_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The settings file sits in a subfolder that does not exist yet, so the tests can check
        // that a save creates it and that a refused save leaves it absent.
        path_ = (dir_ / "Morvelan" / "Param.cfg").string();

        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        auto* page = new QWidget(window_.get());
        // The page widget takes the object name of the parameter tab, which is the name the real
        // window's page has.
        page->setObjectName(QStringLiteral("TS_Nast3Dtisk"));
        layout->addWidget(page);
        // Every hook writes into a fixture field, so the tests read what the page did from
        // `dialogs_`, `info_`, `prostor_`, `kresleni_` and `pohledy_`.
        ui::TParametry::THooks hooks;
        hooks.Dialogs = [this]() -> platform::TDialogs& { return dialogs_; };
        // The path is read from `path_` at each call, not copied, so a test that reassigns `path_`
        // redirects every later save and load.
        hooks.CestaNastaveni = [this] { return path_; };
        hooks.Info = [this](const std::string& s) { info_.push_back(s); };
        // Keeps the last build area drawn and counts the draws; `BuildAreaArrowSizes` uses the
        // count to tell a reading that draws from one that does not.
        hooks.KresliProstor = [this](const core::TProstor& d) {
            prostor_ = d;
            ++kresleni_;
        };
        hooks.NastavPohledISO = [this] { ++pohledy_; };
        par_ = std::make_unique<ui::TParametry>(page, hooks);
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        // Focus and key tests need the window active; without it `Focus` cannot move the focus and
        // its assertion fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ui::ZakazZmen = false;
    }
    void TearDown() override
    {
        // `par_` was built on a page that `window_` owns, so it goes first; the member order would
        // also destroy it first, since members are destroyed in reverse.
        par_.reset();
        window_.reset();
        ui::ZakazZmen = false;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    controls::TRealEdit* E(const char* name) { return par_->Edit(name); }
    template <class W>
    W* C(const char* name)
    {
        // On a missing or mistyped control, the failure names the control but the null pointer is
        // still returned to the caller.
        auto* w = qobject_cast<W*>(par_->Prvek(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A control counts as marked only when its colour equals the change colour exactly.
    bool Marked(const char* name) { return par_->Barva(name) == ui::TParametry::BarvaZmeny(); }
    // Names come in the order of `core::PorovnavanePrvky()`, so expected lists in the tests follow
    // that order.
    std::vector<std::string> AllMarked()
    {
        std::vector<std::string> r;
        for (const char* n : core::PorovnavanePrvky())
            if (Marked(n)) r.push_back(n);
        return r;
    }

    void Focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        // The focus change is delivered by the event loop, so the events are processed before the
        // focus widget is checked.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    // Types into a box as the user does: enter it, replace its text.
    void Type(QLineEdit* e, const QString& text)
    {
        // `selectAll` makes the typed keys replace the whole text; an empty text would type
        // nothing, so Backspace deletes the selection instead.
        Focus(e);
        e->selectAll();
        if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        else QTest::keyClicks(e, text);
    }
    // Leaves the focused control for a box that has no handler.
    void Leave() { Focus(E("E_MerCidloY")); }

    // Reads the controls into the record in effect and clears the marks, as a
    // profile load does.
    void Commit()
    {
        // The second argument `true` also draws the build area, as `BuildAreaArrowSizes` shows.
        // Once the record equals the controls, recolouring finds nothing that differs, so every
        // mark goes.
        par_->NactiTiskPar(par_->TiskPar, true);
        par_->ZvyrazniZmeny(false);
    }

    void WriteFile(const std::string& text)
    {
        // The subfolder of `path_` does not exist at the start of a test, so it is made here
        // before the file is written.
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string ReadFile()
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Calls the profile box's click handler directly, because typing a name alone loads nothing
    // (`TypingAProfileNameLoadsNothing`).
    void Pick(const QString& name)
    {
        par_->CB_Profily->setEditText(name);
        par_->CB_ProfilyClick(par_->CB_Profily);
    }
    // When the name already exists, the overwrite question takes its answer from
    // `dialogs_.Answers`, which a test fills beforehand.
    void SaveAs(const QString& name)
    {
        par_->CB_Profily->setEditText(name);
        par_->SB_UlozParClick(par_->SB_UlozPar);
    }

    // Starts from the design texts and changes enough fields that a round trip can be told from
    // defaults: each radio pair is flipped, and the start memo gets 300 lines with non-ASCII
    // letters to carry a long UTF-8 memo through the file.
    static TTiskParTexty Sample(bool osaE)
    {
        TTiskParTexty t = core::DesignTexty();
        t.E_Tloustka = "0.25";
        t.E_PosuvXY = "1200";
        t.E_MinCas = "12";
        t.E_PosunZ = "-0.5";
        // `osaE` chooses the extruder mode; the tests save one profile in each mode.
        t.CB_Extruder = osaE;
        t.E_Dmat = "1.75";
        t.E_Dtrysky = "0.4";
        t.E_TlSteny = "0.45";
        t.E_Ezap = "M10";
        t.E_Evyp = "M11";
        t.E_EzNC = "M12";
        t.E_Evel = "75";
        t.CB_EzNC = true;
        t.E_TolSTL = "0.05";
        t.CB_Spirala = true;
        t.RB_ParamIJ = false;
        t.RB_ParamR = true;
        t.E_PomerUsec = "1.25";
        t.E_MaxRadius = "250";
        t.CB_RadkyNC = true;
        t.E_KrokNC = "5";
        t.E_PriponaNC = "gcode";
        t.RB_Strednik = false;
        t.RB_Lomeno = true;
        t.RB_Opt_prejezdy = false;
        t.RB_Opt_uzavrene1otrvrene2 = true;
        t.E_MerFunkce = "M51";
        t.M_StartNC.clear();
        for (int i = 0; i < 300; ++i) t.M_StartNC.push_back("G1 X" + std::to_string(i) + " ; přejezd ěščř");
        t.M_KonecNC = {"M104 S0", "M2"};
        t.E_MinX = "-100";
        t.E_MaxX = "100";
        t.E_MaxZ = "200";
        t.E_Rastr = "20";
        return t;
    }

    std::filesystem::path dir_;
    std::string path_;
    // Records every message and question and answers questions from its queued `Answers`; `Clear`
    // empties it between cases.
    platform::TRecordingDialogs dialogs_;
    std::vector<std::string> info_;
    core::TProstor prostor_;
    int kresleni_ = 0;
    int pohledy_ = 0;
    std::unique_ptr<QWidget> window_;
    // Declared after `window_`, so destruction removes the page logic before the widgets it works
    // on.
    std::unique_ptr<ui::TParametry> par_;
};

}  // namespace

TEST_F(ParametryTest, PageHoldsTheTableOfControls)
{
    // After the page's own settings, every row of `core::ParControls()` must exist with its name,
    // hint and, for edits, the table's typing rules and design text.
    EXPECT_EQ(par_->ScrollBox->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(par_->SB_UlozPar->toolTip(), QStringLiteral("Uložení profilu parametrů tisku"));
    EXPECT_EQ(par_->CB_Profily->currentText(), QStringLiteral("Výchozí"));
    for (const auto& c : core::ParControls()) {
        QWidget* w = par_->Prvek(c.Name);
        ASSERT_NE(w, nullptr) << c.Name;
        EXPECT_EQ(w->objectName(), QString::fromUtf8(c.Name));
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.Hint)) << c.Name;
        if (c.Kind == core::TParKind::Edit) {
            auto* e = qobject_cast<controls::TRealEdit*>(w);
            ASSERT_NE(e, nullptr) << c.Name;
            EXPECT_EQ(e->TypeEdit(), c.TypeEdit) << c.Name;
            EXPECT_EQ(e->EnableMinus(), c.Minus) << c.Name;
            EXPECT_EQ(e->EnableEmpty(), c.Empty) << c.Name;
            // A table length of 0 means no limit of its own, which leaves Qt's default line-edit
            // maximum of 32767.
            EXPECT_EQ(e->maxLength(), c.MaxLength ? c.MaxLength : 32767) << c.Name;
            EXPECT_EQ(e->DecimalSeparator(), QLatin1Char('.'));
            EXPECT_TRUE(e->ArrowLikeTab());
            EXPECT_FALSE(e->AutoIncrement());
            EXPECT_EQ(e->text(), QString::fromUtf8(c.Design)) << c.Name;
        }
        if (c.Kind == core::TParKind::CheckBox || c.Kind == core::TParKind::RadioButton) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            EXPECT_EQ(b->text(), QString::fromUtf8(c.Caption));
            EXPECT_EQ(b->isChecked(), c.DesignState) << c.Name;
        }
        // `CB_Mereni` is the only control the page starts disabled.
        EXPECT_EQ(w->isEnabled(), c.Name != std::string("CB_Mereni"));
    }
    EXPECT_EQ(C<QLabel>("L_KoefMat")->text(), QStringLiteral("0.595"));
    // The tab bar is hidden because the extruder check box, not the user, chooses between the
    // E-axis page and the M-function page.
    EXPECT_FALSE(par_->PC_Extruder->tabBar()->isVisible());
    EXPECT_EQ(par_->PC_Extruder->currentWidget(), par_->TS_E);
    EXPECT_TRUE(par_->TS_E->isAncestorOf(E("E_Dmat")));
    EXPECT_TRUE(par_->TS_E->isAncestorOf(C<QLabel>("L_KoefMat")));
    EXPECT_TRUE(par_->TS_XY->isAncestorOf(E("E_Ezap")));
    EXPECT_TRUE(par_->TS_XY->isAncestorOf(C<QCheckBox>("CB_EzNC")));
    // No mark before anything is typed.
    EXPECT_TRUE(AllMarked().empty());
}

TEST_F(ParametryTest, HighlightsWhatDiffersFromTheRecordInEffect)
{
    // `setText` without focus, then `Commit`, makes these values the record in effect.
    E("E_Tloustka")->setText("2.5");
    E("E_TolNC")->setText("0.1");
    E("E_MinCas")->setText("10");
    Commit();
    EXPECT_TRUE(AllMarked().empty());

    // The typed texts equal the record in value though not in spelling, so no mark appears: edits
    // are compared as numbers.
    Type(E("E_Tloustka"), "2.50");
    Type(E("E_TolNC"), "0.10");
    EXPECT_TRUE(AllMarked().empty());

    Type(E("E_MinCas"), "15");
    EXPECT_EQ(AllMarked(), std::vector<std::string>{"E_MinCas"});  // also while it has the focus
    Leave();
    EXPECT_TRUE(Marked("E_MinCas"));
    // Typing the recorded value back removes the mark at once.
    Type(E("E_MinCas"), "10");
    EXPECT_TRUE(AllMarked().empty());

    // Blank lines and blanks around lines never mark a memo.
    auto* memo = C<QPlainTextEdit>("M_StartNC");
    Focus(memo);
    // An empty line and a line of blanks are typed; neither may mark the memo, since blank lines
    // and surrounding blanks are ignored.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "   ");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(AllMarked().empty());
    QTest::keyClicks(memo, "G28");
    EXPECT_EQ(AllMarked(), std::vector<std::string>{"M_StartNC"});
    memo->clear();
    EXPECT_TRUE(AllMarked().empty());

    // Clearing paints the normal colours whatever differs.
    Type(E("E_MinCas"), "20");
    // With `true`, recolouring paints the normal palette colours even though `E_MinCas` still
    // differs: Base for edits and Button for check boxes.
    par_->ZvyrazniZmeny(true);
    EXPECT_TRUE(AllMarked().empty());
    EXPECT_EQ(par_->Barva("E_MinCas"), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(par_->Barva("CB_Pomalu1"), QApplication::palette().color(QPalette::Button));
}

TEST_F(ParametryTest, ControlsWithoutHandlerShowOnTheNextEvent)
{
    // These four controls have no change handler, so setting them, even by typing, recolours
    // nothing yet.
    Commit();
    C<QCheckBox>("CB_EzNC")->setChecked(true);
    Type(E("E_MerVyskaZ"), "50");
    C<QCheckBox>("CB_Mereni")->setChecked(true);
    C<QRadioButton>("RB_Apostrof")->setChecked(true);
    EXPECT_TRUE(AllMarked().empty());

    // A click on a control that has a handler recolours the whole page, so the earlier changes
    // show now too.
    C<QCheckBox>("CB_Pomalu1")->click();  // a parameter control with a handler
    EXPECT_TRUE(Marked("CB_EzNC"));
    EXPECT_TRUE(Marked("E_MerVyskaZ"));
    EXPECT_TRUE(Marked("CB_Mereni"));
    EXPECT_TRUE(Marked("CB_Pomalu1"));
    // The comment-style radio buttons are never coloured, whatever they hold.
    EXPECT_FALSE(Marked("RB_Apostrof"));  // comment buttons are never coloured
    EXPECT_FALSE(Marked("RB_Strednik"));

    // Clicking one button of a pair changes both, so both differ from the record and both are
    // marked.
    C<QRadioButton>("RB_ParamR")->click();
    EXPECT_TRUE(Marked("RB_ParamIJ"));
    EXPECT_TRUE(Marked("RB_ParamR"));
}

TEST_F(ParametryTest, UpdateLockMutesTheChangeHandler)
{
    Commit();
    // Under the lock, the handler leaves the colours alone even for controls that have one.
    ui::ZakazZmen = true;
    E("E_MinCas")->setText("99");
    C<QCheckBox>("CB_Spirala")->setChecked(true);
    EXPECT_TRUE(AllMarked().empty());
    ui::ZakazZmen = false;
    // The first `setText` does not change the value but still fires the handler; the second
    // changes it, and the recolouring then shows the changes made under the lock as well.
    E("E_PosuvZ")->setText("1500");  // unchanged value, but an event
    E("E_PosuvZ")->setText("1501");
    EXPECT_TRUE(Marked("E_MinCas"));
    EXPECT_TRUE(Marked("CB_Spirala"));
}

TEST_F(ParametryTest, ExtruderBoxSwitchesThePageAndRecolours)
{
    Commit();
    // The page switch and this box's mark do not wait for the lock: the box switches and recolours
    // even while it is set.
    ui::ZakazZmen = true;  // the page follows the box even under the lock
    C<QCheckBox>("CB_Extruder")->click();
    EXPECT_EQ(par_->PC_Extruder->currentWidget(), par_->TS_XY);
    EXPECT_TRUE(Marked("CB_Extruder"));
    ui::ZakazZmen = false;
    // Clicking back restores the recorded state, so no mark is left.
    C<QCheckBox>("CB_Extruder")->click();
    EXPECT_EQ(par_->PC_Extruder->currentWidget(), par_->TS_E);
    EXPECT_TRUE(AllMarked().empty());
}

TEST_F(ParametryTest, MaterialCaptionFollowsTheBoxesInEAxisMode)
{
    E("E_Tloustka")->setText("2.5");
    E("E_Dtrysky")->setText("2.5");
    E("E_TlSteny")->setText("3.0");
    E("E_NasMat")->setText("1.0");
    E("E_Dmat")->setText("4.0");
    auto* caption = C<QLabel>("L_KoefMat");
    // The caption is computed from the boxes as soon as they change, while `TiskPar.KoefMat` stays
    // 0 until `Commit` reads the controls into the record.
    EXPECT_EQ(caption->text(), QStringLiteral("0.490"));  // through the highlighting's reading
    EXPECT_DOUBLE_EQ(par_->TiskPar.KoefMat, 0);            // the record only when read itself
    Commit();
    EXPECT_NEAR(par_->TiskPar.KoefMat, 0.490097, 1e-6);
    // A zero material diameter shows "-" in place of a number.
    E("E_Dmat")->setText("0");
    EXPECT_EQ(caption->text(), QStringLiteral("-"));
    E("E_Dmat")->setText("4.0");

    // In M-function mode the caption no longer follows the boxes: after `E_Dmat` becomes 2 it
    // still shows 0.490.
    C<QCheckBox>("CB_Extruder")->setChecked(false);
    E("E_Dmat")->setText("2");
    EXPECT_EQ(caption->text(), QStringLiteral("0.490"));
}

TEST_F(ParametryTest, LeavingPomerUsecKeepsItAboveOne)
{
    struct Case {
        const char* typed;
        const char* after;
    };
    // Each case gives a typed text and what leaving the box makes of it: values of 1 or below, and
    // empty text, become 1.001, and anything above 1 stays as typed.
    for (const Case& c : {Case{"1", "1.001"}, Case{"0.5", "1.001"}, Case{"", "1.001"}, Case{"1.0001", "1.0001"},
                          Case{"2", "2"}}) {
        Type(par_->E_PomerUsec, QString::fromUtf8(c.typed));
        // `Commit` makes the typed text the record before leaving, so a rewrite on leaving shows
        // as a mark: "0.5" is read as 0.5, becomes 1.001 on leaving and is marked, while "2" stays
        // and is not.
        Commit();
        Leave();
        EXPECT_EQ(par_->E_PomerUsec->text(), QString::fromUtf8(c.after)) << c.typed;
        EXPECT_EQ(Marked("E_PomerUsec"), std::string(c.typed) != c.after) << c.typed;
    }
}

TEST_F(ParametryTest, BuildAreaArrowSizes)
{
    struct Case {
        const char *minX, *maxX, *minY, *maxY;
        int s;
    };
    // Arrow size s follows from the area's extents: 300 by 300 gives 10, 450 by 200 gives 20, 1000
    // by 500 and 99999 by 10 give 50, and zero or inverted extents give 10.
    for (const Case& c : {Case{"-150", "150", "-150", "150", 10}, Case{"0", "450", "0", "200", 20},
                          Case{"-500", "500", "0", "500", 50}, Case{"0", "99999", "0", "10", 50},
                          Case{"0", "0", "0", "0", 10}, Case{"100", "-100", "0", "0", 10}}) {
        E("E_MinX")->setText(c.minX);
        E("E_MaxX")->setText(c.maxX);
        E("E_MinY")->setText(c.minY);
        E("E_MaxY")->setText(c.maxY);
        const int before = kresleni_;
        // Reading without drawing must leave the draw count alone; reading with drawing adds
        // exactly one draw.
        par_->NactiTiskPar(par_->TiskPar, false);
        EXPECT_EQ(kresleni_, before);
        par_->NactiTiskPar(par_->TiskPar, true);
        EXPECT_EQ(kresleni_, before + 1);
        EXPECT_EQ(prostor_.Sipka, c.s) << c.maxX;
        EXPECT_FLOAT_EQ(prostor_.ArrowHeight, 2.0f * c.s);
        // The head radius is the integer `s / 3` converted to float, so s = 10 gives 3, not 3.33.
        EXPECT_FLOAT_EQ(prostor_.TopArrowHeadRadius, static_cast<float>(c.s / 3));
    }
}

TEST_F(ParametryTest, ProfileRoundTripInEachExtruderMode)
{
    for (bool osaE : {true, false}) {
        const QString name = osaE ? QStringLiteral("PLA") : QStringLiteral("Mfce ABS");
        // Fills every control, saves under a new name, and keeps both the record and the texts to
        // compare after loading.
        par_->NastavTexty(Sample(osaE));
        SaveAs(name);
        ASSERT_TRUE(dialogs_.Messages.empty()) << dialogs_.Messages.front().Text;
        const TTiskPar saved = par_->TiskPar;
        const TTiskParTexty typed = par_->Texty();
        // In M-function mode the record keeps its coefficient while a fresh
        // reading has none, so only the hidden L_KoefMat can stay marked.
        const auto marks = osaE ? std::vector<std::string>{} : std::vector<std::string>{"L_KoefMat"};
        EXPECT_EQ(AllMarked(), marks);

        // Resets the controls and sets the extruder box to the other mode, so the load has to
        // change the texts and switch the page back.
        par_->NastavTexty(core::DesignTexty());
        C<QCheckBox>("CB_Extruder")->setChecked(!osaE);
        info_.clear();
        pohledy_ = 0;
        Pick(name);
        EXPECT_FALSE(ui::ZakazZmen);
        EXPECT_EQ(par_->PC_Extruder->currentWidget(), osaE ? par_->TS_E : par_->TS_XY);
        TTiskPar loaded = par_->TiskPar;
        TTiskParTexty shown = par_->Texty();
        // A profile in E-axis mode loads with empty M-function codes, so those fields are copied
        // from the saved record before the two are compared.
        if (osaE) {
            EXPECT_EQ(shown.E_Ezap, "");
            EXPECT_EQ(shown.E_Evyp, "");
            loaded.Ezap = saved.Ezap;
            loaded.Evyp = saved.Evyp;
            loaded.EzNC = saved.EzNC;
            loaded.Evel = saved.Evel;
            loaded.PouzitE = saved.PouzitE;
        } else {
            EXPECT_EQ(shown.E_Dmat, "0.0");
            EXPECT_EQ(shown.E_NasMat, "0.0");
            EXPECT_DOUBLE_EQ(loaded.Dtrysky, 0);
            EXPECT_DOUBLE_EQ(loaded.TlSteny, 0);
            for (auto f : {&TTiskPar::Dmat, &TTiskPar::Dtrysky, &TTiskPar::TlSteny, &TTiskPar::NasMat,
                           &TTiskPar::KoefMat})
                loaded.*f = saved.*f;
        }
        // Each per-control difference must be false; a failure names the control, which `loaded ==
        // saved` alone would not.
        for (const auto& z : core::ZmenyTiskPar(loaded, saved)) EXPECT_FALSE(z.Differs) << z.Control;
        EXPECT_TRUE(loaded == saved);
        EXPECT_EQ(shown.M_StartNC, typed.M_StartNC);
        EXPECT_EQ(shown.E_PomerUsec, "1.25");
        EXPECT_TRUE(shown.RB_Lomeno);
        EXPECT_TRUE(shown.RB_ParamR && !shown.RB_ParamIJ);
        // A load writes exactly one info line, sets the ISO view once and records the name as the
        // default profile.
        EXPECT_EQ(info_, std::vector<std::string>{"  Načteno nastavení pro 3D tiskárnu: " + name.toStdString()});
        EXPECT_EQ(pohledy_, 1);
        EXPECT_EQ(AllMarked(), marks);
        EXPECT_FALSE(par_->TS_E->isVisible() && Marked("L_KoefMat"));
        EXPECT_EQ(core::CtiVychoziProfil(platform::TIniFile(path_)), name.toStdString());
    }
    // Both profiles are in the box after the two rounds.
    EXPECT_EQ(par_->CB_Profily->count(), 2);
}

TEST_F(ParametryTest, LoadingExamples)
{
    // Four sections: E-axis mode, M-function mode, an out-of-range comment style and a text where
    // a number belongs.
    WriteFile(
        "[E]\nOsaE=1\nDmat=1.75\n"
        "[M]\nOsaE=0\nEzap=M3\nEvyp=M5\nDmat=1.75\nDtrysky=0.4\n"
        "[K7]\nKoment=7\nPomerUsec=1\n"
        "[Text]\nPomerUsec=abc\nOptimal=2\n");

    // These M-function fields are set before loading; the E-axis load clears the start and stop
    // codes but keeps the `E_EzNC` text and its check box.
    E("E_Ezap")->setText("M7");
    E("E_EzNC")->setText("M9");
    C<QCheckBox>("CB_EzNC")->setChecked(true);
    // At start-up the record in effect is still zeroed: no Optimal, no ordering button.
    Pick("E");
    EXPECT_EQ(E("E_Ezap")->text(), QString());
    EXPECT_EQ(E("E_Evyp")->text(), QString());
    EXPECT_EQ(E("E_EzNC")->text(), QStringLiteral("M9"));
    EXPECT_TRUE(C<QCheckBox>("CB_EzNC")->isChecked());
    EXPECT_FALSE(C<QRadioButton>("RB_Opt_prejezdy")->isChecked());
    EXPECT_FALSE(C<QRadioButton>("RB_Opt_uzavrene1otrvrene2")->isChecked());
    EXPECT_EQ(par_->TiskPar.Optimal, 1);
    EXPECT_TRUE(C<QRadioButton>("RB_Strednik")->isChecked());

    // Loading M-function mode shows the material boxes as "0.0", zeroes the nozzle and wall sizes
    // in the record and switches to the M-function page.
    Pick("M");
    for (const char* n : {"E_Dmat", "E_Dtrysky", "E_TlSteny", "E_NasMat"})
        EXPECT_EQ(E(n)->text(), QStringLiteral("0.0")) << n;
    EXPECT_EQ(E("E_Ezap")->text(), QStringLiteral("M3"));
    EXPECT_DOUBLE_EQ(par_->TiskPar.Dtrysky, 0);
    EXPECT_DOUBLE_EQ(par_->TiskPar.TlSteny, 0);
    EXPECT_EQ(par_->PC_Extruder->currentWidget(), par_->TS_XY);
    EXPECT_TRUE(C<QRadioButton>("RB_Opt_prejezdy")->isChecked());  // later loads keep the ordering in effect

    // Koment=7 matches no comment button, so none is checked while the record holds 1; PomerUsec=1
    // is raised to 1.001 as on leaving the box.
    Pick("K7");
    for (const char* n : {"RB_Apostrof", "RB_Lomeno", "RB_Zavorky", "RB_Strednik"})
        EXPECT_FALSE(C<QRadioButton>(n)->isChecked()) << n;
    EXPECT_EQ(par_->TiskPar.Koment, 1);
    EXPECT_EQ(par_->E_PomerUsec->text(), QStringLiteral("1.001"));

    // The unreadable "abc" shows as 1.1, Optimal=2 checks the second ordering button, and neither
    // bad value brings up a dialog.
    Pick("Text");
    EXPECT_EQ(par_->E_PomerUsec->text(), QStringLiteral("1.1"));
    EXPECT_TRUE(C<QRadioButton>("RB_Opt_uzavrene1otrvrene2")->isChecked());
    EXPECT_FALSE(C<QRadioButton>("RB_Opt_prejezdy")->isChecked());
    EXPECT_TRUE(dialogs_.Messages.empty());
}

TEST_F(ParametryTest, StoredValuesLoadWholeWhateverTheBoxLength)
{
    // Each value is longer than its box allows for typing, or, for `MinX`, finer than it; the load
    // must still show it whole.
    WriteFile("[Dlouhy]\nOsaE=0\nPosuvXY=12000\nMinX=0.0001\nMinY=-12345.678\nMaxX=123456\nKrokNC=-100\n"
              "Ezap=M104 S1\n");
    Pick("Dlouhy");
    struct {
        const char* box;
        const char* text;
    } cases[] = {{"E_PosuvXY", "12000"},      {"E_MinX", "0.0001"}, {"E_MinY", "-12345.678"},
                 {"E_MaxX", "123456"},        {"E_KrokNC", "-100"}, {"E_Ezap", "M104 S1"}};
    for (const auto& c : cases) EXPECT_EQ(E(c.box)->text().toStdString(), c.text) << c.box;
    EXPECT_EQ(par_->TiskPar.PosuvXY, 12000);
    EXPECT_DOUBLE_EQ(par_->TiskPar.MinX, 0.0001);
    EXPECT_DOUBLE_EQ(par_->TiskPar.MinY, -12345.678);
    EXPECT_EQ(par_->TiskPar.Ezap, "M104 S1");

    // Saved back as loaded.
    dialogs_.Answers = {true};
    SaveAs(QStringLiteral("Dlouhy"));
    platform::TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Dlouhy", "PosuvXY", ""), "12000");
    EXPECT_EQ(ini.ReadString("Dlouhy", "MinX", ""), "0.0001");

    // Typing is still limited.
    Type(E("E_PosuvXY"), QStringLiteral("123456"));
    EXPECT_EQ(E("E_PosuvXY")->text(), QStringLiteral("1234"));
}

TEST_F(ParametryTest, TypingAProfileNameLoadsNothing)
{
    WriteFile("[ABS]\nTlVrstvy=0.3\n[PLA]\nTlVrstvy=0.2\n");
    // Fills the list, then sets a thickness that differs from both stored profiles, so any load
    // would show in `E_Tloustka`.
    par_->NaplnProfily({"ABS", "PLA"});
    QComboBox* box = par_->CB_Profily;
    QLineEdit* line = box->lineEdit();
    E("E_Tloustka")->setText("0.25");
    const int index = box->currentIndex();

    // Finishing the typed name in any way leaves the page, the text and the
    // chosen item as they are.
    struct {
        const char* how;
        const char* name;
        std::function<void()> finish;
    } cases[] = {
        {"Enter", "PLA", [&] { QTest::keyClick(line, Qt::Key_Return); }},
        {"Tab", "PLA", [&] { QTest::keyClick(line, Qt::Key_Tab); }},
        {"click into a box", "PLA", [&] { QTest::mouseClick(E("E_MinCas"), Qt::LeftButton); }},
        {"other letter case", "abs", [&] { QTest::keyClick(line, Qt::Key_Return); }},
        {"a name's beginning", "PL", [&] { QTest::keyClick(line, Qt::Key_Return); }},
    };
    // Each case types a name and finishes it in another way; the text stays as typed while the
    // chosen item, the page and the info lines stay as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Focus(box);
        line->selectAll();
        QTest::keyClicks(line, QString::fromLatin1(c.name));
        c.finish();
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.name));
        EXPECT_EQ(box->currentIndex(), index);
        EXPECT_EQ(E("E_Tloustka")->text(), QStringLiteral("0.25"));
        EXPECT_TRUE(info_.empty());
    }

    // Saving under the typed name keeps what the user set.
    Focus(box);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("PLA"));
    // "PLA" exists, so the save asks once to overwrite; with a yes, the file then holds the
    // thickness typed on the page.
    dialogs_.Answers = {true};
    QTest::mouseClick(par_->SB_UlozPar, Qt::LeftButton);
    EXPECT_EQ(dialogs_.Questions, std::vector<std::string>{"Přepsat daný profil?"});
    EXPECT_EQ(platform::TIniFile(path_).ReadString("PLA", "TlVrstvy", ""), "0.25");

    // Picking from the list loads, also the item already chosen.
    for (const char* pick : {"ABS", "ABS"}) {
        box->showPopup();
        QAbstractItemView* v = box->view();
        ASSERT_TRUE(v->isVisible());
        const QModelIndex at = v->model()->index(box->findText(QString::fromLatin1(pick)), 0);
        // Clicks the centre of the item's cell in the popup's viewport, as a user picks from the
        // list.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(at).center());
        EXPECT_EQ(box->currentText(), QString::fromLatin1(pick));
        EXPECT_EQ(E("E_Tloustka")->text(), QStringLiteral("0.3"));
        E("E_Tloustka")->setText("0.25");
    }
    // So does stepping through the list with the arrow keys.
    Focus(box);
    // Down moves from ABS to PLA and loads it; PLA holds 0.25 from the save above.
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("PLA"));
    EXPECT_EQ(E("E_Tloustka")->text(), QStringLiteral("0.25")) << "PLA holds what was saved";
    // Three loads in all: two picks and one arrow step, one info line each.
    EXPECT_EQ(info_.size(), 3u);
}

TEST_F(ParametryTest, MissingMaxXShowsDoubleZero)
{
    WriteFile("[P]\nTlVrstvy=0.3\n");
    Pick("P");
    // A profile without `MaxX` shows "00" in the box while the record holds 0.
    EXPECT_EQ(E("E_MaxX")->text(), QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(par_->TiskPar.MaxX, 0);
}

TEST_F(ParametryTest, LoadingWithoutSettingsFileDoesNothing)
{
    // With no settings file, a load changes no control, draws nothing, reports nothing and creates
    // no file.
    const TTiskParTexty before = par_->Texty();
    Pick("PLA");
    EXPECT_TRUE(dialogs_.Messages.empty());
    EXPECT_TRUE(info_.empty());
    EXPECT_EQ(kresleni_, 0);
    EXPECT_EQ(par_->Texty().E_Tloustka, before.E_Tloustka);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ParametryTest, SavingUnderANameInOtherLetterCase)
{
    WriteFile("[PLA]\nTlVrstvy=0.3\n");
    par_->NaplnProfily({"PLA"});
    E("E_Tloustka")->setText("0.2");

    // "pla" matches the stored "PLA" regardless of letter case, so the save asks; a no leaves the
    // file byte for byte as before.
    dialogs_.Answers = {false};
    const std::string before = ReadFile();
    SaveAs("pla");
    EXPECT_EQ(dialogs_.Questions, std::vector<std::string>{"Přepsat daný profil?"});
    EXPECT_EQ(ReadFile(), before);
    // The record was never read, so it still holds 0, and the typed thickness stays marked.
    EXPECT_DOUBLE_EQ(par_->TiskPar.TlVrstvy, 0);
    EXPECT_TRUE(Marked("E_Tloustka"));

    dialogs_.Answers = {true};
    SaveAs("pla");
    platform::TIniFile ini(path_);
    // A yes writes into the existing "PLA" section rather than adding "pla", but the default
    // profile is stored as typed; the box still has one item, and the marks clear because the
    // record now equals the controls.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"PLA", "vychoziprofil"}));
    EXPECT_EQ(ini.ReadString("PLA", "TlVrstvy", ""), "0.2");
    EXPECT_EQ(core::CtiVychoziProfil(ini), "pla");
    EXPECT_EQ(par_->CB_Profily->count(), 1);
    EXPECT_TRUE(AllMarked().empty());
}

TEST_F(ParametryTest, NamesWithBlanksAndBlankNames)
{
    // An empty name and a name of blanks are both refused with a warning, before the settings
    // folder is created.
    for (const char* blank : {"", "   "}) {
        SaveAs(QString::fromUtf8(blank));
        ASSERT_EQ(dialogs_.Messages.size(), 1u);
        EXPECT_EQ(dialogs_.Messages[0].Kind, TMsgKind::Warning);
        EXPECT_EQ(dialogs_.Messages[0].Text, "Vyplňte název profilu.");
        dialogs_.Clear();
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path_).parent_path()));

    // Leading and trailing blanks stay part of a name in the section, the default profile and the
    // list.
    SaveAs(QStringLiteral(" Žlutý "));
    EXPECT_TRUE(dialogs_.Messages.empty());
    platform::TIniFile ini(path_);
    EXPECT_TRUE(ini.SectionExists(" Žlutý "));
    EXPECT_FALSE(ini.SectionExists("Žlutý"));
    EXPECT_EQ(core::CtiVychoziProfil(ini), " Žlutý ");
    EXPECT_EQ(par_->CB_Profily->itemText(0), QStringLiteral(" Žlutý "));
    E("E_MinCas")->setText("33");
    Pick(QStringLiteral(" Žlutý "));
    EXPECT_EQ(E("E_MinCas")->text(), QStringLiteral("15"));
    // The info text already ends in a blank, so the name's own leading blank makes two.
    EXPECT_EQ(info_.back(), "  Načteno nastavení pro 3D tiskárnu:  Žlutý ");
}

TEST_F(ParametryTest, SaveFailuresAreReported)
{
    // A folder that cannot be made: its parent is a file.
    std::ofstream((dir_ / "soubor").string()) << "x";
    // The profile folder would sit beneath a regular file, so creating it fails: a warning, and
    // the name is not added.
    path_ = (dir_ / "soubor" / "Morvelan" / "Param.cfg").string();
    SaveAs(QStringLiteral("PLA"));
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_EQ(dialogs_.Messages[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(dialogs_.Messages[0].Text, "Cestu profilu " + path_ + " se nepodařilo vytvořit.");
    EXPECT_EQ(par_->CB_Profily->count(), 0);
    dialogs_.Clear();

    // A settings file that cannot be written: the name stays in the list.
    path_ = (dir_ / "slozka").string();
    std::filesystem::create_directories(path_);
    SaveAs(QStringLiteral("PLA"));
    ASSERT_EQ(dialogs_.Messages.size(), 1u);
    EXPECT_EQ(dialogs_.Messages[0].Kind, TMsgKind::Error);
    EXPECT_NE(dialogs_.Messages[0].Text.find(path_), std::string::npos);
    EXPECT_EQ(par_->CB_Profily->count(), 1);
}

TEST_F(ParametryTest, ProfileBoxKeepsItemsSortedAndTypedNamesShort)
{
    // The list drops "vychoziprofil", keeps one entry for the two spellings of "nast_prg" and
    // sorts without regard to letter case.
    par_->NaplnProfily({"nast_prg", "beta", "vychoziprofil", "Alfa", "Nast_prg"});
    par_->CB_Profily->setEditText(QStringLiteral("gama"));
    // Adding a name leaves the typed text "gama" in the edit line.
    par_->PridejProfil(QStringLiteral("Delta"));
    QStringList items;
    for (int i = 0; i < par_->CB_Profily->count(); ++i) items << par_->CB_Profily->itemText(i);
    EXPECT_EQ(items, (QStringList{"Alfa", "beta", "Delta", "Nast_prg"}));
    EXPECT_EQ(par_->CB_Profily->currentText(), QStringLiteral("gama"));

    QLineEdit* line = par_->CB_Profily->lineEdit();
    Focus(par_->CB_Profily);
    line->clear();
    // Typing stops at ten characters: twelve keys give "abcdefghij".
    QTest::keyClicks(line, "abcdefghijkl");
    EXPECT_EQ(line->text(), QStringLiteral("abcdefghij"));

    // A longer name from the settings file stays whole when chosen; typing
    // adds nothing to it, and a paste takes what fits.
    par_->PridejProfil(QStringLiteral("velmidlouhyprofil"));
    par_->CB_Profily->setCurrentIndex(par_->CB_Profily->findText(QStringLiteral("velmidlouhyprofil")));
    EXPECT_EQ(par_->CB_Profily->currentText(), QStringLiteral("velmidlouhyprofil"));
    // At the end of a longer stored name, a typed character is refused; a paste over the whole
    // text keeps its first ten characters.
    line->end(false);
    QTest::keyClicks(line, "x");
    EXPECT_EQ(line->text(), QStringLiteral("velmidlouhyprofil"));
    line->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("patnactznakunazev"));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("patnactzna"));

    // Choosing from the list loads.
    WriteFile("[Alfa]\nMinCas=44\n");
    par_->CB_Profily->setCurrentIndex(0);
    // The signal is emitted by hand because `setCurrentIndex` alone is not a user choice and loads
    // nothing; the load then shows the profile's `MinCas`.
    emit par_->CB_Profily->activated(0);
    EXPECT_EQ(E("E_MinCas")->text(), QStringLiteral("44"));
}

namespace {

// The parameter page of the real window, walked with the keyboard.
class ParametryPoradiTest : public ::testing::Test {
protected:
    // Opens the full test window on the parameter page; `content` is the scroll box's inner
    // widget, which holds every control.
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        form = win.form.get();
        form->PageControl->setCurrentWidget(form->TS_Nast3Dtisk);
        QApplication::processEvents();
        content = form->ScrollBox->widget();
    }

    // Radio buttons of one group are one stop, as Qt makes them: both lists
    // name a group after its first button.
    QString Stop(QWidget* w) const
    {
        // A radio button becomes its group, named after the first radio button that is a direct
        // child of the same parent, so a group counts as a single stop in every list.
        if (auto* rb = qobject_cast<QRadioButton*>(w))
            return QStringLiteral("group ") +
                   rb->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).front()->objectName();
        return w->objectName();
    }

    // The page's controls that take the focus by Tab, top to bottom and, in
    // a row, left to right, as the page shows them.
    QStringList VisualOrder() const
    {
        // Only named, visible, enabled controls that accept Tab focus are stops; each is placed by
        // its top-left corner in content coordinates.
        std::vector<std::pair<QPoint, QWidget*>> v;
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || !w->isVisible() || !w->isEnabled()) continue;
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            const QPoint p = w->mapTo(content, QPoint(0, 0));
            v.push_back({{p.x(), p.y()}, w});
        }
        // Sorts by top edge, then by left edge, so controls in one row must share their top edge
        // to come out left to right.
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList r;
        // Neighbouring buttons of one group collapse into a single stop, as Tab moves through
        // them.
        for (const auto& e : v)
            if (r.isEmpty() || r.back() != Stop(e.second)) r << Stop(e.second);
        return r;
    }

    // The control that has the focus, as a stop of the page (empty outside it).
    QString Focus() const
    {
        // Climbs from the focus widget to its nearest named ancestor; focus outside `content`, or
        // on `content` itself, gives an empty name.
        QWidget* w = QApplication::focusWidget();
        while (w && w != content && w->objectName().isEmpty()) w = w->parentWidget();
        if (!w || w == content || !content->isAncestorOf(w)) return {};
        // The profile box's line edit stands for the box.
        if (auto* cb = qobject_cast<QComboBox*>(w->parentWidget())) return cb->objectName();
        return Stop(w);
    }

    // Presses key from the first stop on until the focus leaves the page.
    QStringList Walk(Qt::Key key, Qt::KeyboardModifiers mods, const char* from)
    {
        // Moves the focus to the named start control and processes events so that `Focus` reports
        // it.
        content->findChild<QWidget*>(QString::fromLatin1(from))->setFocus();
        QApplication::processEvents();
        QStringList r;
        // Ends when the focus leaves the page; the 200-key cap keeps a focus loop from running
        // forever.
        for (int i = 0; i < 200 && !Focus().isEmpty(); ++i) {
            // The same stop twice in a row means the key did not move the focus, so the walk stops
            // there instead of repeating it.
            if (r.isEmpty() || r.back() != Focus()) r << Focus();
            else break;  // stuck
            QTest::keyClick(QApplication::focusWidget(), key, mods);
        }
        return r;
    }

    static std::string Text(const QStringList& l) { return l.join(QLatin1Char(' ')).toStdString(); }

    TTestWindow win;
    ui::TForm1* form = nullptr;
    QWidget* content = nullptr;
};

TEST_F(ParametryPoradiTest, TabWalksThePageInItsVisualOrderInBothExtruderModes)
{
    for (const bool osaE : {true, false}) {
        SCOPED_TRACE(osaE ? "E axis" : "M functions");
        // Each mode is reached by clicking the extruder box, so the page it shows and the controls
        // it hides change between the two rounds.
        auto* cb = content->findChild<QCheckBox*>(QStringLiteral("CB_Extruder"));
        if (cb->isChecked() != osaE) cb->click();
        QApplication::processEvents();
        const QStringList visual = VisualOrder();
        ASSERT_GT(visual.size(), 40);
        ASSERT_EQ(visual.front().toStdString(), "CB_Profily");
        // Which control follows the extruder box depends on the page it shows: the material
        // diameter on the E-axis page, the start code on the M-function page.
        const int box = static_cast<int>(visual.indexOf(QStringLiteral("CB_Extruder")));
        ASSERT_GT(box, 0);
        EXPECT_EQ(visual.at(box + 1).toStdString(), osaE ? "E_Dmat" : "E_Ezap");

        EXPECT_EQ(Text(Walk(Qt::Key_Tab, Qt::NoModifier, "CB_Profily")), Text(visual));
        // Backtab is walked from the last stop and the result reversed, so it must give the same
        // order as Tab.
        QStringList back = Walk(Qt::Key_Backtab, Qt::ShiftModifier, visual.back().toLatin1().constData());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(Text(back), Text(visual));

        // Down moves on as Tab does, across the check box too.
        content->findChild<QWidget*>(QStringLiteral("E_PosunZ"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(Focus().toStdString(), "CB_Extruder");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(Focus().toStdString(), osaE ? "E_Dmat" : "E_Ezap");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(Focus().toStdString(), "CB_Extruder");
    }
}

}  // namespace
