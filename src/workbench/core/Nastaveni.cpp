/*
 * Converts mouse-assignment sets to and from the integer codes kept in the settings file, finds
 * that file's path, and reads or writes the "nast_prg" keys. CisloNaShift and ShiftNaCislo walk
 * the same bit table, so a set of the six members written and read back comes out unchanged.
 * Choosing the path is split into an overload that takes the folders as arguments and a wrapper
 * that supplies the platform's folders.
 */
#include "workbench/core/Nastaveni.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace core {

namespace {

struct CodeBit {
    int bit;
    TShiftMember member;
};

// Stored bit order differs from the member order, so map one by one.
constexpr CodeBit kBits[] = {
    {1, TShiftMember::ssShift}, {2, TShiftMember::ssCtrl},   {4, TShiftMember::ssAlt},
    {8, TShiftMember::ssRight}, {16, TShiftMember::ssMiddle}, {32, TShiftMember::ssLeft},
};

}  // namespace

// Example: code 34 is 32 + 2, which gives {ssLeft, ssCtrl}. Bits outside the table add nothing.
TShiftState CisloNaShift(int code)
{
    TShiftState s;
    for (const CodeBit& b : kBits)
        if (code & b.bit) s.Include(b.member);
    return s;
}

int ShiftNaCislo(TShiftState s)
{
    int code = 0;
    for (const CodeBit& b : kBits)
        if (s.Has(b.member)) code |= b.bit;
    return code;
}

std::string CestaNastaveni(bool SystCesta, const std::string& appDataFolder, const std::string& exeFolder)
{
    // The application-data path is built first because it is also the fallback when no file exists
    // beside the program. Only '/' counts as a trailing separator, so a folder ending in '\' still
    // gets '/' appended.
    std::string a;
    if (!appDataFolder.empty()) {
        a = appDataFolder;
        if (a.back() != '/') a += '/';
        a += "Morvelan/";
        a += JmenoNastaveni;
    }
    if (SystCesta) return a;
    std::string b = exeFolder;
    if (!b.empty() && b.back() != '/') b += '/';
    b += JmenoNastaveni;
    // The empty check keeps a bare "Param.cfg" from being looked up in the current folder.
    if (!exeFolder.empty() && platform::FileExists(b)) return b;
    return a;
}

void CestaNastaveni(bool SystCesta, std::string& Cesta)
{
    Cesta = CestaNastaveni(SystCesta, platform::AppDataFolder(), platform::ExeFolder());
}

void NactiNastPrg(const platform::TIniFile& ini, TParSW& par)
{
    // With the defaults, Posun is 16 (middle button) and Rotace is 8 (right button). VyberObj is
    // 34 (left + Ctrl) and PosunObj is 33 (left + Shift).
    par.Posun = CisloNaShift(ini.ReadInteger(SekceNastPrg, "Posun", 16));
    par.Rotace = CisloNaShift(ini.ReadInteger(SekceNastPrg, "Rotace", 8));
    par.VyberMesh = CisloNaShift(ini.ReadInteger(SekceNastPrg, "VyberObj", 34));
    par.PosunMesh = CisloNaShift(ini.ReadInteger(SekceNastPrg, "PosunObj", 33));
    int zoom = ini.ReadInteger(SekceNastPrg, "Zoom", 1);
    // A stored Zoom other than 1 or -1 (0, 2, junk) becomes 1. This keeps SmerZoom a plain sign
    // for the wheel exponent in ZoomKoleckem.
    par.SmerZoom = (zoom == 1 || zoom == -1) ? zoom : 1;
    par.OrtoProj = ini.ReadBool(SekceNastPrg, "Orto", true);
}

void ZapisNastPrg(platform::TIniFile& ini, const TParSW& par)
{
    ini.WriteInteger(SekceNastPrg, "Posun", ShiftNaCislo(par.Posun));
    ini.WriteInteger(SekceNastPrg, "Rotace", ShiftNaCislo(par.Rotace));
    ini.WriteInteger(SekceNastPrg, "VyberObj", ShiftNaCislo(par.VyberMesh));
    ini.WriteInteger(SekceNastPrg, "PosunObj", ShiftNaCislo(par.PosunMesh));
    ini.WriteInteger(SekceNastPrg, "Zoom", par.SmerZoom);
    ini.WriteBool(SekceNastPrg, "Orto", par.OrtoProj);
    ini.WriteBool(SekceNastPrg, "AppData", par.SystCesta);
}

}  // namespace core
