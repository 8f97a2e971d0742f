#include "workbench/core/Davka.h"

#include "controls/TextFilter.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/Version.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Modely.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/Profily.h"
#include "workbench/core/Projekt.h"
#include "workbench/core/RezModelu.h"
#include "workbench/core/TiskPar.h"

#include <exception>
#include <new>

namespace core {

namespace {

// What a placement box keeps of a text set into it: the whole text through
// its filter (positions and rotations may be negative, scales not).
std::string TextBoxu(const std::string& text, bool minus)
{
    return controls::FilterBoxText(text, controls::TTypeEdit::teFloat, minus, '.');
}

class TTicheUdalosti : public TRezyUdalosti {
public:
    explicit TTicheUdalosti(std::vector<std::string>& zpravy) : zpravy_(zpravy) {}
    void OnPass(double) override {}
    void OnChyba(const std::string& zprava) override { zpravy_.push_back(zprava); }

private:
    std::vector<std::string>& zpravy_;
};

TVerze VerzeProgramu()
{
    const platform::TFileVersion& v = platform::ProgramVersion;
    return {static_cast<std::uint8_t>(v.Major & 0xFF), static_cast<std::uint8_t>(v.Minor & 0xFF),
            static_cast<std::uint8_t>(v.Release & 0xFF), static_cast<std::uint8_t>(v.Build & 0xFF)};
}

// The window's state as far as the road to G-code needs it: the parameter
// controls' values, the profile box, the model list and its selection.
class TPracoviste : public TProjektCil {
public:
    TPracoviste(const std::string& nastaveni, std::vector<std::string>& zpravy)
        : nastaveni_(nastaveni), zpravy_(zpravy), modelCube_(new scene::TDummyCube(&scena_.Objects()))
    {
        texty = DesignTexty();
    }

    TTiskParTexty texty;
    TTiskPar P;
    std::string Profil;  // the profile box's text
    TMeshList Modely;
    bool Selhani = false;  // a step refused or failed

    // As the profile box loads a profile into the controls.
    void NactiProfil(const std::string& jmeno)
    {
        platform::TIniFile ini(nastaveni_);
        core::NactiProfil(ini, jmeno, texty, P.Optimal);
        FiltrujTexty(texty);
        NactiTiskPar(texty, P);
        Profil = jmeno;
    }

    // As NactiSTL: the new model joins the selection (or, for a project's
    // model, is selected alone) and the selection is placed from the boxes.
    bool NactiSTL(const std::string& s, bool samotny)
    {
        TMesh* m = NovyMesh(Modely, modelCube_);
        try {
            NactiSit(*m, s, static_cast<int>(Modely.size()));
            VychoziUmisteni(*m, s, JeStartovni(s));
        } catch (const std::bad_alloc&) {
            SmazMesh(Modely, static_cast<int>(Modely.size()) - 1);
            Zprava(ZpravaSelhaniPameti(platform::Format("načtení modelu '%s'", s)));
            return false;
        } catch (const std::exception&) {
            SmazMesh(Modely, static_cast<int>(Modely.size()) - 1);
            Zprava("Soubor má nestandardní formát!");
            return false;
        }
        std::vector<const TMesh*> vybrane = samotny ? std::vector<const TMesh*>{m} : vybrane_;
        if (!samotny) vybrane.push_back(m);
        TTextyUmisteni t = SpolecneHodnoty(vybrane);
        for (int k = 0; k < 9; ++k) t[static_cast<size_t>(k)] = TextBoxu(t[static_cast<size_t>(k)], k < 6);
        t[7] = t[6];  // the scale lock is on after start-up
        t[8] = t[6];
        for (const TMesh* v : vybrane) {
            TMesh& rec = const_cast<TMesh&>(*v);
            if (!PrevezmiUmisteni(rec, t)) break;
            UmistiAZmer(rec, nullptr);
        }
        vybrane_.push_back(m);
        return true;
    }

    void Zprava(std::string text)
    {
        zpravy_.push_back(std::move(text));
        Selhani = true;
    }

    // ---- a project's steps
    void Chyba(const std::string& text) override { Zprava(text); }
    bool MaProfil(const std::string& jmeno) override
    {
        const platform::TIniFile ini(nastaveni_);
        for (const std::string& s : ini.ReadSections())
            if (s != SekceVychoziProfil && s != SekceNastPrg && s == jmeno) return true;
        return false;
    }
    bool VyberProfil(const std::string& jmeno) override
    {
        if (!MaProfil(jmeno)) return false;
        NactiProfil(jmeno);
        return true;
    }
    bool NactiModel(const std::string& s) override { return NactiSTL(s, true); }
    void UmistiPosledni(const TProjektModel& z) override
    {
        PrevezmiZaznam(*Modely.back(), z);
        UmistiAZmer(*Modely.back(), nullptr);
    }

private:
    std::string nastaveni_;
    std::vector<std::string>& zpravy_;
    scene::TScene scena_;
    scene::TDummyCube* modelCube_;
    std::vector<const TMesh*> vybrane_;
};

// The settings file must be there; its absence is the window's start-up message.
bool NastaveniExistuje(const TDavka& D, TDavkaVysledek& r)
{
    if (platform::FileExists(D.Nastaveni)) return true;
    r.Zpravy.push_back(
        platform::Format("Soubor s parametry tisku '%s' nebyl nalezen!", platform::ExtractFileName(D.Nastaveni)));
    return false;
}

}  // namespace

bool NactiParametry(const TDavka& D, TDavkaVysledek& R)
{
    if (!NastaveniExistuje(D, R)) return false;
    TPracoviste w(D.Nastaveni, R.Zpravy);
    w.NactiProfil(D.Profil);
    R.TiskPar = w.P;
    return true;
}

TDavkaVysledek ZpracujDavku(const TDavka& D)
{
    TDavkaVysledek r;
    if (!NastaveniExistuje(D, r)) return r;
    // The parameter controls: design values, then the profile as the profile
    // box loads it, each box keeping what its filter lets through.
    TPracoviste w(D.Nastaveni, r.Zpravy);
    w.NactiProfil(D.Profil);

    std::string posledni;
    for (const std::string& arg : D.Modely) {
        const std::string s = platform::Trim(arg);
        if (std::string chyba = KontrolaSouboru(s); !chyba.empty()) {
            w.Zprava(std::move(chyba));
            continue;
        }
        posledni = s;
        const std::string ext = platform::LowerAscii(platform::ExtractFileExt(s));
        if (ext == ".stl")
            w.NactiSTL(s, false);
        else if (ext == ".3dt")
            NactiProjekt(s, VerzeProgramu(), w);
        else
            w.Zprava(platform::Format("Typ souboru '%s' není podporován.", ext));
    }

    // Slicing and G-code; a refusal ends this part.
    bool gkod = false;
    [&] {
        const TRezPar par = ParametryRezu(w.P);
        for (const std::string& text : {KontrolaVelikosti(w.texty, PrvkyRezu()), KontrolaTlVrstvy(par),
                                        KontrolaTolSTL(par)})
            if (!text.empty()) return w.Zprava(text);
        const std::vector<TRezTeleso> telesa = TelesaProRez(w.Modely);
        if (std::string text = KontrolaPoctuVrstev(telesa, par); !text.empty()) return w.Zprava(std::move(text));
        std::vector<TDraha> Lines;
        try {
            const platform::TMemoryWatch hlidac;
            TPametDrah pamet;
            if (D.Pamet) pamet.Rozpocet = D.Pamet();
            else HlidejPamet(pamet, hlidac);
            if (std::string text = KontrolaPameti(telesa, par, pamet); !text.empty())
                return w.Zprava(std::move(text));
            TTicheUdalosti udalosti(r.Zpravy);
            if (!VypoctiDrahy(telesa, par, udalosti, Lines, TZpusobRezu::Rychly, pamet)) w.Selhani = true;
        } catch (const EPametDrah& e) {
            return w.Zprava(e.what());
        } catch (const std::bad_alloc&) {
            std::vector<TDraha>().swap(Lines);
            return w.Zprava(ZpravaSelhaniPameti("řezání"));
        }
        if (!MaDrahy(Lines)) return w.Zprava("Nejsou žádné dráhy hlavy.");
        if (std::string text = KontrolaVelikosti(w.texty, D.Oktra ? PrvkyOktra() : PrvkyGKodu(w.P.OsaE));
            !text.empty())
            return w.Zprava(std::move(text));
        // The listing is measured from here on, beside the paths it is made from.
        TKusyVystupu vystup;
        try {
            const platform::TMemoryWatch hlidac;
            TPametGKodu pamet;
            if (D.Pamet) pamet.Rozpocet = D.Pamet();
            else HlidejPamet(pamet, hlidac);
            TGKodVysledek g;
            if (D.Oktra) {
                g = GenerujOktra(Lines, w.P, posledni, vystup, {}, pamet);
            } else {
                TGKodZdroj zdroj;
                zdroj.StartNC = w.texty.M_StartNC;
                zdroj.KonecNC = w.texty.M_KonecNC;
                zdroj.Profil = w.Profil;
                zdroj.Soubor = posledni;
                g = GenerujGKod(Lines, w.P, zdroj, vystup, {}, pamet);
            }
            if (g.Stav != TGKodVysledek::Hotovo) return w.Zprava(g.Chyba);
            // What is left of the paths is not needed for the listing.
            std::vector<TDraha>().swap(Lines);
            if (D.VKusech) {
                r.Kusy = std::move(vystup.Kusy);
            } else {
                r.Text.reserve(vystup.Bajtu);
                for (std::string& k : vystup.Kusy) {
                    r.Text += k;
                    std::string().swap(k);
                }
            }
        } catch (const std::bad_alloc&) {
            std::vector<std::string>().swap(vystup.Kusy);
            std::string().swap(r.Text);
            return w.Zprava(ZpravaSelhaniPameti("generování G-kódu"));
        }
        gkod = true;
    }();

    // The save command, past its dialog and its question. Without a listing
    // there is nothing to save as G-code: the window would hold the listing
    // from before, which a run of the driver does not have.
    if (!D.Ulozit.empty()) {
        std::string chyba;
        const bool existoval = platform::FileExists(D.Ulozit);
        try {
            if (!JeGKodSoubor(D.Ulozit, w.P.Pripona))
                chyba = UlozProjekt(D.Ulozit, w.Profil, w.Modely, VerzeProgramu());
            else if (gkod)
                chyba = D.VKusech ? UlozGKod(D.Ulozit,
                                             [&](const std::function<void(std::string_view)>& f) {
                                                 for (const std::string& k : r.Kusy) f(k);
                                             })
                                  : UlozGKod(D.Ulozit, r.Text);
            else
                chyba = platform::Format("Soubor '%s' nebyl uložen: G-kód nevznikl.", D.Ulozit);
        } catch (const std::bad_alloc&) {
            chyba = ZpravaSelhaniPameti(platform::Format("uložení souboru '%s'", D.Ulozit));
            if (existoval) chyba += " Původní soubor zůstal beze změny.";
        }
        if (!chyba.empty()) w.Zprava(chyba);
    }
    r.TiskPar = w.P;
    r.Uspech = !w.Selhani;
    return r;
}

}  // namespace core
