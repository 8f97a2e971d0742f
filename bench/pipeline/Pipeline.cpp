// morvelan-pipeline --profile FILE.ini --section NAME [--dialect printer|oktra] [--simulate] [-o OUT]
//                   [--save FILE] [--memory MB] (MODEL.stl|PROJECT.3dt... | --listing FILE)
//
// Runs the window's steps without a window: loads the profile section as the
// profile box does, the models and projects as the command line does (a
// project's profile is one of FILE.ini's sections), slices them and writes
// the chosen G-code dialect; or takes the lines of a listing file instead.
// The listing's lines go to OUT (or the standard output), each ended by a
// line feed; with --simulate the simulation's lines go there instead (per
// line "L G Z N C" and its N nodes "x y z", then "S X Y Z E"). --save writes
// FILE as the save command does: the listing (lines by CR LF) when FILE ends
// in "." and the profile's G-code extension, else a project of the loaded
// models; an existing FILE is replaced, but a G-code FILE is left as it was
// when no listing came out. What the window would show in a message box goes
// to the standard error. --memory MB lets the head paths take MB megabytes,
// counted by their own size, instead of what the process takes being
// measured against the memory the system can give. Exit status 0 on success, 1 when a step refused or
// failed (a section the profile file lacks included), 2 on bad arguments.
// --help prints the usage.
#include "math/Math.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "stl/FileSTL.h"
#include "platform/Memory.h"
#include "workbench/core/Davka.h"
#include "workbench/core/Pamet.h"
#include "workbench/core/Simulace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: morvelan-pipeline --profile FILE.ini --section NAME [--dialect printer|oktra] [--simulate] "
    "[-o OUT] [--save FILE] [--memory MB] (MODEL.stl|PROJECT.3dt... | --listing FILE)\n";

int Usage(const char* why)
{
    std::cerr << "morvelan-pipeline: " << why << "\n" << kUsage;
    return 2;
}

// Writes the pieces to f, true when all went.
bool Zapis(std::FILE* f, const std::vector<std::string>& kusy, bool lf)
{
    for (const std::string& k : kusy)
        if (!k.empty() && std::fwrite(k.data(), 1, k.size(), f) != k.size()) return false;
    if (lf && std::fputc('\n', f) == EOF) return false;
    return std::fflush(f) == 0;
}

int Spust(int argc, char** argv)
{
    core::TDavka d;
    d.VKusech = true;
    std::string out, listing;
    bool haveProfile = false, haveSection = false, simulate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--profile") {
            if (!value(d.Nastaveni)) return Usage("--profile needs a file");
            haveProfile = true;
        } else if (a == "--section") {
            if (!value(d.Profil)) return Usage("--section needs a name");
            haveSection = true;
        } else if (a == "--dialect") {
            std::string v;
            if (!value(v) || (v != "printer" && v != "oktra")) return Usage("--dialect is printer or oktra");
            d.Oktra = v == "oktra";
        } else if (a == "--memory") {
            std::string v;
            if (!value(v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
                return Usage("--memory needs a whole number of megabytes");
            // Bytes are counted in 64 bits.
            constexpr std::uint64_t kMaxMB = (std::uint64_t(1) << 44) - 1;
            std::uint64_t mb = 0;
            for (char c : v) {
                mb = mb * 10 + static_cast<std::uint64_t>(c - '0');
                if (mb > kMaxMB) {
                    return Usage(("--memory " + v + " is too large: at most " + std::to_string(kMaxMB) +
                                  " megabytes").c_str());
                }
            }
            d.Pamet = [mb] { return mb << 20; };
        } else if (a == "--simulate") {
            simulate = true;
        } else if (a == "--listing") {
            if (!value(listing)) return Usage("--listing needs a file");
        } else if (a == "-o") {
            if (!value(out)) return Usage("-o needs a file");
        } else if (a == "--save") {
            if (!value(d.Ulozit) || d.Ulozit.empty()) return Usage("--save needs a file");
        } else if (a == "--") {
            for (++i; i < argc; ++i) d.Modely.emplace_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            d.Modely.push_back(a);
        }
    }
    if (!haveProfile || !haveSection) return Usage("--profile and --section are required");
    if (listing.empty() && d.Modely.empty()) return Usage("no model given");
    if (!listing.empty() && !d.Modely.empty()) return Usage("--listing takes the place of the models");
    if (!listing.empty() && !d.Ulozit.empty()) return Usage("--save goes with models, not with --listing");
    // The profile box offers only the sections the file has; silently using
    // the design values for a mistyped name would hide the mistake.
    if (platform::FileExists(d.Nastaveni) && !platform::TIniFile(d.Nastaveni).SectionExists(d.Profil)) {
        std::cerr << "morvelan-pipeline: section '" << d.Profil << "' not found in " << d.Nastaveni << "\n";
        return 1;
    }

    // The unit initialisation of the program.
    stl::RegisterSTLFormat();
    math::MatChyba = 0;

    core::TDavkaVysledek r;
    if (listing.empty()) {
        r = core::ZpracujDavku(d);
    } else if (core::NactiParametry(d, r)) {
        std::ifstream f(listing, std::ios::binary);
        if (!f) {
            std::cerr << "morvelan-pipeline: cannot read " << listing << "\n";
            return 1;
        }
        r.Kusy.emplace_back().assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        r.Uspech = true;
    }
    for (const std::string& m : r.Zpravy) std::cerr << m << "\n";
    // The listing goes out as it is, in its pieces, with its last line feed:
    // no copy of a text that may take gigabytes.
    const bool listingMa = !r.Kusy.empty() && !(r.Kusy.size() == 1 && r.Kusy[0].empty());
    std::vector<std::string> simulace;
    const bool sim = simulate && (r.Uspech || listingMa);
    if (sim) {
        try {
            const platform::TMemoryWatch hlidac;
            core::TPamet pamet;
            if (d.Pamet) pamet.Rozpocet = d.Pamet();
            else core::HlidejPamet(pamet, hlidac);
            const core::TSimulace s = core::SimulujText(r.Kusy, r.TiskPar.Ezap, r.TiskPar.Evyp, pamet);
            std::vector<std::string>().swap(r.Kusy);
            core::ZapisSimulace(s, [&](std::string_view k) { simulace.emplace_back(k); });
        } catch (const core::EPamet& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    const std::vector<std::string>& text = sim ? simulace : r.Kusy;
    const bool lf = !sim;
    if (sim || listingMa) {
        if (out.empty()) {
            if (!Zapis(stdout, text, lf)) return 1;
        } else {
            std::FILE* f = std::fopen(out.c_str(), "wb");
            const bool ok = f && Zapis(f, text, lf);
            if (f && std::fclose(f) != 0) return 1;
            if (!ok) {
                std::cerr << "morvelan-pipeline: cannot write " << out << "\n";
                return 1;
            }
        }
    }
    return r.Uspech ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // As in the window: a save past the file-size limit fails with its message.
    platform::IgnoreFileSizeSignal();
    // The last line of defence: whatever step's allocation fails, the user
    // reads why, not an abort.
    try {
        return Spust(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << core::ZpravaSelhaniPameti("zpracování") << "\n";
        return 1;
    }
}
