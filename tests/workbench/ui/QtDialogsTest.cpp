// The real Qt dialogs behind the program's dialog door.
#include "workbench/ui/QtDialogs.h"

#include "support/CpuTime.h"
#include "support/FileDialogUser.h"
#include "workbench/ui/Startup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVBoxLayout>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The open dialog takes a typed name that does not exist, so that the
// program can answer with its own "Soubor nenalezen!"; the dialog speaks Czech.
TEST(QtDialogs, OpenDialogTakesATypedNameThatDoesNotExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dialog keeps its own settings in the user's configuration folder.
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    QTranslator* czech = ui::InstallQtTranslation();
    ASSERT_NE(czech, nullptr);
    QWidget parent;
    ui::TQtDialogs dialogs(&parent);
    platform::TFileDialog dlg;
    dlg.Filter = "Soubory STL (*.stl)|*.stl|Všechny soubory (*.*)|*.*";
    dlg.DefaultExt = "stl";
    dlg.Title = "Otevření souboru sítě STL";
    dlg.InitialDir = dir.path().toStdString() + "/";

    // Driven from the event loop the dialog runs: type the name and press
    // Enter once; close any refusal the dialog shows; give up on a second round.
    QStringList refusals, buttons;
    enum { Typing, Pressing, Pressed } state = Typing;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            refusals << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        auto* fd = qobject_cast<QFileDialog*>(modal);
        if (!fd || !fd->isVisible()) return;
        if (state == Pressing) return;
        if (state == Pressed) {
            fd->reject();  // still open after Enter: refused
            return;
        }
        if (auto* bb = fd->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : bb->buttons()) buttons << b->text();
        auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("chybi.stl"));
        // Pressed after this slot returns, so that a refusal's own event loop
        // still sees the driver.
        state = Pressing;
        QTimer::singleShot(0, edit, [edit, &state] {
            QTest::keyClick(edit, Qt::Key_Return);
            state = Pressed;
        });
    });
    driver.start();
    const bool chosen = dialogs.Execute(dlg);
    driver.stop();
    QCoreApplication::removeTranslator(czech);
    delete czech;

    EXPECT_TRUE(chosen);
    EXPECT_EQ(dlg.FileName, dir.path().toStdString() + "/chybi.stl");
    EXPECT_TRUE(refusals.isEmpty()) << refusals.join('\n').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Otevřít"))) << buttons.join(',').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Zrušit"))) << buttons.join(',').toStdString();
}

// The extension a name typed without one gets follows the file type chosen
// when the dialog is accepted; a typed extension stays as typed. A G-code
// type without an extension (a first start's) keeps the name as typed.
TEST(QtDialogs, SaveDialogAddsTheExtensionOfTheChosenType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    const std::string folder = dir.path().toStdString() + "/";
    struct Case {
        const char* name;
        int filter;  // -1: as offered (the first)
        bool typeFirst;
        QString typed;  // null: the proposed name
        std::string chosen;
        int filterIndex;
        std::string ext = "nc";  // of the G-code type
    };
    const Case cases[] = {
        {"project as offered", -1, false, "vystup", "vystup.3dt", 1},
        {"G-code picked, then typed", 1, false, "vystup", "vystup.nc", 2},
        {"typed, then G-code picked", 1, true, "vystup", "vystup.nc", 2},
        {"typed extension beside G-code", 1, false, "vystup.3dt", "vystup.3dt", 2},
        {"typed extension beside project", 0, false, "x.nc", "x.nc", 1},
        {"other extension stays", 1, false, "x.gcode", "x.gcode", 2},
        {"a dot inside the name", 1, false, "díl v1.2", "díl v1.2", 2},
        {"proposed name follows the type", 1, false, QString(), "START_cube.nc", 2},
        {"no G-code extension: picked, then typed", 1, false, "first_start", "first_start", 2, ""},
        {"no G-code extension: typed, then picked", 1, true, "first_start", "first_start", 2, ""},
        {"no G-code extension: project as offered", -1, false, "first_start", "first_start.3dt", 1, ""},
        // The shown ".3dt" goes with the pick, as Qt trades it for ".nc" above.
        {"no G-code extension: proposed name", 1, false, QString(), "START_cube", 2, ""},
        {"no G-code extension: another extension stays", 1, true, "x.gcode", "x.gcode", 2, ""},
        {"no G-code extension: a dot inside the name stays", 1, true, "díl v1.2", "díl v1.2", 2, ""},
    };
    QWidget parent;
    ui::TQtDialogs dialogs(&parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString gcodeType = QString::fromStdString("Soubory G-kódu (*." + c.ext + ")");
        platform::TFileDialog dlg;
        dlg.Save = true;
        dlg.DefaultExt = "3dt";
        dlg.Filter = "Soubory projektu (*.3dt)|*.3dt|" + gcodeType.toStdString() + "|*." + c.ext;
        dlg.FilterIndex = 1;
        dlg.Title = "Uložení souboru";
        dlg.InitialDir = folder;
        dlg.FileName = "START_cube.3dt";
        TFileDialogUser user;
        user.Filter = c.filter;
        user.TypeFirst = c.typeFirst;
        user.Name = c.typed;
        user.Start();
        const bool chosen = dialogs.Execute(dlg);
        user.Stop();
        ASSERT_TRUE(user.Seen);
        EXPECT_EQ(user.Filters, (QStringList{"Soubory projektu (*.3dt)", gcodeType}));
        EXPECT_EQ(user.Proposed, QStringLiteral("START_cube.3dt"));
        EXPECT_TRUE(user.Refusals.isEmpty()) << user.Refusals.join('\n').toStdString();
        EXPECT_TRUE(chosen);
        EXPECT_EQ(dlg.FileName, folder + c.chosen);
        EXPECT_EQ(dlg.FilterIndex, c.filterIndex);
        EXPECT_EQ(dlg.DefaultExt, "3dt");  // the command's setting stays
    }
}

class TPlainView : public QOpenGLWidget {
public:
    TPlainView(QColor color, QWidget* parent) : QOpenGLWidget(parent), color_(color) {}
    int Frames = 0;

protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(float(color_.redF()), float(color_.greenF()), float(color_.blueF()), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        ++Frames;
    }

private:
    QColor color_;
};

// A closed dialog is off the screen when the call returns, before the work
// it started, a list of names its name box offered included: where it was,
// the screen shows the window under it again (the window system would
// leave the dialog's picture there until the window next paints).
TEST(QtDialogs, ClosedDialogIsOffTheScreenAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    // Names that the name box offers as the user types.
    for (const char* name : {"model.stl", "model2.stl"}) QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    // A window drawn as the main window is, through OpenGL, in one colour.
    const QColor green(0, 160, 0);
    QWidget parent;
    auto* view = new TPlainView(green, &parent);
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    parent.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Frames > 0; }, 5000));
    QTest::qWait(100);
    ui::TQtDialogs dialogs(&parent);
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        platform::TFileDialog dlg;
        dlg.Save = save;
        dlg.Filter = "Soubory STL (*.stl)|*.stl";
        dlg.DefaultExt = "stl";
        dlg.InitialDir = dir.path().toStdString() + "/";
        TFileDialogUser user;
        user.Name = QStringLiteral("model");
        user.Start();
        const bool chosen = dialogs.Execute(dlg);
        user.Stop();
        ASSERT_TRUE(chosen);
        const QRect area = user.Covered.intersected(parent.geometry());
        ASSERT_FALSE(area.isEmpty());
        // What is on the screen now, no event processed since.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int other = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                other += c.red() > 2 || std::abs(c.green() - green.green()) > 2 || c.blue() > 2;
            }
        EXPECT_EQ(other, 0) << "of " << area.width() * area.height() << " pixels";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST(QtDialogs, FilterExt)
{
    const std::string f = "Soubory projektu (*.3dt)|*.3dt|Všechny soubory (*.*)|*.*|STL|*.stl;*.STL|Vše|*|G|*.nc";
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 1, "x"), "3dt");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 2, "x"), "x");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 3, "x"), "x");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 4, "x"), "x");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 5, "x"), "nc");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 6, "x"), "x");
    // Names without an extension: nothing is added.
    EXPECT_EQ(ui::TQtDialogs::FilterExt("Soubory G-kódu (*.)|*.", 1, "3dt"), "");
    EXPECT_EQ(ui::TQtDialogs::FilterExt(f, 0, "x"), "x");
    EXPECT_EQ(ui::TQtDialogs::FilterExt("", 1, ""), "");
}

}  // namespace

namespace {

// A pause sleeps in the event loop: what comes meanwhile is handled at once
// and ends the sleep; with nothing coming it ends at its deadline.
TEST(QtDialogs, WaitSleepsUntilAMessageOrTheDeadline)
{
    QWidget parent;
    ui::TQtDialogs dialogs(&parent);
    QElapsedTimer t;
    t.start();
    bool handled = false;
    QTimer::singleShot(20, &parent, [&] { handled = true; });
    while (!handled && t.elapsed() < 20000) dialogs.WaitMessages(60000);
    EXPECT_TRUE(handled);
    EXPECT_LT(t.elapsed(), 20000);

    t.restart();
    for (int i = 0; i < 3; ++i) dialogs.WaitMessages(30);
    EXPECT_LT(t.elapsed(), 20000) << "the deadline ends a wait";
    dialogs.WaitMessages(0);
    dialogs.WaitMessages(-5);

    // A pause made of waits, as the simulation makes it, sleeps: its thread
    // runs for a small part of the time. One that spun would use about all
    // of it, even on a busy machine.
    t.restart();
    const double cpu0 = ThreadCpuMs();
    for (qint64 uplynulo; (uplynulo = t.elapsed()) < 300;) dialogs.WaitMessages(300 - uplynulo);
    const double cpu = ThreadCpuMs() - cpu0;
    const qint64 stena = t.elapsed();
    EXPECT_GE(stena, 300);
    EXPECT_LT(cpu, double(stena) / 4) << stena << " ms";
}

}  // namespace
