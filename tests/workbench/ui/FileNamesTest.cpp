// File names between Qt's strings and the file system's bytes.
#include "workbench/ui/FileNames.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(FileNames, BytesSurviveWhereAQStringWouldLoseThem)
{
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"ASCII", "/tmp/a b/cube.stl"},
        {"UTF-8", "/tmp/ž/kostka č.stl"},
        {"Latin-1", "/tmp/kostka\xe9.stl"},
        {"no UTF-8", "/tmp/\xff\xfe\x80.stl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name reaches FromArgv as raw bytes, just as the system hands it over, including byte
        // sequences that are not UTF-8.
        char* argv[] = {const_cast<char*>("prg"), const_cast<char*>(c.name.c_str())};
        EXPECT_EQ(ui::TCommandLine::FromArgv(2, argv).Names, std::vector<std::string>{c.name});
        // Every byte except '/' is percent-encoded, so the URL carries the exact bytes, and
        // DroppedFileName must decode them back unchanged.
        const QByteArray encoded = "file://" + QByteArray::fromStdString(c.name).toPercentEncoding("/");
        EXPECT_EQ(ui::DroppedFileName(QUrl::fromEncoded(encoded)), c.name);
    }
    // Names that Qt can hold go there and back unchanged.
    for (const char* s : {"/tmp/a b/cube.stl", "/tmp/ž/kostka č.stl"}) {
        // These two names are valid UTF-8, so a QString can hold them, and converting to Qt and
        // back must reproduce the same bytes.
        EXPECT_EQ(ui::LocalFileName(ui::QtFileName(s)), s);
        EXPECT_EQ(ui::DroppedFileName(QUrl::fromLocalFile(ui::QtFileName(s))), s);
        EXPECT_EQ(ui::TCommandLine(QStringList{ui::QtFileName(s)}).Names, std::vector<std::string>{s});
    }
}

}  // namespace
