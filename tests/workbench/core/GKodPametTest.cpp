// The G-code step under a memory limit: the least a listing takes is known
// before it is written, the text goes out in pieces of whole lines, and a
// listing that outgrows the room stops with its message and leaves nothing.
#include "GKodTest.h"
#include "workbench/core/Drahy.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/RezGeneratory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace core;
using gkodtest::ZakladniPar;

struct TTicho : TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
};

// The head paths of a sliced sphere and cube: many layers, travels with lifts.
const std::vector<TDraha>& Cesty()
{
    static const std::vector<TDraha> drahy = [] {
        const std::vector<TRezTeleso> modely{generatory::Koule(0, 0, 10, 10, 40, 80),
                                             generatory::Kvadr(20, 0, 0, 30, 10, 12)};
        TRezPar p;
        p.TlVrstvy = 0.02;
        p.TolSTL = 0.01;
        p.TolNC = 0;
        p.ZdvihZ = 0.5;
        p.Optimal = 1;
        TTicho t;
        std::vector<TDraha> L;
        VypoctiDrahy(modely, p, t, L);
        return L;
    }();
    return drahy;
}

// What an output got.
struct TZachyceno : TVystupGKodu {
    std::vector<std::string> Kusy;
    std::string Hlavicka;
    std::uint64_t Bajtu = 0;
    void Telo(std::string&& kus) override
    {
        Bajtu += kus.size();
        Kusy.push_back(std::move(kus));
    }
    void Hlava(std::string&& text) override { Hlavicka = std::move(text); }
    std::string Text() const
    {
        std::string s = Hlavicka;
        for (const std::string& k : Kusy) s += k;
        return s;
    }
};

struct TDialekt {
    const char* nazev;
    bool oktra;
    TTiskPar P;
};

std::vector<TDialekt> Dialekty()
{
    TTiskPar m = ZakladniPar();
    TTiskPar e = ZakladniPar();
    e.OsaE = true;
    e.RadkyNC = true;
    e.Koment = 3;
    // Arcs tried at every node, kept only on the smallest circles: the
    // listing stays long.
    TTiskPar a = e;
    a.ProklObl = true;
    a.MaxRadius = 1;
    return {{"printer, M-functions", false, m}, {"printer, E axis, numbered", false, e},
            {"printer with arcs", false, a}, {"Oktra", true, m}};
}

TGKodVysledek Generuj(const TDialekt& d, TVystupGKodu& v, const TPametGKodu& pamet)
{
    if (d.oktra) return GenerujOktra(Cesty(), d.P, "a.stl", v, {}, pamet);
    TGKodZdroj z;
    z.StartNC = {"G28"};
    z.KonecNC = {"M30"};
    z.Profil = "P";
    z.Soubor = "a.stl";
    return GenerujGKod(Cesty(), d.P, z, v, {}, pamet);
}

std::string CelyText(const TDialekt& d)
{
    if (d.oktra) return GenerujOktra(Cesty(), d.P, "a.stl").Text;
    TGKodZdroj z;
    z.StartNC = {"G28"};
    z.KonecNC = {"M30"};
    z.Profil = "P";
    z.Soubor = "a.stl";
    return GenerujGKod(Cesty(), d.P, z).Text;
}

TEST(GKodPamet, PiecesOfWholeLinesMakeTheListingAndTheLeastItTakesIsBelowIt)
{
    ASSERT_GT(Cesty().size(), 3000u);
    for (const TDialekt& d : Dialekty()) {
        SCOPED_TRACE(d.nazev);
        TZachyceno z;
        ASSERT_EQ(Generuj(d, z, {}).Stav, TGKodVysledek::Hotovo);
        const std::string text = CelyText(d);
        EXPECT_TRUE(z.Text() == text);
        ASSERT_GT(z.Kusy.size(), 1u) << "a listing of " << text.size() << " bytes in pieces";
        for (size_t i = 0; i + 1 < z.Kusy.size(); ++i) {
            ASSERT_FALSE(z.Kusy[i].empty());
            EXPECT_EQ(z.Kusy[i].back(), '\n') << "piece " << i;
            EXPECT_LT(z.Kusy[i].size(), 2 * TKusyGKodu::Kus);
        }
        const TOdhadGKodu o = OdhadGKodu(Cesty(), d.P, d.oktra);
        const auto radku = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        EXPECT_LE(o.Bajty, text.size());
        EXPECT_LE(o.Radky, radku);
        // A bound that tells: more than a third of the real figures (with
        // arcs only one block an entry is sure).
        if (!d.P.ProklObl || d.oktra) {
            EXPECT_GT(3 * o.Bajty, text.size()) << o.Bajty;
            EXPECT_GT(3 * o.Radky, radku) << o.Radky;
        }
    }
}

TEST(GKodPamet, ListingBeyondTheRoomIsRefusedBeforeWriting)
{
    for (const TDialekt& d : Dialekty()) {
        SCOPED_TRACE(d.nazev);
        const TOdhadGKodu o = OdhadGKodu(Cesty(), d.P, d.oktra);
        TPametGKodu pamet;
        pamet.NaRadek = 4;
        pamet.Rozpocet = o.Bajty + 4 * o.Radky - 1;
        TZachyceno z;
        const TGKodVysledek r = Generuj(d, z, pamet);
        EXPECT_EQ(r.Stav, TGKodVysledek::Odmitnuto);
        EXPECT_EQ(r.Chyba, ZpravaPametiGKodu(o.Radky, o.Bajty + 4 * o.Radky, pamet.Rozpocet));
        EXPECT_EQ(r.Chyba.rfind("Nedostatek paměti: G-kód o nejméně ", 0), 0u) << r.Chyba;
        EXPECT_TRUE(z.Kusy.empty());
        EXPECT_TRUE(z.Hlavicka.empty());
    }
}

// Counted against a budget of its own: a listing that fits is made whole, one
// a little larger stops at the piece that would pass it.
TEST(GKodPamet, ListingStopsWhenItOutgrowsTheBudget)
{
    for (const TDialekt& d : Dialekty()) {
        SCOPED_TRACE(d.nazev);
        const std::string text = CelyText(d);
        TPametGKodu pamet;
        pamet.Rozpocet = text.size() + 2 * TKusyGKodu::Kus;
        TZachyceno cela;
        EXPECT_EQ(Generuj(d, cela, pamet).Stav, TGKodVysledek::Hotovo);

        // Between the least it takes and what it takes.
        const std::uint64_t nejmene = OdhadGKodu(Cesty(), d.P, d.oktra).Bajty;
        ASSERT_LT(nejmene, text.size());
        pamet.Rozpocet = (nejmene + text.size()) / 2;
        TZachyceno z;
        const TGKodVysledek r = Generuj(d, z, pamet);
        EXPECT_EQ(r.Stav, TGKodVysledek::Odmitnuto);
        EXPECT_TRUE(z.Hlavicka.empty()) << "no head: the listing is not complete";
        EXPECT_LE(z.Bajtu, pamet.Rozpocet);
        EXPECT_GT(z.Bajtu + 3 * TKusyGKodu::Kus, pamet.Rozpocet) << "stopped at the piece that would pass it";
        EXPECT_NE(r.Chyba.find("přesáhl dostupnou paměť (" + std::to_string(pamet.Rozpocet >> 20) +
                               " MB), jeho generování bylo zastaveno."),
                  std::string::npos)
            << r.Chyba;
        EXPECT_EQ(r.Chyba.rfind("Nedostatek paměti: G-kód by ve vrstvě ", 0), 0u) << r.Chyba;
    }
}

// Measured: the room runs out while the text grows, the step stops at the
// next piece and names the layer it was writing.
TEST(GKodPamet, MeasuredRoomStopsTheListingAtTheNextPiece)
{
    for (const TDialekt& d : Dialekty()) {
        SCOPED_TRACE(d.nazev);
        const std::string text = CelyText(d);
        TZachyceno z;
        TPametGKodu pamet;
        pamet.Rozpocet = 700u << 20;
        pamet.NaRadek = 4;
        const std::uint64_t mez = text.size() / 3;
        pamet.Zbyva = [&z, mez] { return z.Bajtu >= mez ? 0 : std::uint64_t(1) << 40; };
        const TGKodVysledek r = Generuj(d, z, pamet);
        EXPECT_EQ(r.Stav, TGKodVysledek::Odmitnuto);
        EXPECT_TRUE(z.Hlavicka.empty());
        EXPECT_GE(z.Bajtu, mez);
        EXPECT_LT(z.Bajtu, mez + 2 * TKusyGKodu::Kus);
        EXPECT_NE(r.Chyba.find(" přesáhl dostupnou paměť (700 MB)"), std::string::npos) << r.Chyba;
        // The layer named is one the text had not left yet.
        const std::string& posledni = z.Kusy.back();
        const size_t v = posledni.rfind("vrstva ");
        ASSERT_NE(v, std::string::npos);
        const size_t u = r.Chyba.find("ve vrstvě ");
        ASSERT_NE(u, std::string::npos) << r.Chyba;
        EXPECT_GE(std::stoi(r.Chyba.substr(u + std::string("ve vrstvě ").size())),
                  std::stoi(posledni.substr(v + 7)));

        // Room for the text but not for what the output keeps per line.
        TZachyceno y;
        pamet.NaRadek = std::uint64_t(1) << 30;
        pamet.Rozpocet = UINT64_MAX;
        pamet.Zbyva = [] { return std::uint64_t(1) << 40; };
        EXPECT_EQ(Generuj(d, y, pamet).Stav, TGKodVysledek::Odmitnuto);
    }
}

TEST(GKodPamet, MessagesAtExtremeFigures)
{
    EXPECT_EQ(ZpravaPametiGKodu(UINT64_MAX, UINT64_MAX, UINT64_MAX),
              "Nedostatek paměti: G-kód o nejméně 9223372036854775807 řádcích by zabral nejméně 17592186044416 MB, "
              "k dispozici je 17592186044415 MB.");
    EXPECT_EQ(ZpravaZastaveniGKodu(2147483647, 0),
              "Nedostatek paměti: G-kód by ve vrstvě 2147483647 přesáhl dostupnou paměť (0 MB), jeho generování bylo "
              "zastaveno.");
}

}  // namespace
