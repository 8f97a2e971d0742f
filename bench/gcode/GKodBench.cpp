// Both G-code dialects on the head paths of a finely meshed sphere: 250
// layers of 0.2 mm, each two concentric circles of 2000 nodes, with lifted
// travels between them (about a million nodes in all); and on the head paths
// the slicing core makes of a sphere of a million triangles.
#include "KouleKruhy.h"
#include "workbench/core/Drahy.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/RezGeneratory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace core;

namespace {

// Each circle gets 2001 nodes, since the last one repeats the first. 250 layers of two circles
// then give about a million nodes.
constexpr int UzluKruhu = 2000;

// Event sink that discards progress and error reports, so slicing runs without output.
struct TTicho : TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
};

std::vector<TDraha> RezanaKoule()
{
    const int rovnobezky = 500;  // 4 * 500^2 = a million triangles
    const std::vector<TRezTeleso> m{generatory::Koule(100, 100, 25, 25, rovnobezky, 2 * rovnobezky)};
    TRezPar p;
    // Same 0.2 mm layer as the printer profile, so sliced layers and written layers agree.
    p.TlVrstvy = 0.2;
    p.TolSTL = 0.01;
    p.TolNC = 0.01;
    p.Optimal = 1;
    p.ZdvihZ = 0.5;
    p.KratkyXY = 1;
    TTicho t;
    std::vector<TDraha> L;
    // Fills L with the head paths; an empty result would leave the Rez benchmarks with nothing to
    // write.
    VypoctiDrahy(m, p, t, L);
    return L;
}

// Selects which data set Drahy returns. Spust sets it before it calls Drahy or Uzlu.
bool rezana = false;

const std::vector<TDraha>& Drahy()
{
    // Both statics are built on the first call to Drahy, whichever set is asked for. That call
    // pays for slicing the million-triangle sphere, but it comes before any timed loop.
    static const std::vector<TDraha> kruhy = bench::KouleKruhy(UzluKruhu);
    static const std::vector<TDraha> rezy = RezanaKoule();
    return rezana ? rezy : kruhy;
}

// Sums nodes of whichever set rezana selects at the time of the call.
size_t Uzlu()
{
    // Counted per data set.
    size_t n = 0;
    for (const TDraha& d : Drahy()) n += d.Uzly.size();
    return n;
}

void Spust(benchmark::State& state, bool oktra, bool osaE, bool oblouky, bool rez = false)
{
    rezana = rez;
    const std::vector<TDraha>& Lines = Drahy();
    const TTiskPar P = bench::Parametry(osaE, oblouky);
    const TGKodZdroj zdroj{{"G28", "#M104 S200"}, {"M30"}, "PLA", "koule.stl"};
    TGKodVysledek v;
    for (auto _ : state) {
        // v is overwritten every iteration; the counters below use the last result.
        v = oktra ? GenerujOktra(Lines, P, zdroj.Soubor) : GenerujGKod(Lines, P, zdroj);
        benchmark::DoNotOptimize(v.Text.data());
    }
    state.counters["nodes"] = double(Uzlu());
    // Counts newlines plus one, so a text ending in a newline counts one extra line.
    state.counters["lines"] = double(std::count(v.Text.begin(), v.Text.end(), '\n') + 1);
    state.counters["MB"] = double(v.Text.size()) / 1e6;
    // Items are iterations times nodes, so the reported rate is nodes written per second.
    state.SetItemsProcessed(int64_t(state.iterations() * Uzlu()));
}

// Flags in order: Oktra writer, E axis, arcs, sliced sphere; Mfunkce uses neither E axis nor arcs.
void BM_GKodMfunkce(benchmark::State& s) { Spust(s, false, false, false); }
void BM_GKodOsaE(benchmark::State& s) { Spust(s, false, true, false); }
void BM_GKodOsaEOblouky(benchmark::State& s) { Spust(s, false, true, true); }
void BM_Oktra(benchmark::State& s) { Spust(s, true, false, false); }
void BM_RezGKodOsaE(benchmark::State& s) { Spust(s, false, true, false, true); }
void BM_RezGKodOsaEOblouky(benchmark::State& s) { Spust(s, false, true, true, true); }
void BM_RezOktra(benchmark::State& s) { Spust(s, true, false, false, true); }

}  // namespace

BENCHMARK(BM_GKodMfunkce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GKodOsaE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GKodOsaEOblouky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Oktra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RezGKodOsaE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RezGKodOsaEOblouky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RezOktra)->Unit(benchmark::kMillisecond);
