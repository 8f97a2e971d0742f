// The model core's share of loading: a binary STL of 1,000,000 triangles read
// through the format registry, measured once, placed, boxed and freed.
#include "stl/FileSTL.h"
#include "workbench/core/Modely.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Written into the file header, reported as the counter.
constexpr std::uint32_t kTriangles = 1000000;

// Written once per run into the temporary folder.
const std::string& BigFile()
{
    // Built once per process on the first call. trunc overwrites any earlier file, so each run
    // writes the million triangles afresh.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "morvelan_bench_1M.stl").string();
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        char header[80] = "benchmark";
        out.write(header, 80);
        // The 32-bit count goes in at offset 80, in host byte order.
        out.write(reinterpret_cast<const char*>(&kTriangles), 4);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-100, 100);
        std::vector<char> rec(50, 0);
        for (std::uint32_t i = 0; i < kTriangles; ++i) {
            // Every normal is (0, 0, 1); only the nine vertex coordinates are random. The last two
            // record bytes stay zero.
            float f[12] = {0, 0, 1};
            for (int k = 3; k < 12; ++k) f[k] = d(rng);
            std::memcpy(rec.data(), f, 48);
            out.write(rec.data(), 50);
        }
        return p;
    }();
    return path;
}

void BM_LoadModel(benchmark::State& state)
{
    stl::RegisterSTLFormat();
    const std::string& file = BigFile();
    scene::TDummyCube modelCube;
    const core::TPlocha area{-150, -150, 150, 150};
    for (auto _ : state) {
        core::TMeshList list;
        // The new mesh joins list under modelCube; SmazMesh(list, 0) at the end removes it again,
        // so every iteration starts from an empty list.
        core::TMesh* m = core::NovyMesh(list, &modelCube);
        core::NactiSit(*m, file, 1);
        core::VychoziUmisteni(*m, file, core::JeStartovni(file));
        // What the selection display and the placement boxes then compute.
        scene::TVector4f mn{}, mx{};
        core::MeshMinMax(*m, mn, mx, true, false, false);
        core::TUmisteni r = core::UmistiAZmer(*m, &area);
        benchmark::DoNotOptimize(r);
        core::SmazMesh(list, 0);
    }
    state.counters["triangles"] = kTriangles;
}
// Each iteration is long, so the minimum time is raised to 2 s to get several samples.
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FullBox(benchmark::State& state)
{
    stl::RegisterSTLFormat();
    scene::TDummyCube modelCube;
    core::TMeshList list;
    core::TMesh* m = core::NovyMesh(list, &modelCube);
    // Loading and placement happen once, outside the loop. Only MeshMinMax is timed, with the
    // second flag on, unlike BM_LoadModel.
    core::NactiSit(*m, BigFile(), 1);
    core::VychoziUmisteni(*m, BigFile(), false);
    // The rotation is set and UmistiModel applied before timing, so every iteration boxes the same
    // rotated model.
    m->Rotace = {10, 20, 30, 1};
    core::UmistiModel(*m);
    for (auto _ : state) {
        scene::TVector4f mn{}, mx{};
        core::MeshMinMax(*m, mn, mx, true, true, false);
        benchmark::DoNotOptimize(mn);
    }
    // Frees the mesh only after the timed loop ends.
    core::SmazMesh(list, 0);
}
BENCHMARK(BM_FullBox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
