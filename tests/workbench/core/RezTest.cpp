#include "workbench/core/Rez.h"
#include "workbench/core/RezGeneratory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace core;
using namespace core::generatory;

namespace {

// A segment as an unordered pair of points, for comparisons.
using TKlic = std::tuple<double, double, double, double>;
std::multiset<TKlic> Usecky(const TDataRezu& R)
{
    std::multiset<TKlic> s;
    for (const TPolyline& p : R) {
        EXPECT_EQ(p.Body.size(), 2u);
        EXPECT_EQ(p.Priznak, 0);
        EXPECT_EQ(p.Delka, 0);
        TBodXY a = p.Body[0], b = p.Body[1];
        if (std::tie(b.X, b.Y) < std::tie(a.X, a.Y)) std::swap(a, b);
        s.insert({a.X, a.Y, b.X, b.Y});
    }
    return s;
}

TRezTeleso JedenTrojuhelnik(TBod3f a, TBod3f b, TBod3f c)
{
    TRezObjekt o;
    Trojuhelnik(o, a, b, c);
    return Teleso(std::move(o));
}

TDataRezu Rez(const std::vector<TRezTeleso>& modely, double tl, int vrstva, bool start = false)
{
    TDataRezu R;
    std::string zprava;
    EXPECT_TRUE(VypoctiRez(modely, tl, vrstva, R, start, zprava)) << zprava;
    return R;
}

}  // namespace

TEST(VypoctiRez, CubeAtItsTopGivesTheFourTopEdgesOnce)
{
    const std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 10, 10, 10)};
    EXPECT_EQ(Usecky(Rez(m, 10, 1)), (std::multiset<TKlic>{{0, 0, 10, 0}, {10, 0, 10, 10}, {0, 10, 10, 10}, {0, 0, 0, 10}}));
}

TEST(VypoctiRez, CubeAtHalfHeightGivesTwoSegmentsPerSide)
{
    const std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 10, 10, 10)};
    const auto s = Usecky(Rez(m, 5, 1));
    EXPECT_EQ(s.size(), 8u);
    // Each side is split where its diagonal crosses the plane.
    EXPECT_EQ(s.count({0, 0, 5, 0}), 1u);
    EXPECT_EQ(s.count({5, 0, 10, 0}), 1u);
}

TEST(VypoctiRez, EachModelIsCutAboveItsOwnLowestPoint)
{
    std::vector<TRezTeleso> m{Kvadr(0, 0, 5, 4, 4, 15), Kvadr(10, 0, 0, 14, 4, 10)};
    // Layer 1 at 2 mm: z = 7 for the first, z = 2 for the second; both cut.
    const TDataRezu R = Rez(m, 2, 1);
    ASSERT_EQ(R.size(), 16u);
    // The first model's segments come first, in list order.
    for (size_t i = 0; i < 8; ++i) EXPECT_LE(std::max(R[i].Body[0].X, R[i].Body[1].X), 4);
    for (size_t i = 8; i < 16; ++i) EXPECT_GE(std::min(R[i].Body[0].X, R[i].Body[1].X), 10);
}

TEST(VypoctiRez, ModelsOutsideThePassOrBelowThePlaneAreSkipped)
{
    std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 4, 4, 10), Kvadr(10, 0, 0, 14, 4, 2), Kvadr(20, 0, 0, 24, 4, 10),
                              Kvadr(30, 0, 0, 34, 4, 10)};
    m[2].Stavet = false;
    m[3].Start = true;
    EXPECT_EQ(Rez(m, 5, 1).size(), 8u);          // the second is too low, the third not built
    EXPECT_EQ(Rez(m, 5, 1, true).size(), 8u);    // only the start object
    EXPECT_TRUE(Rez({}, 5, 1).empty());
    m[3].Start = false;
    EXPECT_TRUE(Rez(m, 5, 1, true).empty());     // no start object at all
}

TEST(VypoctiRez, MiddleVertexOnThePlane)
{
    const std::vector<TRezTeleso> m{JedenTrojuhelnik({0, 0, 0}, {10, 0, 5}, {0, 0, 10})};
    const TDataRezu R = Rez(m, 5, 1);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{0, 0}, {10, 0}}));  // long edge first, then the vertex
}

TEST(VypoctiRez, RidgeInThePlaneGivesOneSegment)
{
    // Both triangles have the ridge as their top edge, listed in opposite order.
    TRezObjekt o;
    Trojuhelnik(o, {0, -5, 0}, {0, 0, 5}, {10, 0, 5});
    Trojuhelnik(o, {10, 0, 5}, {0, 0, 5}, {0, 5, 0});
    const std::vector<TRezTeleso> m{Teleso(std::move(o))};
    EXPECT_EQ(Usecky(Rez(m, 5, 1)), (std::multiset<TKlic>{{0, 0, 10, 0}}));
}

TEST(VypoctiRez, TouchingAndDegenerateTrianglesYieldNothing)
{
    TRezObjekt o;
    Trojuhelnik(o, {0, 0, 5}, {10, 0, 10}, {0, 10, 10});    // lowest vertex on the plane
    Trojuhelnik(o, {0, 0, 5}, {10, 0, 5}, {0, 10, 10});     // lowest edge on the plane
    Trojuhelnik(o, {0, 0, 0}, {10, 0, 0}, {0, 10, 5});      // only the highest vertex on it
    Trojuhelnik(o, {0, 0, 0}, {0, 0, 10}, {1e-9f, 0, 10});  // both cut points coincide
    Trojuhelnik(o, {0, 0, 5}, {10, 0, 5}, {0, 10, 5});      // horizontal
    const std::vector<TRezTeleso> m{Teleso(std::move(o))};
    // Layer height 5 relative to the box bottom at 0.
    EXPECT_TRUE(Rez(m, 5, 1).empty());
}

TEST(VypoctiRez, BadVertexCountFailsAfterWhatWasCutBefore)
{
    std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 4, 4, 10), Kvadr(10, 0, 0, 14, 4, 10)};
    TRezObjekt spatny = Kvadr(20, 0, 0, 24, 4, 10).MeshObjects[0];
    spatny.Vertices.push_back({0, 0, 0});  // 3k + 1
    m[1].MeshObjects.push_back(spatny);
    TDataRezu R;
    std::string zprava;
    EXPECT_FALSE(VypoctiRez(m, 5, 1, R, false, zprava));
    EXPECT_EQ(zprava, "Špatný formát STL dat - počet bodů není dělitelný třemi.");
    EXPECT_EQ(R.size(), 16u);  // the first model and the second's first mesh object
    EXPECT_THROW(RezVrstvy(m, 5, 1, R, false), ESpatnyFormatSTL);
}

TEST(PridejUsecku, MatchesEitherDirectionWithinTolerance)
{
    TDataRezu R;
    PridejUsecku({0, 0}, {1, 0}, R);
    PridejUsecku({1, 5e-8}, {-5e-8, 0}, R);  // the same, reversed, within 1e-7
    EXPECT_EQ(R.size(), 1u);
    PridejUsecku({0, 0}, {1, 2e-7}, R);      // one end too far
    EXPECT_EQ(R.size(), 2u);
    UvolniRez(R);
    EXPECT_TRUE(R.empty());
}
