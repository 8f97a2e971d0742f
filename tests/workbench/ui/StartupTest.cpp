#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Unit2.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QPointer>
#include <QTemporaryDir>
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

// Qt's own buttons and dialogs speak Czech once the translation is installed.
TEST(Startup, QtsOwnTextsAreCzech)
{
    QTranslator* t = ui::InstallQtTranslation();
    ASSERT_NE(t, nullptr) << "Qt's Czech translation is missing";
    struct {
        QDialogButtonBox::StandardButton button;
        const char* text;
    } cases[] = {{QDialogButtonBox::Cancel, "Zrušit"}, {QDialogButtonBox::Open, "Otevřít"},
                 {QDialogButtonBox::Save, "Uložit"}, {QDialogButtonBox::Yes, "&Ano"}};
    for (const auto& c : cases) {
        QDialogButtonBox box(c.button);
        EXPECT_EQ(box.button(c.button)->text(), QString::fromUtf8(c.text));
    }
    QCoreApplication::removeTranslator(t);
    delete t;
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel")) << "the test's own check";
}
