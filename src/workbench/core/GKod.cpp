/*
 * Turns the head-path list into G-code text. GenerujGKod first refuses bad feeds, unwritable
 * coordinates or a job too big for memory. It then drives one TGKodZapis through the start code, a
 * first positioning move, each layer's comment and node blocks, the end code and a settings
 * record. TGKodZapis keeps the shared state: the current and last-written point, feed, extruder
 * state and running totals, and it writes into the buffer of a TKusyGKodu. That buffer is handed
 * piece by piece to a TVystupGKodu, with memory checked at each hand-over. The header comment and
 * the statistics are known only at the end, so they go to the output last, through Hlava, which
 * puts them in front.
 */
#include "workbench/core/GKod.h"

#include "platform/Format.h"
#include "workbench/core/Kontury.h"
#include "workbench/core/Oblouky.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace core {

using platform::AppendFixed;
using platform::Format;
using platform::GeneralToText;

namespace {

// "%.*d": at least `sirka` digits, a minus sign before the zeros.
void AppendCislo(std::string& s, long long n, int sirka)
{
    char tmp[24];
    const bool neg = n < 0;
    // Negating in unsigned arithmetic keeps LLONG_MIN from overflowing. For example, n = -5 with
    // sirka 3 gives "-005".
    const unsigned long long m = neg ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, m);
    const int len = static_cast<int>(r.ptr - tmp);
    if (neg) s += '-';
    if (len < sirka) s.append(static_cast<size_t>(sirka - len), '0');
    s.append(tmp, static_cast<size_t>(len));
}

// A width of 1 means no zero padding.
void AppendInt(std::string& s, long long n) { AppendCislo(s, n, 1); }

// The value a reader gets from v written with three decimals.
double Zapsano(double v)
{
    // Round-trips through the same formatting the writer uses. For example, 1.23456 is written as
    // "1.235" and read back as 1.235. If parsing fails, v itself is returned.
    std::string s;
    PridejFixed(s, v, 3);
    double r = v;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return r;
}

// An R word no smaller than half the chord between the written start and
// end, or a strict reader finds no centre: R itself when it is, else the
// next thousandth that is.
double RNaTetive(double R, double sx, double sy, double ex, double ey)
{
    const double pul = Vzdalenost(Zapsano(sx), Zapsano(sy), Zapsano(ex), Zapsano(ey)) / 2;
    // The negated test also returns R unchanged when either value is NaN.
    if (!(Zapsano(R) < pul)) return R;
    // For example, pul = 2.0004 gives ceil(2000.4)/1000 = 2.001. The loop covers the case where
    // the written form of r still rounds below pul.
    double r = std::ceil(pul * 1000) / 1000;
    while (Zapsano(r) < pul) r += 0.001;
    return r;
}

// The material figure in cm3, one expression for the check and the writer.
// The filament length first: a product of all factors at once overflows
// where the figure itself is finite.
double SpotrebaMaterialu(double Ecelkem, const TTiskPar& P)
{
    // Ecelkem * KoefMat / 1000 is the filament length in metres, the same figure the statistics
    // print in [m]. Metres times a cross-section π·D²/4 in mm² gives cm3, because 1 m·mm² = 1000
    // mm³.
    return Ecelkem * P.KoefMat / 1000 * (std::numbers::pi * P.Dmat * P.Dmat / 4);
}

}  // namespace

void PridejFixed(std::string& s, double v, int decimals)
{
    static constexpr double mocniny[] = {1, 10, 100, 1000};
    const double a = std::fabs(v);
    // The negated comparison also sends NaN and infinities to the reference formatter.
    if (!(a < 1e9) || decimals < 0 || decimals > 3) {
        AppendFixed(s, v, decimals);
        return;
    }
    const double t = a * mocniny[decimals];  // within t * 1.2e-16 of the exact product
    const double n = std::floor(t);
    // The signed distance of the scaled value from the half between n and n+1 decides which way it
    // rounds.
    const double odPuly = t - n - 0.5;
    // Near a half the product's rounding or the 18-digit decimal form of the
    // value may decide: leave those to the reference.
    if (std::fabs(odPuly) <= t * 1e-15) {
        AppendFixed(s, v, decimals);
        return;
    }
    // For example, v = -2.3456 with 3 decimals: t = 2345.6, n = 2345, odPuly = 0.1, so m = 2346
    // and the text is "-2.346".
    unsigned long long m = static_cast<unsigned long long>(n) + (odPuly > 0 ? 1 : 0);
    const bool minus = v < 0 && m != 0;  // no minus sign on a value that rounds to zero
    char tmp[32];
    // Digits are built backwards from the buffer's end. The largest case, under 1e9 with 3
    // decimals, needs 13 digits plus a point and a sign, which fits in 32 bytes.
    char* p = tmp + sizeof tmp;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (minus) *--p = '-';
    s.append(p, static_cast<size_t>(tmp + sizeof tmp - p));
}

// A text ending in '\n' yields a trailing empty line, and an empty text yields one empty line.
std::vector<std::string> RozdelRadky(std::string_view text)
{
    std::vector<std::string> r;
    size_t zacatek = 0;
    for (;;) {
        const size_t konec = text.find('\n', zacatek);
        if (konec == std::string_view::npos) {
            r.emplace_back(text.substr(zacatek));
            return r;
        }
        r.emplace_back(text.substr(zacatek, konec - zacatek));
        zacatek = konec + 1;
    }
}

std::vector<std::string> TGKodVysledek::Radky() const
{
    // Only a finished result has lines; a refused or empty one gives none.
    if (Stav != Hotovo) return {};
    return RozdelRadky(Text);
}

void TTextGKodu::Telo(std::string&& kus)
{
    // A piece bigger than the room made ready becomes the text itself.
    if (text_.empty() && text_.capacity() < kus.size()) text_ = std::move(kus);
    else text_ += kus;
}

// Inserting at the front shifts the whole text, so it is meant for the one header written at the
// end.
void TTextGKodu::Hlava(std::string&& text) { text_.insert(0, text); }

TGKodVysledek DoTextu(std::size_t rezerva, const std::function<TGKodVysledek(TVystupGKodu&)>& generuj)
{
    std::string text;
    TTextGKodu vystup(text, rezerva);
    TGKodVysledek v = generuj(vystup);
    // The text is moved into the result only on success; otherwise it is dropped with the local
    // string.
    if (v.Stav == TGKodVysledek::Hotovo) v.Text = std::move(text);
    return v;
}

std::uint64_t PocetKoncu(std::string_view s)
{
    std::uint64_t n = 0;
    const char* end = s.data() + s.size();
    // memchr jumps to each line break, and ++p resumes the search after it.
    for (const char* p = s.data(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p) ++n;
    return n;
}

void TKusyVystupu::Telo(std::string&& kus)
{
    Bajtu += kus.size();
    Koncu += PocetKoncu(kus);
    Kusy.push_back(std::move(kus));
}

// Keeps the same byte and line counts as Telo, but puts the piece before all the others.
void TKusyVystupu::Hlava(std::string&& text)
{
    Bajtu += text.size();
    Koncu += PocetKoncu(text);
    Kusy.insert(Kusy.begin(), std::move(text));
}

namespace {

// The digits of n.
std::uint64_t Cislic(long long n)
{
    // The minus sign counts as a digit. For example, -123 gives 4.
    std::uint64_t d = n < 0 ? 2 : 1;
    for (unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n; m >= 10; m /= 10) ++d;
    return d;
}

// The shortest a block or move line of each dialect can be: "G01 X0.000   ( T:0.0 )"
// and "G01 X0.000    Y0.000    Z0.000    ( T:0.0 [s], Dxy:0.000 [mm] )".
constexpr std::uint64_t NejkratsiBlok = 22 + 1;
// The +1 counts each line's break.
constexpr std::uint64_t NejkratsiPohyb = 63 + 1;

}  // namespace

// Gives a lower bound, not an exact size. It counts each new layer's comment once and one shortest
// block for every pair of consecutive nodes that moves more than prah on some axis.
TOdhadGKodu OdhadGKodu(const std::vector<TDraha>& Lines, const TTiskPar& P, bool oktra)
{
    TOdhadGKodu r;
    if (!MaDrahy(Lines)) return r;
    const TKomentar k = KomentarStylu(P.Koment);
    // Beside its number a layer comment holds at least its texts and two
    // figures of three decimals.
    const std::uint64_t komentar =
        oktra ? std::string_view("( vrstva , Z = 0.000, delka vrstvy = 0.000 [mm] )\n").size()
              : std::strlen(k.Otevri) + std::strlen(k.Zavri) + std::string_view(" vrstva , Z = 0.000, delka vrstvy = 0.000 \n").size();
    // Block numbers add at least 7 bytes to each block of the first dialect.
    const std::uint64_t blok = oktra ? NejkratsiPohyb : NejkratsiBlok + (P.RadkyNC ? 7 : 0);
    // An axis a writer takes as moved: by more than a thousandth in the
    // printer's, more than eps in the other's (where the current point may
    // lag a node by eps).
    const double prah = oktra ? 2e-7 : 0.001;
    auto pohyb = [prah](const TBod3f& a, const TBod3f& b) {
        return std::fabs(double(b.X) - double(a.X)) > prah || std::fabs(double(b.Y) - double(a.Y)) > prah ||
               std::fabs(double(b.Z) - double(a.Z)) > prah;
    };
    const bool oblouky = !oktra && P.ProklObl;
    int citac = 1;
    for (const TDraha& d : Lines) {
        // Mirrors GenerujGKod's layer counter: a comment starts only when the layer number reaches
        // the counter. For example, layers 1, 1, 2 give comments at the first and third entries.
        if (d.Vrstva >= citac) {
            r.Bajty += komentar + Cislic(d.Vrstva);
            ++r.Radky;
            citac = d.Vrstva + 1;
        }
        std::uint64_t bloku = 0;
        for (size_t i = 1; i < d.Uzly.size(); ++i)
            if (pohyb(d.Uzly[i - 1], d.Uzly[i])) ++bloku;
        // With arcs, a whole path may become one arc block, so at most one block per path can be
        // promised.
        if (oblouky) bloku = std::min<std::uint64_t>(bloku, 1);
        r.Bajty += bloku * blok;
        r.Radky += bloku;
    }
    return r;
}

std::string ZpravaPametiGKodu(std::uint64_t radku, std::uint64_t potreba, std::uint64_t rozpocet)
{
    // The count is capped at LLONG_MAX because it is passed as a signed number.
    return Format("Nedostatek paměti: G-kód o nejméně %d řádcích by zabral nejméně %d MB, k dispozici je %d MB.",
                  static_cast<long long>(std::min<std::uint64_t>(radku, LLONG_MAX)), MBNahoru(potreba),
                  MBDolu(rozpocet));
}

std::string ZpravaZastaveniGKodu(int vrstva, std::uint64_t rozpocet)
{
    return Format("Nedostatek paměti: G-kód by ve vrstvě %d přesáhl dostupnou paměť (%d MB), jeho generování "
                  "bylo zastaveno.",
                  static_cast<long long>(vrstva), MBDolu(rozpocet));
}

std::string KontrolaPametiGKodu(const std::vector<TDraha>& Lines, const TTiskPar& P, bool oktra,
                                const TPametGKodu& pamet)
{
    const TOdhadGKodu o = OdhadGKodu(Lines, P, oktra);
    // The line cost saturates at UINT64_MAX instead of wrapping when Radky × NaRadek would
    // overflow.
    const std::uint64_t potreba = Soucet(o.Bajty, o.Radky > UINT64_MAX / std::max<std::uint64_t>(pamet.NaRadek, 1)
                                                      ? UINT64_MAX
                                                      : o.Radky * pamet.NaRadek);
    if (potreba <= pamet.Rozpocet) return {};
    return ZpravaPametiGKodu(o.Radky, potreba, pamet.Rozpocet);
}

TKusyGKodu::TKusyGKodu(TVystupGKodu& vystup, const TPametGKodu& pamet) : vystup_(vystup), pamet_(pamet)
{
    // This is the same room Predej reserves again, and the same amount it counts for the next
    // piece.
    Buf.reserve(Kus + Kus / 8);
}

void TKusyGKodu::Predej(int vrstva, bool posledni)
{
    // bajtu_ holds every byte handed over so far; it does not include the piece still being
    // filled.
    bajtu_ += Buf.size();
    // Lines are counted only where the output keeps something for each.
    if (pamet_.NaRadek) radku_ += PocetKoncu(Buf);
    // The next piece, and what the output keeps for the lines so far.
    const std::uint64_t radky =
        radku_ > UINT64_MAX / std::max<std::uint64_t>(pamet_.NaRadek, 1) ? UINT64_MAX : radku_ * pamet_.NaRadek;
    const std::uint64_t potreba = Soucet(radky, posledni ? 0 : Kus + Kus / 8);
    // With Zbyva, the measured room must still cover the kept lines and the next piece. Without
    // it, everything handed over plus that must stay within Rozpocet. The throw comes before the
    // hand-over, so the failing piece never reaches the output.
    if (pamet_.Zbyva ? pamet_.Zbyva() < potreba : Soucet(bajtu_, potreba) > pamet_.Rozpocet)
        throw EPamet(ZpravaZastaveniGKodu(vrstva, pamet_.Rozpocet));
    vystup_.Telo(std::move(Buf));
    // Assigning a fresh string leaves Buf surely empty, since a moved-from string's contents are
    // unspecified.
    Buf = std::string();
    if (!posledni) Buf.reserve(Kus + Kus / 8);
}

bool MaDrahy(const std::vector<TDraha>& Lines)
{
    // Only the first entry's nodes are looked at.
    return !Lines.empty() && !Lines.front().Uzly.empty();
}

std::string KontrolaPosuvu(const TTiskPar& P)
{
    // Each feed must be at least 1: PosuvXY and PosuvZ are divisors in PosuvBloku and ZapisBlok,
    // and all three become F words.
    if (P.PosuvXY < 1) return ZpravaPosuvXY;
    if (P.PosuvZ < 1) return ZpravaPosuvZ;
    if (P.RychlXY < 1) return ZpravaRychlXY;
    return {};
}

std::string KontrolaGKodu(const TTiskPar& P)
{
    std::string chyba = KontrolaPosuvu(P);
    if (!chyba.empty()) return chyba;
    // A non-finite material factor is blamed on the filament diameter when that diameter is at
    // most 1e-7.
    if (P.OsaE && !std::isfinite(P.KoefMat)) return P.Dmat <= 1e-7 ? ZpravaDmat : ZpravaKoefMat;
    if (P.OsaE && !(P.KoefMat > 0)) return ZpravaKoefMatKladny;
    return {};
}

void Nejvetsi(double& m, double v)
{
    // !(v <= m) is true for v > m and also for a NaN v, so a NaN enters m and then stays there.
    // For example, m = 3 and v = NaN leaves m as NaN.
    if (!std::isnan(m) && !(v <= m)) m = v;  // a NaN stays, to be refused
}

double MezZapisu(int desetin)
{
    // The limit shrinks tenfold per decimal, so the written text stays within a bounded width.
    // Decimals outside 0–3 are clamped; for example, 3 decimals give 1e12.
    static constexpr double meze[] = {1e15, 1e14, 1e13, 1e12};
    return meze[std::clamp(desetin, 0, 3)];
}

bool Zapisatelne(double v, int desetin) { return std::fabs(v) < MezZapisu(desetin); }

std::string KontrolaDrah(const std::vector<TDraha>& Lines, const TTiskPar& P)
{
    for (const TDraha& d : Lines) {
        const bool uroven = Zapisatelne(d.Z, 3);
        for (const TBod3f& u : d.Uzly) {
            const bool xy = Zapisatelne(u.X, 3) && Zapisatelne(u.Y, 3);
            if (!xy || !uroven || !Zapisatelne(u.Z, 3)) {
                // Levels that fit and a node that does not: the lift took it out.
                return xy && uroven ? ZpravaZdvihZ : ZpravaVelikostModelu;
            }
            // The level is checked again as written, with the PosunZ offset added.
            if (!Zapisatelne(u.Z + P.PosunZ, 3)) return ZpravaPosunZ;
        }
    }
    return {};
}

std::string KontrolaSouctu(double delka, double cas)
{
    // The total length is printed with no decimals and the time with one, matching the statistics
    // and the T: words.
    if (!Zapisatelne(delka, 0)) return ZpravaDelkaDrahy;
    if (!Zapisatelne(cas, 1)) return ZpravaDobaTisku;
    return {};
}

std::string KontrolaFilamentu(double Ecelkem, double maxE, const TTiskPar& P)
{
    if (!P.OsaE) return {};
    // MaxE bounds every E word, which is written with three decimals.
    if (!Zapisatelne(maxE, 3)) return ZpravaSlovoE;
    if (!Zapisatelne(Ecelkem * P.KoefMat / 1000, 3)) return ZpravaFilament;
    if (!Zapisatelne(SpotrebaMaterialu(Ecelkem, P), 3)) return ZpravaSpotreba;
    return {};
}

std::string KontrolaZapisu(const TGKodZapis& w)
{
    // Runs after writing, on the totals that the statistics and layer comments print.
    if (std::string chyba = KontrolaSouctu(w.DelkaXY + w.DelkaZ, w.Cas); !chyba.empty()) return chyba;
    if (!Zapisatelne(w.MaxDelkaVrstvy, 3)) return ZpravaDelkaVrstvy;
    return KontrolaFilamentu(w.Ecelkem, w.MaxE, w.Par);
}

int PosuvBloku(const TTiskPar& P, double delkaVrstvy, int citacVrstev, int G, bool xy)
{
    int F = P.PosuvXY;
    // When a whole layer at PosuvXY would take less than MinCas seconds, the feed is lowered so
    // the layer lasts MinCas. For example, PosuvXY 1200, MinCas 10 and a 100 mm layer take 5 s, so
    // F = round(6000/10) = 600.
    if (P.MinCas >= 1 && P.MinCas > delkaVrstvy * 60 / P.PosuvXY)
        F = static_cast<int>(platform::RoundHalfEven(delkaVrstvy * 60 / P.MinCas));
    // The counter is 2 while layer 1 is written, because ZapisVrstvu sets it to the layer number
    // plus 1.
    if (citacVrstev == 2 && P.Pomalu1) F = F / 2;
    // A layer of a few hundredths of a millimetre must not stop the head.
    if (F < 1) F = 1;
    if (G == 0) F = P.RychlXY;
    // A block with no X or Y word is a Z move at PosuvZ, even when it is a travel.
    if (!xy) F = P.PosuvZ;
    return F;
}

std::string TextVrstvy(double Z)
{
    return Format("  Generuji dráhy hlavy pro vrstvu Z: %1.3f", Z);
}

std::string JmenoSouboru(std::string_view soubor)
{
    // Both slash kinds count as separators.
    const size_t p = soubor.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? soubor : soubor.substr(p + 1));
}

std::string_view Orizni(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

double DelkaVrstvy(const std::vector<TDraha>& Lines, size_t t)
{
    double sum = 0;
    const int vrstva = Lines[t].Vrstva;
    // Sums the printing lengths from t to the end of the run with the same layer number, so t
    // should be the layer's first entry. Travels (G 0) are left out.
    for (size_t i = t; i < Lines.size() && Lines[i].Vrstva == vrstva; ++i)
        if (Lines[i].G == 1) sum += Lines[i].Delka;
    return sum;
}

TKomentar KomentarStylu(int Koment)
{
    switch (Koment) {
    case 2: return {"/", ""};
    case 3: return {"(", ")"};
    case 4: return {";", ""};
    // Style 1 and any unknown value give the apostrophe.
    default: return {"'", ""};
    }
}

TGKodZapis::TGKodZapis(const TTiskPar& P, std::string& out)
    : Par(P), Out(out), Kom(KomentarStylu(P.Koment))
{
    // buf_ is reused by every block, so it is reserved once.
    buf_.reserve(128);
}

void TGKodZapis::Cislo(std::string& s)
{
    if (!Par.RadkyNC) return;
    // A 32-bit counter that wraps instead of overflowing.
    CisloBloku = static_cast<std::int32_t>(static_cast<std::uint32_t>(CisloBloku) +
                                           static_cast<std::uint32_t>(Par.KrokNC));
    s += 'N';
    AppendCislo(s, CisloBloku, SirkaCisla);
    s += ' ';
}

void TGKodZapis::CislovanyRadek(std::string_view text)
{
    Cislo(Out);
    Out += text;
    Out += '\n';
}

void TGKodZapis::Radek(std::string_view s)
{
    Out += s;
    Out += '\n';
}

void TGKodZapis::Komentar(std::string_view text)
{
    Out += Kom.Otevri;
    Out += text;
    Out += Kom.Zavri;
    Out += '\n';
}

void TGKodZapis::ZapisBlok(int G, double x, double y, double z, double Delka)
{
    // A travel first ends extrusion. With an E axis no off line is needed, because a travel simply
    // has no E word.
    if (G == 0 && ExtruderZap) {
        ExtruderZap = false;
        if (!Par.OsaE) CislovanyRadek(Par.Evyp);
    }
    const double dX = x - X, dY = y - Y, dZ = z - Z;
    // For G0 and G1 the XY length is measured here. For arcs the caller's arc length is kept.
    if (G <= 1) Delka = std::sqrt(dX * dX + dY * dY);
    DelkaXY += Delka;
    const double adZ = std::fabs(dZ);
    // A move in both XY and Z gets its 3D length. A pure Z move goes into DelkaZ and the time at
    // PosuvZ instead.
    if (Delka > 1e-7 && adZ > 1e-7) {
        Delka = std::sqrt(Delka * Delka + dZ * dZ);
    } else if (adZ > 0.001) {
        DelkaZ += adZ;
        Cas += adZ / Par.PosuvZ * 60;
    }

    std::string& w = buf_;
    w.clear();
    // An axis is written only when it moved by more than 0.001. ZapsaneX and ZapsaneY then keep
    // what a reader actually has.
    const bool xw = std::fabs(dX) > 0.001, yw = std::fabs(dY) > 0.001;
    if (xw) { w += " X"; PridejFixed(w, x, 3); }
    if (yw) { w += " Y"; PridejFixed(w, y, 3); }
    if (G <= 1) {
        if (adZ > 0.001) { w += " Z"; PridejFixed(w, z + Par.PosunZ, 3); }
    } else if (Par.ParamIJ) {
        w += " I"; PridejFixed(w, I, 3);
        w += " J"; PridejFixed(w, J, 3);
    } else {
        R = RNaTetive(R, ZapsaneX, ZapsaneY, xw ? x : ZapsaneX, yw ? y : ZapsaneY);
        w += " R"; PridejFixed(w, R, 3);
    }
    if (xw) ZapsaneX = x;
    if (yw) ZapsaneY = y;
    X = x;
    Y = y;
    // Arcs keep the level, so only linear moves change Z.
    if (G <= 1) Z = z;

    const int F = PosuvBloku(Par, DelkaVrstvy, CitacVrstev, G, xw || yw);

    // Extrusion starts only on a printing move that actually has length.
    if (G > 0 && Delka > 1e-7) {
        if (!ExtruderZap) {
            ExtruderZap = true;
            if (Par.OsaE) {
                // With an E axis, G92 E0 restarts the count, so each E word is the length since
                // that reset times KoefMat.
                EodNuly = 0;
                CislovanyRadek("G92 E0");
            } else {
                CislovanyRadek(Par.Ezap);
                if (Par.PouzitE) {
                    Cislo(Out);
                    Out += "E_VEL=";
                    // Scales the extruder speed to the block's feed. For example, Evel 100, F 600
                    // and PosuvXY 1200 give 50. The product is taken in long long to stay clear of
                    // int overflow.
                    const long long soucin = static_cast<long long>(Par.Evel) * F;
                    AppendInt(Out, platform::RoundHalfEven(static_cast<double>(soucin) / Par.PosuvXY));
                    Out += '\n';
                }
            }
        }
        if (Par.OsaE) {
            EodNuly += Delka;
            Ecelkem += Delka;
            const double E = EodNuly * Par.KoefMat;
            Nejvetsi(MaxE, std::fabs(E));
            w += " E";
            PridejFixed(w, E, 3);
        }
    }

    // A block with no words is not written and adds no time. Extruder lines written above remain.
    if (w.empty()) return;
    Cas += Delka / F * 60;
    // F is modal, so it is written only when it changes.
    if (F != PosledniPosuv) {
        w += " F";
        AppendInt(w, F);
        PosledniPosuv = F;
    }
    std::string& s = Out;
    Cislo(s);
    s += "G0";
    // G is 0 to 3, giving G00 to G03.
    s += static_cast<char>('0' + G);
    s += w;
    s += "   ( T:";
    // T: is the running total time, not this block's time.
    PridejFixed(s, Cas, 1);
    s += " )\n";
}

namespace {

// Start and end code: trimmed, empty lines dropped, "#" lines numbered.
void ZapisKod(TGKodZapis& w, const std::vector<std::string>& radky)
{
    for (const std::string& r : radky) {
        std::string_view s = Orizni(r);
        if (s.empty()) continue;
        // With block numbers on, a leading '#' asks for a numbered line; the '#' itself is
        // dropped.
        if (w.Par.RadkyNC && s.front() == '#')
            w.CislovanyRadek(Orizni(s.substr(1)));
        else
            w.Radek(std::string(s));
    }
}

void ZaznamParametru(TGKodZapis& w, const std::string& profil)
{
    const TTiskPar& P = w.Par;
    w.Komentar(" parametry nastaveni");
    auto text = [&](const char* klic, const std::string& v) {
        w.Komentar(std::string(" ") + klic + "=" + v);
    };
    // Real values use the general text form.
    auto real = [&](const char* klic, double v) { text(klic, GeneralToText(v)); };
    auto cele = [&](const char* klic, long long v) { text(klic, std::to_string(v)); };
    text("Profil", profil);
    real("TlVrstvy", P.TlVrstvy);
    cele("PosuvXY", P.PosuvXY);
    cele("PosuvZ", P.PosuvZ);
    cele("RychlXY", P.RychlXY);
    real("ZdvihZ", P.ZdvihZ);
    cele("MinCas", P.MinCas);
    real("PosunutiZ", P.PosunZ);
    if (P.OsaE) {
        real("Dmat", P.Dmat);
        real("Dtrysky", P.Dtrysky);
        real("TlSteny", P.TlSteny);
        real("NasMat", P.NasMat);
        real("KoefMat", P.KoefMat);
    } else {
        text("Ezap", P.Ezap);
        text("Evyp", P.Evyp);
        text("EzNC", P.EzNC);
        cele("Evel", P.Evel);
        cele("PouzitE", P.PouzitE);
    }
    real("TolSTL", P.TolSTL);
    real("TolNC", P.TolNC);
    text("StartNC", P.StartNC);
    text("KonecNC", P.KonecNC);
    cele("Pomalu1", P.Pomalu1);
    cele("Spirala", P.Spirala);
    cele("ProklObl", P.ProklObl);
    cele("ParamIJ", P.ParamIJ);
    real("PomerUsec", P.PomerUsec);
    real("MaxChybKr", P.MaxChybKr);
    real("MaxRadius", P.MaxRadius);
    w.Komentar(" Tiskova plocha: [" + GeneralToText(P.MinX) + ", " + GeneralToText(P.MinY) + "] x [" +
               GeneralToText(P.MaxX) + ", " + GeneralToText(P.MaxY) + "]");
}

void ZapisVrstvu(TGKodZapis& w, const std::vector<TDraha>& Lines, size_t t, const TInfoVrstvy& info)
{
    const TDraha& d = Lines[t];
    w.DelkaVrstvy = DelkaVrstvy(Lines, t);
    Nejvetsi(w.MaxDelkaVrstvy, w.DelkaVrstvy);
    std::string& s = w.Out;
    s += w.Kom.Otevri;
    s += " vrstva ";
    AppendInt(s, d.Vrstva);
    s += ", Z = ";
    // The layer comment uses the reference formatter for its level and length.
    AppendFixed(s, d.Z, 3);
    s += ", delka vrstvy = ";
    AppendFixed(s, w.DelkaVrstvy, 3);
    s += ' ';
    s += w.Kom.Zavri;
    s += '\n';
    if (info) info(TextVrstvy(d.Z));
    // Later entries of the same layer then fail the Vrstva >= CitacVrstev test and get no second
    // comment.
    w.CitacVrstev = d.Vrstva + 1;
}

void ZapisUzly(TGKodZapis& w, const TDraha& d, TKusyGKodu& kusy)
{
    const std::vector<TBod3f>& u = d.Uzly;
    const size_t n = u.size();
    if (n == 0) return;
    // The first node is reached from wherever the previous path ended, with this path's G. The 0
    // length is replaced for linear moves.
    w.ZapisBlok(d.G, u[0].X, u[0].Y, u[0].Z, 0);
    size_t o = 0;
    while (o < n) {
        // Gives the piece collector a chance to hand over before each node, tagged with the layer
        // for the stop message.
        kusy.Odevzdej(d.Vrstva);
        // An arc needs at least three nodes from o. ZapisOblouk returns the arc's end node, or a
        // value of 0 or less when it wrote none.
        if (w.Par.ProklObl && o + 2 < n) {
            const int e = ZapisOblouk(w, u, static_cast<int>(o));
            if (e > 0) {
                o = static_cast<size_t>(e);
                continue;
            }
        }
        if (o + 1 < n) w.ZapisBlok(d.G, u[o + 1].X, u[o + 1].Y, u[o + 1].Z, 0);
        ++o;
    }
}

}  // namespace

std::vector<std::string> StatistikaGKodu(const TGKodZapis& w)
{
    const TTiskPar& P = w.Par;
    const TKomentar& k = w.Kom;
    std::vector<std::string> out;
    out.push_back(Format("%s Delka drahy pojezdu hlavy:  %9.0f [mm]%s", k.Otevri, w.DelkaXY + w.DelkaZ, k.Zavri));
    // Time is rounded to whole minutes, half to even, then split. For example, 7530 s is 125.5
    // min, rounds to 126, and shows as 2:06.
    const long long m = platform::RoundHalfEven(w.Cas / 60);
    out.push_back(Format("%s Predpokladana doba tisku:    %5.2d:%.2d [hod:min]%s", k.Otevri, m / 60, m % 60,
                         k.Zavri));
    if (P.OsaE) {
        out.push_back(Format("%s Delka filamentu:            %9.3f [m]%s", k.Otevri, w.Ecelkem * P.KoefMat / 1000,
                             k.Zavri));
        out.push_back(Format("%s Spotreba materialu:         %9.3f [cm3]%s", k.Otevri,
                             SpotrebaMaterialu(w.Ecelkem, P), k.Zavri));
    }
    return out;
}

TGKodVysledek GenerujGKod(const std::vector<TDraha>& Lines, const TTiskPar& P, const TGKodZdroj& zdroj,
                          const TInfoVrstvy& info)
{
    // Room for the usual length of a block per node, untouched beyond what is written.
    size_t odhad = 4096 + P.StartNC.size() + P.KonecNC.size();
    for (const std::string& r : zdroj.StartNC) odhad += r.size() + 8;
    for (const std::string& r : zdroj.KonecNC) odhad += r.size() + 8;
    // Assumes about 80 bytes per node and 64 per path.
    for (const TDraha& d : Lines) odhad += d.Uzly.size() * 80 + 64;
    return DoTextu(odhad, [&](TVystupGKodu& vystup) { return GenerujGKod(Lines, P, zdroj, vystup, info); });
}

TGKodVysledek GenerujGKod(const std::vector<TDraha>& Lines, const TTiskPar& P, const TGKodZdroj& zdroj,
                          TVystupGKodu& vystup, const TInfoVrstvy& info, const TPametGKodu& pamet)
{
    TGKodVysledek v;
    if (!MaDrahy(Lines)) return v;
    // The checks run in order, and the first message found stops the job before anything is
    // written.
    v.Chyba = KontrolaGKodu(P);
    if (v.Chyba.empty()) v.Chyba = KontrolaDrah(Lines, P);
    if (v.Chyba.empty()) v.Chyba = KontrolaPametiGKodu(Lines, P, false, pamet);
    if (!v.Chyba.empty()) {
        v.Stav = TGKodVysledek::Odmitnuto;
        return v;
    }

    TKusyGKodu kusy(vystup, pamet);
    // The writer fills the collector's buffer directly, so every block passes through its
    // hand-over checks.
    std::string& out = kusy.Buf;
    TGKodZapis w(P, out);
    w.Komentar(" Program " + JmenoSouboru(zdroj.Soubor));
    // The statistics follow it at the end.
    std::string hlava = out;
    out.clear();
    // The body starts with an empty line, which separates it from the header prepended later.
    out += '\n';

    ZapisKod(w, zdroj.StartNC);
    if (!P.OsaE && P.PouzitE)
        w.CislovanyRadek(P.EzNC + " " + w.Kom.Otevri + "M-funkce pro rizeni rychlosti E z G-kodu" + w.Kom.Zavri);

    const TBod3f& p0 = Lines.front().Uzly.front();
    w.CitacVrstev = 1;
    w.X = p0.X;
    w.Y = p0.Y;
    // Starting 0.01 below the first node makes the first block's dZ exceed 0.001, so that block
    // writes a Z word.
    w.Z = static_cast<double>(p0.Z) - 0.01;
    w.ZapsaneX = w.X;
    w.ZapsaneY = w.Y;
    w.Cislo(out);
    out += "G01 X";
    AppendFixed(out, w.X, 3);
    out += " Y";
    AppendFixed(out, w.Y, 3);
    out += " F";
    // RychlXY is at least 1 once KontrolaPosuvu has passed.
    AppendInt(out, static_cast<unsigned>(P.RychlXY));
    out += '\n';

    try {
        for (size_t t = 0; t < Lines.size(); ++t) {
            const TDraha& d = Lines[t];
            if (d.Vrstva >= w.CitacVrstev) ZapisVrstvu(w, Lines, t, info);
            ZapisUzly(w, d, kusy);
            // Without an E axis, the off line follows the last printing stretch before a travel or
            // at the end. Clearing ExtruderZap keeps ZapisBlok from writing it again.
            if (!P.OsaE && w.ExtruderZap && (t + 1 == Lines.size() || Lines[t + 1].G == 0)) {
                w.ExtruderZap = false;
                w.CislovanyRadek(P.Evyp);
            }
        }

        ZapisKod(w, zdroj.KonecNC);
        out += '\n';
        ZaznamParametru(w, zdroj.Profil);
        // Removes the break ending the last settings comment.
        out.pop_back();  // no line break after the last line

        v.Chyba = KontrolaZapisu(w);
        // The final hand-over happens only when the totals can be written. The layer number given
        // is the last layer written.
        if (v.Chyba.empty()) kusy.Dokonci(w.CitacVrstev - 1);
    } catch (const EPamet& e) {
        // A memory stop from Predej becomes the refusal message.
        v.Chyba = e.what();
    }
    if (!v.Chyba.empty()) {
        v.Stav = TGKodVysledek::Odmitnuto;
        return v;
    }

    for (const std::string& r : StatistikaGKodu(w)) {
        hlava += r;
        hlava += '\n';
    }
    // The statistics follow the program comment in the header, ahead of the whole body.
    vystup.Hlava(std::move(hlava));
    v.Stav = TGKodVysledek::Hotovo;
    return v;
}

}  // namespace core
