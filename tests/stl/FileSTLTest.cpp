/*
 * Tests for the STL reader and writer, which turn text or binary STL data into mesh objects of a
 * TFreeForm and write them back. Helpers build inputs in memory: Binary lays out the header, count
 * and 50-byte records, and Text wraps facets in solid lines. Load feeds either through
 * LoadFromStream, and the tests then check how many objects, vertices and normals result. Further
 * tests cover winding by the stored normal, LooksBinary's choice, a load under an address-space
 * limit, a save and reload, random damage, fixture files loaded through the registry by extension,
 * and the indexed form built for a view.
 */
#include "stl/FileSTL.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using scene::TFreeForm;
using scene::TVector3f;
using stl::TSTLVectorFile;

namespace {

// One binary record in file order: the stored normal, then the three corners.
struct TFacet {
    TVector3f N, A, B, C;
};

// Reads content into a fresh mesh the way the loader does.
void Load(TFreeForm& mesh, const std::string& content)
{
    std::istringstream in(content, std::ios::binary);
    TSTLVectorFile(&mesh).LoadFromStream(in);
}

// Lays out a binary STL: an 84-byte block of zeros with head copied to its start, the count at
// byte 80, then 50 bytes per facet (four 12-byte vectors and a zero 2-byte attribute), then extra
// 'x' bytes. A declared of -1 writes the real facet count, and any other value is written instead.
// For example, kTwo gives 84 + 2 * 50 = 184 bytes.
std::string Binary(const std::vector<TFacet>& facets, const char* head = "", std::int64_t declared = -1,
                   std::size_t extra = 0)
{
    std::string s(84, '\0');
    std::memcpy(s.data(), head, std::strlen(head));
    std::int32_t n = declared != -1 ? static_cast<std::int32_t>(declared) : static_cast<std::int32_t>(facets.size());
    // The count is copied in host byte order.
    std::memcpy(s.data() + 80, &n, 4);
    for (const TFacet& f : facets) {
        const TVector3f v[4] = {f.N, f.A, f.B, f.C};
        // Copies 12 bytes per vector, which takes TVector3f as three packed floats X, Y, Z, the
        // same layout ExpectFacets compares with memcmp.
        for (const TVector3f& x : v) s.append(reinterpret_cast<const char*>(&x), 12);
        s.append(2, '\0');
    }
    s.append(extra, 'x');
    return s;
}

// (B - A) x (C - A) = (1,0,0) x (0,1,0) = (0,0,1), the stored normal, so the reader keeps A, B, C
// in order.
const TFacet kUp{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};  // normal agrees with A, B, C
const std::string kFacetText =
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n";

std::string Text(const std::string& body) { return "solid t\n" + body + "endsolid t\n"; }

// MORVELAN_FIXTURES is a compile-time macro naming the folder of the fixture files.
std::string Fixture(const std::string& name) { return std::string(MORVELAN_FIXTURES) + "/stl/" + name; }

}  // namespace

// Each case: content, mesh objects expected, vertices expected.
struct TLoadCase {
    const char* Name;
    std::string Content;
    int Objects;
    int Vertices;
};

class StlLoad : public ::testing::TestWithParam<TLoadCase> {};

// A case expecting 0 objects is a refused file, where no mesh object is left behind. Otherwise the
// single object must hold one normal per vertex and be in triangle mode.
TEST_P(StlLoad, GivesExpectedObjectsAndVertices)
{
    TFreeForm mesh;
    Load(mesh, GetParam().Content);
    ASSERT_EQ(mesh.MeshObjects.Count(), GetParam().Objects);
    if (GetParam().Objects) {
        EXPECT_EQ(mesh.MeshObjects[0]->Vertices.Count(), GetParam().Vertices);
        EXPECT_EQ(mesh.MeshObjects[0]->Normals.Count(), GetParam().Vertices);
        EXPECT_EQ(mesh.MeshObjects[0]->Mode, scene::momTriangles);
    }
}

static std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

static const std::vector<TFacet> kTwo{kUp, kUp};

// The cases show the text rules. LF, CR LF and lone CR all end lines, and an empty file or one
// whose first line is not solid still yields one empty object. Commas may separate the normal's
// numbers but not a vertex's, letters read as zero, and quotes around numbers are accepted. Values
// outside float range are refused, while underflow counts as zero. An empty line, a missing
// keyword, a missing endsolid or a normal with too few numbers refuses the whole file. Only the
// first solid is read.
INSTANTIATE_TEST_SUITE_P(
    Text, StlLoad,
    ::testing::Values(
        TLoadCase{"OneFacet", Text(kFacetText), 1, 3},
        TLoadCase{"ThreeFacetsCrLf", "solid a\r\n" + Repeat("facet normal 0 0 1\r\nouter loop\r\nvertex 0 0 0\r\n"
                                                            "vertex 1 0 0\r\nvertex 0 1 0\r\nendloop\r\nendfacet\r\n", 3) +
                                         "endsolid\r\n", 1, 9},
        TLoadCase{"CrOnly", "solid\rfacet normal 0 0 1\router loop\rvertex 0 0 0\rvertex 1 0 0\rvertex 0 1 0\r"
                            "endloop\rendfacet\rendsolid", 1, 3},
        TLoadCase{"OnlySolidAndEndsolid", "SOLID x\nEndSolid x\n", 1, 0},
        TLoadCase{"EmptyFile", "", 1, 0},
        TLoadCase{"NotSolidLeavesEmptyObject", "hello\nfacet normal 0 0 1\nendsolid\n", 1, 0},
        TLoadCase{"CommasSeparateNormal", Text("facet normal 0,0,1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                               "vertex 0 1 0\nendloop\nendfacet\n"), 1, 3},
        TLoadCase{"DecimalCommaInVertex", Text("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1,5 0 0\n"
                                               "vertex 0 1 0\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"LettersReadAsZero", Text("facet normal 0 0 1\nouter loop\nvertex abc 0 0\nvertex 1 0 0\n"
                                            "vertex 0 1 0\nendloop\nendfacet\n"), 1, 3},
        TLoadCase{"EmptyLineBetweenFacets", Text(kFacetText + "\n" + kFacetText), 0, 0},
        TLoadCase{"NoEndsolid", "solid t\n" + kFacetText, 0, 0},
        TLoadCase{"SecondSolidIgnored", Text(kFacetText) + "solid u\n" + kFacetText + "endsolid u\n", 1, 3},
        TLoadCase{"NormalWithFourTokens", Text("facet normal 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                               "vertex 0 1 0\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"VertexWordMissing", Text("facet normal 0 0 1\nouter loop\npoint 0 0 0\nvertex 1 0 0\n"
                                            "vertex 0 1 0\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"NoEndloop", Text("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                    "vertex 0 1 0\nendfacet\nendfacet\n"), 0, 0},
        TLoadCase{"NoEndfacet", Text("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                     "vertex 0 1 0\nendloop\n"), 0, 0},
        TLoadCase{"FacetWithoutLoopRefused", Text(kFacetText + "facet normal 0 0 1\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"OverflowingValue", Text("facet normal 0 0 1\nouter loop\nvertex 1e400 0 0\nvertex 1 0 0\n"
                                           "vertex 0 1 0\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"BeyondSingleRange", Text("facet normal 0 0 1\nouter loop\nvertex 1e39 0 0\nvertex 1 0 0\n"
                                            "vertex 0 1 0\nendloop\nendfacet\n"), 0, 0},
        TLoadCase{"UnderflowIsZero", Text("facet normal 0 0 1\nouter loop\nvertex 1e-400 0 0\nvertex 1 0 0\n"
                                          "vertex 0 1 0\nendloop\nendfacet\n"), 1, 3},
        TLoadCase{"NonAsciiBytes", "solid \xe6\x9c\x88\xff\n" + kFacetText + "endsolid \xc3\xa9\xff\n", 1, 3},
        TLoadCase{"QuotedValue", Text("facet normal 0 0 \"1\"\nouter loop\nvertex 0 0 0\nvertex \"1.5\" 0 0\n"
                                      "vertex 0 1 0\nendloop\nendfacet\n"), 1, 3},
        // 84 bytes or more not starting with lower-case "solid" count as binary;
        // their bytes 80..83 as a count do not fit, so the file is refused.
        TLoadCase{"CapitalSolidTakenForBinary", "SOLID t\n" + kFacetText + "ENDSOLID t\n", 0, 0},
        TLoadCase{"BlankBeforeSolidTakenForBinary", " solid t\n" + kFacetText + "endsolid t\n", 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A binary file must hold at least as many whole records as its count declares. Extra bytes after
// them are ignored, so Binary(kTwo, "solid x", -1, 7) of 191 bytes loads 6 vertices. A count of 3
// against two records, a negative count, a cut at byte 100 or any NaN or infinite coordinate
// refuses the file.
INSTANTIATE_TEST_SUITE_P(
    Binary, StlLoad,
    ::testing::Values(
        TLoadCase{"TwoFacets", Binary(kTwo), 1, 6},
        TLoadCase{"SolidHeaderExactSize", Binary(kTwo, "solid x"), 1, 6},
        TLoadCase{"SolidHeaderTrailingBytes", Binary(kTwo, "solid x", -1, 7), 1, 6},
        TLoadCase{"BytesAfterRecordsIgnored", Binary(kTwo, "bin", -1, 30), 1, 6},
        TLoadCase{"ZeroFacets", Binary({}), 1, 0},
        TLoadCase{"Truncated", Binary(kTwo, "bin", 3), 0, 0},
        TLoadCase{"CountFarBeyondFile", Binary(kTwo, "bin", 0x7FFFFFFF), 0, 0},
        TLoadCase{"NegativeCount", Binary(kTwo, "bin", -5), 0, 0},
        TLoadCase{"HeaderOnlyCut", Binary(kTwo).substr(0, 100), 0, 0},
        TLoadCase{"NanVertex", Binary({kUp, {{0, 0, 1}, {0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}}), 0, 0},
        TLoadCase{"InfiniteVertex", Binary({{{0, 0, 1}, {INFINITY, 0, 0}, {1, 0, 0}, {0, 1, 0}}}), 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The corners give a geometric normal of (0,0,1). Only a stored normal with a positive dot product
// against it keeps A, B, C. Both (0,0,1) and (0,0,5) do, while the opposite, zero and
// perpendicular normals (dot product -1 or 0) swap the first and third corners. Each normal is
// tried as a binary record and as text.
TEST(StlOrientation, StoredNormalDecidesWinding)
{
    const TVector3f a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    struct {
        TVector3f N;
        bool Kept;
    } cases[] = {{{0, 0, 1}, true}, {{0, 0, 5}, true}, {{0, 0, -1}, false}, {{0, 0, 0}, false}, {{1, 0, 0}, false}};
    for (const auto& k : cases) {
        for (bool binary : {true, false}) {
            TFreeForm mesh;
            std::ostringstream t;
            // The normals are whole numbers, so default stream formatting prints them exactly.
            t << "solid\nfacet normal " << k.N.X << ' ' << k.N.Y << ' ' << k.N.Z
              << "\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n";
            Load(mesh, binary ? Binary({{k.N, a, b, c}}) : t.str());
            ASSERT_EQ(mesh.MeshObjects.Count(), 1);
            const auto& v = mesh.MeshObjects[0]->Vertices;
            ASSERT_EQ(v.Count(), 3);
            EXPECT_EQ(v[0], k.Kept ? a : c);
            EXPECT_EQ(v[2], k.Kept ? c : a);
            EXPECT_EQ(v[1], b);
            // The stored normal is kept as it is, not normalised.
            EXPECT_EQ(mesh.MeshObjects[0]->Normals[1], k.N);
        }
    }
}

// The corners lie on one line, so their cross product is zero and the dot product is 0, not above
// 0. The facet is therefore reversed, and C = (2,0,0) comes first.
TEST(StlOrientation, DegenerateFacetIsReversed)
{
    TFreeForm mesh;
    Load(mesh, Binary({{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}));
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(mesh.MeshObjects[0]->Vertices[0], (TVector3f{2, 0, 0}));
}

TEST(StlText, CommaNormalReadsLikeBlanks)
{
    TFreeForm mesh;
    // The normal mixes commas and blanks and uses an exponent: 0.5, -2 and 3e1 read as (0.5, -2,
    // 30).
    Load(mesh, Text("facet normal 0.5,-2, 3e1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                    "vertex 0 1 0\nendloop\nendfacet\n"));
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(mesh.MeshObjects[0]->Normals[0], (TVector3f{0.5f, -2, 30}));
}

TEST(StlText, LoadAppendsToExistingMeshObjects)
{
    TFreeForm mesh;
    // One object exists before the load, so the loaded facet adds a second rather than replacing
    // it.
    scene::TMeshObject::CreateOwned(mesh.MeshObjects);
    Load(mesh, Text(kFacetText));
    EXPECT_EQ(mesh.MeshObjects.Count(), 2);
    Load(mesh, "solid\n");  // fails: the new object goes, the old stay
    EXPECT_EQ(mesh.MeshObjects.Count(), 2);
}

// Each case shows how LooksBinary chooses, and that it leaves the read position at 0. Binary(kTwo,
// "solid") is 184 bytes and its count 2 gives exactly 84 + 2 * 50, so it counts as binary despite
// the word. One extra byte breaks that match, so it is text. Fewer than 84 bytes is never binary.
TEST(StlDetect, LooksBinary)
{
    struct {
        std::string Content;
        bool Binary;
    } cases[] = {
        {Binary(kTwo, "solid"), true},
        {Binary(kTwo, "solid", -1, 1), false},
        {Binary(kTwo, "xsolid"), true},
        {std::string(83, 'a'), false},
        {std::string(84, 'a'), true},
        {"solid" + std::string(79, ' ') + std::string("\xff\xff\xff\x7f", 4), false},  // sum overflows
    };
    for (const auto& k : cases) {
        std::istringstream in(k.Content);
        // Seeking first gives the stream a definite position, so that the later tellg comparison
        // with 0 means something.
        in.seekg(0);
        EXPECT_EQ(TSTLVectorFile::LooksBinary(in), k.Binary);
        EXPECT_EQ(in.tellg(), 0);
    }
}

// Loads content with the address space limited to what is mapped and 4 MB:
// 0 when the loader says it found no memory, 1 when it made nothing of it
// quietly, 3 when the model fitted.
int LoadUnderALimit(std::string content)
{
    // The stream, mesh and file object are made before the limit, so their own memory does not
    // count against it.
    std::istringstream in(std::move(content), std::ios::binary);
    TFreeForm mesh;
    TSTLVectorFile file(&mesh);
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t kb = 0;
    // VmSize in /proc/self/status is the current address space in kB. kb stays 0 when the line is
    // missing or unreadable.
    while (status >> key)
        if (key == "VmSize:" && status >> kb) break;
    // The limit is the current size plus 4096 kB, in bytes. For example, a VmSize of 100000 kB
    // gives 104096 * 1024 bytes. The hard limit stays unlimited.
    const rlimit lim{(kb + 4096) * 1024, RLIM_INFINITY};
    // Returns 2, which the test does not expect, when the size could not be read or the limit was
    // not set.
    if (kb == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) return 2;
    try {
        file.LoadFromStream(in);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return mesh.MeshObjects.Count() == 0 ? 1 : 3;
}

// A model that does not fit under the address-space limit is a failed
// allocation, which the loader's callers tell as the memory message, never a
// file of a wrong format. In a child process, the limit just above what it maps.
TEST(StlMemory, AModelThatDoesNotFitIsAFailedAllocation)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
    struct {
        const char* Name;
        std::string Content;
    } cases[] = {
        {"binary", [] {
             // One million 50-byte records make about 50 MB of facets, far beyond the 4 MB of
             // headroom.
             constexpr std::int32_t n = 1000000;
             std::string b = Binary({kUp});
             std::memcpy(b.data() + 80, &n, 4);
             const std::string record = b.substr(84);
             // Reserving once avoids repeated regrowth while building a 50 MB string.
             b.reserve(84 + std::size_t(n) * record.size());
             for (std::int32_t i = 1; i < n; ++i) b += record;
             return b;
         }()},
        {"text", [] {
             std::string t = "solid t\n";
             // 300000 facets of three vertices, 900000 vertices in all, also cannot fit within 4
             // MB.
             for (int i = 0; i < 300000; ++i) t += kFacetText;
             return t + "endsolid t\n";
         }()},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.Name);
        // The load runs in a death-test child, so the limit never reaches the test process. _Exit
        // passes the result on as the exit code without running destructors, and only 0 (a
        // bad_alloc reached this code) passes.
        EXPECT_EXIT(std::_Exit(LoadUnderALimit(std::move(k.Content))), ::testing::ExitedWithCode(0), "");
    }
}

// Twelve triangles make 84 + 12 * 50 = 684 bytes. The header starts with the 10 bytes of "STL
// export" followed by 70 zero bytes, and the count at byte 80 is 12. On reload, each written
// normal agrees with its corners, so all 36 vertices come back in their order and the normals have
// unit length.
TEST(StlWrite, TwelveTrianglesRoundTrip)
{
    TFreeForm mesh;
    auto* mo = scene::TMeshObject::CreateOwned(mesh.MeshObjects);
    // Each Add gives three corners, so twelve calls give the 36 vertices read back below.
    for (int i = 0; i < 12; ++i)
        mo->Vertices.Add({float(i), 0.25f * i, 1}, {float(i) + 1, 0.5f, -1}, {0, float(i) * 2 + 1, 3.5f});
    std::ostringstream out(std::ios::binary);
    TSTLVectorFile(&mesh).SaveToStream(out);
    const std::string s = out.str();
    ASSERT_EQ(s.size(), 684u);
    EXPECT_EQ(s.substr(0, 10), "STL export");
    EXPECT_EQ(s.substr(10, 70), std::string(70, '\0'));
    std::int32_t n;
    std::memcpy(&n, s.data() + 80, 4);
    EXPECT_EQ(n, 12);

    TFreeForm back;
    Load(back, s);
    ASSERT_EQ(back.MeshObjects.Count(), 1);
    const auto& v = back.MeshObjects[0]->Vertices;
    ASSERT_EQ(v.Count(), 36);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(v[i], mo->Vertices[i]) << i;  // written normal keeps the order
    const TVector3f nrm = back.MeshObjects[0]->Normals[0];
    EXPECT_NEAR(scene::VectorLength(nrm), 1.0f, 1e-6f);
}

// The corners are collinear, so the first record's normal, bytes 84 to 95, is written as three
// zeros.
TEST(StlWrite, DegenerateTriangleGetsZeroNormal)
{
    TFreeForm mesh;
    auto* mo = scene::TMeshObject::CreateOwned(mesh.MeshObjects);
    mo->Vertices.Add({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    std::ostringstream out(std::ios::binary);
    TSTLVectorFile(&mesh).SaveToStream(out);
    float normal[3];
    std::memcpy(normal, out.str().data() + 84, 12);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[1], 0.0f);
    EXPECT_EQ(normal[2], 0.0f);
}

// The fixed seed makes every run draw the same 3000 inputs. Every third round uses up to 399
// random bytes. The others overwrite one to six bytes of a valid seed file, since the count runs
// from rng() % 6 down to 0, and then cut it to a random length from 0 to its full size. Whatever
// loads must be at most one object, whole triangles and finite coordinates.
TEST(StlMalformed, RandomAndMutatedInputNeverCrash)
{
    std::mt19937 rng(12345);
    const std::string seeds[] = {Binary(kTwo), Binary(kTwo, "solid"), Text(kFacetText + kFacetText)};
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        if (round % 3 == 0) {
            s.resize(rng() % 400);
            for (char& c : s) c = static_cast<char>(rng());
        } else {
            s = seeds[rng() % 3];
            for (int k = rng() % 6; k >= 0; --k) s[rng() % s.size()] = static_cast<char>(rng());
            s.resize(rng() % (s.size() + 1));
        }
        TFreeForm mesh;
        Load(mesh, s);
        ASSERT_LE(mesh.MeshObjects.Count(), 1);
        if (mesh.MeshObjects.Count()) {
            const auto& v = mesh.MeshObjects[0]->Vertices;
            EXPECT_EQ(v.Count() % 3, 0);
            for (int i = 0; i < v.Count(); ++i)
                ASSERT_TRUE(std::isfinite(v[i].X) && std::isfinite(v[i].Y) && std::isfinite(v[i].Z));
        }
    }
}

// Files written by other programs, through the loader and its registry.
TEST(StlFixtures, LoadThroughFreeFormByExtension)
{
    // Triangles are counted as VertexCount / 3 over all objects. A fixture refused as a whole
    // expects no objects at all.
    stl::RegisterSTLFormat();
    struct {
        const char* File;
        int Triangles;
    } cases[] = {
        {"stl_binary_Cube.stl", 12},
        {"stl_binary_CubeInvalidUnicode.stl", 12},
        {"stl_binary_StarWithEmptyHeader.stl", 68},
        {"stl_binary_HalfDonut.stl", 288},  // "solid" header and one byte too many
        {"stl_ascii_HalfDonut.stl", 288},
        {"stl_ascii_Moon_Chinese.stl", 116},
        {"stl_tests_dos.stl", 116},
        {"stl_ascii_Cube.stl", 0},  // blank before "solid": taken for binary, refused
    };
    for (const auto& k : cases) {
        TFreeForm mesh;
        mesh.LoadFromFile(Fixture(k.File));
        EXPECT_EQ(mesh.MeshObjects.VertexCount() / 3, k.Triangles) << k.File;
        EXPECT_EQ(mesh.MeshObjects.Count(), k.Triangles ? 1 : 0) << k.File;
    }
}

// The extension is matched regardless of case, so PART.STL loads, while .obj has no registered
// format and throws. A missing file throws too. Saving copy.stl picks the STL writer by extension,
// and 12 triangles give 684 bytes.
TEST(StlFixtures, ExtensionInCapitalsAndUnknownExtension)
{
    stl::RegisterSTLFormat();
    const auto dir = std::filesystem::temp_directory_path() / "morvelan_stl_test";
    std::filesystem::create_directories(dir);
    const auto upper = dir / "PART.STL", other = dir / "part.obj";
    std::filesystem::copy_file(Fixture("stl_binary_Cube.stl"), upper, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(Fixture("stl_binary_Cube.stl"), other, std::filesystem::copy_options::overwrite_existing);

    TFreeForm mesh;
    mesh.LoadFromFile(upper.string());
    EXPECT_EQ(mesh.MeshObjects.VertexCount(), 36);
    EXPECT_THROW(mesh.LoadFromFile(other.string()), scene::EVectorFileError);
    EXPECT_EQ(mesh.MeshObjects.Count(), 0);  // cleared before the format was looked up
    EXPECT_THROW(mesh.LoadFromFile((dir / "missing.stl").string()), scene::EVectorFileError);

    // Saving by extension, read back by extension.
    TFreeForm copy;
    copy.LoadFromFile(upper.string());
    copy.SaveToFile((dir / "copy.stl").string());
    EXPECT_EQ(std::filesystem::file_size(dir / "copy.stl"), 684u);
    TFreeForm again;
    again.LoadFromFile((dir / "copy.stl").string());
    EXPECT_EQ(again.MeshObjects.VertexCount(), 36);
    std::filesystem::remove_all(dir);
}

namespace {

// What the reader must give for a facet, by the winding rule.
void ExpectFacets(const scene::TMeshObject& mo, const std::vector<TFacet>& facets)
{
    ASSERT_EQ(mo.Vertices.Count(), 3 * static_cast<int>(facets.size()));
    ASSERT_EQ(mo.Normals.Count(), mo.Vertices.Count());
    for (std::size_t i = 0; i < facets.size(); ++i) {
        const TFacet& f = facets[i];
        const TVector3f g = scene::VectorNormalize(scene::VectorCrossProduct(f.B - f.A, f.C - f.A));
        const bool keep = scene::VectorDotProduct(g, f.N) > 0;
        const TVector3f want[3] = {keep ? f.A : f.C, f.B, keep ? f.C : f.A};
        for (int k = 0; k < 3; ++k) {
            const int j = static_cast<int>(3 * i) + k;
            ASSERT_EQ(std::memcmp(&mo.Vertices[j], &want[k], 12), 0) << "facet " << i;
            ASSERT_EQ(std::memcmp(&mo.Normals[j], &f.N, 12), 0) << "facet " << i;
        }
    }
}

// A closed surface as exporters write it: neighbours share corners.
std::vector<TFacet> Sphere(int rings, int sectors)
{
    auto p = [&](int r, int s) {
        const float t = 3.14159265f * r / rings, u = 6.2831853f * s / sectors;
        return TVector3f{std::sin(t) * std::cos(u), std::sin(t) * std::sin(u), std::cos(t)};
    };
    std::vector<TFacet> f;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            const TVector3f a = p(r, s), b = p(r + 1, s), c = p(r + 1, s + 1), d = p(r, s + 1);
            // A facet's normal is its corner a, or the midpoint of a and c, so it points outward
            // and varies between facets.
            f.push_back({a, a, b, c});
            f.push_back({(a + c) * 0.5f, a, c, d});
        }
    return f;
}

}  // namespace

// The binary reader fills its lists in place, without zeroing them first:
// every vertex and normal of a big file is the file's. For a mesh a view
// will show, the view's indexed form comes with them, the same as the view
// would build it; for any other mesh it is not built at all.
TEST(StlIndexed, BinaryAndTextGiveTheVerticesAndTheViewsIndexedFormOnlyForAView)
{
    // The random facets have random normals and share no corners. The sphere shares corners, and
    // its binary header begins with "solid" yet must still load as binary.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-50, 50);
    std::vector<TFacet> random(30000);
    for (TFacet& f : random) f = {{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}};
    const std::vector<TFacet> sphere = Sphere(150, 300);
    std::ostringstream text;
    text << "solid s\n";
    // Nine significant digits print any float so that it reads back exactly, which lets
    // ExpectFacets compare bits.
    text.precision(9);
    for (std::size_t i = 0; i < 2000; ++i) {
        const TFacet& f = sphere[i];
        text << "facet normal " << f.N.X << ' ' << f.N.Y << ' ' << f.N.Z << "\nouter loop\n";
        for (const TVector3f& v : {f.A, f.B, f.C}) text << "vertex " << v.X << ' ' << v.Y << ' ' << v.Z << '\n';
        text << "endloop\nendfacet\n";
    }
    text << "endsolid s\n";
    const struct {
        const char* Name;
        std::string Content;
        std::vector<TFacet> Facets;
        bool Shared;
    } cases[] = {
        {"random binary", Binary(random), random, false},
        {"sphere binary", Binary(sphere, "solid but binary"), sphere, true},
        {"sphere text", text.str(), std::vector<TFacet>(sphere.begin(), sphere.begin() + 2000), true},
    };
    for (const auto& c : cases) {
        for (const bool forView : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (forView ? ", for a view" : ", without a view"));
            TFreeForm mesh;
            mesh.IndexForView = forView;
            Load(mesh, c.Content);
            ASSERT_EQ(mesh.MeshObjects.Count(), 1);
            const scene::TMeshObject& mo = *mesh.MeshObjects[0];
            ExpectFacets(mo, c.Facets);
            // Indexed() must be null unless IndexForView was set before the load.
            const scene::TIndexedTriangles* t = mo.Indexed();
            if (!forView) {
                EXPECT_EQ(t, nullptr);
                continue;
            }
            ASSERT_NE(t, nullptr);
            // The reference is the indexing a view would do over the loaded vertices; the loader's
            // indices, corners and box must match it exactly.
            const scene::TIndexedTriangles view = scene::IndexTriangles(mo.Vertices.Data(), mo.Vertices.Count());
            EXPECT_EQ(t->Indices, view.Indices);
            ASSERT_EQ(t->Corners.size(), view.Corners.size());
            EXPECT_EQ(std::memcmp(t->Corners.data(), view.Corners.data(), view.Corners.size() * 12), 0);
            EXPECT_EQ(t->Box.Min, view.Box.Min);
            EXPECT_EQ(t->Box.Max, view.Box.Max);
            if (c.Shared) {
                // Neighbouring sphere facets share corners, so the distinct corners must be fewer
                // than a quarter of the indices. The random set has no sharing and skips this
                // check.
                EXPECT_LT(t->Corners.size(), view.Indices.size() / 4);
            }
        }
    }
}
