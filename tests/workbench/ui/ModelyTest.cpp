// The model list on the real main window: the window's controls driven by
// ui::TModely, as the window will own it.
#include "workbench/ui/Modely.h"

#include "platform/Memory.h"

#include "controls/RealEdit.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/ui/Startup.h"
#include "support/FileDialogUser.h"
#include "support/TestWindow.h"
#include "workbench/ui/Unit1.h"
#include "scene/gl/SceneViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using platform::TMsgKind;
using scene::TVector3f;
using scene::TVector4f;

const std::string kDir = std::string(MORVELAN_FIXTURES) + "/models/";
const std::string kDonut = std::string(MORVELAN_FIXTURES) + "/stl/stl_binary_HalfDonut.stl";
const std::string kNestandardni = "Soubor má nestandardní formát!";

QImage Img(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); }

class ModelyUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs in a fixed order: the temporary folder must be valid before the window opens,
        // and the dialog recorder is taken from the test window before the form is moved out of
        // it, so the fixture owns the form from here on and TearDown releases it.
        ASSERT_TRUE(win.tmp.isValid());
        ASSERT_TRUE(win.Open());
        dialogs = win.dialogs;
        form = std::move(win.form);

        modelCube = form->ModelCube;
        // Counted before any model is loaded; with exactly one model left, the tests expect the
        // window's cube to hold two more children than this.
        objects = modelCube->Count();
        // The window's own model list, with its hooks watched.
        modely = form->Modely;
        modely->NactiTiskPar = [this] { log.push_back("NactiTiskPar"); };
        modely->NulujSimulaci = [this] { log.push_back("NulujSimulaci"); };
        // Logs the object's name and the number it is given, then still forwards to the form, so
        // the camera is really framed and the frame tests see the true result.
        modely->NastavPohled = [this](scene::TBaseSceneObject* o, int p) {
            log.push_back("NastavPohled " + o->Name + " " + std::to_string(p));
            form->NastavPohled(o, p);
        };
        // Forwarded without logging, so redraws never appear in the log comparisons.
        modely->Prekresli = [this] { form->ObnovPohled(); };
        modely->UvolniDrahy = [this] { log.push_back("UvolniDrahy"); };
        modely->NactiProjekt = [this](const std::string& s) { log.push_back("NactiProjekt " + s); };
        // A fixed area from -150 to 150, 300 wide; KeepOnAreaRule derives every expected position
        // from these bounds.
        modely->Plocha = [] { return core::TPlocha{-150, -150, 150, 150}; };
        // Clears anything the start-up recorded, so each test sees only its own dialogs and
        // messages.
        dialogs->Clear();
    }

    void TearDown() override
    {
        // Models are deleted while the form still exists, and only then is the form destroyed.
        modely->SmazVse();
        form.reset();
    }

    // Uses at(), so a wrong index throws instead of reading past the list.
    core::TMesh& M(int i) { return *modely->MeshList.at(i); }
    QListWidget* List() { return form->LB_Mesh; }
    int Count() { return static_cast<int>(modely->MeshList.size()); }

    void Load(const std::string& name)
    {
        // A name starting with '/' is used as it is (kDonut, for example); any other name is
        // looked up in the fixture folder. Because ASSERT sits in a helper, a failure ends only
        // this helper, not the calling test.
        ASSERT_TRUE(modely->NactiSTL(name.front() == '/' ? name : kDir + name)) << name;
    }

    // Clicks entries as a user does: the first plainly, the others with Ctrl.
    void Select(std::initializer_list<int> rows)
    {
        // The first row gets a plain click, which replaces the selection; later rows get
        // Ctrl-clicks, which add to it. So Select({0}) after a multi-selection leaves row 0 alone.
        bool first = true;
        for (int r : rows) {
            // The click lands at the centre of the entry's rectangle, in the viewport's
            // coordinates, where the item receives it.
            QRect rect = List()->visualItemRect(List()->item(r));
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              rect.center());
            first = false;
        }
    }
    // Clears the selection without a click; tests after it still expect empty boxes and all-model
    // actions, so the selection change itself reaches the model list.
    void SelectNone() { List()->clearSelection(); }

    // Replaces a box's text by typing, one change per key.
    static void Type(controls::TRealEdit* box, const QString& text)
    {
        box->setFocus();
        // Selecting everything first makes the typed text replace the old value. Every key is a
        // separate edit, so handlers also see partial values such as "-" or "-1".
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
    }

    // Compares the box from MeshMinMax with flags true, true, false.
    // QuickBoxInTheListFullBoxAfterPlacing shows that the second flag picks the full box rather
    // than the quick one. Each axis is compared separately within tol.
    static void ExpectFullBox(core::TMesh& m, TVector3f mn, TVector3f mx, float tol = 1e-3f)
    {
        TVector4f a, b;
        core::MeshMinMax(m, a, b, true, true, false);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a[k], mn[k], tol) << "min axis " << k;
            EXPECT_NEAR(b[k], mx[k], tol) << "max axis " << k;
        }
    }

    // A row picture is 42 by 15. Its left 21 columns show visibility (cell 0 when shown, 22 when
    // hidden). The right half, from x 21, shows build state: cell 44 builds, 66 does not, 88 marks
    // a start object.
    QImage Half(int row, bool left) { return Img(modely->Obrazek(row)).copy(left ? 0 : 21, 0, 21, 15); }
    // Cells in the status strip lie 22 pixels apart and are 21 wide, so x is one of 0, 22, 44, 66,
    // 88.
    QImage Cell(int x) { return Img(modely->MeshStatus()).copy(x, 0, 21, 15); }

    QStringList Labels()
    {
        // Order: triangle count, then sizes in X, Y and Z; every expected list in the tests
        // follows it.
        return {form->L_Trojuhelniku->text(), form->L_VelX->text(), form->L_VelY->text(), form->L_VelZ->text()};
    }
    QStringList Boxes()
    {
        QStringList r;
        // Order: position X, Y, Z, then rotation X, Y, Z, then scale X, Y, Z; an empty string is a
        // box left blank.
        for (auto* b : {form->E_PolX, form->E_PolY, form->E_PolZ, form->E_RotX, form->E_RotY, form->E_RotZ,
                        form->E_MerX, form->E_MerY, form->E_MerZ})
            r << b->text();
        return r;
    }

    TTestWindow win;
    // A reference into the test window's temporary folder; it stays valid because win lives as
    // long as the fixture.
    QTemporaryDir& tmp = win.tmp;
    std::unique_ptr<ui::TForm1> form;
    platform::TRecordingDialogs* dialogs = nullptr;
    ui::TModely* modely = nullptr;
    scene::TDummyCube* modelCube = nullptr;  // the window's
    int objects = 0;                         // its children without models
    // Filled only by the logging hooks installed in SetUp; tests clear it before the step they
    // check.
    std::vector<std::string> log;
};

TEST_F(ModelyUiTest, FirstModelIsListedSelectedPlacedAndFramed)
{
    // The statistics panel is shown on purpose, so the test can prove that loading the first model
    // hides it again.
    form->P_Stat->show();
    Load("cube.stl");
    core::TMesh& m = M(0);
    EXPECT_EQ(m.Mesh->Name, "Mesh1");
    EXPECT_EQ(m.PocTroj, 12);
    // Read for the view: the form it draws comes with the vertices.
    ASSERT_EQ(m.Mesh->MeshObjects.Count(), 1);
    EXPECT_NE(m.Mesh->MeshObjects[0]->Indexed(), nullptr);
    EXPECT_EQ(m.Soubor, kDir + "cube.stl");
    EXPECT_TRUE(m.Stavet);
    EXPECT_FALSE(m.Start);
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("cube.stl"));
    EXPECT_TRUE(List()->item(0)->isSelected());
    EXPECT_TRUE(m.MeshObal->Visible);
    EXPECT_TRUE(m.Mesh->Visible);
    EXPECT_TRUE(form->PanelCisel->isVisible());
    EXPECT_FALSE(form->P_Stat->isVisible());
    EXPECT_EQ(Labels(), (QStringList{"12", "10.000", "10.000", "10.000"}));
    EXPECT_EQ(Boxes(), (QStringList{"0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"}));
    // The hooks must run in this order, and the view is set for the new mesh with the number 3.
    EXPECT_EQ(log, (std::vector<std::string>{"NactiTiskPar", "NulujSimulaci", "NastavPohled Mesh1 3"}));
    EXPECT_EQ(form->OpenDialog.InitialDir, kDir);
    EXPECT_EQ(form->SaveDialog.InitialDir, kDir);
    // A depth of 0 after at least one busy call means every busy period the load started was also
    // ended.
    EXPECT_EQ(dialogs->BusyDepth, 0);
    EXPECT_GE(dialogs->BusyCalls, 1);
    EXPECT_TRUE(dialogs->Messages.empty());
    // The outline frames the placed box.
    EXPECT_EQ(m.MeshObal->Scale(), (TVector3f{10, 10, 10}));
    EXPECT_EQ(m.MeshObal->Position(), (TVector3f{5, 5, 5}));
}

// Showing the figures bar makes the view smaller while the model loads; no
// frame may show the model before it is placed and framed.
TEST_F(ModelyUiTest, FirstModelIsDrawnOnlyOnceFramed)
{
    // Lets pending layout finish, so the figures bar is known to be hidden before the view's
    // height is taken.
    QApplication::processEvents();
    ASSERT_FALSE(form->PanelCisel->isVisible());
    struct TFrame {
        TVector3f Camera;
        float Focal;
        int Height;
    };
    std::vector<TFrame> frames;
    // Records the camera position, focal length and view height of every painted frame.
    form->SceneViewer->OnFrame = [&] {
        frames.push_back({form->Camera->AbsolutePosition(), form->Camera->FocalLength, form->SceneViewer->height()});
    };
    const int h0 = form->SceneViewer->height();
    Load("cube.stl");
    // Nothing is painted while Load runs; any frame comes afterwards from the event loop.
    EXPECT_TRUE(frames.empty());
    EXPECT_LT(form->SceneViewer->height(), h0);
    const TVector3f framed = form->Camera->AbsolutePosition();
    // Waits up to 2000 ms for the first frame, then runs events once more, so a second frame would
    // be caught and fail the size check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.empty(); }, 2000));
    QApplication::processEvents();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Camera, framed);
    EXPECT_EQ(frames[0].Focal, form->Camera->FocalLength);
    EXPECT_EQ(frames[0].Height, form->SceneViewer->height());
    // Clears the hook, because it refers to the local vector that ends with this test.
    form->SceneViewer->OnFrame = nullptr;
}

TEST_F(ModelyUiTest, LiftedModelIsPutDownKeepingXAndY)
{
    Load("cube_z5.stl");
    // From the expected result: the file's box spans Z 5 to 15, so a shift of -5 sets its lowest
    // point on Z 0 while X 20..30 and Y -5..5 stay as read.
    EXPECT_FLOAT_EQ(M(0).Posun.Z, -5);
    EXPECT_EQ(form->E_PolZ->text(), QStringLiteral("-5.000"));
    ExpectFullBox(M(0), {20, -5, 0}, {30, 5, 10});
}

TEST_F(ModelyUiTest, StartObjectsByFileNameAndTheirPictures)
{
    Load("cube.stl");
    Load("START_cube.stl");
    EXPECT_FALSE(M(0).Start);
    // Only the START_ prefix in the file name makes the second model a start object.
    EXPECT_TRUE(M(1).Start);
    EXPECT_EQ(Half(0, true), Cell(0));
    // Both pictures share the visible cell on the left; the right half is 44 for a model that
    // builds and 88 for a start object.
    EXPECT_EQ(Half(0, false), Cell(44));
    EXPECT_EQ(Half(1, true), Cell(0));
    EXPECT_EQ(Half(1, false), Cell(88));
    EXPECT_EQ(modely->Obrazek(1).size(), QSize(42, 15));
    // Five distinct cells of our own artwork.
    for (int a : {0, 22, 44, 66, 88})
        for (int b : {0, 22, 44, 66, 88})
            if (a < b) {
                EXPECT_NE(Cell(a), Cell(b)) << a << " " << b;
            }
}

TEST_F(ModelyUiTest, LoadingBesideASelectionKeepsItAndShowsCommonValues)
{
    Load("cube.stl");
    Load("cube_z5.stl");
    EXPECT_EQ(M(1).Mesh->Name, "Mesh2");
    // Loading the second model keeps the first selected and adds the new one to the selection.
    EXPECT_TRUE(List()->item(0)->isSelected());
    EXPECT_TRUE(List()->item(1)->isSelected());
    // Z is blank because the two models differ there (0 and -5); every other box shows the value
    // they share.
    EXPECT_EQ(Boxes(), (QStringList{"0.000", "0.000", "", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"}));
    // The empty box left each model its own Z.
    EXPECT_FLOAT_EQ(M(0).Posun.Z, 0);
    EXPECT_FLOAT_EQ(M(1).Posun.Z, -5);
    // The number panel shows the sum and the last model's box.
    EXPECT_EQ(Labels(), (QStringList{"24", "10.000", "10.000", "10.000"}));

    Select({0});
    EXPECT_FALSE(List()->item(1)->isSelected());
    // The outline follows the selection: deselecting row 1 hides it.
    EXPECT_FALSE(M(1).MeshObal->Visible);
    EXPECT_EQ(form->E_PolZ->text(), QStringLiteral("0.000"));
    EXPECT_EQ(Labels(), (QStringList{"12", "10.000", "10.000", "10.000"}));
}

TEST_F(ModelyUiTest, FilesThatGiveNoModelAreRefusedThroughTheDialog)
{
    Load("cube.stl");
    struct Case {
        std::string file, message;
    } cases[] = {{kDir + "cube.obj", kNestandardni},
                 {kDir + "empty.stl", kNestandardni},
                 {kDir + "broken.stl", kNestandardni},
                 {kDir + "missing.stl", "Soubor nenalezen!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs->Clear();
        form->PageControl->setCurrentWidget(form->TS_NastPrg);
        // The recorder hands this path back as the dialog's answer when the open button is
        // clicked.
        dialogs->Files.push_back(c.file);
        QTest::mouseClick(form->TB_OtevriSTL, Qt::LeftButton);
        ASSERT_EQ(dialogs->DialogsRun.size(), 1u);
        const platform::TFileDialog& d = dialogs->DialogsRun[0];
        EXPECT_EQ(d.Title, "Otevření souboru sítě STL");
        EXPECT_EQ(d.Filter, "Soubory STL (*.stl)|*.stl|Všechny soubory (*.*)|*.*");
        EXPECT_EQ(d.DefaultExt, "stl");
        EXPECT_EQ(d.FileName, "");
        // Each file gives exactly one message, of the error kind, and the list keeps its one
        // earlier model.
        EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(dialogs->Messages[0].Kind, TMsgKind::Error);
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(List()->count(), 1);
        // Two children above the starting count: only the first cube's objects remain after a
        // refused file.
        EXPECT_EQ(modelCube->Count(), objects + 2);
        EXPECT_EQ(dialogs->BusyDepth, 0);
        // The dialog keeps the refused name as well.
        EXPECT_EQ(form->OpenDialog.FileName, c.file);
        // The CAD page comes forward after an attempt on an existing file.
        EXPECT_EQ(form->PageControl->currentWidget() == form->TS_CAD, c.file.find("missing") == std::string::npos);
    }
    // Cancelled: nothing.
    dialogs->Clear();
    // With no file queued, the dialog returns nothing, so there is no load and no message.
    QTest::mouseClick(form->TB_OtevriSTL, Qt::LeftButton);
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(Count(), 1);
}

TEST_F(ModelyUiTest, FailureAfterTheListEntryRemovesTheEntryToo)
{
    Load("cube.stl");
    // The hook throws after the list entry has been added, which exercises the clean-up of a load
    // that fails partway.
    modely->NulujSimulaci = [] { throw std::runtime_error("simulated"); };
    // The failure surfaces as false and the usual format message; the half-added entry, its scene
    // objects, the busy state and ZakazZmen are all restored.
    EXPECT_FALSE(modely->NactiSTL(kDir + "START_cube.stl"));
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{kNestandardni});
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("cube.stl"));
    EXPECT_EQ(modelCube->Count(), objects + 2);
    EXPECT_EQ(dialogs->BusyDepth, 0);
    EXPECT_FALSE(ui::ZakazZmen);
}

TEST_F(ModelyUiTest, DroppingFiles)
{
    // An upper-case extension checks that the type test ignores letter case.
    const std::string upper = tmp.path().toStdString() + "/PART.STL";
    fs::copy_file(kDir + "cube.stl", upper);
    const std::string noExt = tmp.path().toStdString() + "/part";
    struct Case {
        std::vector<std::string> files;
        // The counts add up across cases: the first two drops each add a model, and every later
        // case must leave two.
        int models;  // afterwards
        std::string message, logged;
    } cases[] = {
        {{kDir + "cube.stl"}, 1, "", ""},
        {{upper}, 2, "", ""},
        {{kDir + "cube.stl", kDir + "START_cube.stl"}, 2, "Nelze načíst více souborů najednou.", ""},
        {{noExt}, 2, "Typ souboru '' není podporován.", ""},
        {{kDir + "cube.obj"}, 2, "Typ souboru '.obj' není podporován.", ""},
        {{tmp.path().toStdString() + "/a.3DT"}, 2, "", "NactiProjekt " + tmp.path().toStdString() + "/a.3DT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        dialogs->Clear();
        log.clear();
        // Set before each drop so the test can show that dropping never touches the open dialog's
        // file name.
        form->OpenDialog.FileName = "kept";
        QList<QUrl> urls;
        for (const std::string& f : c.files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        const int before = Count();
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        // The drop returns at once, accepted; loading and messages follow it.
        EXPECT_TRUE(drop.isAccepted());
        // Nothing is loaded or reported yet: the window has accepted the drop and deferred the
        // work.
        EXPECT_EQ(Count(), before);
        EXPECT_TRUE(dialogs->Texts().empty());
        EXPECT_TRUE(log.empty());
        // Running the event loop lets the deferred load or message take place.
        QApplication::processEvents();
        EXPECT_EQ(Count(), c.models);
        EXPECT_EQ(List()->count(), c.models);
        EXPECT_EQ(dialogs->Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        if (!c.logged.empty()) {
            EXPECT_EQ(log, std::vector<std::string>{c.logged});
        }
        EXPECT_EQ(form->OpenDialog.FileName, "kept");
    }
    // The entry shows the dropped name as it was written, upper case included.
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("PART.STL"));
}

TEST_F(ModelyUiTest, DropsOverAnyControlGoToTheWindowOnly)
{
    // Qt hands a drag to the widget under the mouse; whichever it is, a file
    // is the window's to load and no control pastes anything.
    auto* later = new QLineEdit(form->TS_CAD);  // a control added after start-up
    later->show();
    form->M_Gkod->SetText(QStringLiteral("G1 X1"));
    struct Target {
        const char* name;
        QWidget* w;
    } targets[] = {
        {"window", form.get()},
        {"listing", form->M_Gkod->viewport()},
        {"listing frame", form->M_Gkod},
        {"placement box", form->E_PolX},
        {"3D view", reinterpret_cast<QWidget*>(form->SceneViewer)},
        {"model list", List()->viewport()},
        {"later control", later},
    };
    // Sends the whole drag sequence to one widget and then runs events so the deferred load
    // happens. It returns true only if enter, move and drop were all accepted.
    auto send = [](QWidget* w, QMimeData& data) {
        const QPoint at = w->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QDropEvent drop(QPointF(at), enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QApplication::processEvents();
        return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
    };
    int models = 0;
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(QString::fromStdString(kDir + "cube.stl"))});
        EXPECT_TRUE(send(t.w, file));
        // Every accepted file adds exactly one model, whichever widget received it, and no
        // control's text changes.
        EXPECT_EQ(Count(), ++models);
        EXPECT_TRUE(dialogs->Texts().empty());
        EXPECT_EQ(form->M_Gkod->Text(), QStringLiteral("G1 X1"));
        EXPECT_EQ(later->text(), QString());
        const QString box = form->E_PolX->text();

        // Text, or a URL that is no local file, is refused everywhere.
        for (const bool url : {false, true}) {
            QMimeData other;
            if (url) other.setUrls({QUrl(QStringLiteral("https://example.org/cube.stl"))});
            else other.setText(QStringLiteral("M2"));
            EXPECT_FALSE(send(t.w, other));
            EXPECT_EQ(Count(), models);
            EXPECT_EQ(form->M_Gkod->Text(), QStringLiteral("G1 X1"));
            EXPECT_EQ(later->text(), QString());
            EXPECT_EQ(form->E_PolX->text(), box);
        }
        EXPECT_TRUE(dialogs->Texts().empty());
    }

    // A window that takes no drops (while slicing, after closing) takes none over its controls either.
    form->setAcceptDrops(false);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QString::fromStdString(kDir + "cube.stl"))});
    EXPECT_FALSE(send(form->M_Gkod->viewport(), file));
    EXPECT_EQ(Count(), models);
    EXPECT_EQ(form->M_Gkod->Text(), QStringLiteral("G1 X1"));
}

TEST_F(ModelyUiTest, DroppedNameThatIsNotUtf8IsLoadedAsItsBytes)
{
    // The file name carries bytes that are not valid UTF-8; the test expects the model's file name
    // to keep exactly these bytes.
    const std::string odd = tmp.path().toStdString() + "/kostka\xff\xe9.stl";
    fs::copy_file(kDir + "cube.stl", odd);
    QMimeData data;
    // The URL is built from the raw bytes, percent-encoded with '/' left as it is, so no text
    // conversion touches the name.
    data.setUrls({QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(odd).toPercentEncoding("/"))});
    const QPoint at = form->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->Texts().empty());
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(M(0).Soubor, odd);
    EXPECT_EQ(M(0).PocTroj, 12);
    EXPECT_TRUE(List()->item(0)->text().startsWith(QStringLiteral("kostka")));
    fs::remove(odd);  // the temporary folder cannot see such a name to remove it
}

TEST_F(ModelyUiTest, DrawingAnEntry)
{
    Load("START_cube.stl");
    QImage canvas(200, 20, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The painter's brush and pen are set to distinct colours, so the test can tell which of
        // them the entry uses.
        QPainter p(&canvas);
        p.setBrush(QColor(255, 0, 0));
        p.setPen(QColor(0, 0, 255));
        modely->LB_MeshDrawItem(&p, 0, QRect(0, 0, 200, 20), true);
    }
    const QImage pic = Img(modely->Obrazek(0));
    int white = 0, drawn = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 42; ++x) {
            // The picture is drawn 2 pixels in from the left. White pixels take the brush colour;
            // every other pixel is copied unchanged.
            const QRgb src = pic.pixel(x, y), got = canvas.pixel(x + 2, y);
            if (src == qRgb(255, 255, 255)) {
                ++white;
                EXPECT_EQ(got, qRgb(255, 0, 0)) << x << "," << y;  // takes the brush colour
            } else {
                ++drawn;
                EXPECT_EQ(got, src) << x << "," << y;
            }
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(drawn, 0);
    // The text begins at 48: nothing but the brush between picture and text.
    bool text = false;
    for (int y = 0; y < 20; ++y) {
        // Columns 44 to 47 hold only the brush colour; any differing pixel from column 48 on
        // counts as text.
        for (int x = 44; x < 48; ++x) EXPECT_EQ(canvas.pixel(x, y), qRgb(255, 0, 0));
        for (int x = 48; x < 200; ++x) text = text || canvas.pixel(x, y) != qRgb(255, 0, 0);
    }
    EXPECT_TRUE(text);
    // An entry is 20 high, which is the canvas height used above.
    EXPECT_EQ(List()->visualItemRect(List()->item(0)).height(), 20);
}

TEST_F(ModelyUiTest, ShowHideBuildAvoidWithAndWithoutSelection)
{
    Load("cube.stl");
    Load("START_cube.stl");
    Load("cube_z5.stl");

    SelectNone();
    // With nothing selected, hiding applies to every model, and each picture's left half turns to
    // the hidden cell.
    QTest::mouseClick(form->TB_STLskryj, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(M(i).Mesh->Visible) << i;
        EXPECT_EQ(Half(i, true), Cell(22)) << i;
    }
    // With no selection, turning building off changes nothing; all three models still build after
    // the next click.
    QTest::mouseClick(form->TB_STLnestav, Qt::LeftButton);  // nothing selected: nothing
    QTest::mouseClick(form->TB_STLstav, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(M(i).Stavet) << i;

    Select({1});
    // With one row selected, only that model is shown; the others stay hidden.
    QTest::mouseClick(form->TB_STLzobr, Qt::LeftButton);
    EXPECT_TRUE(M(1).Mesh->Visible);
    EXPECT_FALSE(M(0).Mesh->Visible);
    EXPECT_EQ(Half(1, true), Cell(0));
    EXPECT_EQ(Half(0, true), Cell(22));

    Select({0, 1});
    QTest::mouseClick(form->TB_STLnestav, Qt::LeftButton);
    EXPECT_FALSE(M(0).Stavet);
    EXPECT_FALSE(M(1).Stavet);
    EXPECT_TRUE(M(2).Stavet);
    EXPECT_EQ(Half(0, false), Cell(66));
    EXPECT_EQ(Half(1, false), Cell(66));
    EXPECT_EQ(Half(2, false), Cell(44));
    QTest::mouseClick(form->TB_STLstav, Qt::LeftButton);
    EXPECT_EQ(Half(0, false), Cell(44));
    // Building again restores each model's own cell: 44 for a plain model, 88 for the start
    // object.
    EXPECT_EQ(Half(1, false), Cell(88));  // the start object's cell

    SelectNone();
    QTest::mouseClick(form->TB_STLzobr, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(M(i).Mesh->Visible) << i;

    // The project reader's redraw from flags.
    M(2).Stavet = false;
    M(2).Mesh->Visible = false;
    modely->ObnovObrazek(2);
    EXPECT_EQ(Half(2, true), Cell(22));
    EXPECT_EQ(Half(2, false), Cell(66));
}

TEST_F(ModelyUiTest, DeletingWithAndWithoutSelection)
{
    Load("cube.stl");
    Load("START_cube.stl");
    Load("cube_z5.stl");
    SelectNone();
    QTest::mouseClick(form->TB_STLskryj, Qt::LeftButton);
    log.clear();
    // With nothing selected, delete removes no model. It only logs UvolniDrahy and shows every
    // hidden model again.
    QTest::mouseClick(form->TB_SmazSTL, Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"UvolniDrahy"});
    EXPECT_EQ(Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(M(i).Mesh->Visible);
        EXPECT_EQ(Half(i, true), Cell(0));
    }

    QTest::mouseClick(form->TB_STLskryj, Qt::LeftButton);
    Select({0, 2});
    const QStringList boxesBefore = Boxes(), labelsBefore = Labels();
    // With rows 0 and 2 selected, only those are removed; the start object remains, visible, with
    // its scene objects.
    QTest::mouseClick(form->TB_SmazSTL, Qt::LeftButton);
    ASSERT_EQ(Count(), 1);
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("START_cube.stl"));
    EXPECT_EQ(M(0).Soubor, kDir + "START_cube.stl");
    EXPECT_TRUE(M(0).Mesh->Visible);
    EXPECT_EQ(modelCube->Count(), objects + 2);
    // The placement boxes and the number panel are left as they were.
    EXPECT_EQ(Boxes(), boxesBefore);
    EXPECT_EQ(Labels(), labelsBefore);
}

TEST_F(ModelyUiTest, OneSelectedModelTakesAllNineBoxes)
{
    // Loaded with the rule off, the read-back Z leaves the lowest point within 0.0005 of Z 0.
    Load(kDonut);
    TVector4f a, b;
    core::MeshMinMax(M(0), a, b, true, true, false);
    EXPECT_LT(std::abs(a.Z), 0.0005f);

    Load("cube.stl");
    Select({1});
    // Set directly, so the second Select is needed to show it. The box shows three decimals,
    // -12.346.
    M(1).Posun.Z = -12.3456f;
    Select({1});
    EXPECT_EQ(form->E_PolZ->text(), QStringLiteral("-12.346"));
    Type(form->E_PolX, "5");
    EXPECT_FLOAT_EQ(M(1).Posun.X, 5);
    // Typing X applies every box, so Z becomes the box's rounded value, not the stored one. That
    // gives a box from -12.346 to -2.346 for a cube 10 high.
    EXPECT_FLOAT_EQ(M(1).Posun.Z, -12.346f);
    ExpectFullBox(M(1), {5, 0, -12.346f}, {15, 10, -2.346f});
}

TEST_F(ModelyUiTest, LongPlacementValuesGoIntoTheBoxesWhole)
{
    // The boxes take nine typed characters, but what the program writes into
    // them stays whole and the model is placed from all of it.
    Load("cube.stl");
    M(0).Posun = {-12345.678f, 123456.5f, -0.001f, 1};
    M(0).Rotace = {-1234.567f, 0, 0, 1};
    SelectNone();
    Select({0});
    EXPECT_EQ(Boxes(), (QStringList{"-12345.678", "123456.500", "-0.001", "-1234.567", "0.000", "0.000",
                                    "1.000", "1.000", "1.000"}));
    // Only the edited value changes; the long values are read back whole from the boxes.
    Type(form->E_RotY, "90");
    EXPECT_FLOAT_EQ(M(0).Posun.X, -12345.678f);
    EXPECT_FLOAT_EQ(M(0).Posun.Y, 123456.5f);
    EXPECT_FLOAT_EQ(M(0).Rotace.X, -1234.567f);
    EXPECT_FLOAT_EQ(M(0).Rotace.Y, 90);

    Type(form->E_PolX, "-1234567890");
    // Nine characters fit: the minus sign and eight digits.
    EXPECT_EQ(form->E_PolX->text(), QStringLiteral("-12345678")) << "typing stops at nine";
}

TEST_F(ModelyUiTest, SeveralSelectedModelsShareWhatTheyHaveInCommon)
{
    Load("cube.stl");
    Load("cube.stl");
    Load("cube.stl");
    const float x[3] = {10, 20, 10};
    for (int i = 0; i < 3; ++i) {
        Select({i});
        Type(form->E_PolX, QString::number(x[i]));
        EXPECT_FLOAT_EQ(M(i).Posun.X, x[i]);
    }
    Select({0, 1, 2});
    // X differs (10, 20, 10), so its box is blank; Y and Z are equal and shown.
    EXPECT_EQ(Boxes(), (QStringList{"", "0.000", "0.000", "0.000", "0.000", "0.000", "1.000", "1.000", "1.000"}));
    // One typed value goes to every selected model.
    Type(form->E_PolX, "5");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(M(i).Posun.X, 5) << i;

    // Differing scales leave the scale box empty, and typing elsewhere keeps them.
    form->TB_Zamek->click();  // unlock
    Select({1});
    Type(form->E_MerX, "2");
    Select({0, 1, 2});
    EXPECT_EQ(form->E_MerX->text(), QString());
    // Typing into another box leaves the blank scale box, and so each model's own scale, as it
    // was.
    Type(form->E_PolY, "7");
    EXPECT_FLOAT_EQ(M(1).Meritko.X, 2);
    EXPECT_FLOAT_EQ(M(0).Meritko.X, 1);
    EXPECT_FLOAT_EQ(M(2).Posun.Y, 7);

    // No model selected: all counted, boxes empty; a change places nothing.
    SelectNone();
    EXPECT_EQ(Boxes(), QStringList(9, QString()));
    // All three models are counted (3 × 12 = 36). X spans 20 because model 1's doubled width runs
    // from 5 to 25.
    EXPECT_EQ(Labels(), (QStringList{"36", "20.000", "10.000", "10.000"}));
    Type(form->E_PolX, "3");
    // With nothing selected, the typed X reaches no model, and the labels fall back to zero.
    EXPECT_FLOAT_EQ(M(0).Posun.X, 5);
    EXPECT_EQ(Labels(), (QStringList{"0", "0.000", "0.000", "0.000"}));
}

TEST_F(ModelyUiTest, EmptyListShowsZeroSizes)
{
    // Clicking an empty list must still leave ZakazZmen false, so later edits are not blocked.
    modely->LB_MeshClick();
    EXPECT_EQ(Labels(), (QStringList{"0", "0.000", "0.000", "0.000"}));
    EXPECT_FALSE(ui::ZakazZmen);
}

TEST_F(ModelyUiTest, ScaleLockAndInvalidScale)
{
    Load("cube.stl");
    // A Tag of 1 marks the lock as on.
    ASSERT_EQ(form->TB_Zamek->property("Tag").toInt(), 1);  // locked since the window was shown
    Type(form->E_MerX, "2");
    // While locked, X is copied to Y and Z, so the 10 mm cube becomes 20 on each axis.
    EXPECT_EQ(M(0).Meritko, (TVector4f{2, 2, 2, 1}));
    EXPECT_EQ(form->E_MerY->text(), QStringLiteral("2"));
    EXPECT_FALSE(form->E_MerZ->isEnabled());
    EXPECT_EQ(Labels(), (QStringList{"12", "20.000", "20.000", "20.000"}));

    // Unlocking applies nothing; then the axes go their own ways.
    modely->TB_ZamekClick();
    // The click only switches the Tag and enables the boxes; the scale stays as it was.
    EXPECT_EQ(form->TB_Zamek->property("Tag").toInt(), 0);
    EXPECT_TRUE(form->E_MerY->isEnabled());
    EXPECT_EQ(M(0).Meritko, (TVector4f{2, 2, 2, 1}));
    Type(form->E_MerZ, "3");
    EXPECT_EQ(M(0).Meritko, (TVector4f{2, 2, 3, 1}));

    // A factor of 0 ends the handler: nothing applied, labels kept.
    const scene::TMatrix4f before = M(0).DC_Mesh->Matrix();
    Type(form->E_PolX, "4");
    const scene::TMatrix4f placed = M(0).DC_Mesh->Matrix();
    EXPECT_NE(before, placed);
    // A zero factor is not stored: Meritko.Y stays 2. Later edits are kept in the model but not
    // applied to its matrix or labels until the scale is valid again.
    Type(form->E_MerY, "0");
    const QStringList labels = Labels();
    Type(form->E_PolX, "9");
    EXPECT_FLOAT_EQ(M(0).Posun.X, 9);  // stored, not applied
    EXPECT_EQ(M(0).DC_Mesh->Matrix(), placed);
    EXPECT_EQ(Labels(), labels);
    EXPECT_FLOAT_EQ(M(0).Meritko.Y, 2);
    EXPECT_FALSE(ui::ZakazZmen);

    // Locking again copies X into Y and Z, and that change applies at once.
    modely->TB_ZamekClick();
    // Locking copies X (2) over Y and Z and places the model at once. With Posun.X 9 the box runs
    // from 9 to 9 + 2 × 10 = 29.
    EXPECT_EQ(M(0).Meritko, (TVector4f{2, 2, 2, 1}));
    ExpectFullBox(M(0), {9, 0, 0}, {29, 20, 20});
}

TEST_F(ModelyUiTest, RotationDirections)
{
    Load("cube.stl");  // 0..10 on every axis, pivot at the file's origin
    Type(form->E_RotX, "90");
    // A 90° turn about X moves the cube from Y 0..10 to Y -10..0 and keeps Z at 0..10.
    ExpectFullBox(M(0), {0, -10, 0}, {10, 0, 10});
    Type(form->E_RotX, "0");
    Type(form->E_RotZ, "90");
    // A 90° turn about Z moves the cube from X 0..10 to X -10..0.
    ExpectFullBox(M(0), {-10, 0, 0}, {0, 10, 10});
}

TEST_F(ModelyUiTest, KeepOnAreaRule)
{
    Load("cube.stl");
    form->TB_Zamek->click();  // unlock
    Type(form->E_MerX, "4");  // 0..40 in X
    Type(form->E_PolX, "140");
    Type(form->E_PolZ, "7");
    // With the rule off, the model may stand beyond the area (X up to 180) and above the floor.
    ExpectFullBox(M(0), {140, 0, 7}, {180, 10, 17});

    // The click lands 6 pixels from the left, on the check box's indicator.
    QTest::mouseClick(form->CB_PrizpPoloze, Qt::LeftButton, Qt::NoModifier, QPoint(6, form->CB_PrizpPoloze->height() / 2));
    ASSERT_TRUE(form->CB_PrizpPoloze->isChecked());
    // The model is 40 wide and ended at 180, 30 past the area's 150, so it is pulled back to
    // 110..150 and set down on Z 0.
    ExpectFullBox(M(0), {110, 0, 0}, {150, 10, 10});
    EXPECT_EQ(form->E_PolX->text(), QStringLiteral("110.000"));
    EXPECT_EQ(form->E_PolZ->text(), QStringLiteral("0.000"));
    EXPECT_FLOAT_EQ(M(0).Posun.X, 110);

    // A model 400 mm wide ends with its lower side on MinX.
    Type(form->E_PolX, "0");
    Type(form->E_MerX, "40");
    // A model 400 wide cannot fit in 300, so its lower side is placed on -150 and it ends at 250.
    ExpectFullBox(M(0), {-150, 0, 0}, {250, 10, 10});
    EXPECT_EQ(form->E_PolX->text(), QStringLiteral("-150.000"));

    // Switching the rule off changes nothing.
    QTest::mouseClick(form->CB_PrizpPoloze, Qt::LeftButton, Qt::NoModifier, QPoint(6, form->CB_PrizpPoloze->height() / 2));
    ExpectFullBox(M(0), {-150, 0, 0}, {250, 10, 10});
}

TEST_F(ModelyUiTest, QuickBoxInTheListFullBoxAfterPlacing)
{
    Load(kDonut);
    Type(form->E_RotZ, "45");
    TVector4f fa, fb, qa, qb;
    core::MeshMinMax(M(0), fa, fb, true, true, false);
    core::MeshMinMax(M(0), qa, qb, true, false, false);
    // After a 45° turn the quick box is more than 0.01 wider than the full box, so the labels show
    // which box was used.
    ASSERT_GT(qb.X - qa.X, fb.X - fa.X + 0.01f);
    // Right after placing, the size label comes from the full box.
    EXPECT_EQ(form->L_VelX->text(), QString::fromStdString(core::Rozmer(fa.X, fb.X)));
    Select({0});
    // Clicking the entry in the list shows the quick box instead.
    EXPECT_EQ(form->L_VelX->text(), QString::fromStdString(core::Rozmer(qa.X, qb.X)));
}

}  // namespace

// The open dialog makes memory ready for the model it opens; what the model
// did not take goes back once the window is idle, for a model opened and
// for a dialog cancelled alike.
TEST(ModelyPametTest, MemoryTheOpenDialogMadeReadyGoesBack)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under this allocator, freed memory is not handed back, so the measurement could not pass.
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory for its own checks";
#endif
    // Reads the process's private memory in use from the system's sources.
    auto vlastni = [] { return platform::MemoryInUse(platform::SystemMemorySources()).Private; };
    TTestWindow win;
    // Runs only while the window opens, to close the start-up message box.
    TFileDialogUser start;  // closes the start-up's message box
    start.Start();
    ASSERT_TRUE(win.Open({}, true));
    start.Stop();
    // Waits 1.5 s so start-up allocations settle before the first reading.
    QTest::qWait(1500);
    constexpr std::uint64_t MB = 1 << 20;
    // The allowance is 256 MB or a sixteenth of available memory, whichever is less. With 8 GB
    // free, 8192 / 16 = 512, so 256 MB is used and up to 64 MB may stay held.
    const std::uint64_t pripraveno = std::min<std::uint64_t>(256 * MB, platform::AvailableMemory() / 16);
    // Below 32 MB the quarter-sized threshold is too small to separate held memory from noise.
    if (pripraveno < 32 * MB) GTEST_SKIP() << "too little memory available to tell";
    for (const bool otevrit : {true, false}) {
        SCOPED_TRACE(otevrit ? "a model opened" : "the dialog cancelled");
        const std::uint64_t pred = vlastni();
        TFileDialogUser user;
        user.LingerMs = 2000;  // as a user looks for the file
        win.form->OpenDialog.InitialDir = kDir;
        if (otevrit) user.Name = QStringLiteral("cube.stl");
        else user.Cancel = true;
        user.Start();
        win.form->TB_OtevriSTL->click();
        user.Stop();
        ASSERT_TRUE(user.Seen);
        // Both passes expect one model: the first opens the cube, and the cancelled second keeps
        // it.
        ASSERT_EQ(win.form->Modely->MeshList.size(), 1u) << user.Refusals.join('\n').toStdString();
        QElapsedTimer t;
        t.start();
        while (vlastni() > pred + pripraveno / 4 && t.elapsed() < 5000) QTest::qWait(100);
        EXPECT_LE(vlastni(), pred + pripraveno / 4) << "held " << (vlastni() - pred) / MB << " MB more";
    }
}
