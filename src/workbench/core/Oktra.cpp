/*
 * Writes the simulation dialect. GenerujOktra first checks the parameters, the paths and the
 * memory, then passes every path node through TOktraZapis::ZapisPohyb. That method appends at most
 * one move line and adds lengths, time and maxima to the writer's fields. A layer header is
 * written when a path's layer reaches CitacVrstev, and the extruder-off text is written after a
 * path unless the next path is a working move. After the walk the figures are checked, and only
 * then are the statistics appended to the head text and the head handed to the output.
 */
#include "workbench/core/Oktra.h"

#include "platform/Format.h"

#include <cmath>

namespace core {

using platform::AppendFixed;
using platform::Format;

namespace {

constexpr double eps = 1e-7;

// "%-8.3f"
void AppendPole(std::string& s, double v)
{
    // Pads on the right to 8 characters; a longer number is not cut. Example: 12.5 becomes
    // "12.500" plus two spaces.
    const size_t zacatek = s.size();
    PridejFixed(s, v, 3);
    const size_t delka = s.size() - zacatek;
    if (delka < 8) s.append(8 - delka, ' ');
}

}  // namespace

std::string KontrolaOktra(const TTiskPar& P)
{
    return KontrolaPosuvu(P);
}

TOktraZapis::TOktraZapis(const TTiskPar& P, std::string& out) : Par(P), Out(out) {}

void TOktraZapis::ZapisPohyb(int G, double X, double Y, double Z)
{
    const double dx = X - cx, dy = Y - cy;
    const double dxy = std::sqrt(dx * dx + dy * dy);
    DelkaXY += dxy;
    double L = dxy;
    const double dz = Z - cz;
    // A move with both XY and Z motion uses its 3D length for time at feed F, and only its XY part
    // goes into DelkaXY. A pure Z move adds to DelkaZ and gets its time at PosuvZ here, while its
    // L stays about 0.
    if (dxy > eps && std::fabs(dz) > eps) {
        L = std::sqrt(dxy * dxy + dz * dz);
    } else if (std::fabs(dz) > eps) {
        DelkaZ += std::fabs(dz);
        Cas += std::fabs(dz) / Par.PosuvZ * 60;
    }
    // An axis that moved by eps or less keeps its old value.
    const bool zx = std::fabs(dx) > eps, zy = std::fabs(dy) > eps, zz = std::fabs(dz) > eps;
    if (zx) cx = X;
    if (zy) cy = Y;
    if (zz) cz = Z;
    const int F = PosuvBloku(Par, DelkaVrstvy, CitacVrstev, G, zx || zy);
    // When no axis moved by more than eps, no line is written and the extruder state is left
    // unchanged.
    if (!zx && !zy && !zz) return;
    // Ezap goes out just before the first G1 move that actually travels, not at the start of a
    // path.
    if (G == 1 && L > eps && !Extruder) {
        Extruder = true;
        Out += Par.Ezap;
        Out += '\n';
    }
    // L in mm over F in mm/min, times 60, gives seconds. Example: L 10 at F 1200 adds 0.5 s.
    Cas += L / F * 60;
    std::string& s = Out;
    s += "G0";
    s += static_cast<char>('0' + G);
    s += " X";
    AppendPole(s, X);
    s += " Y";
    AppendPole(s, Y);
    s += " Z";
    // Only the written Z is shifted by PosunZ. cz keeps the unshifted height, so the motion tests
    // compare unshifted values.
    AppendPole(s, Z + Par.PosunZ);
    s += " ( T:";
    PridejFixed(s, Cas, 1);
    s += " [s], Dxy:";
    Nejvetsi(MaxDxy, L);
    PridejFixed(s, L, 3);
    s += " [mm] )\n";
}

std::string KontrolaZapisuOktra(const TOktraZapis& w)
{
    if (std::string chyba = KontrolaSouctu(w.DelkaXY + w.DelkaZ, w.Cas); !chyba.empty()) return chyba;
    if (!Zapisatelne(w.MaxDelkaVrstvy, 3)) return ZpravaDelkaVrstvy;
    if (!Zapisatelne(w.MaxDxy, 3)) return ZpravaDelkaDrahy;
    return {};
}

std::vector<std::string> StatistikaOktra(double delka, double cas)
{
    const long long m = platform::RoundHalfEven(cas / 60);
    return {Format("( Delka drahy pojezdu hlavy:  %9.0f [mm] )", delka),
            Format("( Predpokladana doba tisku:    %5.2d:%.2d [hod:min] )", m / 60, m % 60)};
}

TGKodVysledek GenerujOktra(const std::vector<TDraha>& Lines, const TTiskPar& P, const std::string& soubor,
                           const TInfoVrstvy& info)
{
    // Size estimate: 4096 bytes, plus 96 bytes per node and 64 per path. Example: two paths of 100
    // nodes give 4096 + 2 × (9600 + 64) = 23424.
    size_t odhad = 4096;
    for (const TDraha& d : Lines) odhad += d.Uzly.size() * 96 + 64;
    return DoTextu(odhad, [&](TVystupGKodu& vystup) { return GenerujOktra(Lines, P, soubor, vystup, info); });
}

TGKodVysledek GenerujOktra(const std::vector<TDraha>& Lines, const TTiskPar& P, const std::string& soubor,
                           TVystupGKodu& vystup, const TInfoVrstvy& info, const TPametGKodu& pamet)
{
    TGKodVysledek v;
    if (!MaDrahy(Lines)) return v;
    v.Chyba = KontrolaOktra(P);
    if (v.Chyba.empty()) v.Chyba = KontrolaDrah(Lines, P);
    if (v.Chyba.empty()) v.Chyba = KontrolaPametiGKodu(Lines, P, true, pamet);
    if (!v.Chyba.empty()) {
        v.Stav = TGKodVysledek::Odmitnuto;
        return v;
    }

    TKusyGKodu kusy(vystup, pamet);
    std::string& out = kusy.Buf;
    auto radek = [&](const std::string& r) {
        out += r;
        out += '\n';
    };
    // The statistics follow the first line at the end.
    std::string hlava = Format("( Program %s)", JmenoSouboru(soubor)) + "\n";
    out += '\n';
    radek(Format("( Pracovni posuv   = %4.d [mm/min] )", P.PosuvXY));
    radek(Format("( Rychloposuv v XY = %4.d [mm/min] )", P.RychlXY));
    radek(Format("( Rychloposuv v Z  = %4.d [mm/min] )", P.PosuvZ));
    out += '\n';

    TOktraZapis w(P, out);
    const TBod3f& p0 = Lines.front().Uzly.front();
    w.cx = p0.X;
    w.cy = p0.Y;
    // cz starts 1e-6 below the first node, which is more than eps. The opening G0 therefore always
    // sees a Z move and writes a line even though X and Y are unchanged.
    w.cz = static_cast<double>(p0.Z) - 0.000001;

    try {
        for (size_t t = 0; t < Lines.size(); ++t) {
            const TDraha& d = Lines[t];
            // CitacVrstev becomes Vrstva + 1, so later paths of the same layer write no second
            // header. A gap in the layer numbers (1, then 3) writes a header only for 3.
            if (d.Vrstva >= w.CitacVrstev) {
                w.DelkaVrstvy = DelkaVrstvy(Lines, t);
                Nejvetsi(w.MaxDelkaVrstvy, w.DelkaVrstvy);
                out += "( vrstva ";
                out += std::to_string(d.Vrstva);
                out += ", Z = ";
                AppendFixed(out, d.Z, 3);
                out += ", delka vrstvy = ";
                AppendFixed(out, w.DelkaVrstvy, 3);
                out += " [mm] )\n";
                if (info) info(TextVrstvy(d.Z));
                w.CitacVrstev = d.Vrstva + 1;
            }
            for (size_t i = 0; i < d.Uzly.size(); ++i) {
                const TBod3f& b = d.Uzly[i];
                // The first node is reached by G0. The call with the path's G right after finds no
                // axis moved, so it writes nothing.
                if (t == 0 && i == 0) w.ZapisPohyb(0, b.X, b.Y, b.Z);
                w.ZapisPohyb(d.G, b.X, b.Y, b.Z);
                kusy.Odevzdej(d.Vrstva);
            }
            // Consecutive working paths share one Ezap/Evyp pair. Evyp is written after the last
            // path, or before a path whose G is 0.
            if (w.Extruder && !(t + 1 < Lines.size() && Lines[t + 1].G != 0)) {
                w.Extruder = false;
                radek(P.Evyp);
            }
        }
        // The final empty line: the text ends in a line break.

        v.Chyba = KontrolaZapisuOktra(w);
        // Dokonci runs only when the figures pass. An EPamet thrown from the walk or from Dokonci
        // becomes the error text.
        if (v.Chyba.empty()) kusy.Dokonci(w.CitacVrstev - 1);
    } catch (const EPamet& e) {
        v.Chyba = e.what();
    }
    if (!v.Chyba.empty()) {
        v.Stav = TGKodVysledek::Odmitnuto;
        return v;
    }

    // The statistics need the finished totals, so the head can only be handed over after the walk.
    for (const std::string& r : StatistikaOktra(w.DelkaXY + w.DelkaZ, w.Cas)) {
        hlava += r;
        hlava += '\n';
    }
    vystup.Hlava(std::move(hlava));
    v.Stav = TGKodVysledek::Hotovo;
    return v;
}

}  // namespace core
