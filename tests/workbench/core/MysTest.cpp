#include "workbench/core/Mys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace core;
using scene::TVector3f;
using scene::TVector4f;
using M = TShiftMember;

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(Mys, SelectSetMatchesWithAndWithoutCtrl)
{
    const TShiftState vychozi{M::ssLeft, M::ssCtrl};
    const TShiftState bezCtrl{M::ssLeft, M::ssAlt};
    struct {
        TShiftState vyber, s;
        bool picks;
    } cases[] = {
        {vychozi, {M::ssLeft}, true},
        {vychozi, {M::ssLeft, M::ssCtrl}, true},
        {vychozi, {M::ssLeft, M::ssShift}, false},
        {vychozi, {M::ssLeft, M::ssCtrl, M::ssShift}, false},
        {vychozi, {M::ssRight}, false},
        {vychozi, {}, false},
        // A set without Ctrl allows only the plain form.
        {bezCtrl, {M::ssLeft, M::ssAlt}, true},
        {bezCtrl, {M::ssLeft, M::ssAlt, M::ssCtrl}, false},
        {bezCtrl, {M::ssLeft}, false},
        // An empty set, or one that is empty without Ctrl, never matches the
        // empty state (a press of a button outside the six).
        {{}, {}, false},
        {{M::ssCtrl}, {}, false},
        {{M::ssCtrl}, {M::ssCtrl}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(JeVyber(c.s, c.vyber), c.picks);
}

TEST(Mys, DragActionsByExactEqualityEqualSetsTogether)
{
    TParSW p;
    p.Posun = {M::ssMiddle};
    p.Rotace = {M::ssRight};
    p.VyberMesh = {M::ssLeft, M::ssCtrl};
    p.PosunMesh = {M::ssLeft, M::ssShift};
    auto a = AkceTazeni({M::ssLeft, M::ssShift}, p);
    EXPECT_TRUE(a.PosunMesh);
    EXPECT_FALSE(a.Posun || a.Rotace);
    a = AkceTazeni({M::ssMiddle, M::ssShift}, p);  // a superset is no match
    EXPECT_FALSE(a.PosunMesh || a.Posun || a.Rotace);
    p.Rotace = p.Posun;
    a = AkceTazeni({M::ssMiddle}, p);
    EXPECT_TRUE(a.Posun && a.Rotace);
    EXPECT_FALSE(a.PosunMesh);

    // An empty set is switched off: a hover (empty state) does nothing.
    p = TParSW{};
    a = AkceTazeni({}, p);
    EXPECT_FALSE(a.PosunMesh || a.Posun || a.Rotace);
    p.Rotace = {M::ssRight};
    a = AkceTazeni({}, p);
    EXPECT_FALSE(a.PosunMesh || a.Posun || a.Rotace);
    EXPECT_TRUE(AkceTazeni({M::ssRight}, p).Rotace);

    EXPECT_FALSE(JeSkok(50, -50));
    EXPECT_TRUE(JeSkok(51, 0));
    EXPECT_TRUE(JeSkok(0, -51));
}

// Models as loading makes them: a cube's twelve triangles, measured and
// placed at the file's coordinates.
class PickTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (!list.empty()) SmazMesh(list, static_cast<int>(list.size()) - 1);
    }

    TMesh& Cube(TVector3f a, TVector3f b)
    {
        TMesh* m = NovyMesh(list, &modelCube);
        auto* mo = scene::TMeshObject::CreateOwned(m->Mesh->MeshObjects);
        const TVector3f c[8] = {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, b.Y, a.Z}, {a.X, b.Y, a.Z},
                                {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {b.X, b.Y, b.Z}, {a.X, b.Y, b.Z}};
        const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& q : f) {
            mo->Vertices.Add(c[q[0]], c[q[1]], c[q[2]]);
            mo->Vertices.Add(c[q[0]], c[q[2]], c[q[3]]);
        }
        TVector4f mn, mx;
        MeshMinMax(*m, mn, mx, true, true, true);
        m->PocTroj = 12;
        VychoziUmisteni(*m, "/m/cube.stl", false);
        // Keep the file's Z, so that cubes can stand on top of each other.
        m->Posun.Z = 0;
        UmistiModel(*m);
        return *m;
    }

    static TPaprsek Down(float x, float y) { return {{x, y, 1000}, {0, 0, -1}}; }

    scene::TDummyCube modelCube;
    TMeshList list;
};

TEST_F(PickTest, NearestHitWinsTiesKeepTheEarlierModel)
{
    Cube({0, 0, 0}, {10, 10, 10});
    Cube({0, 0, 20}, {10, 10, 30});
    Cube({50, 0, 0}, {60, 10, 10});
    TZasah z = NejblizsiZasah(list, Down(5, 5));
    EXPECT_EQ(z.Index, 1);
    EXPECT_NEAR(z.Vzdalenost, 970, 1e-3);
    EXPECT_NEAR(z.Bod.Z, 30, 1e-4);
    // From below the lower cube is nearer, whatever the list order.
    z = NejblizsiZasah(list, {{5, 5, -100}, {0, 0, 1}});
    EXPECT_EQ(z.Index, 0);
    EXPECT_EQ(NejblizsiZasah(list, Down(30, 5)).Index, -1);

    // Two models in the same place: the earlier one.
    Cube({50, 0, 0}, {60, 10, 10});
    EXPECT_EQ(NejblizsiZasah(list, Down(55, 5)).Index, 2);

    // Hidden models are offered too.
    list[2]->Mesh->Visible = false;
    list[2]->DC_Mesh->Visible = false;
    EXPECT_EQ(NejblizsiZasah(list, Down(55, 5)).Index, 2);
}

TEST_F(PickTest, BoxTestFollowsThePlacement)
{
    // A bar along X, turned by 90 degrees about Z and moved: the ray meets it
    // only where the placement put it, far outside its file box.
    TMesh& m = Cube({0, -1, 0}, {100, 1, 2});
    m.Rotace.Z = 90;
    m.Posun = {200, 0, 0, 1};
    UmistiModel(m);
    TVector4f mn, mx;
    MeshMinMax(m, mn, mx, true, true, false);
    const float x = (mn.X + mx.X) / 2, y = mn.Y + 0.9f * (mx.Y - mn.Y);
    EXPECT_EQ(NejblizsiZasah(list, Down(x, y)).Index, 0);
    EXPECT_EQ(NejblizsiZasah(list, Down(90, 0)).Index, -1);

    // Rays along an axis, and rays grazing a face that lies on the box.
    const TVector4f bmn{0, 0, 0, 1}, bmx{10, 10, 10, 1};
    EXPECT_TRUE(PaprsekProtinaBox({{5, 5, 20}, {0, 0, -1}}, bmn, bmx));
    EXPECT_TRUE(PaprsekProtinaBox({{10, 5, 20}, {0, 0, -1}}, bmn, bmx));
    EXPECT_FALSE(PaprsekProtinaBox({{11, 5, 20}, {0, 0, -1}}, bmn, bmx));
    EXPECT_FALSE(PaprsekProtinaBox({{5, 5, 20}, {0, 0, 1}}, bmn, bmx)) << "behind the start";
    EXPECT_TRUE(PaprsekProtinaBox({{5, 5, 5}, {0, 0, 1}}, bmn, bmx)) << "start inside";
}

// A camera as the window keeps it: camera and target in an untransformed group.
struct TKamera {
    scene::TDummyCube group;
    scene::TCamera* cam = new scene::TCamera(&group);
    scene::TDummyCube* target = new scene::TDummyCube(&group);
    scene::TViewerBuffer buf;

    TKamera(int w, int h)
    {
        cam->TargetObject = target;
        cam->DepthOfView = 1000000;
        buf.Camera = cam;
        buf.Width = w;
        buf.Height = h;
    }
    // Looking down from above the target, +Y up on the screen.
    void Top(TVector3f t, scene::TCameraStyle style, float focal, float dist = 10000)
    {
        cam->CameraStyle = style;
        cam->FocalLength = focal;
        target->SetPosition(t);
        cam->SetDirection({0, 0, -1});
        cam->SetUp({0, 1, 0});
        cam->SetPosition(t + TVector3f{0, 0, dist});
    }
};

TEST(Mys, PickRayCountsWindowYUpward)
{
    TKamera k(800, 600);
    k.Top({0, 0, 0}, scene::csOrthogonal, 0.1f);  // 2 pixels a millimetre
    TPaprsek p = PaprsekVyberu(k.buf, 400 + 20, 0);  // top edge, 10 mm right of the centre
    EXPECT_NEAR(p.Start.X, 10, 1e-3);
    EXPECT_NEAR(p.Start.Y, 150, 1e-3);
    EXPECT_NEAR(p.Smer.Z, -1, 1e-6);

    k.Top({0, 0, 0}, scene::csPerspective, 1000, 1000);
    p = PaprsekVyberu(k.buf, 400, 300);
    EXPECT_NEAR(p.Start.Z, 1000, 1e-3);
    EXPECT_NEAR(p.Smer.Z, -1, 1e-5);
    p = PaprsekVyberu(k.buf, 400, 0);
    EXPECT_GT(p.Smer.Y, 0) << "the top edge looks toward +Y";
    EXPECT_NEAR(scene::VectorLength(p.Smer), 1, 1e-6);
}

TEST(Mys, DragMapsPixelsToTheTargetsDepth)
{
    TKamera k(800, 600);
    // Orthographic, 2 pixels a millimetre: 10 pixels right and 4 down are
    // 5 mm in +X and 2 mm in -Y, far from the origin too.
    for (TVector3f t : {TVector3f{0, 0, 0}, TVector3f{1234.5f, -800, 40}}) {
        k.Top(t, scene::csOrthogonal, 0.1f);
        const TTazeni d = MapujTazeni(k.buf, -10, -4);
        EXPECT_NEAR(d.T.X - d.W.X, 5, 1e-3);
        EXPECT_NEAR(d.T.Y - d.W.Y, -2, 1e-3);
        EXPECT_NEAR(d.T.Z - d.W.Z, 0, 1e-3);
    }
    // Perspective: a pixel spans distance * 25.4 / (192 * FocalLength) at the target.
    k.Top({0, 0, 0}, scene::csPerspective, 1000, 1500);
    const TTazeni d = MapujTazeni(k.buf, -10, 0);
    EXPECT_NEAR(d.T.X - d.W.X, 10 * 1500 * 25.4 / (192 * 1000), 1e-3);
    EXPECT_NEAR(d.T.Z - d.W.Z, 0, 1e-3);

    // Panning moves target and camera by the same vector.
    const TVector3f cam0 = k.cam->AbsolutePosition();
    PosunPohled(*k.cam, *k.target, d);
    EXPECT_NEAR(k.target->AbsolutePosition().X, d.W.X, 1e-5);
    EXPECT_NEAR(k.cam->AbsolutePosition().X - cam0.X, d.W.X - d.T.X, 1e-4);
    EXPECT_NEAR(k.cam->ViewDirection().Z, -1, 1e-6);
}

TEST(Mys, OrbitTurnsBySmallerSideThenByPixels)
{
    // Seen from the front with Z up, both steps turn about the vertical:
    // 10 pixels in a view whose smaller side is 600 are 3 + 10 degrees.
    TKamera k(900, 600);
    k.cam->CameraStyle = scene::csPerspective;
    k.cam->SetPosition(0, -1000, 0);
    k.cam->SetDirection({0, 1, 0});
    k.cam->SetUp({0, 0, 1});
    OrbitujPohled(*k.cam, 10, 0, 900, 600);
    const TVector3f p = k.cam->AbsolutePosition();
    EXPECT_NEAR(std::atan2(p.X, -p.Y) * 180 / kPi, 13, 1e-3);
    EXPECT_NEAR(p.Z, 0, 1e-3);
    EXPECT_NEAR(scene::VectorLength(p), 1000, 1e-2);

    // Pitch the same way: 13 degrees below the start.
    k.cam->SetPosition(0, -1000, 0);
    k.cam->SetDirection({0, 1, 0});
    k.cam->SetUp({0, 0, 1});
    OrbitujPohled(*k.cam, 0, 10, 600, 900);
    const TVector3f q = k.cam->AbsolutePosition();
    EXPECT_NEAR(std::abs(std::atan2(q.Z, -q.Y)) * 180 / kPi, 13, 1e-3);
}

}  // namespace
