// Print profiles: one section of the settings file per profile, loaded into
// the parameter page's control values and written from the record in effect.
//
// A headless load does what the window does:
//   TTiskParTexty t = DesignTexty();           // or the controls as they stand
//   NactiProfil(ini, name, t, P.Optimal);
//   FiltrujTexty(t);                           // the boxes' own filters
//   NactiTiskPar(t, P);
#pragma once

#include "workbench/core/Nastaveni.h"
#include "workbench/core/TiskPar.h"

#include <string>
#include <vector>

namespace platform { class TIniFile; }

namespace core {

inline constexpr const char* kKlicProfil = "Profil";

enum class TKeyForm { Real, Integer, Bool, Text, Code };
enum class TKeyMode { Always, OsaE, Mfce };

// How a key's value reaches the controls, beyond its form.
enum class TKeyLoad { Plain, PomerUsec, Koment, Optimal, ParamIJ };

struct TProfilKey {
    const char* Key;          // written under this name
    const char* ReadKey;      // read under this name (same key, other letter case)
    TKeyForm Form;
    TKeyMode Mode;
    const char* DefText;      // default of real, text and code keys
    int DefInt;               // default of integer and Boolean keys
    TKeyLoad Load;
    // The control filled; for the other extruder mode, OtherModeText is what
    // the box gets (nullptr: it keeps its value).
    std::string TTiskParTexty::* Text;
    bool TTiskParTexty::* State;
    std::vector<std::string> TTiskParTexty::* Lines;
    const char* OtherModeText;
    // The field written.
    double TTiskPar::* RealField;
    int TTiskPar::* IntField;
    bool TTiskPar::* BoolField;
    std::string TTiskPar::* TextField;
};

// The keys in the order a save writes them.
const std::vector<TProfilKey>& ProfilKeys();

// Splits a stored start or end code back into memo lines.
std::vector<std::string> RozdelKod(std::string s);

// Puts the keys of `section` into the control values. Controls the profile
// does not set in its extruder mode keep what they hold in `t`. A missing
// "Optimal" gives `optimalInEffect`.
void NactiProfil(const platform::TIniFile& ini, const std::string& section, TTiskParTexty& t, int optimalInEffect);

// Writes the keys of P's extruder mode into `section`; keys of the other mode
// stay as they are. Throws platform::EIniError when the file cannot be written.
void UlozProfil(platform::TIniFile& ini, const std::string& section, const TTiskPar& P);

// "vychoziprofil"/"Profil": the profile last loaded or saved.
std::string CtiVychoziProfil(const platform::TIniFile& ini);
void ZapisVychoziProfil(platform::TIniFile& ini, const std::string& name);

}  // namespace core
