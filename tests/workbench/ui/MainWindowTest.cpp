#include "workbench/ui/Unit1.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, StartsWithItsCaptionAndMinimumSize)
{
    ui::TForm1 form({}, std::make_unique<platform::TRecordingDialogs>());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Morvelan"));
    EXPECT_GE(form.minimumSize().width(), 1024);
    EXPECT_GE(form.minimumSize().height(), 640);
}
