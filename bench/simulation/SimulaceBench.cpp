// Comment removal and interpretation of every line of the program's own
// listings, as the continuous simulation does them: both dialects, the E axis
// and M-functions, with and without arcs, each about a million lines long.
// Head paths: 250 layers of a cylinder wall, two rings of 2000 nodes each
// with a lifted travel between them.
#include "gcode/ParametryBench.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/Simulace.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace core;

namespace {

std::vector<TDraha> Valec()
{
    std::vector<TDraha> Lines;
    TBod3f P{100, 100, 0.2f};
    for (int v = 1; v <= 250; ++v) {
        const float z = 0.2f * v;
        for (double r : {20.0, 19.6}) {
            TDraha d;
            d.G = 1;
            d.Vrstva = v;
            d.Z = z;
            for (int i = 0; i <= 2000; ++i) {
                const double a = 0.3 * v + 2 * std::numbers::pi * (i % 2000) / 2000;
                d.Uzly.push_back({float(100 + r * std::cos(a)), float(100 + r * std::sin(a)), z});
            }
            d.Delka = 2 * std::numbers::pi * r;
            const TBod3f Q = d.Uzly.front();
            Lines.push_back({{P, {P.X, P.Y, z + 0.5f}, {Q.X, Q.Y, z + 0.5f}, Q}, {}, 0x0F0F, 1, v, 0, z, 1});
            P = d.Uzly.back();
            Lines.push_back(std::move(d));
        }
    }
    return Lines;
}

void Spust(benchmark::State& state, bool oktra, bool osaE, bool oblouky)
{
    static const std::vector<TDraha> drahy = Valec();
    const TTiskPar P = ParametryBench(osaE, oblouky);
    const TGKodVysledek g = oktra ? GenerujOktra(drahy, P, "valec.stl")
                                  : GenerujGKod(drahy, P, TGKodZdroj{{"G28"}, {"M30"}, "PLA", "valec.stl"});
    // A million lines at least: the listing repeated as often as needed.
    std::vector<std::string_view> radky;
    while (radky.size() < 1000000)
        for (std::string_view r : RadkyListingu(g.Text)) radky.push_back(r);
    size_t uzlu = 0;
    for (auto _ : state) {
        TSimulace s;
        s.NastavProfil(P.Ezap, P.Evyp);
        for (std::string_view r : radky) s.ZpracujRadek(r);
        uzlu = 0;
        for (const TLSim& l : s.L_Sim) uzlu += l.Uzly.size();
        benchmark::DoNotOptimize(uzlu);
    }
    state.counters["lines"] = double(radky.size());
    state.counters["nodes"] = double(uzlu);
    state.counters["per_line"] = benchmark::Counter(double(radky.size()) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_SimGKodMfunkce(benchmark::State& s) { Spust(s, false, false, false); }
void BM_SimGKodOsaE(benchmark::State& s) { Spust(s, false, true, false); }
void BM_SimGKodOsaEOblouky(benchmark::State& s) { Spust(s, false, true, true); }
void BM_SimOktra(benchmark::State& s) { Spust(s, true, false, false); }

}  // namespace

BENCHMARK(BM_SimGKodMfunkce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimGKodOsaE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimGKodOsaEOblouky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimOktra)->Unit(benchmark::kMillisecond);
