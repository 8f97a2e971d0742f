// The slicing command's core, indexed and direct, on generated spheres and on
// a grid of thin cylinders (many small contours per layer), 0.2 mm layers.
#include "workbench/core/Drahy.h"
#include "workbench/core/RezGeneratory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

using namespace core;
using namespace core::generatory;

namespace {

// Drops the slicing's progress reports and error messages, so neither printing nor storing them is
// part of the measured time.
struct TTicho : TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
};

TRezPar Par()
{
    TRezPar p;
    p.TlVrstvy = 0.2;
    p.TolSTL = 0.01;
    p.TolNC = 0.01;
    p.Optimal = 1;
    p.ZdvihZ = 0.5;
    p.KratkyXY = 1;
    p.NevypEvXY = true;
    return p;
}

// A sphere of 50 mm (250 layers) with about `trojuhelniku` triangles.
const std::vector<TRezTeleso>& Koule(int trojuhelniku)
{
    // One sphere per triangle count, built on first use; std::map keeps the returned reference
    // valid when other counts are added.
    static std::map<int, std::vector<TRezTeleso>> cache;
    auto& m = cache[trojuhelniku];
    if (m.empty()) {
        // Parallels = round(sqrt(n / 4)), meridians twice that: for 100000 this gives 158 and 316,
        // whose product 49,928 is about n / 2.
        const int rovnobezky = static_cast<int>(std::lround(std::sqrt(trojuhelniku / 4.0)));
        m.push_back(generatory::Koule(100, 100, 25, 25, rovnobezky, 2 * rovnobezky));
    }
    return m;
}

// 20 x 20 cylinders of 1 mm diameter and 10 mm height, 32 sides each.
const std::vector<TRezTeleso>& Valce()
{
    static std::vector<TRezTeleso> m;
    if (m.empty())
        for (int i = 0; i < 20; ++i)
            for (int k = 0; k < 20; ++k) m.push_back(Valec(50 + i * 3.0f, 50 + k * 3.0f, 0.5f, 0, 10, 32));
    return m;
}

size_t Trojuhelniku(const std::vector<TRezTeleso>& m)
{
    size_t n = 0;
    for (const TRezTeleso& t : m)
        for (const TRezObjekt& o : t.MeshObjects) n += o.Vertices.size() / 3;
    return n;
}

void Rez(benchmark::State& state, const std::vector<TRezTeleso>& m, TZpusobRezu zpusob)
{
    const TRezPar p = Par();
    TTicho t;
    size_t zaznamu = 0, uzlu = 0;
    for (auto _ : state) {
        // A fresh result per iteration, so each timed pass builds every path from empty.
        std::vector<TDraha> L;
        VypoctiDrahy(m, p, t, L, zpusob);
        // The counters report the last iteration's result.
        zaznamu = L.size();
        uzlu = 0;
        for (const TDraha& d : L) uzlu += d.Uzly.size();
        // Keeps the computed paths from being optimised away.
        benchmark::DoNotOptimize(L.data());
    }
    state.counters["triangles"] = static_cast<double>(Trojuhelniku(m));
    state.counters["entries"] = static_cast<double>(zaznamu);
    state.counters["nodes"] = static_cast<double>(uzlu);
}

void Koule_Rychle(benchmark::State& s) { Rez(s, Koule(static_cast<int>(s.range(0))), TZpusobRezu::Rychly); }
void Koule_Primo(benchmark::State& s) { Rez(s, Koule(static_cast<int>(s.range(0))), TZpusobRezu::Primy); }
void Valce_Rychle(benchmark::State& s) { Rez(s, Valce(), TZpusobRezu::Rychly); }
void Valce_Primo(benchmark::State& s) { Rez(s, Valce(), TZpusobRezu::Primy); }

}  // namespace

BENCHMARK(Koule_Rychle)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Valce_Rychle)->Unit(benchmark::kMillisecond);
// The direct way runs a single iteration per size instead of letting the library choose the count.
BENCHMARK(Koule_Primo)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Valce_Primo)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
