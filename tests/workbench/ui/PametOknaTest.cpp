// The real window doing a user's job in a child process under a memory
// limit set around each step's need (slicing with the first frame of its
// paths, the G-code listing, the simulation's lines), in a memory control
// group and under an address-space limit: every run completes or stops with
// the memory message, keeps what there was before the step, and stays at
// hand; none is killed or crashes.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kFix = MORVELAN_FIXTURES;
constexpr std::uint64_t MB = std::uint64_t(1) << 20;

// What the window printed after a step.
struct TKrok {
    std::string Nazev;
    std::map<std::string, std::uint64_t> Hodnoty;  // paths, models, visible, listing, sim, private, vm, heapfree
    std::uint64_t operator[](const std::string& k) const
    {
        const auto it = Hodnoty.find(k);
        return it == Hodnoty.end() ? 0 : it->second;
    }
};

struct TBehOkna {
    TChildResult Vysledek;
    std::vector<TKrok> Kroky;
    std::vector<std::string> Zpravy;
    bool Pouzitelne = false;
};

TKrok Krok(const std::string& line)
{
    std::istringstream in(line);
    std::string slovo;
    TKrok k;
    in >> slovo >> k.Nazev;
    std::string klic;
    std::uint64_t v = 0;
    while (in >> klic >> v) k.Hodnoty[klic] = v;
    return k;
}

// The limit set once the window stands, from what it holds then: the room
// left for the job; or an address-space limit the window starts under, as
// "ulimit -v" sets it.
enum class TMez { Zadna, Skupina, Adresy, AdresyOdStartu };

class PametOknaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("morvelan-window-memory-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The 10 mm cube in 50,000 layers and in 250,000, no lift, no arcs.
        std::ifstream in(kFix + "/profiles/PLA.ini", std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::ofstream out(dir_ / "profil.ini", std::ios::binary);
        for (const auto& [sekce, vrstva] : {std::pair<std::string, std::string>{"Mala", "0.0002"}, {"Velka", "0.00004"}}) {
            std::string text = ss.str();
            text.replace(text.find("[PLA]"), 5, "[" + sekce + "]");
            for (const auto& [klic, hodnota] : {std::pair<std::string, std::string>{"TlVrstvy", vrstva},
                                                {"ZdvihZ", "0"}, {"TolNC", "0"}, {"ProklObl", "0"}}) {
                const size_t at = text.find(klic + "=");
                text.replace(at, text.find('\n', at) - at, klic + "=" + hodnota);
            }
            out << text << "\n";
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The job of profile `uloha`; under a group, mista is what the group
    // may take beyond what the window holds; under an address-space limit,
    // what may be mapped beyond what is (the heap's free room is room too).
    TBehOkna Spust(const char* uloha, TMez mez, std::uint64_t mista, const TMemoryGroup* skupina = nullptr)
    {
        TChildSetup p;
        p.TimeoutSeconds = 300;
        if (skupina) p.Group = skupina->Procs;
        if (mez == TMez::AdresyOdStartu) p.AddressSpaceLimit = mista;
        TBehOkna b;
        p.OnLine = [&](const std::string& line, pid_t pid, int in) {
            if (line.rfind("message ", 0) == 0) b.Zpravy.push_back(line.substr(8));
            if (line == "usable") b.Pouzitelne = true;
            if (line.rfind("step ", 0) != 0) return;
            b.Kroky.push_back(Krok(line));
            if (b.Kroky.size() != 1) return;
            // The window stands: the limit, then the job.
            const TKrok& s = b.Kroky.front();
            if (mez == TMez::Skupina) {
                EXPECT_TRUE(skupina->SetLimit(skupina->Usage() + mista));
            } else if (mez == TMez::Adresy) {
                struct rlimit l {};
                ::prlimit(pid, RLIMIT_AS, nullptr, &l);
                l.rlim_cur = s["vm"] * 1024 + mista;
                EXPECT_EQ(::prlimit(pid, RLIMIT_AS, &l, nullptr), 0);
            }
            SendLine(in, "go");
        };
        b.Vysledek = RunChild(MORVELAN_WINDOW_JOB,
                              {"--wait", (dir_ / "profil.ini").string(), uloha, kFix + "/models/cube.stl", "slice",
                               "gcode", "sim"},
                              p);
        return b;
    }

    fs::path dir_;
};

// What each step of a job needs, run without a limit.
struct TPotreby {
    TBehOkna Volny;
    std::uint64_t Rez = 0, GKod = 0, Sim = 0;
    std::uint64_t Vse() const { return Rez + GKod + Sim; }
};

TEST_F(PametOknaTest, EveryStepCompletesOrStopsWithItsMessage)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer maps shadow memory (no address-space limit fits it) and keeps freed "
                        "memory in quarantine: what a child holds under it is not what the program holds";
    auto potreby = [&](const char* uloha) {
        TPotreby p;
        p.Volny = Spust(uloha, TMez::Zadna, 0);
        const std::vector<TKrok>& k = p.Volny.Kroky;
        EXPECT_EQ(p.Volny.Vysledek.Status, 0) << p.Volny.Vysledek.Err;
        EXPECT_EQ(k.size(), 4u) << p.Volny.Vysledek.Out;
        EXPECT_TRUE(p.Volny.Zpravy.empty()) << p.Volny.Zpravy.front();
        if (k.size() != 4) return p;
        auto narust = [](const TKrok& a, const TKrok& b) {
            return b["private"] > a["private"] ? (b["private"] - a["private"]) * 1024 : 0;
        };
        p.Rez = narust(k[0], k[1]);
        p.GKod = narust(k[1], k[2]);
        p.Sim = narust(k[2], k[3]);
        EXPECT_GT(k[1]["paths"], 90000u);
        EXPECT_GT(k[2]["listing"], 200000u);
        EXPECT_GT(p.Rez, 50 * MB);
        return p;
    };

    const TMemoryGroup skupina(0);
    struct TMezOkna {
        const char* nazev;
        std::uint64_t mista;
        bool dokonci;  // room enough: the job must complete
        TMez jak = TMez::Adresy;  // an address-space limit once the window stands, or from its start
    };
    int behu = 0;
    for (TMez mez : {TMez::Skupina, TMez::Adresy}) {
        if (mez == TMez::Skupina && skupina.Procs.empty()) {
            std::printf("[ SKIPPED  ] memory groups: none can be made here\n");
            continue;
        }
        // A group limits what is held: the smaller job, around each step.
        // An address-space limit lets the job fill the heap's free room
        // before it maps anything: the larger job, which outgrows that room
        // while it slices, around what is mapped beyond it.
        const char* uloha = mez == TMez::Skupina ? "Mala" : "Velka";
        const TPotreby p = potreby(uloha);
        ASSERT_EQ(p.Volny.Kroky.size(), 4u);
        const TKrok &rez = p.Volny.Kroky[1], &gkod = p.Volny.Kroky[2];
        const std::uint64_t volne = p.Volny.Kroky[0]["heapfree"];
        auto nad = [volne](std::uint64_t m) { return m > volne ? m - volne : 0; };
        std::vector<TMezOkna> meze;
        // Beside a step's need, what the watch keeps back for the rest of
        // the window.
        const std::uint64_t zpet = 48 * MB;
        if (mez == TMez::Skupina) {
            meze = {{"half of slicing", p.Rez / 2, false},
                    {"slicing and half of the G-code", zpet + p.Rez + p.GKod / 2, false},
                    {"slicing, the G-code and half of the simulation", zpet + p.Rez + p.GKod + p.Sim / 2, false},
                    {"twice the whole job", 2 * p.Vse() + 64 * MB, true}};
        } else {
            // Just above the window's own size: what it maps by itself
            // once it stands (the renderer's code) needs some room too.
            // Started under a limit as large as the window maps without
            // one, the window must take less of it for itself (the heaps
            // its threads reserve) and leave the room to the job.
            // Started just above what it maps for itself under a limit
            // (besides its heap's free room), it must start and stay at hand.
            const std::uint64_t bezMeze = p.Volny.Kroky[0]["vm"] * 1024;
            const TBehOkna odStartu = Spust(uloha, TMez::AdresyOdStartu, bezMeze);
            ASSERT_FALSE(odStartu.Kroky.empty()) << odStartu.Vysledek.Err;
            const TKrok& stoji = odStartu.Kroky.front();
            const std::uint64_t vlastni = stoji["vm"] * 1024 - std::min(stoji["vm"] * 1024, stoji["heapfree"]);
            meze = {{"just above the window", 64 * MB, false},
                    {"slicing and half of the G-code", zpet + nad(p.Rez + p.GKod / 2), false},
                    {"slicing, the G-code and half of the simulation", zpet + nad(p.Rez + p.GKod + p.Sim / 2), false},
                    {"twice the whole job", 2 * p.Vse() + 64 * MB, true},
                    {"from the start, what the window maps without a limit", bezMeze, true, TMez::AdresyOdStartu},
                    {"from the start, just above what the window maps for itself", vlastni + 128 * MB, false,
                     TMez::AdresyOdStartu}};
        }
        for (const TMezOkna& m : meze) {
            SCOPED_TRACE(std::string(mez == TMez::Skupina ? "memory group, " : "address-space limit, ") + m.nazev +
                         ": " + std::to_string(m.mista / MB) + " MB");
            const TBehOkna b =
                Spust(uloha, mez == TMez::Skupina ? mez : m.jak, m.mista, mez == TMez::Skupina ? &skupina : nullptr);
            ++behu;
            // What each run did, to read in the output.
            std::string stav;
            for (size_t i = 1; i < b.Kroky.size(); ++i)
                stav += " " + b.Kroky[i].Nazev + ": paths " + std::to_string(b.Kroky[i]["paths"]) + ", listing " +
                        std::to_string(b.Kroky[i]["listing"]) + ", sim " + std::to_string(b.Kroky[i]["sim"]) + ";";
            for (const std::string& z : b.Zpravy) stav += " \"" + z + "\"";
            std::printf("[ LIMIT    ] %s, %s, %llu MB:%s\n", mez == TMez::Skupina ? "group" : "address space", m.nazev,
                        static_cast<unsigned long long>(m.mista / MB), stav.c_str());
            // Neither killed nor crashed, and at hand after the job.
            EXPECT_EQ(b.Vysledek.Status, 0) << b.Vysledek.Err;
            EXPECT_EQ(b.Vysledek.Signal, 0);
            EXPECT_TRUE(b.Pouzitelne) << b.Vysledek.Out;
            EXPECT_EQ(b.Vysledek.Out.find("std::bad_alloc"), std::string::npos) << b.Vysledek.Out;
            for (const std::string& z : b.Zpravy) EXPECT_EQ(z.rfind("Nedostatek paměti", 0), 0u) << z;
            ASSERT_EQ(b.Kroky.size(), 4u) << b.Vysledek.Out;
            const TKrok &r = b.Kroky[1], &g = b.Kroky[2], &s = b.Kroky[3];
            for (const TKrok& k : b.Kroky) EXPECT_EQ(k["models"], 1u) << k.Nazev;
            // Slicing made all the paths, or none and the model shows.
            if (r["paths"] != rez["paths"]) {
                EXPECT_EQ(r["paths"], 0u);
                EXPECT_EQ(r["visible"], 1u);
                EXPECT_FALSE(b.Zpravy.empty());
            }
            // The G-code made the whole listing, or left the paths and none.
            EXPECT_EQ(g["paths"], r["paths"]);
            if (g["listing"] != gkod["listing"] && r["paths"] != 0) {
                EXPECT_EQ(g["listing"], 0u) << "the listing as before: empty";
                EXPECT_FALSE(b.Zpravy.empty());
            }
            // The simulation leaves the paths and the listing.
            EXPECT_EQ(s["paths"], g["paths"]);
            EXPECT_EQ(s["listing"], g["listing"]);
            if (m.dokonci) {
                EXPECT_TRUE(b.Zpravy.empty()) << b.Zpravy.front();
                EXPECT_EQ(r["paths"], rez["paths"]);
                EXPECT_EQ(g["listing"], gkod["listing"]);
            }
        }
    }
    if (behu == 0) GTEST_SKIP() << "no limit could be set here";
}

}  // namespace
