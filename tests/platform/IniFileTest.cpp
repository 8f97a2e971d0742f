/*
 * Exercises TIniFile on real files in a temporary folder of each test's own. It checks that a
 * missing file reads as defaults, that values read back whole, and that names match across
 * alphabets without regard to case. Writes must keep every byte of the file they do not change.
 * Each write reaches the disk at once, so a second TIniFile on the same path sees it, and a failed
 * write raises EIniError and leaves the file as it was. The fixture writes and reads the file in
 * binary so that line ends and leading bytes are compared exactly.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using platform::EIniError;
using platform::TIniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name make the folder unique, so parallel runs and separate
        // tests never share a file.
        dir_ = std::filesystem::temp_directory_path() / ("morvelan_ini_" + std::to_string(getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "Param.cfg").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // A permission test leaves the file read-only, so the owner's rights are given back before
        // the folder is removed. The error_code keeps a missing file or folder from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    void WriteFile(const std::string& text)
    {
        // Binary mode writes line ends exactly as given, which the line-end tests depend on.
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string ReadFile()
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir_;
    std::string path_;
};

// A missing file behaves as an empty one: each read returns its default and no section is listed.
TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("nast_prg", "Posun", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Posun", 16), 16);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.SectionExists("nast_prg"));
}

TEST_F(IniFileTest, ValuesReadBackWhole)
{
    std::string longCode;
    // "\\n" puts a backslash and an n into the text, not a line break, so the 800 commands stay
    // one long value.
    for (int i = 0; i < 800; ++i) longCode += "G1 X" + std::to_string(i) + " Y0\\n";
    // Blanks at both ends, an equals sign, a leading semicolon and an empty string must all read
    // back unchanged, neither trimmed nor taken as a comment.
    const std::pair<const char*, std::string> values[] = {
        {"Blanks", "  mezery na koncích  "},
        {"Diacritics", "Příliš žluťoučký kůň úpěl ďábelské ódy"},
        {"Empty", ""},
        {"Equals", "a=b=c"},
        {"Semicolon", "; not a comment"},
        {"StartNC", longCode},
    };
    {
        TIniFile ini(path_);
        for (const auto& [k, v] : values) ini.WriteString("Výchozí", k, v);
    }
    TIniFile again(path_);
    for (const auto& [k, v] : values) EXPECT_EQ(again.ReadString("Výchozí", k, "?"), v) << k;
    ASSERT_EQ(again.ReadSections().size(), 1u);
    EXPECT_EQ(again.ReadSections()[0], "Výchozí");
}

// Matching ignores case in accented Latin, Greek and Cyrillic alike. A write through a differently
// cased name keeps the names as the file spelled them and changes only the value.
TEST_F(IniFileTest, NamesMatchWithoutRegardToLetterCase)
{
    WriteFile("[PLA]\nTlSteny=3.0\n[Výchozí]\nŠířka=1\n[ΣΊΓΜΑ]\nΚλειδί=2\n[Профиль]\nКлюч=3\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("pla", "Tlsteny", ""), "3.0");
    EXPECT_TRUE(ini.SectionExists("Pla"));
    EXPECT_EQ(ini.ReadString("VÝCHOZÍ", "ŠÍŘKA", ""), "1");
    EXPECT_EQ(ini.ReadString("výchozí", "šířka", ""), "1");
    EXPECT_EQ(ini.ReadString("σίγμα", "ΚΛΕΙΔΊ", ""), "2");
    EXPECT_EQ(ini.ReadString("ПРОФИЛЬ", "ключ", ""), "3");
    EXPECT_FALSE(ini.SectionExists("Vychozi"));  // a letter without its mark is another letter
    ini.WriteString("pLA", "TLSTENY", "2.5");
    ini.WriteString("VÝCHOZÍ", "šÍřKA", "4");
    EXPECT_EQ(ReadFile(), "[PLA]\nTlSteny=2.5\n[Výchozí]\nŠířka=4\n[ΣΊΓΜΑ]\nΚλειδί=2\n[Профиль]\nКлюч=3\n");
}

// Blanks inside the brackets belong to the section name: " PLA " is found only with its blanks,
// though still without regard to case.
TEST_F(IniFileTest, SectionNamesKeepTheirBlanks)
{
    TIniFile ini(path_);
    ini.WriteString(" PLA ", "Profil", "1");
    TIniFile again(path_);
    ASSERT_EQ(again.ReadSections(), std::vector<std::string>{" PLA "});
    EXPECT_FALSE(again.SectionExists("PLA"));
    EXPECT_TRUE(again.SectionExists(" pla "));
}

// A new key goes right after the last key of its section, ahead of the blank line. A new section
// is added at the end after a blank line, and comments starting with ; or # stay where they were.
TEST_F(IniFileTest, WriteKeepsEveryOtherLine)
{
    WriteFile("; comment\n[nast_prg]\nPosun=16\n\n[other]\nx=1\n# note\n");
    TIniFile ini(path_);
    ini.WriteInteger("nast_prg", "Posun", 48);
    ini.WriteBool("nast_prg", "Orto", false);
    ini.WriteString("new", "k", "v");
    EXPECT_EQ(ReadFile(), "; comment\n[nast_prg]\nPosun=48\nOrto=0\n\n[other]\nx=1\n# note\n\n[new]\nk=v\n");
}

TEST_F(IniFileTest, EachWriteReachesTheFileAtOnce)
{
    TIniFile ini(path_);
    ini.WriteString("a", "k", "1");
    EXPECT_EQ(TIniFile(path_).ReadString("a", "k", ""), "1");
}

TEST_F(IniFileTest, WindowsLineEndsAndByteOrderMarkSurvive)
{
    WriteFile("\xEF\xBB\xBF[a]\r\nk=1\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
    ini.WriteString("a", "k", "2");
    EXPECT_EQ(ReadFile(), "\xEF\xBB\xBF[a]\r\nk=2\r\n");
}

// In the mixed case the key " a ", with blanks around it, is found as "a"; its blanks and each
// line's own ending stay as they were.
TEST_F(IniFileTest, EachLineKeepsItsOwnLineEnd)
{
    struct Case {
        const char* name;
        std::string before, after;  // a changed to 9; every other byte the same
    };
    const Case cases[] = {
        {"crlf", "[s]\r\na=1\r\nb=2\r\n", "[s]\r\na=9\r\nb=2\r\n"},
        {"lf", "[s]\na=1\nb=2\n", "[s]\na=9\nb=2\n"},
        {"cr", "[s]\ra=1\rb=2\r", "[s]\ra=9\rb=2\r"},
        {"mixed", "[s]\r\n; x\r a =1\n\r\rb=2\r", "[s]\r\n; x\r a =9\n\r\rb=2\r"},
        {"last line without end", "[s]\rb=2\na=1", "[s]\rb=2\na=9"},
        {"cr on the last line", "[s]\nb=2\na=1\r", "[s]\nb=2\na=9\r"},
    };
    for (const auto& c : cases) {
        WriteFile(c.before);
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadString("s", "a", ""), "1") << c.name;
        EXPECT_EQ(ini.ReadString("s", "b", ""), "2") << c.name;
        ini.WriteString("s", "a", "9");
        EXPECT_EQ(ReadFile(), c.after) << c.name;
    }
}

// The first line ends with a lone CR, so every added line ends with CR. The last line had no end,
// so it gets one before the new key follows.
TEST_F(IniFileTest, NewLinesTakeTheFilesFirstLineEnd)
{
    WriteFile("[s]\ra=1");
    TIniFile ini(path_);
    ini.WriteString("s", "b", "2");
    ini.WriteString("t", "c", "3");
    EXPECT_EQ(ReadFile(), "[s]\ra=1\rb=2\r\r[t]\rc=3\r");
}

// A value that is no integer gives the default, blanks around a number are allowed, and any
// nonzero integer reads as true; for a bool, a value that is no integer also gives the default.
TEST_F(IniFileTest, IntegersAndBooleans)
{
    WriteFile("[s]\nZoom=5\nBad=abc\nNeg=-1\nT=2\nF=0\nSp= 7 \n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("s", "Zoom", 1), 5);
    EXPECT_EQ(ini.ReadInteger("s", "Bad", 1), 1);
    EXPECT_EQ(ini.ReadInteger("s", "Neg", 1), -1);
    EXPECT_EQ(ini.ReadInteger("s", "Sp", 1), 7);
    EXPECT_TRUE(ini.ReadBool("s", "T", false));
    EXPECT_FALSE(ini.ReadBool("s", "F", true));
    EXPECT_TRUE(ini.ReadBool("s", "Bad", true));
    EXPECT_FALSE(ini.ReadBool("s", "Missing", false));
}

// ReadSections lists a section by its header alone, while SectionExists needs at least one key in
// it.
TEST_F(IniFileTest, SectionCountsOnlyWithAKey)
{
    WriteFile("[empty]\n\n[full]\nk=1\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"empty", "full"}));
    EXPECT_FALSE(ini.SectionExists("empty"));
    EXPECT_TRUE(ini.SectionExists("full"));
    EXPECT_EQ(ini.ReadSection("full"), std::vector<std::string>{"k"});
}

// A line break in a written value is stored as a blank, so it cannot start a new line of the file.
TEST_F(IniFileTest, LineBreaksInAValueBecomeBlanks)
{
    TIniFile ini(path_);
    ini.WriteString("a", "k", "x\ny");
    EXPECT_EQ(TIniFile(path_).ReadString("a", "k", ""), "x y");
}

TEST_F(IniFileTest, FailedWriteRaises)
{
    if (geteuid() == 0) {
        // root writes through permissions: use a path whose folder is missing instead.
        TIniFile ini((dir_ / "missing" / "Param.cfg").string());
        EXPECT_THROW(ini.WriteString("a", "k", "1"), EIniError);
        return;
    }
    WriteFile("[a]\nk=1\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
    TIniFile ini(path_);
    EXPECT_THROW(ini.WriteString("a", "k", "2"), EIniError);
    // The failed write left the old value on disk.
    EXPECT_EQ(TIniFile(path_).ReadString("a", "k", ""), "1");
}

TEST_F(IniFileTest, ReadOnlyFileStillReads)
{
    WriteFile("[a]\nk=1\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
}

}  // namespace
