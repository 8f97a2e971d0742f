// One click in the 3D view on a model of 1,000,000 triangles: the pick ray
// and the nearest hit over the model list, for a ray that hits the model, one
// that passes through its box without touching a triangle, and one that
// misses the box; next to it nine small models the box test turns away.
#include "workbench/core/Mys.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using scene::TVector3f;

struct TScena {
    scene::TDummyCube modelCube;
    scene::TDummyCube cameraCube;
    scene::TCamera* cam = new scene::TCamera(&cameraCube);
    scene::TDummyCube* target = new scene::TDummyCube(&cameraCube);
    core::TMeshList list;
    scene::TViewerBuffer buf;

    TScena()
    {
        // A wavy cap of 2 * 707^2 (about 1M) triangles over 100 x 100 mm,
        // rising to 20 mm in the middle.
        core::TMesh* m = core::NovyMesh(list, &modelCube);
        auto* mo = scene::TMeshObject::CreateOwned(m->Mesh->MeshObjects);
        const int n = 707;
        auto p = [&](int i, int j) {
            const float x = i * 100.0f / n, y = j * 100.0f / n;
            return TVector3f{x, y, 20 * std::sin(x * 0.0314f) * std::sin(y * 0.0314f) + std::sin(x) * 0.3f};
        };
        mo->Vertices.SetCapacity(6 * n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                mo->Vertices.Add(p(i, j), p(i + 1, j), p(i + 1, j + 1));
                mo->Vertices.Add(p(i, j), p(i + 1, j + 1), p(i, j + 1));
            }
        Place(*m);
        for (int k = 0; k < 9; ++k) {
            core::TMesh* s = core::NovyMesh(list, &modelCube);
            auto* so = scene::TMeshObject::CreateOwned(s->Mesh->MeshObjects);
            const float x = 120 + 12 * k;
            so->Vertices.Add({x, 0, 0}, {x + 10, 0, 0}, {x, 10, 5});
            Place(*s);
        }
        cam->TargetObject = target;
        cam->DepthOfView = 1000000;
        cam->CameraStyle = scene::csPerspective;
        cam->FocalLength = 1000;
        target->SetPosition(50, 50, 0);
        cam->SetPosition(50 - 300, 50 - 600, 400);
        cam->SetDirection(scene::VectorNormalize({300, 600, -400}));
        cam->SetUp({0, 0, 1});
        buf.Camera = cam;
        buf.Width = 1024;
        buf.Height = 768;
    }
    ~TScena()
    {
        while (!list.empty()) core::SmazMesh(list, static_cast<int>(list.size()) - 1);
    }
    static void Place(core::TMesh& m)
    {
        scene::TVector4f mn, mx;
        core::MeshMinMax(m, mn, mx, true, true, true);
        m.PocTroj = m.Mesh->MeshObjects.VertexCount() / 3;
        core::VychoziUmisteni(m, "/bench/model.stl", false);
    }
};

TScena& Scena()
{
    static TScena s;
    return s;
}

void Click(benchmark::State& state, int X, int Y, int expected)
{
    TScena& s = Scena();
    for (auto _ : state) {
        const core::TZasah z = core::NejblizsiZasah(s.list, core::PaprsekVyberu(s.buf, X, Y));
        if (z.Index != expected) state.SkipWithError("unexpected pick");
        benchmark::DoNotOptimize(z);
    }
}

// The screen centre shows the target on the cap.
void BM_ClickHitsBigModel(benchmark::State& state) { Click(state, 512, 384, 0); }
// Over the cap's far corner: through its box above every triangle, so all
// of them are tested.
void BM_ClickThroughBoxOnly(benchmark::State& state)
{
    TScena& s = Scena();
    const TVector3f p = s.buf.WorldToScreen({99, 99, 15});
    Click(state, static_cast<int>(std::lround(p.X)), s.buf.Height - static_cast<int>(std::lround(p.Y)), -1);
}
void BM_ClickIntoEmptySpace(benchmark::State& state) { Click(state, 5, 5, -1); }

BENCHMARK(BM_ClickHitsBigModel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickThroughBoxOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickIntoEmptySpace)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
