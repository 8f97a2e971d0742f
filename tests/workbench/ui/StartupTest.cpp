#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Unit2.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

// The program's windows as the entry creates them: closing the main window
// must free it and its two dialogs, nothing more and nothing twice.
TEST(Startup, ClosingTheMainWindowFreesItAndItsDialogs)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    ui::InitializeUnits();
    QPointer<ui::TForm1> form = ui::CreateForms({}, std::make_unique<platform::TRecordingDialogs>());
    QPointer<ui::TForm2> stats = form->findChild<ui::TForm2*>();
    QPointer<ui::TForm3> about = form->findChild<ui::TForm3*>();
    ASSERT_TRUE(stats);
    ASSERT_TRUE(about);
    EXPECT_TRUE(stats->isHidden());
    EXPECT_TRUE(about->isHidden());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(stats.isNull());
    EXPECT_TRUE(about.isNull());
    // Closing wrote the program settings into the new settings file.
    EXPECT_TRUE(std::filesystem::exists(tmp.path().toStdString() + "/Morvelan/Param.cfg"));
}

// Qt's own file dialogs speak Czech.
TEST(Startup, QtDialogsSpeakCzech)
{
    ui::InstallCzechTranslations();
    auto* t = qApp->findChild<QTranslator*>();
    ASSERT_NE(t, nullptr) << "no Czech translation of Qt found";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Název &souboru:"));
    QCoreApplication::removeTranslator(t);
    delete t;
}
