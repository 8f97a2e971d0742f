// Loading STL files through the mesh loader: a binary file of 1,000,000
// facets and a text file of 200,000 facets, both generated here.
#include "stl/FileSTL.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Creates the folder on the first call only, because the static local runs its lambda once; later
// calls return the same path and create nothing.
std::filesystem::path Dir()
{
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "morvelan_bench_stl";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string BinaryFile(int facets)
{
    const auto path = Dir() / ("binary_" + std::to_string(facets) + ".stl");
    // An existing file of this name is returned as it is. Repeated runs therefore skip writing a
    // million facets, and it is never regenerated.
    if (std::filesystem::exists(path)) return path.string();
    std::ofstream out(path, std::ios::binary);
    // Binary STL layout: an 80-byte header, then a 32-bit facet count at offset 80 (copied in host
    // byte order), then one 50-byte record per facet.
    char header[84] = "generated";
    std::int32_t n = facets;
    std::memcpy(header + 80, &n, 4);
    out.write(header, 84);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-100, 100);
    // Each record is 12 floats (the normal, then three vertices) in 48 bytes, followed by two
    // attribute bytes that stay zero from this initialiser.
    char rec[50] = {};
    for (int i = 0; i < facets; ++i) {
        float v[12];
        // The normal is random too, so it does not match the vertices.
        for (float& x : v) x = u(rng);
        std::memcpy(rec, v, 48);
        out.write(rec, 50);
    }
    return path.string();
}

std::string TextFile(int facets)
{
    const auto path = Dir() / ("text_" + std::to_string(facets) + ".stl");
    if (std::filesystem::exists(path)) return path.string();
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    // Fixed seeds (2 here, 1 for binary) make the generated files the same on every run.
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-100, 100);
    std::fprintf(f, "solid bench\n");
    for (int i = 0; i < facets; ++i) {
        std::fprintf(f, "  facet normal %e %e %e\n    outer loop\n", u(rng), u(rng), u(rng));
        for (int k = 0; k < 3; ++k) std::fprintf(f, "      vertex %e %e %e\n", u(rng), u(rng), u(rng));
        std::fprintf(f, "    endloop\n  endfacet\n");
    }
    std::fprintf(f, "endsolid bench\n");
    std::fclose(f);
    return path.string();
}

void Load(benchmark::State& state, const std::string& file, int facets)
{
    stl::RegisterSTLFormat();
    for (auto _ : state) {
        // The mesh is built and destroyed inside the timed loop, so its teardown is measured along
        // with the load.
        scene::TFreeForm mesh;
        mesh.LoadFromFile(file);
        // Every facet gives three vertices, e.g. 1,000,000 facets must load as 3,000,000 vertices.
        if (mesh.MeshObjects.VertexCount() != 3 * facets) state.SkipWithError("wrong facet count");
        benchmark::DoNotOptimize(mesh.MeshObjects.Count());
    }
    state.counters["facets"] = facets;
}

// The file is generated or found before Load's loop starts, so writing it is never timed.
void BM_LoadBinary1M(benchmark::State& state) { Load(state, BinaryFile(1000000), 1000000); }
void BM_LoadText200k(benchmark::State& state) { Load(state, TextFile(200000), 200000); }

}  // namespace

BENCHMARK(BM_LoadBinary1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadText200k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
