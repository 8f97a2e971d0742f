// The project reader over any bytes: it ends, reports each failure once,
// never places a model it did not load nor a placement that is not sound,
// and a project it reads whole writes back as the same records.
#include "FuzzTargets.h"

#include "workbench/core/Projekt.h"

#include <bit>
#include <filesystem>
#include <sstream>

namespace fuzz {

namespace {

// A workbench with the profile "PLA" whose every model loads.
class TCil : public core::TProjektCil {
public:
    std::vector<std::string> Chyby;
    std::string Profil;
    size_t Nactene = 0;
    std::vector<core::TProjektModel> Umistene;

    bool Prijat = false;
    int PredPrijetim = 0;  // changes asked for before the file was accepted

    void Chyba(const std::string& t) override { Chyby.push_back(t); }
    bool MaProfil(const std::string& j) override { return j == "PLA"; }
    void Prijato() override { Prijat = true; }
    bool VyberProfil(const std::string& j) override
    {
        PredPrijetim += !Prijat;
        Profil = j;
        return j == "PLA";
    }
    bool NactiModel(const std::string&) override
    {
        PredPrijetim += !Prijat;
        ++Nactene;
        return true;
    }
    void UmistiPosledni(const core::TProjektModel& z) override
    {
        PredPrijetim += !Prijat;
        Umistene.push_back(z);
    }
};

bool SameBits(const scene::TVector4f& a, const scene::TVector4f& b)
{
    for (int k = 0; k < 4; ++k)
        if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) return false;
    return true;
}

}  // namespace

int Projekt(const uint8_t* data, size_t size)
{
    // The seeds name "cube.stl"; the reader finds it in the project's folder.
    const std::string project = WorkDir() + "/p.3dt";
    static const bool cube = [] {
        std::filesystem::copy_file(std::string(MORVELAN_FIXTURES) + "/models/cube.stl", WorkDir() + "/cube.stl",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)cube;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    TCil cil;
    const core::TVerze v{1, 1, 0, 69};
    const core::TVysledekProjektu r = core::NactiProjekt(in, size, project, v, cil);
    FUZZ_CHECK(cil.Chyby.size() <= 1, "one message at most");
    FUZZ_CHECK(cil.Chyby.empty() == (r != core::TVysledekProjektu::Chyba), "a failure is reported, success is not");
    FUZZ_CHECK(cil.Umistene.size() <= cil.Nactene, "only loaded models are placed");
    FUZZ_CHECK(cil.PredPrijetim == 0, "nothing changes before the header and profile are accepted");
    for (const core::TProjektModel& m : cil.Umistene) FUZZ_CHECK(core::PlatneUmisteni(m), "sound placements only");

    // Read whole: the records written anew read back bit for bit.
    if (r == core::TVysledekProjektu::Nacteno) {
        core::TProjekt p;
        p.Verze = v;
        p.Profil = cil.Profil;
        p.Modely = cil.Umistene;
        const std::string again = core::ZapisProjekt(p);
        std::istringstream in2(again);
        TCil cil2;
        FUZZ_CHECK(core::NactiProjekt(in2, again.size(), project, v, cil2) == core::TVysledekProjektu::Nacteno,
                   "a written project reads");
        FUZZ_CHECK(cil2.Umistene.size() == cil.Umistene.size(), "as many models");
        for (size_t i = 0; i < cil.Umistene.size(); ++i) {
            const core::TProjektModel &a = cil.Umistene[i], &b = cil2.Umistene[i];
            FUZZ_CHECK(SameBits(a.Posun, b.Posun) && SameBits(a.Rotace, b.Rotace) && SameBits(a.Meritko, b.Meritko) &&
                           a.Stavet == b.Stavet && a.Start == b.Start && a.Soubor == b.Soubor,
                       "placements and flags bit for bit");
        }
    }
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Projekt)
