// Comment removal and interpretation of every line of the program's own
// listings, as the continuous simulation does them: both dialects, the E axis
// and M-functions, with and without arcs, each about a million lines long.
// Head paths: the sphere's rings of 2000 nodes.
#include "gcode/KouleKruhy.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/Simulace.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace core;

namespace {

void Spust(benchmark::State& state, bool oktra, bool osaE, bool oblouky)
{
    static const std::vector<TDraha> drahy = bench::KouleKruhy(2000);
    const TTiskPar P = bench::Parametry(osaE, oblouky);
    const TGKodVysledek g = oktra ? GenerujOktra(drahy, P, "koule.stl")
                                  : GenerujGKod(drahy, P, TGKodZdroj{{"G28"}, {"M30"}, "PLA", "koule.stl"});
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
