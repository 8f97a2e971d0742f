// The headless batch from a fuzzed profile section over a 10 mm cube: it
// ends, and neither dialect ever writes a non-finite number or one too large
// to be true to its last digit.
#include "FuzzTargets.h"

#include "stl/FileSTL.h"
#include "platform/IniFile.h"
#include "workbench/core/Davka.h"
#include "workbench/core/Profily.h"
#include "workbench/core/TiskPar.h"

#include <cmath>
#include <cctype>
#include <filesystem>

namespace fuzz {

namespace {

// The texts the listing copies verbatim are fixed ahead of the fuzzed keys
// (the first of equal keys counts), so any "INF" in it is a written number.
const char kHead[] =
    "[F]\n"
    "StartNC=G28\n"
    "KonecNC=M2\n"
    "Ezap=M10\n"
    "Evyp=M11\n"
    "EzNC=M12\n"
    "MerFunkce=M51\n"
    "MerVypoc=G173\n"
    "Pripona=nc\n";

// The writers spell them "INF", "-INF" and "NAN", right after a word's
// letter ("ZINF"); a following letter makes another word ("INFO").
bool HasNonFinite(const std::string& text)
{
    for (const char* word : {"INF", "NAN", "inf", "nan"})
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            if (at + 3 == text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 3]))) return true;
    return false;
}

// A figure of more than 15 significant digits, decimals included: beyond
// what a double holds, so its last digits are not true. Zeros ahead of the
// first other digit do not count ("N00086", "0.00647887357729738"); every
// written decimal after it does ("999999995904.000" holds 15).
bool HasTooLargeFigure(const std::string& text)
{
    size_t significant = 0;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if ((significant > 0 || c != '0') && ++significant > 15) return true;
            continue;
        }
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        significant = 0;
        point = false;
    }
    return false;
}

}  // namespace

int Davka(const uint8_t* data, size_t size)
{
    stl::RegisterSTLFormat();
    const std::string path = WorkDir() + "/Param.cfg";
    std::string file = kHead;
    file.append(reinterpret_cast<const char*>(data), size);
    WriteFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());

    // A budget per input: the cube in layers of at least 5 µm. Thinner
    // layers are legitimate work, only too slow for a fuzzing run.
    {
        platform::TIniFile ini(path);
        core::TTiskParTexty texty = core::DesignTexty();
        int optimal = 1;
        core::NactiProfil(ini, "F", texty, optimal);
        core::FiltrujTexty(texty);
        core::TTiskPar p;
        core::NactiTiskPar(texty, p);
        if (std::isfinite(p.TlVrstvy) && p.TlVrstvy > 0 && p.TlVrstvy < 0.005) return 0;
    }

    // A fixed memory budget, not what the machine has free at the moment: the
    // same input takes the same way every time.
    const auto budget = [] { return std::uint64_t{1} << 30; };
    for (bool oktra : {false, true}) {
        const core::TDavka job{path, "F", oktra, {MORVELAN_FIXTURES "/models/cube.stl"}, {}, budget};
        const core::TDavkaVysledek r = core::ZpracujDavku(job);
        const std::string dialect = oktra ? "Oktra" : "G-code";
        FUZZ_CHECK(!HasNonFinite(r.Text), dialect + " listing with a non-finite number");
        FUZZ_CHECK(!HasTooLargeFigure(r.Text), dialect + " listing with a figure of more than 15 digits");
    }
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Davka)
