#include "workbench/core/Davka.h"

#include "controls/TextFilter.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Modely.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/Profily.h"
#include "workbench/core/RezModelu.h"
#include "workbench/core/TiskPar.h"

#include <exception>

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

// The parameter controls: design values, then the profile as the profile
// box loads it, each box keeping what its filter lets through.
bool NactiTexty(const TDavka& D, TTiskParTexty& texty, TDavkaVysledek& r)
{
    if (!platform::FileExists(D.Nastaveni)) {
        r.Zpravy.push_back(platform::Format("Soubor s parametry tisku '%s' nebyl nalezen!", platform::ExtractFileName(D.Nastaveni)));
        return false;
    }
    texty = DesignTexty();
    {
        platform::TIniFile ini(D.Nastaveni);
        NactiProfil(ini, D.Profil, texty, r.TiskPar.Optimal);
    }
    FiltrujTexty(texty);
    NactiTiskPar(texty, r.TiskPar);
    return true;
}

}  // namespace

bool NactiParametry(const TDavka& D, TDavkaVysledek& R)
{
    TTiskParTexty texty;
    return NactiTexty(D, texty, R);
}

TDavkaVysledek ZpracujDavku(const TDavka& D)
{
    TDavkaVysledek r;
    auto refuse = [&](std::string text) {
        r.Zpravy.push_back(std::move(text));
        return r;
    };

    TTiskParTexty texty;
    if (!NactiTexty(D, texty, r)) return r;
    const TTiskPar& P = r.TiskPar;

    scene::TScene scena;
    auto* modelCube = new scene::TDummyCube(&scena.Objects());
    TMeshList modely;
    std::vector<const TMesh*> vybrane;
    std::string posledni;
    bool chyba = false;
    for (const std::string& arg : D.Modely) {
        const std::string s = platform::Trim(arg);
        if (!platform::FileExists(s)) {
            r.Zpravy.push_back(platform::Format("Soubor '%s' nenalezen!", s));
            chyba = true;
            continue;
        }
        posledni = s;
        const std::string ext = platform::LowerAscii(platform::ExtractFileExt(s));
        if (ext != ".stl") {
            r.Zpravy.push_back(platform::Format("Typ souboru '%s' není podporován.", ext));
            chyba = true;
            continue;
        }
        TMesh* m = NovyMesh(modely, modelCube);
        try {
            NactiSit(*m, s, static_cast<int>(modely.size()));
            VychoziUmisteni(*m, s, JeStartovni(s));
        } catch (const std::exception&) {
            SmazMesh(modely, static_cast<int>(modely.size()) - 1);
            r.Zpravy.push_back("Soubor má nestandardní formát!");
            chyba = true;
            continue;
        }
        // The new model joins the selection; the boxes show what the
        // selection has in common and every selected model is placed from them.
        vybrane.push_back(m);
        TTextyUmisteni t = SpolecneHodnoty(vybrane);
        for (int k = 0; k < 9; ++k) t[static_cast<size_t>(k)] = TextBoxu(t[static_cast<size_t>(k)], k < 6);
        t[7] = t[6];  // the scale lock is on after start-up
        t[8] = t[6];
        for (const auto& rec : modely) {
            if (!rec->MeshObal->Visible) continue;
            if (!PrevezmiUmisteni(*rec, t)) break;
            UmistiAZmer(*rec, nullptr);
        }
    }

    // Slicing.
    const TRezPar par = ParametryRezu(P);
    for (const std::string& text : {KontrolaTlVrstvy(par), KontrolaTolSTL(par)})
        if (!text.empty()) return refuse(text);
    const std::vector<TRezTeleso> telesa = TelesaProRez(modely);
    if (std::string text = KontrolaPoctuVrstev(telesa, par); !text.empty()) return refuse(std::move(text));
    std::vector<TDraha> Lines;
    TTicheUdalosti udalosti(r.Zpravy);
    if (!VypoctiDrahy(telesa, par, udalosti, Lines)) chyba = true;

    // G-code.
    if (!MaDrahy(Lines)) return refuse("Nejsou žádné dráhy hlavy.");
    TGKodVysledek g;
    if (D.Oktra) {
        g = GenerujOktra(Lines, P, posledni);
    } else {
        TGKodZdroj zdroj;
        zdroj.StartNC = texty.M_StartNC;
        zdroj.KonecNC = texty.M_KonecNC;
        zdroj.Profil = D.Profil;
        zdroj.Soubor = posledni;
        g = GenerujGKod(Lines, P, zdroj);
    }
    if (g.Stav != TGKodVysledek::Hotovo) return refuse(g.Chyba);
    r.Text = std::move(g.Text);
    r.Uspech = !chyba;
    return r;
}

}  // namespace core
