/*
 * Tests the project-file reader and writer and the file-saving helpers. ZapisProjekt turns a
 * TProjekt into bytes. NactiProjekt reads them back and passes everything it finds to a TCil,
 * which records each call so the tests can check what the reader did to the workbench and in what
 * order. The fixture gives each test its own temporary folder holding a copied cube model. Project
 * files are written there and read back whole, cut short or altered. The later tests check
 * UlozSoubor's replace-or-keep behaviour against links, special files, long names and permissions,
 * partly as an unprivileged user.
 */
#include "workbench/core/Projekt.h"

#include "support/TestData.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using core::TProjekt;
using core::TProjektModel;
using core::TVerze;
using core::TVysledekProjektu;

namespace {

namespace fs = std::filesystem;

// The version every project in these tests is written and read with; only its third number is
// checked on reading, as the test OnlyTheThirdVersionNumberMustMatch shows.
const TVerze kVerze{1, 1, 0, 69};

// Builds a float from an exact bit pattern, so the test values can hold signed zero, subnormals
// and values whose lowest mantissa bit is set; any rounding on the way through the file would
// show.
float Bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// Records what the reading asks of the workbench.
class TCil : public core::TProjektCil {
public:
    // MaProfil and VyberProfil match against this list with exact string comparison, so "pla" does
    // not find "PLA".
    std::vector<std::string> Profily = {"PLA", "ABS"};
    // Each message the reader reports; the tests expect at most one per reading.
    std::vector<std::string> Chyby;
    std::vector<std::string> Vybrany;
    std::vector<std::string> Nactene;
    std::vector<TProjektModel> Umistene;
    // Compared with the number of models loaded so far, so 0 makes the first NactiModel call fail
    // and -1 lets every call succeed.
    int Selze = -1;  // NactiModel fails for this model (0-based)
    int Prijat = 0;           // calls of Prijato
    // Counts VyberProfil, NactiModel and UmistiPosledni calls made while Prijat is still 0; a
    // nonzero value means the workbench was changed before the file was accepted.
    int ZmenyPredPrijetim = 0;

    void Chyba(const std::string& t) override { Chyby.push_back(t); }
    bool MaProfil(const std::string& j) override { return std::find(Profily.begin(), Profily.end(), j) != Profily.end(); }
    void Prijato() override { ++Prijat; }
    bool VyberProfil(const std::string& j) override
    {
        ZmenyPredPrijetim += Prijat == 0;
        for (const auto& p : Profily)
            if (p == j) {
                Vybrany.push_back(j);
                return true;
            }
        return false;
    }
    // A failing call records nothing in Nactene, so Nactene.size() keeps counting only
    // successfully loaded models.
    bool NactiModel(const std::string& s) override
    {
        ZmenyPredPrijetim += Prijat == 0;
        if (static_cast<int>(Nactene.size()) == Selze) return false;
        Nactene.push_back(s);
        return true;
    }
    // Placements are stored as received, so the tests can compare them bit for bit and check them
    // with PlatneUmisteni.
    void UmistiPosledni(const TProjektModel& z) override
    {
        ZmenyPredPrijetim += Prijat == 0;
        Umistene.push_back(z);
    }
};

// Each test works in dir_, which holds cube.stl and whatever the test writes; the model paths in
// Sample point at that copy.
class ProjektTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep concurrent runs and separate tests from sharing a
        // folder.
        dir_ = fs::temp_directory_path() / ("morvelan_projekt_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left over from an earlier run that had the same process id and test
        // name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        cube_ = (dir_ / "cube.stl").string();
        fs::copy_file(fs::path(MORVELAN_FIXTURES) / "models/cube.stl", cube_);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Restores permissions first, because a test that fails midway can leave a folder
        // read-only, and removal would then fail; the error_code overloads keep TearDown from
        // throwing.
        fs::permissions(dir_, fs::perms::all, ec);
        fs::remove_all(dir_, ec);
    }

    // Two models: one moved, turned and scaled unequally with odd singles,
    // one start object that is avoided.
    TProjekt Sample() const
    {
        // The second model keeps the default vectors of TProjektModel, so only the first model
        // carries the unusual bit patterns.
        TProjekt p;
        p.Verze = kVerze;
        p.Profil = "PLA";
        TProjektModel a;
        a.Soubor = cube_;
        a.Posun = {-0.0f, 12.5f, Bits(0x00000001), 1};  // negative zero, the smallest subnormal
        // Negative zero and values whose lowest mantissa bit is set would change if the format
        // rounded or normalised the floats.
        a.Rotace = {90, -0.0f, Bits(0x3F800001), 1};
        a.Meritko = {0.5f, 2, Bits(0x3FC00001), 0.25f};
        a.Stavet = true;
        a.Start = false;
        TProjektModel b;
        b.Soubor = cube_;
        b.Stavet = false;
        b.Start = true;
        p.Modely = {a, b};
        return p;
    }

    // Writes the bytes of ZapisProjekt under dir_; saving twice with the same name overwrites the
    // earlier file.
    fs::path Save(const TProjekt& p, const std::string& name = "p.3dt")
    {
        const fs::path f = dir_ / name;
        WriteAll(f, core::ZapisProjekt(p));
        return f;
    }

    // Reads through the path overload with kVerze as the program's version unless a test passes
    // another one.
    TVysledekProjektu Read(const fs::path& f, TCil& cil, const TVerze& v = kVerze)
    {
        return core::NactiProjekt(f.string(), v, cil);
    }

    // Check(Folder) run by an unprivileged user in an empty folder of its
    // own: by this process when it is not root, else by a child that drops to
    // "nobody". Check leaves the folder empty. Nothing when no unprivileged
    // user can be had.
    std::optional<std::string> AsUnprivileged(const std::function<std::string(const fs::path&)>& Check)
    {
        // Check runs in this subfolder; it must leave the folder empty, because the emptiness is
        // asserted below before the folder is removed.
        const fs::path d = dir_ / "unprivileged";
        fs::create_directories(d);
        std::optional<std::string> out;
        // A non-root process is already unprivileged, so Check runs in place and the child process
        // is not needed.
        if (::geteuid() != 0) {
            out = Check(d);
        } else {
            const uid_t u = UnprivilegedUser();
            // The child drops to user u, so it must own the folder before it can create files
            // there.
            EXPECT_EQ(::chown(d.c_str(), u, u), 0);
            const TChildRun r = RunAs(u, [&] { return Check(d); });
            // When the child could not drop its privileges, the result is nullopt so that callers
            // can skip the test.
            if (!r.Dropped) return std::nullopt;
            EXPECT_TRUE(r.Ended) << r.Out;
            out = r.Out;
        }
        // Checked for both branches, so a Check that leaves files behind fails here.
        EXPECT_TRUE(fs::is_empty(d));
        fs::remove_all(d);
        return out;
    }

    fs::path dir_;
    std::string cube_;
};

// Compares the raw bits, because EXPECT_EQ on floats treats -0.0 and 0.0 as equal and NaN as
// unequal to itself.
void ExpectSameBits(const scene::TVector4f& a, const scene::TVector4f& b)
{
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(a[k]), std::bit_cast<std::uint32_t>(b[k])) << k;
}

// Pins the exact byte layout of a one-model project.
TEST_F(ProjektTest, BytesFollowTheFormat)
{
    TProjekt p;
    p.Verze = {1, 2, 3, 4};
    p.Profil = "AB";
    TProjektModel m;
    m.Soubor = "/x";
    m.Posun = {1, 0, 0, 1};
    m.Rotace = {0, 0, 0, 1};
    m.Meritko = {1, 1, 1, 1};
    m.Stavet = true;
    m.Start = true;
    p.Modely = {m};
    // 25 bytes: the 7-byte magic with its NUL, four version bytes, a zero 16-bit reserved word at
    // offsets 11-12, the name length 3 at offsets 13-14 (little-endian, counting the trailing NUL
    // of "AB"), the model count 1, the path length 3, and "/x" with its NUL. The explicit length
    // keeps the embedded zeros.
    std::string want("3dt-v.\0" "\x01\x02\x03\x04" "\0\0" "\x03\0" "AB\0" "\x01\0" "\x03\0" "/x\0", 25);
    // 1.0f in IEEE 754 single precision, stored little-endian.
    const std::string one("\0\0\x80\x3F", 4), zero("\0\0\0\0", 4);
    // Each vector is four floats in order, so a placement is three 16-byte vectors (position,
    // rotation, scale) followed by the two flag bytes: 50 bytes per model.
    want += one + zero + zero + one;
    want += zero + zero + zero + one;
    want += one + one + one + one;
    want += std::string("\x01\x01", 2);
    EXPECT_EQ(core::ZapisProjekt(p), want);
}

// The whole path: Save writes the bytes, and Read feeds them to the TCil through a selected
// profile, two model loads and two placements.
TEST_F(ProjektTest, WrittenProjectReadsBackBitForBit)
{
    const TProjekt p = Sample();
    TCil cil;
    ASSERT_EQ(Read(Save(p), cil), TVysledekProjektu::Nacteno);
    EXPECT_TRUE(cil.Chyby.empty());
    EXPECT_EQ(cil.Vybrany, std::vector<std::string>{"PLA"});
    ASSERT_EQ(cil.Umistene.size(), 2u);
    EXPECT_EQ(cil.Nactene, (std::vector<std::string>{cube_, cube_}));
    // The placements must match in every bit, including the flags Stavet and Start, for both
    // models in file order.
    for (size_t i = 0; i < 2; ++i) {
        const TProjektModel& got = cil.Umistene[i];
        const TProjektModel& want = p.Modely[i];
        ExpectSameBits(got.Posun, want.Posun);
        ExpectSameBits(got.Rotace, want.Rotace);
        ExpectSameBits(got.Meritko, want.Meritko);
        EXPECT_EQ(got.Stavet, want.Stavet);
        EXPECT_EQ(got.Start, want.Start);
    }
}

// A model count of 0 is valid: the profile is still selected and no model is loaded.
TEST_F(ProjektTest, ZeroModelsLoadTheProfileOnly)
{
    TProjekt p = Sample();
    p.Modely.clear();
    TCil cil;
    EXPECT_EQ(Read(Save(p), cil), TVysledekProjektu::Nacteno);
    EXPECT_EQ(cil.Vybrany.size(), 1u);
    EXPECT_TRUE(cil.Nactene.empty());
    EXPECT_TRUE(cil.Chyby.empty());
}

// Damage in the first 15 bytes: too short, wrong magic, or a set reserved word.
TEST_F(ProjektTest, HeaderChecks)
{
    const std::string good = core::ZapisProjekt(Sample());
    struct Case {
        const char* name;
        std::string bytes;
        TVysledekProjektu result;
        std::string message;  // empty: none
    };
    // Offset 3 lies inside the magic.
    std::string magic = good;
    magic[3] = '_';
    std::string reserved = good;
    // Offset 12 is part of the reserved 16-bit word that follows the four version bytes.
    reserved[12] = 1;
    const std::string format = "Soubor projektu nemá správný formát, nebo je pro jinou verzi programu!";
    // Fewer than 15 bytes give the short message without the version hint; a wrong magic gives the
    // longer one. A set reserved word gives Rezervovano and no message at all.
    const std::vector<Case> cases = {
        {"fourteen bytes", good.substr(0, 14), TVysledekProjektu::Chyba, "Soubor projektu nemá správný formát!"},
        {"empty", "", TVysledekProjektu::Chyba, "Soubor projektu nemá správný formát!"},
        {"other magic", magic.substr(0, 15), TVysledekProjektu::Chyba, format},
        {"magic without its zero", std::string("3dt-v.x") + good.substr(7), TVysledekProjektu::Chyba, format},
        {"reserved word", reserved, TVysledekProjektu::Rezervovano, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir_ / "h.3dt", c.bytes);
        TCil cil;
        EXPECT_EQ(Read(dir_ / "h.3dt", cil), c.result);
        // Whatever the result, no profile is selected, because the reader stops before the profile
        // name.
        EXPECT_EQ(cil.Chyby, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_TRUE(cil.Vybrany.empty());
    }
}

// The open command clears the arrangement when the reading accepts the file:
// a file that is missing, no project, for another version or for a profile
// not in the list leaves everything as it was.
TEST_F(ProjektTest, NothingChangesBeforeTheFileIsAccepted)
{
    // Every case below either stops before Prijato, with nothing selected or loaded, or calls
    // Prijato once and only then changes the workbench.
    const std::string good = core::ZapisProjekt(Sample());
    TProjekt other = Sample();
    other.Profil = "PETG";
    std::string version = good;
    // Offset 9 is the third version byte (7 + 2), the only version number the reader compares.
    version[9] = 9;
    std::string reserved = good;
    // Offset 11 is the other byte of the reserved word, so a nonzero byte on either side of it
    // counts.
    reserved[11] = 1;
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        int prijat;
        size_t loaded;
    };
    // With "PLA" the name field runs from offset 15 to 19, so 17 bytes cut it inside the name and
    // 19 bytes end right before the model count. size - 51 is one byte short of the second
    // placement, so the file ends on the last byte of the second path.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 0, 0},
        {"fourteen bytes", good.substr(0, 14), 0, 0},
        {"no project", std::string(200, 'x'), 0, 0},
        {"other version", version, 0, 0},
        {"reserved word", reserved, 0, 0},
        {"cut in the profile name", good.substr(0, 17), 0, 0},
        {"profile not in the list", core::ZapisProjekt(other), 0, 0},
        // Accepted: what follows is read into the cleared workbench.
        {"cut before the model count", good.substr(0, 19), 1, 0},
        {"cut in the second path", good.substr(0, good.size() - 51), 1, 1},
        {"whole", good, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path f = dir_ / "n.3dt";
        // Removed every round, so the "no file" case really has no file, since the earlier cases
        // wrote one.
        fs::remove(f);
        if (c.bytes) WriteAll(f, *c.bytes);
        TCil cil;
        Read(f, cil);
        EXPECT_EQ(cil.Prijat, c.prijat);
        // Zero in every case, including the accepted ones: the reader must call Prijato before its
        // first change to the workbench.
        EXPECT_EQ(cil.ZmenyPredPrijetim, 0);
        EXPECT_EQ(cil.Vybrany.size(), static_cast<size_t>(c.prijat));
        EXPECT_EQ(cil.Nactene.size(), c.loaded);
        // Only the whole file and the reserved word end without a message; every other case
        // reports exactly one.
        EXPECT_EQ(cil.Chyby.size(), c.loaded == 2 || std::string(c.name) == "reserved word" ? 0u : 1u);
    }
}

TEST_F(ProjektTest, OnlyTheThirdVersionNumberMustMatch)
{
    const std::string f = Save(Sample()).string();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        TVerze v = kVerze;
        // Adds 7 to one version number at a time; for k = 2 the third number 0 becomes 7 and the
        // reading is refused, while changes to the other three are accepted.
        v[static_cast<size_t>(k)] = static_cast<std::uint8_t>(v[static_cast<size_t>(k)] + 7);
        TCil cil;
        const TVysledekProjektu r = core::NactiProjekt(f, v, cil);
        if (k == 2) {
            EXPECT_EQ(r, TVysledekProjektu::Chyba);
            EXPECT_EQ(cil.Chyby.front(), "Soubor projektu nemá správný formát, nebo je pro jinou verzi programu!");
        } else {
            EXPECT_EQ(r, TVysledekProjektu::Nacteno);
            EXPECT_EQ(cil.Nactene.size(), 2u);
        }
    }
}

// Cuts the file at every length from 0 to one byte short and checks that each cut is reported
// once, and that the message names the field it falls into.
TEST_F(ProjektTest, EveryTruncationStopsCleanly)
{
    const std::string good = core::ZapisProjekt(Sample());
    // A path field holds the path plus its terminating NUL.
    const size_t k = cube_.size() + 1;
    // Where each field starts, and how the message names it.
    const size_t name = 15, count = name + 4, path0 = count + 2, place0 = path0 + 2 + k, path1 = place0 + 50,
                 place1 = path1 + 2 + k, end = place1 + 50;
    // The offsets must add up to the full file, or the field table below is out of step with the
    // format.
    ASSERT_EQ(good.size(), end);
    struct Field {
        size_t from, to;
        std::string what;
        size_t models;  // loaded before the cut
    };
    // "models" is how many models were loaded when the cut comes: a model is loaded as soon as its
    // path is read, before its placement.
    const std::vector<Field> fields = {
        {name, count, "názvu profilu", 0},
        {count, path0, "počtu modelů", 0},
        {path0, path0 + 2, "délky cesty 1. modelu", 0},
        {path0 + 2, place0, "cesty 1. modelu", 0},
        {place0, path1, "umístění 1. modelu", 1},
        {path1, path1 + 2, "délky cesty 2. modelu", 1},
        {path1 + 2, place1, "cesty 2. modelu", 1},
        {place1, end, "umístění 2. modelu", 2},
    };
    for (size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE(len);
        WriteAll(dir_ / "t.3dt", good.substr(0, len));
        TCil cil;
        EXPECT_EQ(Read(dir_ / "t.3dt", cil), TVysledekProjektu::Chyba);
        ASSERT_EQ(cil.Chyby.size(), 1u);
        // A cut inside the 15-byte header gives the short message and nothing else.
        if (len < 15) {
            EXPECT_EQ(cil.Chyby[0], "Soubor projektu nemá správný formát!");
            continue;
        }
        const Field* f = nullptr;
        for (const Field& x : fields)
            if (len >= x.from && len < x.to) f = &x;
        ASSERT_NE(f, nullptr);
        // The message names the field and the byte where it starts.
        EXPECT_EQ(cil.Chyby[0], "Soubor projektu 't.3dt' je poškozený: soubor končí uprostřed " + f->what +
                                    " (bajt " + std::to_string(f->from) + ").");
        EXPECT_EQ(cil.Nactene.size(), f->models);
        // The model whose placement is cut off stays with the placement it got when loaded.
        EXPECT_EQ(cil.Umistene.size(), f->what.starts_with("umístění") ? f->models - 1 : f->models);
        // The profile is selected only once the whole name has been read, which is when len
        // reaches count.
        EXPECT_EQ(cil.Vybrany.size(), len >= count ? 1u : 0u);
    }
}

// Damaged files of every kind: the reading ends with at most one message,
// never places a model it did not load, and places only sound values.
TEST_F(ProjektTest, MutatedFilesNeverMisbehave)
{
    // Random changes to a valid file, checked only against invariants, since the effect of each
    // edit cannot be predicted.
    const std::string good = core::ZapisProjekt(Sample());
    // A fixed seed makes every run try the same 3000 damaged files, so a failure can be
    // reproduced.
    std::mt19937 rng(20240601);
    const std::string f = (dir_ / "m.3dt").string();
    for (int round = 0; round < 3000; ++round) {
        std::string b = good;
        // One to four edits per round: overwrite a byte, erase 1-8 bytes, insert 1-8 copies of one
        // byte, or set a byte to 0xFF.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 4) {
            case 0: b[at] = static_cast<char>(rng()); break;
            case 1: b.erase(at, 1 + rng() % 8); break;
            case 2: b.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng()))); break;
            case 3: b[at] = '\xFF'; break;
            }
            // Keeps the string non-empty, so the next rng() % b.size() never divides by zero.
            if (b.empty()) b = "3";
        }
        std::istringstream in(b);
        TCil cil;
        // The stream overload takes the byte count and a name for the messages, so no file is
        // written in the loop.
        const TVysledekProjektu r = core::NactiProjekt(in, b.size(), f, kVerze, cil);
        SCOPED_TRACE(round);
        ASSERT_LE(cil.Chyby.size(), 1u);
        // A message appears exactly when the result is Chyba.
        ASSERT_EQ(cil.Chyby.empty(), r != TVysledekProjektu::Chyba);
        // Only loaded models may be placed, and every placement handed over must pass
        // PlatneUmisteni.
        ASSERT_LE(cil.Umistene.size(), cil.Nactene.size());
        for (const TProjektModel& m : cil.Umistene) ASSERT_TRUE(core::PlatneUmisteni(m));
    }
}

// Each case must give its own damage message, naming the byte where the field starts, and must
// place nothing.
TEST_F(ProjektTest, ZeroLengthWordsAndBadPlacementsAreDamage)
{
    const std::string good = core::ZapisProjekt(Sample());
    // path0 is 21 (15 header bytes, 4 for "PLA" and its NUL, 2 for the count); place0 follows the
    // 2-byte path length and the path with its NUL.
    const size_t path0 = 15 + 4 + 2, place0 = path0 + 2 + cube_.size() + 1;
    std::string name0 = good;
    // Sets the 16-bit name length at offsets 13-14 to zero.
    name0[13] = name0[14] = 0;
    std::string path00 = good;
    path00[path0] = path00[path0 + 1] = 0;
    // Offset 32 in a placement skips the position and rotation vectors (16 bytes each), so this
    // overwrites the first scale value, little-endian.
    auto withScale = [&](float s) {
        std::string b = good;
        const auto u = std::bit_cast<std::uint32_t>(s);
        for (int i = 0; i < 4; ++i) b[place0 + 32 + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        return b;
    };
    // The first model's position starts with -0.0f, whose two low bytes are zero, so setting the
    // two high bytes to C0 and 7F makes its bits 0x7FC00000, a NaN.
    std::string nanPos = good;
    nanPos[place0 + 3] = '\x7F';
    nanPos[place0 + 2] = '\xC0';
    struct Case {
        const char* name;
        std::string bytes, message;
        size_t loaded;
    };
    // The profile name and the path must not have zero length. A zero, negative or infinite scale
    // or a NaN position makes the placement invalid. Each invalid placement is reported after its
    // model was loaded, so loaded is 1.
    const std::vector<Case> cases = {
        {"name length 0", name0, "nulová délka názvu profilu (bajt 13)", 0},
        {"path length 0", path00, "nulová délka cesty 1. modelu (bajt " + std::to_string(path0) + ")", 0},
        {"scale 0", withScale(0), "neplatné umístění 1. modelu (bajt " + std::to_string(place0) + ")", 1},
        {"negative scale", withScale(-2), "neplatné umístění 1. modelu (bajt " + std::to_string(place0) + ")", 1},
        {"infinite scale", withScale(INFINITY), "neplatné umístění 1. modelu (bajt " + std::to_string(place0) + ")", 1},
        {"NaN position", nanPos, "neplatné umístění 1. modelu (bajt " + std::to_string(place0) + ")", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir_ / "z.3dt", c.bytes);
        TCil cil;
        EXPECT_EQ(Read(dir_ / "z.3dt", cil), TVysledekProjektu::Chyba);
        EXPECT_EQ(cil.Chyby, std::vector<std::string>{"Soubor projektu 'z.3dt' je poškozený: " + c.message + "."});
        EXPECT_EQ(cil.Nactene.size(), c.loaded);
        EXPECT_TRUE(cil.Umistene.empty());
    }
}

// The profile name is matched with case kept; "pla" is not in the list {"PLA", "ABS"}, so the
// reading stops before any model.
TEST_F(ProjektTest, ProfileIsComparedExactly)
{
    TProjekt p = Sample();
    p.Profil = "pla";
    TCil cil;
    EXPECT_EQ(Read(Save(p), cil), TVysledekProjektu::Chyba);
    EXPECT_EQ(cil.Chyby, std::vector<std::string>{"Profil parametrů tisku 'pla' nebyl nalezen!"});
    EXPECT_TRUE(cil.Nactene.empty());
}

// Stored paths that no longer exist are looked up by their file name in the project file's folder;
// a Windows path with backslashes works too.
TEST_F(ProjektTest, ModelsAreLookedForInTheProjectsFolder)
{
    TProjekt p = Sample();
    p.Modely[0].Soubor = "/nowhere/at/all/cube.stl";
    p.Modely[1].Soubor = "C:\\Data\\cube.stl";  // made on another system
    TCil cil;
    EXPECT_EQ(Read(Save(p), cil), TVysledekProjektu::Nacteno);
    // Both models resolve to the cube copy next to p.3dt.
    EXPECT_EQ(cil.Nactene, (std::vector<std::string>{cube_, cube_}));
    EXPECT_EQ(cil.Umistene[0].Soubor, cube_);

    p.Modely[1].Soubor = "/nowhere/gone.stl";
    TCil missing;
    // When the file name is missing there too, the message names the path that was tried in the
    // project folder, and the first model stays loaded.
    EXPECT_EQ(Read(Save(p), missing), TVysledekProjektu::Chyba);
    EXPECT_EQ(missing.Nactene.size(), 1u);
    EXPECT_EQ(missing.Chyby, std::vector<std::string>{"Soubor '" + (dir_ / "gone.stl").string() + "' nebyl nalezen!"});
}

// A model that fails to load ends the reading with Chyba and adds no message of its own; the model
// is not placed either.
TEST_F(ProjektTest, FailedModelEndsTheReadingWithoutAnotherMessage)
{
    TCil cil;
    cil.Selze = 0;
    EXPECT_EQ(Read(Save(Sample()), cil), TVysledekProjektu::Chyba);
    EXPECT_TRUE(cil.Chyby.empty());  // NactiSTL has reported it
    EXPECT_TRUE(cil.Umistene.empty());
}

// Texts read from a project are taken as UTF-8 when they are valid UTF-8, and otherwise byte by
// byte as Latin-1.
TEST_F(ProjektTest, TextsAreUtf8AndOtherBytesLatin1)
{
    // A path with Czech letters comes back as it was written.
    const fs::path cz = dir_ / "Žluťoučký kůň" / "model č.1.stl";
    fs::create_directories(cz.parent_path());
    fs::copy_file(cube_, cz);
    TProjekt p = Sample();
    p.Profil = "Tisk ěščř";
    p.Modely = {p.Modely[0]};
    p.Modely[0].Soubor = cz.string();
    TCil cil;
    cil.Profily = {"Tisk ěščř"};
    EXPECT_EQ(Read(Save(p), cil), TVysledekProjektu::Nacteno);
    EXPECT_EQ(cil.Nactene, std::vector<std::string>{cz.string()});

    // Latin-1 bytes: each byte is the character of that code.
    EXPECT_EQ(core::TextProjektu("Caf\xE9"), "Café");
    EXPECT_EQ(core::TextProjektu("Café"), "Café");
    // Each byte becomes the code point of its value: 0xC3 becomes U+00C3, which is C3 83 in UTF-8.
    EXPECT_EQ(core::TextProjektu("\xC3"), "\xC3\x83");  // a lone lead byte
    EXPECT_EQ(core::TextProjektu("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");  // a surrogate is not UTF-8
    EXPECT_EQ(core::TextProjektu("\xC0\xAF"), "\xC3\x80\xC2\xAF");              // nor an overlong form

    // A Latin-1 name finds the file under its UTF-8 name, and a file whose
    // name is those very bytes.
    fs::copy_file(cube_, dir_ / "Café.stl");
    // This copy is named with the raw byte 0xEF, which is not UTF-8, so it is found under that
    // name and not under a re-encoded one.
    fs::copy_file(cube_, dir_ / "Na\xEFve.stl");
    p.Profil = "PLA";
    p.Modely = {p.Modely[0], p.Modely[0]};
    p.Modely[0].Soubor = (dir_ / "Caf\xE9.stl").string();
    p.Modely[1].Soubor = (dir_ / "Na\xEFve.stl").string();
    TCil latin;
    // Caf\xE9.stl does not exist as written and is found as the UTF-8 Café.stl; the second path is
    // found as written.
    EXPECT_EQ(Read(Save(p), latin), TVysledekProjektu::Nacteno);
    EXPECT_EQ(latin.Nactene, (std::vector<std::string>{(dir_ / "Café.stl").string(), (dir_ / "Na\xEFve.stl").string()}));
}

// KontrolaProjektu rejects lengths and counts the 16-bit fields cannot hold, and ZapisProjekt
// throws on them.
TEST_F(ProjektTest, LimitsOfTheFormatAreRefusedBeforeWriting)
{
    TProjekt p = Sample();
    // The longest name allowed: its length with the NUL is 0xFFFF, as bytes 13-14 show below.
    p.Profil = std::string(core::MaxDelkaTextu, 'x');
    p.Modely[0].Soubor = std::string(core::MaxDelkaTextu, 'y');
    EXPECT_EQ(core::KontrolaProjektu(p), "");
    const std::string bytes = core::ZapisProjekt(p);
    EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 0xFF);

    TProjekt name = p;
    name.Profil += 'x';
    EXPECT_EQ(core::KontrolaProjektu(name), "Projekt nelze uložit: název profilu je delší než 65534 bajtů.");
    // One byte more cannot be written: KontrolaProjektu explains the problem, and ZapisProjekt
    // throws std::length_error.
    EXPECT_THROW(core::ZapisProjekt(name), std::length_error);
    TProjekt path = p;
    // 65535 bytes is also one over the limit; the message counts models from 1.
    path.Modely[1].Soubor = std::string(65535, 'z');
    EXPECT_EQ(core::KontrolaProjektu(path),
              "Projekt nelze uložit: cesta k souboru 2. modelu je delší než 65534 bajtů.");
    TProjekt many;
    // Empty models are enough here, because only their count is checked.
    many.Modely.resize(core::MaxPocetModelu);
    EXPECT_EQ(core::KontrolaProjektu(many), "");
    many.Modely.emplace_back();
    EXPECT_EQ(core::KontrolaProjektu(many), "Projekt nelze uložit: obsahuje více než 65535 modelů.");
}

// JeGKodSoubor decides from the name's last extension, compared with case kept, whether G-code is
// saved; GKodSouboru turns line feeds into CR LF.
TEST_F(ProjektTest, NameExtensionDecidesWhatIsSaved)
{
    EXPECT_TRUE(core::JeGKodSoubor("/a/b.nc", "nc"));
    EXPECT_FALSE(core::JeGKodSoubor("/a/b.NC", "nc"));
    EXPECT_FALSE(core::JeGKodSoubor("/a/b.nc.3dt", "nc"));
    // Only the file name's extension counts, not a dot in a folder name.
    EXPECT_FALSE(core::JeGKodSoubor("/a.nc/b", "nc"));
    EXPECT_TRUE(core::JeGKodSoubor("/a/b.gcode", "gcode"));
    // Without a G-code extension, a name ending in "." is G-code, and so is
    // one without an extension when the G-code type was chosen.
    EXPECT_TRUE(core::JeGKodSoubor("/a/b.", ""));
    EXPECT_FALSE(core::JeGKodSoubor("/a/b", ""));
    EXPECT_TRUE(core::JeGKodSoubor("/a/b", "", true));
    EXPECT_TRUE(core::JeGKodSoubor("/a.x/b", "", true));
    EXPECT_FALSE(core::JeGKodSoubor("/a/b.3dt", "", true));
    // With the "nc" type chosen, a name without ".nc" was not G-code, even with the flag set.
    EXPECT_FALSE(core::JeGKodSoubor("/a/b", "nc", true));  // the dialog added ".nc" if it was chosen

    EXPECT_EQ(core::GKodSouboru(""), "");
    // Every LF becomes CR LF, and nothing is added after the last line.
    EXPECT_EQ(core::GKodSouboru("G0 X1\nG1 Y2\nM30"), "G0 X1\r\nG1 Y2\r\nM30");
    EXPECT_EQ(core::GKodSouboru("a\n\nb"), "a\r\n\r\nb");
    EXPECT_EQ(core::GKodSouboru("a\n"), "a\r\n");  // the listing's last line is empty
}

// Names of everything in a folder, so that a left-over temporary file shows.
std::vector<std::string> Names(const fs::path& dir)
{
    // Sorted, so the tests can compare listings as whole vectors.
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// Builds the message UlozSoubor is expected to return; kept adds the sentence reported when an
// existing file was left unchanged.
std::string Failed(const fs::path& f, const std::string& why, bool kept = false)
{
    return "Soubor '" + f.string() + "' se nepodařilo uložit: " + why + "." +
           (kept ? " Původní soubor zůstal beze změny." : "");
}

// After a successful save the file holds the new content and keeps its mode. No temporary file is
// left beside it.
TEST_F(ProjektTest, SavingReplacesWholeOrNotAtAll)
{
    const fs::path f = dir_ / "out.3dt";
    WriteAll(f, "old content");
    // Mode 0640, so the check below shows the file kept its permissions and did not get those of a
    // newly created file.
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(core::UlozSoubor(f.string(), "new"), "");
    EXPECT_EQ(ReadAll(f), "new");
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"cube.stl", "out.3dt"}));
    // Root saving a user's file leaves it that user's, as a plain write does.
    if (::geteuid() == 0) {
        // User and group 65534 stand for another user here; root's save must keep them as the
        // file's owner.
        ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
        EXPECT_EQ(core::UlozSoubor(f.string(), "by root"), "");
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    EXPECT_EQ(core::UlozSoubor((dir_ / "no/such/dir/x.3dt").string(), "x"),
              Failed(dir_ / "no/such/dir/x.3dt", "složka neexistuje"));
    // A regular file used as a folder is reported like a missing folder.
    EXPECT_EQ(core::UlozSoubor((dir_ / "cube.stl/x.3dt").string(), "x"),
              Failed(dir_ / "cube.stl/x.3dt", "složka neexistuje"));
}

// A link is written where it points, as a plain write would, also when
// nothing is there yet; the link itself stays a link.
TEST_F(ProjektTest, SavingThroughLinks)
{
    // All cases share dir_ and are not cleaned up between rounds, so each case uses its own link
    // names, and the final listing of sub covers them all.
    fs::create_directories(dir_ / "sub");
    WriteAll(dir_ / "sub/old.3dt", "old");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        std::string saved;   // the name saved under
        std::string target;  // where the content lands; empty: refused
        std::string message;
    };
    // A relative link is resolved from the link's own folder, a chain is followed to its end, and
    // both a loop and a missing target folder are refused. The message names the path that was
    // saved, not the link's target.
    const std::vector<Case> cases = {
        {"to a file", {{"a.3dt", (dir_ / "sub/old.3dt").string()}}, "a.3dt", "sub/old.3dt", ""},
        {"relative, to nothing yet", {{"b.3dt", "sub/new_b.3dt"}}, "b.3dt", "sub/new_b.3dt", ""},
        {"absolute, to nothing yet", {{"c.3dt", (dir_ / "new_c.3dt").string()}}, "c.3dt", "new_c.3dt", ""},
        {"relative to the link's folder", {{"sub/d.3dt", "../new_d.3dt"}}, "sub/d.3dt", "new_d.3dt", ""},
        {"a chain", {{"e1.3dt", "e2.3dt"}, {"e2.3dt", "sub/new_e.3dt"}}, "e1.3dt", "sub/new_e.3dt", ""},
        {"into a missing folder", {{"f.3dt", "gone/f.3dt"}}, "f.3dt", "", "složka neexistuje"},
        {"a loop", {{"g1.3dt", "g2.3dt"}, {"g2.3dt", "g1.3dt"}}, "g1.3dt", "", "odkazy na soubor tvoří smyčku"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);
        const std::string content = std::string("via ") + c.name;
        const std::string msg = core::UlozSoubor((dir_ / c.saved).string(), content);
        // Saving writes through the link and never replaces the link itself.
        for (const auto& l : c.links) EXPECT_TRUE(fs::is_symlink(dir_ / l.first)) << l.first;
        if (c.target.empty()) {
            EXPECT_EQ(msg, Failed(dir_ / c.saved, c.message));
        } else {
            EXPECT_EQ(msg, "");
            EXPECT_EQ(ReadAll(dir_ / c.target), content);
        }
    }
    // d.3dt is the link itself; new_c and new_d land in dir_, so sub holds only these four.
    EXPECT_EQ(Names(dir_ / "sub"), (std::vector<std::string>{"d.3dt", "new_b.3dt", "new_e.3dt", "old.3dt"}));
}

// A pipe, a device, a socket or a folder under the chosen name is refused and
// stays what it was; renaming over it would have replaced it.
TEST_F(ProjektTest, TargetsThatAreNoRegularFileAreLeftAlone)
{
    // Each kind of special file must be refused with its own message, and left unchanged.
    const fs::path fifo = dir_ / "fifo.nc", sock = dir_ / "sock.nc", folder = dir_ / "folder.3dt",
                   dev = dir_ / "null.nc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the length is checked before strcpy copies the path.
    ASSERT_LT(sock.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::create_directories(folder);
    // Only root may make a device; the null device's numbers.
    const bool device = ::mknod(dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        fs::path path;
        std::string why;
        fs::file_type type;
    };
    std::vector<Case> cases = {
        {fifo, "je to pojmenovaná roura, ne obyčejný soubor", fs::file_type::fifo},
        {sock, "je to soket, ne obyčejný soubor", fs::file_type::socket},
        {folder, "je to složka, ne soubor", fs::file_type::directory},
    };
    if (device) cases.push_back({dev, "je to zařízení, ne obyčejný soubor", fs::file_type::character});
    // Taken after the special files exist, so the final comparison shows that a save created or
    // removed nothing.
    const std::vector<std::string> before = Names(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(core::UlozSoubor(c.path.string(), "G0 X1"), Failed(c.path, c.why));
        // symlink_status shows the entry itself, so a rename over it would show up as a changed
        // type.
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
        // Through a link to it just the same.
        const fs::path link = dir_ / "link";
        // The link is removed at the end of each round, so the same name can be used again.
        fs::create_symlink(c.path, link);
        EXPECT_EQ(core::UlozSoubor(link.string(), "G0 X1"), Failed(link, c.why));
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
        fs::remove(link);
    }
    EXPECT_EQ(Names(dir_), before);
    EXPECT_TRUE(fs::is_empty(folder));
    ::close(s);
}

// The temporary file's name is short, so a name as long as the folder takes
// saves too, new and over an old file.
TEST_F(ProjektTest, LongestNameSaves)
{
    // Fills the name with two-byte "č" while there is room left for the ".3dt" suffix. With
    // NAME_MAX 255 the loop stops at 251 bytes, giving 255 with the suffix.
    std::string name = "a";
    while (name.size() + 2 + 4 <= NAME_MAX) name += "\xC4\x8D";  // č
    name += ".3dt";
    ASSERT_LE(name.size(), static_cast<size_t>(NAME_MAX));
    // The two-byte steps can leave the name one byte short of NAME_MAX.
    ASSERT_GE(name.size(), static_cast<size_t>(NAME_MAX) - 1);
    const fs::path f = dir_ / name;
    EXPECT_EQ(core::UlozSoubor(f.string(), "first"), "");
    EXPECT_EQ(core::UlozSoubor(f.string(), "second"), "");
    EXPECT_EQ(ReadAll(f), "second");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{name, "cube.stl"}));
    const fs::path longer = dir_ / ("xx" + name);
    // Two more bytes exceed NAME_MAX, and the save is refused with the name-too-long message.
    EXPECT_EQ(core::UlozSoubor(longer.string(), "x"), Failed(longer, "název je příliš dlouhý"));
}

// Whether an existing file may be replaced follows the rule a plain write
// meets: the file's own permission for this user, not the folder's. Root may
// write a read-only file, so as root every row is saved, and the same rows
// are then tried by an unprivileged user, whose refusals the owner's bits
// decide.
TEST_F(ProjektTest, FileIsReplacedExactlyWhenAPlainWriteCouldWriteIt)
{
    // ownerMayWrite says whether the owner's bits of the mode allow writing; only an unprivileged
    // user is bound by them.
    struct Case {
        fs::perms mode;
        bool ownerMayWrite;
    };
    // The last row lets the group and others write but not the owner, so for the owner only the
    // owner's bits count.
    const Case cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, true},
        {fs::perms::owner_read, false},
        {fs::perms::none, false},
        {fs::perms::owner_write, true},
        {fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write, false},
    };
    // Per row: whether a plain write could open the file, the message, and
    // what the file holds after the save.
    auto replace = [&](const fs::path& d) {
        // Results come back as text, one tab-separated line per row, because in a child process
        // they can only be returned as a string.
        std::string out;
        for (const Case& c : cases) {
            const fs::path f = d / "p.3dt";
            WriteAll(f, "old");
            fs::permissions(f, c.mode);
            // The probe shows whether a plain write could open the file for this user right now;
            // root can open each of these modes.
            const int fd = ::open(f.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
            const std::string msg = core::UlozSoubor(f.string(), "new");
            // Restores the owner's access, so that ReadAll can read the file and the next row can
            // write it again.
            fs::permissions(f, fs::perms::owner_all);
            out += fd >= 0 ? '1' : '0';
            out.append("\t").append(msg).append("\t").append(ReadAll(f)).append("\n");
            fs::remove(f);
        }
        return out;
    };
    // For each row, the message and content must match what the probe found: writable rows hold
    // "new", and refused rows keep "old" along with the kept-file message.
    auto expect = [&](const std::string& out, const fs::path& d, bool unprivileged) {
        std::istringstream in(out);
        std::string line;
        for (const Case& c : cases) {
            SCOPED_TRACE((std::ostringstream() << "mode " << std::oct << static_cast<int>(c.mode)).str());
            ASSERT_TRUE(std::getline(in, line)) << out;
            const size_t t1 = line.find('\t'), t2 = line.rfind('\t');
            ASSERT_NE(t1, t2) << line;
            const bool writable = line.substr(0, t1) == "1";
            const std::string msg = line.substr(t1 + 1, t2 - t1 - 1), content = line.substr(t2 + 1);
            // As root the probe succeeds whatever the mode, so the owner's bits are compared only
            // for an unprivileged user.
            if (unprivileged) {
                EXPECT_EQ(writable, c.ownerMayWrite);
            }
            if (writable) {
                EXPECT_EQ(msg, "");
                EXPECT_EQ(content, "new");
            } else {
                EXPECT_EQ(msg, Failed(d / "p.3dt", "přístup byl odepřen", true));
                EXPECT_EQ(content, "old");
            }
        }
        EXPECT_FALSE(std::getline(in, line)) << out;
    };
    {
        SCOPED_TRACE("as this process's user");
        // Run as root, every row is writable; run as a non-root user, the owner's bits decide here
        // already.
        expect(replace(dir_), dir_, ::geteuid() != 0);
    }
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"cube.stl"});
    // A non-root run has already been checked as unprivileged, so there is nothing more to try.
    if (::geteuid() != 0) return;
    SCOPED_TRACE("as an unprivileged user");
    const std::optional<std::string> out = AsUnprivileged(replace);
    if (!out) GTEST_SKIP() << "no unprivileged user can be had";
    expect(*out, dir_ / "unprivileged", true);
}

// A folder this user may not write keeps the old file: the temporary file
// cannot be made beside it.
TEST_F(ProjektTest, ReadOnlyFolderKeepsTheOldFile)
{
    // The folder a.3dt sits in is readable but not writable, so no temporary file can be created
    // beside the old file.
    const std::optional<std::string> out = AsUnprivileged([](const fs::path& d) {
        const fs::path ro = d / "ro";
        WriteAll(ro / "a.3dt", "old");
        fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
        const std::string msg = core::UlozSoubor((ro / "a.3dt").string(), "new");
        // Write access is restored before the removal, so that the unprivileged folder is left
        // empty, as AsUnprivileged checks.
        fs::permissions(ro, fs::perms::owner_all);
        const std::string r = msg + "\n" + ReadAll(ro / "a.3dt");
        fs::remove_all(ro);
        return r;
    });
    if (!out) GTEST_SKIP() << "no unprivileged user can be had";
    const fs::path f = dir_ / "unprivileged/ro/a.3dt";
    // The message is the plain permission one, with the sentence saying that the old file was
    // kept, and the file still holds "old".
    EXPECT_EQ(*out, Failed(f, "přístup byl odepřen", true) + "\nold");
}

}  // namespace
