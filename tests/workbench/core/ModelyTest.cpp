/*
 * Tests for the model functions: creating and deleting models in a list, loading STL files,
 * default placement, building the transform matrix, full and quick bounding boxes, the
 * keep-on-area rule, start-file names, the text of common placement values and reading it back,
 * and size text. The fixture builds models from in-memory triangles in the same order loading
 * uses: create with NovyMesh, add vertices, measure with MeshMinMax with the cache flag set, set
 * PocTroj, then call VychoziUmisteni. Tests that place a model call UmistiModel after changing
 * Posun, Rotace or Meritko, and only then read matrices or boxes.
 */
#include "workbench/core/Modely.h"

#include "scene/VectorFile.h"
#include "stl/FileSTL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace core;
using scene::TVector3f;
using scene::TVector4f;

namespace {

// Fixture directory taken from a build-time macro; every loading test appends a file name to it.
const std::string kFixtures = std::string(MORVELAN_FIXTURES) + "/models/";

class ModelyTest : public ::testing::Test {
protected:
    // Registers the STL reader before each test so that NactiSit can open the .stl fixtures.
    void SetUp() override { stl::RegisterSTLFormat(); }
    // Deletes from the last index, so each call gets an index that is still in range and no
    // remaining entry shifts.
    void TearDown() override
    {
        while (!list.empty()) SmazMesh(list, static_cast<int>(list.size()) - 1);
    }

    // A model made from triangles in memory, measured and placed as loading does.
    TMesh& Model(const std::vector<TVector3f>& vertices, const std::string& name = "/m/part.stl")
    {
        TMesh* m = NovyMesh(list, &modelCube);
        auto* mo = scene::TMeshObject::CreateOwned(m->Mesh->MeshObjects);
        for (const TVector3f& v : vertices) mo->Vertices.Add(v);
        TVector4f mn, mx;
        // The arguments are Init, full box and fill cache; the cache sets MeshMin and MeshMax,
        // which the later placement reads.
        MeshMinMax(*m, mn, mx, true, true, true);
        // Three vertices make one triangle, so six vertices give PocTroj 2.
        m->PocTroj = m->Mesh->MeshObjects.VertexCount() / 3;
        // The start flag comes from the name, so a name like "/m/start.stl" would give a start
        // model.
        VychoziUmisteni(*m, name, JeStartovni(name));
        return *m;
    }

    // A box-shaped model: two triangles spanning the box's diagonal corners
    // are enough for every box computation.
    TMesh& BoxModel(TVector3f a, TVector3f b)
    {
        // Both corners a and b are vertices, and each other vertex mixes their coordinates. The
        // per-axis min and max are therefore a and b whenever a is below b on every axis.
        return Model({a, {b.X, a.Y, a.Z}, {a.X, b.Y, b.Z}, b, {a.X, b.Y, a.Z}, {b.X, a.Y, b.Z}});
    }

    // Compares only X, Y and Z, ignoring W. A tolerance of 0 demands exact equality.
    static void ExpectBox(const TVector4f& mn, const TVector4f& mx, TVector3f emn, TVector3f emx, float tol = 1e-4f)
    {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(mn[k], emn[k], tol) << "min axis " << k;
            EXPECT_NEAR(mx[k], emx[k], tol) << "max axis " << k;
        }
    }

    // Parent of every model's frame and outline; tests count its children.
    scene::TDummyCube modelCube;
    // Owns the models; tests compare list[i].get() with the returned pointer.
    TMeshList list;
};

TEST_F(ModelyTest, NovyMeshMakesThreeObjectsWithTheirSettings)
{
    TMesh* m = NovyMesh(list, &modelCube);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].get(), m);
    EXPECT_EQ(m->DC_Mesh->Parent(), &modelCube);
    EXPECT_EQ(m->MeshObal->Parent(), &modelCube);
    EXPECT_EQ(m->Mesh->Parent(), m->DC_Mesh);
    EXPECT_FALSE(m->DC_Mesh->Pickable);
    EXPECT_FALSE(m->DC_Mesh->VisibleAtRunTime);
    EXPECT_EQ(m->DC_Mesh->CubeSize, 1.0f);
    EXPECT_EQ(m->MeshObal->NodesAspect, scene::lnaInvisible);
    EXPECT_EQ(m->MeshObal->LineColor, (scene::TColorVector{0, 0, 1, 1}));
    EXPECT_EQ(m->MeshObal->LinePattern, 0xFFFF);
    EXPECT_EQ(m->MeshObal->LineWidth, 3.0f);
    EXPECT_EQ(m->Mesh->Material.FaceCulling, scene::fcNoCull);
    EXPECT_EQ(m->Mesh->Material.BlendingMode, scene::bmOpaque);
    EXPECT_EQ(m->Mesh->Material.FrontProperties.Ambient, (scene::TColorVector{0, 0, 1, 1}));
    EXPECT_EQ(m->Mesh->Material.BackProperties.Diffuse, (scene::TColorVector{1, 1, 1, 1}));
    EXPECT_EQ(m->Meritko.X, 1.0f);
    EXPECT_EQ(m->Meritko.Y, 1.0f);
    EXPECT_EQ(m->Meritko.Z, 1.0f);

    // The strip runs along cube edges only and covers all twelve of them.
    ASSERT_EQ(m->MeshObal->NodeCount(), 16);
    std::vector<std::pair<int, int>> edges;
    // Numbers each corner 0–7 by one bit per positive axis, so the two corners of a segment
    // identify the cube edge it runs along.
    auto corner = [](const TVector3f& v) { return (v.X > 0) + 2 * (v.Y > 0) + 4 * (v.Z > 0); };
    for (int i = 0; i + 1 < 16; ++i) {
        TVector3f d = m->MeshObal->Node(i + 1) - m->MeshObal->Node(i);
        // A Manhattan length of 1 between two cube corners means the nodes differ on one axis
        // only, so the segment is an edge.
        EXPECT_FLOAT_EQ(std::abs(d.X) + std::abs(d.Y) + std::abs(d.Z), 1.0f) << "segment " << i;
        int a = corner(m->MeshObal->Node(i)), b = corner(m->MeshObal->Node(i + 1));
        edges.push_back({std::min(a, b), std::max(a, b)});
    }
    // Sorting and removing duplicate pairs leaves the distinct edges. The 15 segments must reach
    // all 12, so at most three are retraced.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    EXPECT_EQ(edges.size(), 12u);
}

TEST_F(ModelyTest, SmazMeshFreesTheModelAndIgnoresBadIndexes)
{
    NovyMesh(list, &modelCube);
    TMesh* second = NovyMesh(list, &modelCube);
    // Two direct children per model, the frame and the outline. The mesh hangs under the frame, so
    // two models give 4.
    EXPECT_EQ(modelCube.Count(), 4);
    // Index -1, and index 2 in a list of size 2, are both out of range and must leave the list
    // untouched.
    SmazMesh(list, -1);
    SmazMesh(list, 2);
    EXPECT_EQ(list.size(), 2u);
    // Removing index 0 shifts the second model to index 0 and takes its two children out of
    // modelCube.
    SmazMesh(list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].get(), second);
    EXPECT_EQ(modelCube.Count(), 2);
}

TEST_F(ModelyTest, LoadingACubeNamesMeasuresAndCounts)
{
    TMesh* m = NovyMesh(list, &modelCube);
    // The last argument numbers the mesh name, giving "Mesh1". The cube file has 12 triangles.
    NactiSit(*m, kFixtures + "cube.stl", 1);
    EXPECT_EQ(m->Mesh->Name, "Mesh1");
    EXPECT_EQ(m->PocTroj, 12);
    EXPECT_EQ(m->MeshMin, (TVector3f{0, 0, 0}));
    EXPECT_EQ(m->MeshMax, (TVector3f{10, 10, 10}));
}

TEST_F(ModelyTest, LoadingPutsTheLowestPointOnZeroKeepingXAndY)
{
    TMesh* m = NovyMesh(list, &modelCube);
    NactiSit(*m, kFixtures + "cube_z5.stl", 3);
    EXPECT_EQ(m->Mesh->Name, "Mesh3");
    // The cache keeps the file's coordinates, so the box still starts at Z 5.
    EXPECT_EQ(m->MeshMin, (TVector3f{20, -5, 5}));
    VychoziUmisteni(*m, kFixtures + "cube_z5.stl", false);
    // Only Z is shifted: -5 brings the lowest point from 5 to 0. X and Y stay as in the file.
    EXPECT_EQ(m->Posun, (TVector4f{0, 0, -5, 1}));
    EXPECT_EQ(m->Rotace, (TVector4f{0, 0, 0, 1}));
    EXPECT_EQ(m->Meritko, (TVector4f{1, 1, 1, 1}));
    EXPECT_TRUE(m->Stavet);
    EXPECT_EQ(m->Soubor, kFixtures + "cube_z5.stl");
    TVector4f mn, mx;
    MeshMinMax(*m, mn, mx, true, true, false);
    // With tolerance 0 the placed box must be exactly the file box lifted by 5.
    ExpectBox(mn, mx, {20, -5, 0}, {30, 5, 10}, 0);
    // The outline still frames the file box; placing moves it.
    EXPECT_EQ(m->MeshObal->Scale(), (TVector3f{10, 10, 10}));
    EXPECT_EQ(m->MeshObal->Position(), (TVector3f{25, 0, 10}));
    // The matrix of the transform agrees with the loading's own placement.
    scene::TMatrix4f before = m->Mesh->AbsoluteMatrix();
    UmistiModel(*m);
    EXPECT_EQ(m->Mesh->AbsoluteMatrix(), before);
}

TEST_F(ModelyTest, FilesThatGiveNoModelThrow)
{
    struct Case {
        const char* file;
        // Empty and broken STL files are read but give no triangles. The other cases fail in the
        // reader itself.
        bool empty;  // EPrazdnyModel, else a file error
    } cases[] = {{"empty.stl", true}, {"broken.stl", true}, {"cube.obj", false}, {"missing.stl", false}};
    for (const Case& c : cases) {
        // Each case uses a fresh model; TearDown deletes them all.
        TMesh* m = NovyMesh(list, &modelCube);
        if (c.empty)
            EXPECT_THROW(NactiSit(*m, kFixtures + c.file, 1), EPrazdnyModel) << c.file;
        else
            EXPECT_THROW(NactiSit(*m, kFixtures + c.file, 1), scene::EVectorFileError) << c.file;
    }
}

TEST_F(ModelyTest, StartObjectsByFileName)
{
    struct Case {
        const char* path;
        bool start;
    } cases[] = {{"/a/START_part.stl", true}, {"/a/start.stl", true}, {"start_a.stl", true},
                 {"/a/Start.stl", true},      {"/a/part_start.stl", false}, {"/start/part.stl", false},
                 {"/a/STAR.stl", false}};
    // Only the file part counts, starting with "start" in any letter case. A "start" directory, a
    // trailing "_start" and the shorter "STAR" do not count.
    for (const Case& c : cases) EXPECT_EQ(JeStartovni(c.path), c.start) << c.path;
}

// world(v) = v * Rx * Ry * Rz * S + Posun, computed here in double.
TVector3f World(const TMesh& m, const TVector3f& v)
{
    // Degrees to radians, one angle per axis, applied in the order X, Y, Z as in the formula
    // above.
    const double a = std::numbers::pi * m.Rotace.X / 180, b = std::numbers::pi * m.Rotace.Y / 180,
                 c = std::numbers::pi * m.Rotace.Z / 180;
    double x = v.X, y = v.Y, z = v.Z;
    // Rotation about X. For Rotace.X 90, (0,1,0) gives y1 = cos 90 = 0 and z1 = sin 90 = 1, so +Y
    // goes to +Z.
    double y1 = y * std::cos(a) - z * std::sin(a), z1 = y * std::sin(a) + z * std::cos(a);
    y = y1, z = z1;
    // Rotation about Y, which sends +Z toward +X for a positive angle.
    double x1 = x * std::cos(b) + z * std::sin(b);
    z1 = -x * std::sin(b) + z * std::cos(b);
    x = x1, z = z1;
    // Rotation about Z, which sends +X toward +Y for a positive angle.
    x1 = x * std::cos(c) - y * std::sin(c);
    y1 = x * std::sin(c) + y * std::cos(c);
    x = x1, y = y1;
    // Scaling comes after all rotations, so Meritko stretches along the world axes, and Posun is
    // added last.
    return {static_cast<float>(x * m.Meritko.X + m.Posun.X), static_cast<float>(y * m.Meritko.Y + m.Posun.Y),
            static_cast<float>(z * m.Meritko.Z + m.Posun.Z)};
}

TEST_F(ModelyTest, TransformIsExactForRotationsWithUnequalScale)
{
    // A fixed seed keeps the 30 vertices, 10 triangles, the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50, 80);
    std::vector<TVector3f> vs;
    for (int i = 0; i < 30; ++i) vs.push_back({coord(rng), coord(rng), coord(rng)});
    TMesh& m = Model(vs);
    m.Rotace = {30, -45, 110, 1};
    // Unequal scale combined with three rotations makes any change in the order of operations show
    // up in the comparison.
    m.Meritko = {2, 0.5f, 3, 1};
    m.Posun = {7, -3, 11, 1};
    UmistiModel(m);
    const scene::TMatrix4f abs = m.Mesh->AbsoluteMatrix();
    for (const TVector3f& v : vs) {
        const TVector3f got = scene::VectorTransform(v, abs), want = World(m, v);
        // An absolute tolerance of 1e-3 allows for float rounding, since transformed coordinates
        // reach a few hundred.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-3f);
    }
}

TEST_F(ModelyTest, RotationDirections)
{
    // +Y of the file onto +Z for Rotace.X 90, +X onto +Y for Rotace.Z 90,
    // +Z onto +X for Rotace.Y 90; the origin of the file is the pivot.
    struct Case {
        TVector4f rot;
        TVector3f in, out;
    } cases[] = {{{90, 0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
                 {{0, 0, 90, 1}, {1, 0, 0}, {0, 1, 0}},
                 {{0, 90, 0, 1}, {0, 0, 1}, {1, 0, 0}}};
    for (const Case& c : cases) {
        // The box lies off-centre around the file origin, so a pivot at the box centre or corner
        // would move the origin.
        TMesh& m = BoxModel({-3, -2, 0}, {5, 4, 6});
        m.Rotace = c.rot;
        // Clears any lift from loading, so only the rotation acts.
        m.Posun = {0, 0, 0, 1};
        UmistiModel(m);
        const TVector3f o = m.Mesh->LocalToAbsolute(TVector3f{0, 0, 0});
        const TVector3f p = m.Mesh->LocalToAbsolute(c.in);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(o[k], 0, 1e-5f);
            EXPECT_NEAR(p[k], c.out[k], 1e-5f);
        }
    }
}

TEST_F(ModelyTest, QuickBoxEnclosesFullBoxAndUnionsGrow)
{
    // All vertices on the plane X = Y: turned by 45 degrees the model has no
    // X extent, while its file box's corners do.
    TMesh& a = Model({{0, 0, 0}, {10, 10, 10}, {5, 5, 0}, {0, 0, 10}, {10, 10, 0}, {5, 5, 10}});
    a.Rotace = {0, 0, 45, 1};
    UmistiModel(a);
    TVector4f fmn, fmx, qmn, qmx;
    MeshMinMax(a, fmn, fmx, true, true, false);
    MeshMinMax(a, qmn, qmx, true, false, false);
    // Both boxes come back with W set to 1.
    EXPECT_EQ(fmn.W, 1.0f);
    EXPECT_EQ(qmx.W, 1.0f);
    for (int k = 0; k < 3; ++k) {
        // Within rounding, the quick box must contain the full box on every axis.
        EXPECT_LE(qmn[k], fmn[k] + 1e-5f);
        EXPECT_GE(qmx[k], fmx[k] - 1e-5f);
    }
    // The quick box of the 45-degree square is its circumscribed square.
    const float h = 10 * std::sqrt(2.0f);
    // The file square 0..10 turned by 45 degrees has corners from -7.07 to 7.07 in X and from 0 to
    // 14.14 in Y, each span being 10√2.
    EXPECT_NEAR(qmx.X - qmn.X, h, 1e-4f);
    EXPECT_NEAR(qmx.Y - qmn.Y, h, 1e-4f);
    // Every vertex has X equal to Y, and 45 degrees maps such a point to X = 0, so the full box
    // has no X extent.
    EXPECT_NEAR(fmx.X - fmn.X, 0, 1e-4f);

    // Without Init the box grows by a second model.
    TMesh& b = BoxModel({100, 100, 0}, {110, 120, 5});
    TVector4f umn = qmn, umx = qmx;
    // With Init false the box starts from the first model's quick box. The union keeps its lower X
    // and Y, with Z from 0 to 10, and takes the maximum 110 and 120 from the second box.
    MeshMinMax(b, umn, umx, false, false, false);
    ExpectBox(umn, umx, {qmn.X, qmn.Y, 0}, {110, 120, 10});
}

TEST_F(ModelyTest, CacheHoldsTheFileBoxOfTheExtremeVertices)
{
    TMesh& m = Model({{1, 2, 3}, {-4, 7, 0.5f}, {9, -1, 6}});
    // Each axis takes its own extreme vertex: X -4 from the second, Y -1 from the third, Z 0.5
    // from the second.
    EXPECT_EQ(m.MeshMin, (TVector3f{-4, -1, 0.5f}));
    EXPECT_EQ(m.MeshMax, (TVector3f{9, 7, 6}));
    EXPECT_EQ(m.PocTroj, 1);
}

TEST_F(ModelyTest, KeepOnAreaRule)
{
    // X runs from -150 to 150 and Y from -100 to 100.
    const TPlocha area{-150, -100, 150, 100};
    struct Case {
        const char* what;
        TVector3f min, max;      // model box in the file (loading lifts it to Z 0)
        TVector3f emin, emax;    // after the rule
        bool movedX, movedY;
    } cases[] = {
        {"inside", {-10, -10, 3}, {10, 10, 8}, {-10, -10, 0}, {10, 10, 5}, false, false},
        {"past MaxX", {140, 0, 0}, {180, 10, 10}, {110, 0, 0}, {150, 10, 10}, true, false},
        {"below MinX", {-170, 0, 0}, {-140, 10, 10}, {-150, 0, 0}, {-120, 10, 10}, true, false},
        {"wider than the area", {-100, 0, 0}, {300, 10, 10}, {-150, 0, 0}, {250, 10, 10}, true, false},
        {"past MaxY", {0, 90, 0}, {10, 130, 10}, {0, 60, 0}, {10, 100, 10}, false, true},
        {"below MinY", {0, -120, 0}, {10, -90, 10}, {0, -100, 0}, {10, -70, 10}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMesh& m = BoxModel(c.min, c.max);
        const TVector4f posun = m.Posun;
        TUmisteni r = UmistiAZmer(m, &area);
        ExpectBox(r.Min, r.Max, c.emin, c.emax);
        EXPECT_EQ(r.Posunuto[0], c.movedX);
        EXPECT_EQ(r.Posunuto[1], c.movedY);
        // Every case expects the Z flag set, even "inside", whose Z 3..8 loading already lifted to
        // 0.
        EXPECT_TRUE(r.Posunuto[2]);
        // With no rotation and a scale of 1, the change in Posun equals the change of the box.
        EXPECT_NEAR(m.Posun.X - posun.X, c.emin.X - c.min.X, 1e-4f);
        EXPECT_NEAR(m.Posun.Y - posun.Y, c.emin.Y - c.min.Y, 1e-4f);
        // The moved matrix and the record agree.
        TMesh copy = m;
        // Reapplying the stored placement through a copy and then measuring must give the rule's
        // result, so the record and the matrix agree.
        UmistiModel(copy);
        TVector4f mn, mx;
        MeshMinMax(m, mn, mx, true, true, false);
        ExpectBox(mn, mx, c.emin, c.emax);
        // The outline frames the final box.
        EXPECT_NEAR(m.MeshObal->Position().X, (c.emin.X + c.emax.X) / 2, 1e-4f);
        EXPECT_NEAR(m.MeshObal->Scale().Y, c.emax.Y - c.emin.Y, 1e-4f);
    }
}

TEST_F(ModelyTest, KeepOnAreaPutsALiftedModelDownAndRuleOffLeavesIt)
{
    const TPlocha area{-150, -150, 150, 150};
    TMesh& m = BoxModel({0, 0, 0}, {10, 10, 10});
    // Lifts the model 12.5 above the area.
    m.Posun.Z = 12.5f;
    // A null area turns the rule off: the model stays lifted and the Z flag stays false.
    TUmisteni off = UmistiAZmer(m, nullptr);
    EXPECT_FLOAT_EQ(off.Min.Z, 12.5f);
    EXPECT_FALSE(off.Posunuto[2]);
    // With an area, the lowest point returns to Z 0 and Posun.Z, which started from a file box at
    // Z 0, becomes 0.
    TUmisteni on = UmistiAZmer(m, &area);
    EXPECT_FLOAT_EQ(on.Min.Z, 0);
    EXPECT_FLOAT_EQ(m.Posun.Z, 0);
}

TEST_F(ModelyTest, KeepOnAreaUsesTheQuickBoxAfterMovingATurnedModel)
{
    // A turned model moved in X: the Y test and the Z step see the quick
    // box, so the model ends slightly inside the Y border and above Z 0.
    const TPlocha area{-150, -150, 150, 150};
    // The file box's corners (0, 10, 0), (10, 0, 0) and (10, 10, 10) are no vertices.
    TMesh& m = Model({{0, 0, 0}, {10, 0, 10}, {0, 10, 10}, {0, 0, 10}, {0, 10, 10}, {10, 0, 10}});
    // X and Y start 20 past both borders, and Z is 5 above the area.
    m.Posun = {170, 170, 5, 1};
    m.Rotace = {-30, 0, 45, 1};
    TUmisteni r = UmistiAZmer(m, &area);
    TVector4f mn, mx, qmn, qmx;
    MeshMinMax(m, mn, mx, true, true, false);
    MeshMinMax(m, qmn, qmx, true, false, false);
    // X is pulled in by the full box, so the full maximum sits on 150 exactly.
    EXPECT_NEAR(mx.X, 150, 1e-3f);  // the first test uses the full box
    // Y is pulled in by the quick box, which is larger, so the full maximum stays more than 1
    // inside the border.
    EXPECT_LT(mx.Y, 149.0f);
    EXPECT_NEAR(qmx.Y, 150, 1e-3f);
    EXPECT_GT(mn.Z, 1.0f);
    // The Z step puts the quick box, not the model, on 0.
    EXPECT_NEAR(qmn.Z, 0, 1e-3f);
    // The result is the final full box.
    ExpectBox(r.Min, r.Max, {mn.X, mn.Y, mn.Z}, {mx.X, mx.Y, mx.Z});
}

TEST_F(ModelyTest, CommonValuesOfSelectedModels)
{
    TMesh& a = BoxModel({0, 0, 0}, {1, 1, 1});
    TMesh& b = BoxModel({0, 0, 0}, {1, 1, 1});
    TMesh& c = BoxModel({0, 0, 0}, {1, 1, 1});
    a.Posun = {10, 1, -12.3456f, 1};
    b.Posun = {20, 1, -12.3456f, 1};
    c.Posun = {10, 1, -12.3456f, 1};
    // Differences below 1e-7 are treated as equal, so b's Rotace.Y reads as 0.000.
    b.Rotace.Y = 1e-8f;  // within 1e-7: still common
    c.Meritko.Z = 2;

    TTextyUmisteni one = SpolecneHodnoty({&a});
    // Order: Posun X, Y, Z, then Rotace, then Meritko, each with three decimals, so -12.3456
    // becomes "-12.346".
    EXPECT_EQ(one, (TTextyUmisteni{"10.000", "1.000", "-12.346", "0.000", "0.000", "0.000", "1.000", "1.000",
                                   "1.000"}));
    TTextyUmisteni three = SpolecneHodnoty({&a, &b, &c});
    // Any field that differs among the selection gives an empty text: Posun.X (b has 20) and
    // Meritko.Z (c has 2).
    EXPECT_EQ(three, (TTextyUmisteni{"", "1.000", "-12.346", "0.000", "0.000", "0.000", "1.000", "1.000", ""}));
    EXPECT_EQ(SpolecneHodnoty({}), TTextyUmisteni{});
}

TEST_F(ModelyTest, TakingTheBoxesIntoTheRecord)
{
    TMesh& m = BoxModel({0, 0, 0}, {1, 1, 1});
    m.Posun = {1, 2, 3, 1};
    m.Rotace = {4, 5, 6, 1};
    m.Meritko = {2, 3, 4, 1};
    // Empty boxes keep their values, text that is not a number reads as 0.
    EXPECT_TRUE(PrevezmiUmisteni(m, {"5", "", "x", "", "-90.5", "", "", "0.5", ""}));
    EXPECT_EQ(m.Posun, (TVector4f{5, 2, 0, 1}));
    EXPECT_EQ(m.Rotace, (TVector4f{4, -90.5f, 6, 1}));
    EXPECT_EQ(m.Meritko, (TVector4f{2, 0.5f, 4, 1}));

    // An invalid factor stores nothing for its axis; the others still go in.
    struct Case {
        const char* text;
    } invalid[] = {{"0"}, {"0.0000001"}, {"abc"}, {"-1"}};
    for (const Case& c : invalid) {
        m.Meritko = {2, 3, 4, 1};
        EXPECT_FALSE(PrevezmiUmisteni(m, {"", "", "", "", "", "", "1.5", c.text, "2.5"})) << c.text;
        EXPECT_EQ(m.Meritko, (TVector4f{1.5f, 3, 2.5f, 1})) << c.text;
    }
    // A factor of 1e-6 is accepted, while 1e-7 above is not.
    EXPECT_TRUE(PrevezmiUmisteni(m, {"", "", "", "", "", "", "0.000001", "", ""}));
    EXPECT_FLOAT_EQ(m.Meritko.X, 0.000001f);
}

TEST_F(ModelyTest, SizesWithThreeDecimalsAndZeroForAnEmptyBox)
{
    // The size is max minus min: 7.25 - (-5) = 12.250.
    EXPECT_EQ(Rozmer(-5, 7.25f), "12.250");
    EXPECT_EQ(Rozmer(0, 0), "0.000");
    const float inf = std::numeric_limits<float>::infinity();
    // An empty box, with +infinity as min and -infinity as max, gives "0.000" instead of a
    // negative infinite size.
    EXPECT_EQ(Rozmer(inf, -inf), "0.000");
}

}  // namespace
