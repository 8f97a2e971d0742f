// Program settings: mouse assignments, wheel direction, projection and the
// location of the settings file, with their stored form in "nast_prg".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace platform { class TIniFile; }

namespace core {

// The members of a shift state that the program uses.
enum class TShiftMember : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };

// A set of modifier keys and mouse buttons.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftMember> members)
    {
        for (TShiftMember m : members) Include(m);
    }
    constexpr bool Has(TShiftMember m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(TShiftMember m) { bits_ = static_cast<std::uint8_t>(bits_ | Bit(m)); }
    constexpr void Exclude(TShiftMember m) { bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(m)); }
    constexpr void Set(TShiftMember m, bool on) { on ? Include(m) : Exclude(m); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr void Clear() { bits_ = 0; }
    constexpr bool operator==(const TShiftState&) const = default;

private:
    static constexpr std::uint8_t Bit(TShiftMember m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }
    std::uint8_t bits_ = 0;
};

struct TParSW {
    TShiftState Posun;       // pans the view
    TShiftState Rotace;      // orbits the view
    TShiftState VyberMesh;   // selects models by clicking
    TShiftState PosunMesh;   // moves the selected models
    int SmerZoom = 0;        // +1 or -1 once read
    bool OrtoProj = false;
    bool SystCesta = false;  // settings file in the user's folder (true) or beside the program
};

// Stored code: Shift 1, Ctrl 2, Alt 4, right 8, middle 16, left 32; other bits ignored.
TShiftState CisloNaShift(int code);
int ShiftNaCislo(TShiftState s);

inline constexpr const char* SekceNastPrg = "nast_prg";
inline constexpr const char* SekceVychoziProfil = "vychoziprofil";
inline constexpr const char* JmenoNastaveni = "Param.cfg";

// The settings file for a choice of location. appDataFolder is the user's
// application-data folder (no trailing separator needed), exeFolder the
// program's folder. With SystCesta false a "Param.cfg" beside the program is
// used when it exists; otherwise, and with SystCesta true, the one in
// appDataFolder + "/Morvelan". An empty appDataFolder gives an empty path
// (no settings file) rather than one relative to the current folder.
std::string CestaNastaveni(bool SystCesta, const std::string& appDataFolder, const std::string& exeFolder);
// The same with the platform's folders.
void CestaNastaveni(bool SystCesta, std::string& Cesta);

// Keys Posun, Rotace, VyberObj, PosunObj, Zoom and Orto of "nast_prg" with
// their defaults; AppData is read by whoever chooses the file.
void NactiNastPrg(const platform::TIniFile& ini, TParSW& par);
// All keys of "nast_prg", AppData last. Throws platform::EIniError.
void ZapisNastPrg(platform::TIniFile& ini, const TParSW& par);

}  // namespace core
