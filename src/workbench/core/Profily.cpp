/*
 * Describes each print-profile key once, in a table that drives both loading a profile into the
 * parameter page's control values and saving it from the parameter record in effect. The small
 * builders fill one TProfilKey each, BuildKeys lists the keys in save order, and ProfilKeys builds
 * that table once, on first use. NactiProfil walks the table into a TTiskParTexty and judges each
 * key's mode against an extruder state it updates as it reads. UlozProfil walks the same table out
 * of a TTiskPar. Code keys are stored as one string and split back into lines by RozdelKod.
 */
#include "workbench/core/Profily.h"

#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace core {

namespace {

using T = TTiskParTexty;
using P = TTiskPar;
using M = TKeyMode;

// Every key starts with the same name for reading and writing, the plain load and no control or
// field attached. The builders below attach the pointers that suit the form, and a key that needs
// another read name or load sets it afterwards.
TProfilKey Key(const char* key, TKeyForm form, M mode, const char* defText, int defInt)
{
    return {key, key, form, mode, defText, defInt, TKeyLoad::Plain, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr};
}

TProfilKey Real(const char* key, M mode, const char* def, std::string T::* box, double P::* field,
                const char* other = nullptr)
{
    // A real key has no integer default; its default is the text put into the box when the key is
    // absent.
    TProfilKey k = Key(key, TKeyForm::Real, mode, def, 0);
    k.Text = box;
    k.RealField = field;
    k.OtherModeText = other;
    return k;
}

TProfilKey Int(const char* key, M mode, int def, std::string T::* box, int P::* field)
{
    TProfilKey k = Key(key, TKeyForm::Integer, mode, "", def);
    k.Text = box;
    k.IntField = field;
    return k;
}

TProfilKey Bool(const char* key, M mode, bool def, bool T::* box, bool P::* field)
{
    TProfilKey k = Key(key, TKeyForm::Bool, mode, "", def ? 1 : 0);
    k.State = box;
    k.BoolField = field;
    return k;
}

TProfilKey Text(const char* key, M mode, const char* def, std::string T::* box, std::string P::* field,
                const char* other = nullptr)
{
    TProfilKey k = Key(key, TKeyForm::Text, mode, def, 0);
    k.Text = box;
    k.TextField = field;
    k.OtherModeText = other;
    return k;
}

TProfilKey Code(const char* key, std::vector<std::string> T::* memo, std::string P::* field)
{
    // Code keys are in effect in both modes and default to an empty text. On load they fill memo
    // lines; on save the record's single text is written.
    TProfilKey k = Key(key, TKeyForm::Code, M::Always, "", 0);
    k.Lines = memo;
    k.TextField = field;
    return k;
}

std::vector<TProfilKey> BuildKeys()
{
    // A marks keys of every mode, E marks keys used only with the extruder axis on, and X marks
    // keys used only with it off, as InMode decides.
    const M A = M::Always, E = M::OsaE, X = M::Mfce;
    // The last argument of some E keys is the text their box gets when a profile loaded with the
    // extruder off skips them, so Dmat, Dtrysky, TlSteny and NasMat then show "0.0".
    TProfilKey tlSteny = Real("TlSteny", E, "3.0", &T::E_TlSteny, &P::TlSteny, "0.0");
    // Written as "TlSteny" but read as "Tlsteny".
    tlSteny.ReadKey = "Tlsteny";
    TProfilKey pomer = Real("PomerUsec", A, "1.1", &T::E_PomerUsec, &P::PomerUsec);
    pomer.Load = TKeyLoad::PomerUsec;
    TProfilKey paramIJ = Bool("ParamIJ", A, true, &T::RB_ParamIJ, &P::ParamIJ);
    paramIJ.Load = TKeyLoad::ParamIJ;
    // Koment and Optimal have no text box because their load sets radio buttons instead; their
    // special load is what keeps the null box from ever being used.
    TProfilKey koment = Int("Koment", A, 4, nullptr, &P::Koment);
    koment.Load = TKeyLoad::Koment;
    TProfilKey optimal = Int("Optimal", A, 0, nullptr, &P::Optimal);
    optimal.Load = TKeyLoad::Optimal;

    // The order is the save order, and it also matters for loading: "OsaE" comes before every E
    // and X key, so those keys are judged by the mode the profile itself stores.
    return {
        Real("TlVrstvy", A, "2.5", &T::E_Tloustka, &P::TlVrstvy),
        Int("PosuvXY", A, 1500, &T::E_PosuvXY, &P::PosuvXY),
        Int("PosuvZ", A, 1500, &T::E_PosuvZ, &P::PosuvZ),
        Int("RychlXY", A, 3000, &T::E_RychlXY, &P::RychlXY),
        Real("ZdvihZ", A, "1.0", &T::E_ZdvihZ, &P::ZdvihZ),
        Int("MinCas", A, 10, &T::E_MinCas, &P::MinCas),
        Real("PosunutiZ", A, "0", &T::E_PosunZ, &P::PosunZ),
        Bool("OsaE", A, true, &T::CB_Extruder, &P::OsaE),
        Real("Dmat", E, "4.0", &T::E_Dmat, &P::Dmat, "0.0"),
        Real("Dtrysky", E, "2.5", &T::E_Dtrysky, &P::Dtrysky, "0.0"),
        tlSteny,
        Real("NasMat", E, "1.0", &T::E_NasMat, &P::NasMat, "0.0"),
        Text("Ezap", X, "", &T::E_Ezap, &P::Ezap, ""),
        Text("Evyp", X, "", &T::E_Evyp, &P::Evyp, ""),
        Text("EzNC", X, "", &T::E_EzNC, &P::EzNC),
        Int("Evel", X, 0, &T::E_Evel, &P::Evel),
        Bool("PouzitE", X, false, &T::CB_EzNC, &P::PouzitE),
        Real("TolSTL", A, "0.04", &T::E_TolSTL, &P::TolSTL),
        Real("TolNC", A, "0.0", &T::E_TolNC, &P::TolNC),
        Code("StartNC", &T::M_StartNC, &P::StartNC),
        Code("KonecNC", &T::M_KonecNC, &P::KonecNC),
        Bool("Pomalu1", A, true, &T::CB_Pomalu1, &P::Pomalu1),
        Bool("Spirala", A, true, &T::CB_Spirala, &P::Spirala),
        Bool("ProklObl", A, false, &T::CB_ProklObl, &P::ProklObl),
        paramIJ,
        pomer,
        Real("MaxChybKr", A, "0.1", &T::E_MaxChybKr, &P::MaxChybKr),
        Real("MaxRadius", A, "999.9", &T::E_MaxRadius, &P::MaxRadius),
        Bool("NevypEvXY", A, false, &T::CB_NevypEvXY, &P::NevypEvXY),
        Real("KratkyXY", A, "1.0", &T::E_KratkyXY, &P::KratkyXY),
        Bool("NevypEvZ", A, false, &T::CB_NevypEvZ, &P::NevypEvZ),
        Real("MinX", A, "0.0", &T::E_MinX, &P::MinX),
        Real("MinY", A, "0.0", &T::E_MinY, &P::MinY),
        Real("MaxX", A, "0.0", &T::E_MaxX, &P::MaxX),
        Real("MaxY", A, "0.0", &T::E_MaxY, &P::MaxY),
        Real("MaxZ", A, "0.0", &T::E_MaxZ, &P::MaxZ),
        Real("Rastr", A, "0.0", &T::E_Rastr, &P::Rastr),
        Bool("RadkyNC", A, true, &T::CB_RadkyNC, &P::RadkyNC),
        Int("KrokNC", A, 2, &T::E_KrokNC, &P::KrokNC),
        Text("Pripona", A, "nc", &T::E_PriponaNC, &P::Pripona),
        koment,
        optimal,
        Bool("Mereni", A, false, &T::CB_Mereni, &P::Mereni),
        Real("MerVyskaZ", A, "100.0", &T::E_MerVyskaZ, &P::MerVyskaZ),
        Real("MerCidloX", A, "100.0", &T::E_MerCidloX, &P::MerCidloX),
        Real("MerCidloY", A, "100.0", &T::E_MerCidloY, &P::MerCidloY),
        Int("MerNvrst", A, 10, &T::E_MerNvrst, &P::MerNvrst),
        Text("MerFunkce", A, "M50", &T::E_MerFunkce, &P::MerFunkce),
        Text("MerVypoc", A, "G172", &T::E_MerVypoc, &P::MerVypoc),
    };
}

// Always keys are in effect in both modes. OsaE keys apply only when osaE is true. Mfce keys apply
// only when it is false, since "mode == OsaE" is then false and equals osaE.
bool InMode(TKeyMode mode, bool osaE)
{
    return mode == TKeyMode::Always || (mode == TKeyMode::OsaE) == osaE;
}

}  // namespace

const std::vector<TProfilKey>& ProfilKeys()
{
    // Built on the first call and shared afterwards; the language runs this static initialisation
    // once, even with concurrent first calls.
    static const std::vector<TProfilKey> keys = BuildKeys();
    return keys;
}

// Cuts at each two-character sequence of a backslash followed by n. For example, "G21", that pair,
// "M3", that pair again gives "G21" and "M3": the loop stops once the rest is empty, so a trailing
// separator adds no empty line. An empty input still gives one empty line, because the do-while
// pushes before it tests.
std::vector<std::string> RozdelKod(std::string s)
{
    std::vector<std::string> lines;
    do {
        const auto pos = s.find("\\n");
        if (pos == std::string::npos) {
            lines.push_back(s);
            s.clear();
        } else {
            lines.push_back(s.substr(0, pos));
            s.erase(0, pos + 2);
        }
        // The rest passes through platform::Trim before the emptiness test, so a remainder that
        // Trim reduces to nothing ends the split.
        s = platform::Trim(s);
    } while (!s.empty());
    return lines;
}

void NactiProfil(const platform::TIniFile& ini, const std::string& section, TTiskParTexty& t, int optimalInEffect)
{
    // The mode of a load is the value just read from "OsaE".
    bool osaE = t.CB_Extruder;
    for (const auto& k : ProfilKeys()) {
        // A key outside the current mode is not read at all. Its box is overwritten only when the
        // key names a text for the other mode; otherwise the control keeps what t held on entry.
        if (!InMode(k.Mode, osaE)) {
            if (k.OtherModeText && k.Text) t.*k.Text = k.OtherModeText;
            continue;
        }
        switch (k.Load) {
        case TKeyLoad::PomerUsec: {
            // The stored text is parsed only to be checked. A missing or unparsable value becomes
            // 1.1, and anything not above 1 becomes 1.001, including NaN, since the comparison
            // fails; for example, "0.9" loads as the text of 1.001.
            double v = platform::TextToRealDef(ini.ReadString(section, k.ReadKey, k.DefText), 1.1);
            if (!(v > 1)) v = 1.001;
            t.*k.Text = platform::RealToText(v);
            continue;
        }
        case TKeyLoad::Koment: {
            // Values 1 to 4 each select one of the four comment-style radios; any other value
            // clears all four.
            const int c = ini.ReadInteger(section, k.ReadKey, k.DefInt);
            t.RB_Apostrof = c == 1;
            t.RB_Lomeno = c == 2;
            t.RB_Zavorky = c == 3;
            t.RB_Strednik = c == 4;
            continue;
        }
        case TKeyLoad::Optimal: {
            // A profile without "Optimal" keeps the optimisation now in effect rather than a fixed
            // default. 0, or any value other than 1 and 2, clears both radios.
            const int o = ini.ReadInteger(section, k.ReadKey, optimalInEffect);
            t.RB_Opt_prejezdy = o == 1;
            t.RB_Opt_uzavrene1otrvrene2 = o == 2;
            continue;
        }
        case TKeyLoad::ParamIJ: {
            // The two radios are set as a complementary pair, so exactly one of them is on.
            const bool ij = ini.ReadBool(section, k.ReadKey, k.DefInt != 0);
            t.RB_ParamIJ = ij;
            t.RB_ParamR = !ij;
            continue;
        }
        case TKeyLoad::Plain:
            break;
        }
        switch (k.Form) {
        case TKeyForm::Real:
        case TKeyForm::Text:
            // Real keys are read as raw text and not parsed here, so the box gets exactly what the
            // file holds.
            t.*k.Text = ini.ReadString(section, k.ReadKey, k.DefText);
            break;
        case TKeyForm::Integer:
            t.*k.Text = std::to_string(ini.ReadInteger(section, k.ReadKey, k.DefInt));
            break;
        case TKeyForm::Bool:
            t.*k.State = ini.ReadBool(section, k.ReadKey, k.DefInt != 0);
            // Keeps the tracked mode in step with the "OsaE" value just read, so the E and X keys
            // after it follow the profile's mode.
            if (k.State == &TTiskParTexty::CB_Extruder) osaE = t.CB_Extruder;
            break;
        case TKeyForm::Code:
            // Stored as one string; RozdelKod turns it back into memo lines.
            t.*k.Lines = RozdelKod(ini.ReadString(section, k.ReadKey, k.DefText));
            break;
        }
    }
}

// Walks the same table as the load, but takes values from the record P and writes under Key, not
// ReadKey. Only keys of P's mode are written, so the others stay untouched in the section.
// Special-load keys are saved by their form: Koment and Optimal as integers, ParamIJ as a Boolean
// and PomerUsec as a real.
void UlozProfil(platform::TIniFile& ini, const std::string& section, const TTiskPar& P)
{
    for (const auto& k : ProfilKeys()) {
        if (!InMode(k.Mode, P.OsaE)) continue;
        switch (k.Form) {
        case TKeyForm::Real:
            ini.WriteString(section, k.Key, platform::RealToText(P.*k.RealField));
            break;
        case TKeyForm::Integer:
            ini.WriteInteger(section, k.Key, P.*k.IntField);
            break;
        case TKeyForm::Bool:
            ini.WriteBool(section, k.Key, P.*k.BoolField);
            break;
        case TKeyForm::Text:
        case TKeyForm::Code:
            // Code keys are written from the record's single text field, which RozdelKod splits
            // again on load.
            ini.WriteString(section, k.Key, P.*k.TextField);
            break;
        }
    }
}

std::string CtiVychoziProfil(const platform::TIniFile& ini)
{
    // An empty result means no default profile is stored.
    return ini.ReadString(SekceVychoziProfil, kKlicProfil, "");
}

void ZapisVychoziProfil(platform::TIniFile& ini, const std::string& name)
{
    ini.WriteString(SekceVychoziProfil, kKlicProfil, name);
}

}  // namespace core
