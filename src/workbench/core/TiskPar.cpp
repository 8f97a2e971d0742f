/*
 * Describes each print-parameter control in one static table (name, kind, input rules, design
 * value, fallback, caption, group and the TTiskParTexty member it mirrors), and binds each
 * TTiskPar field to the control or radio pair it comes from. NactiTiskPar walks the bindings to
 * turn the texts and states into the record, then derives the comment style, ordering, start and
 * end blocks, the clamped wall width and the material coefficient. ZmenyTiskPar walks the same
 * bindings to flag controls whose value differs from the record in effect. SpoctiProstor turns the
 * build area into grid, box and arrow sizes.
 */
#include "workbench/core/TiskPar.h"

#include "platform/Format.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <variant>

namespace core {

namespace {

using controls::TTypeEdit;
using T = TTiskParTexty;

// NaN fallback for controls whose field is never parsed as a number: in the tables below it stands
// only on string edits and non-edit controls, which NactiTiskPar copies as text or state.
constexpr double kNoFallback = std::numeric_limits<double>::quiet_NaN();
// Events wired to most edit boxes and to the memos; E_PomerUsec leaves out evExit.
constexpr unsigned kBoxEvents = evChange | evEnter | evExit;

const char* const kHintTolSTL = "Mezera v řezu STL daty menší než daná hodnota bude  ignorována.";
const char* const kHintTolNC = "Tolerance pro spojení velmi krátkých úseček řezů.";

// An edit entry sets only its Text member and is always enabled, so FiltrujTexty, NactiTiskPar and
// KontrolaVelikosti reach its text through that pointer.
TParControl Edit(const char* name, TTypeEdit type, bool minus, bool empty, int maxLen, const char* design,
                 double fallback, const char* caption, const char* unit, const char* hint, unsigned events,
                 TParGroup group, std::string T::* text)
{
    return {name, TParKind::Edit, type, minus, empty, maxLen, design, false, fallback, caption, unit, hint,
            events, group, true, text, nullptr, nullptr};
}

// Shared form of check boxes and radios: string type, empty design text, no unit or hint; the
// state lives behind member and DesignState gives its starting value.
TParControl Button(const char* name, TParKind kind, bool state, const char* caption, unsigned events,
                   TParGroup group, bool T::* member, bool enabled = true)
{
    return {name, kind, TTypeEdit::teString, false, false, 0, "", state, kNoFallback, caption, "", "",
            events, group, enabled, nullptr, member, nullptr};
}

TParControl Check(const char* name, bool state, const char* caption, unsigned events, TParGroup group,
                  bool T::* member, bool enabled = true)
{
    return Button(name, TParKind::CheckBox, state, caption, events, group, member, enabled);
}

TParControl Radio(const char* name, bool state, const char* caption, unsigned events, TParGroup group,
                  bool T::* member)
{
    return Button(name, TParKind::RadioButton, state, caption, events, group, member);
}

// A memo has no design text and no fallback; DesignTexty clears its lines, and NactiTiskPar joins
// them through SpojRadky instead of through the bindings.
TParControl Memo(const char* name, const char* caption, std::vector<std::string> T::* lines)
{
    return {name, TParKind::Memo, TTypeEdit::teString, false, false, 0, "", false, kNoFallback, caption, "", "",
            kBoxEvents, TParGroup::Main, true, nullptr, nullptr, lines};
}

// Each entry's member pointer must match its kind (Text for edits and the label, State for check
// boxes and radios, Lines for memos), because the readers dereference the one the kind or field
// type implies without checking.
std::vector<TParControl> BuildTable()
{
    constexpr auto F = TTypeEdit::teFloat;
    constexpr auto I = TTypeEdit::teInteger;
    constexpr auto S = TTypeEdit::teString;
    constexpr auto G = TParGroup::Main;
    constexpr auto GE = TParGroup::ExtruderE;
    constexpr auto GXY = TParGroup::ExtruderXY;
    constexpr auto GM = TParGroup::Measurement;
    constexpr auto GB = TParGroup::BuildArea;
    const double none = kNoFallback;
    // Fallback is the default handed to the number conversion in NactiTiskPar and may differ from
    // the design text (E_PomerUsec 1.1 against "1", E_MaxRadius 999.9 against "999"); CB_Mereni is
    // built disabled, and RB_Strednik, RB_ParamIJ and RB_Opt_prejezdy start selected.
    return {
        Edit("E_Tloustka", F, false, false, 0, "0", 0, "Tloušťka vrstvy:", "mm", "", kBoxEvents, G, &T::E_Tloustka),
        Edit("E_PosuvXY", I, false, false, 4, "1500", 0, "Posuv XY:", "mm/min", "", kBoxEvents, G, &T::E_PosuvXY),
        Edit("E_PosuvZ", I, false, false, 0, "1500", 0, "Posuv Z:", "mm/min", "", kBoxEvents, G, &T::E_PosuvZ),
        Edit("E_RychlXY", I, false, false, 0, "3000", 0, "Rychloposuv XY:", "mm/min", "", kBoxEvents, G, &T::E_RychlXY),
        Edit("E_ZdvihZ", F, false, false, 0, "0", 0, "Zdvih Z:", "mm", "", kBoxEvents, G, &T::E_ZdvihZ),
        Edit("E_MinCas", I, false, false, 0, "15", 0, "Min. doba tisku vrstvy:", "s", "", kBoxEvents, G, &T::E_MinCas),
        Edit("E_PosunZ", F, true, false, 0, "0", 0, "Posunutí  Z v G-kódu:", "mm", "", kBoxEvents, G, &T::E_PosunZ),
        Check("CB_Extruder", true, "Extrudér jako osa E", evNone, G, &T::CB_Extruder),
        Edit("E_Dmat", F, false, false, 0, "1", 0, "Průměr materiálu:", "mm", "", kBoxEvents, GE, &T::E_Dmat),
        Edit("E_Dtrysky", F, false, false, 0, "0", 0, "Průměr trysky:", "mm", "", kBoxEvents, GE, &T::E_Dtrysky),
        Edit("E_TlSteny", F, false, false, 0, "0", 0, "Šířka stěny:", "mm", "", kBoxEvents, GE, &T::E_TlSteny),
        Edit("E_NasMat", F, false, false, 0, "1", 0, "Násobek mn. mat.:", "", "", kBoxEvents, GE, &T::E_NasMat),
        {"L_KoefMat", TParKind::Label, S, false, false, 0, "0.595", false, none, "Koef. množství mat.:", "", "",
         evNone, GE, true, &T::L_KoefMat, nullptr, nullptr},
        Edit("E_Ezap", S, false, true, 4, "40", none, "Zapnutí extrudování:", "", "", kBoxEvents, GXY, &T::E_Ezap),
        Edit("E_Evyp", S, false, true, 4, "41", none, "Vypnutí extrudování:", "", "", kBoxEvents, GXY, &T::E_Evyp),
        Edit("E_EzNC", S, false, true, 4, "42", none, "Rychlost E z G-kódu:", "", "", kBoxEvents, GXY, &T::E_EzNC),
        Edit("E_Evel", I, false, true, 4, "50", 0, "Výchozí rychl. E_VEL:", "", "", kBoxEvents, GXY, &T::E_Evel),
        Check("CB_EzNC", false, "Používat rychlost E z G-kódu", evNone, GXY, &T::CB_EzNC),
        Edit("E_TolSTL", F, false, false, 0, "0", 0, "Tolerance STL dat:", "mm", kHintTolSTL, kBoxEvents, G, &T::E_TolSTL),
        Edit("E_TolNC", F, false, false, 0, "0", 0, "Tolerance NC dat:", "mm", kHintTolNC, kBoxEvents, G, &T::E_TolNC),
        Check("CB_Pomalu1", false, "První vrstva poloviční rychlostí", evClick, G, &T::CB_Pomalu1),
        Check("CB_Spirala", false, "Pokud lze, aplikovat dráhy po spirále", evClick, G, &T::CB_Spirala),
        Check("CB_ProklObl", false, "Používat kruhovou interpolaci G02/G03", evClick, G, &T::CB_ProklObl),
        Radio("RB_ParamIJ", true, "Používat interpolační parametry středu oblouku I, J", evClick, TParGroup::Arcs,
              &T::RB_ParamIJ),
        Radio("RB_ParamR", false, "Používat poloměr oblouku", evClick, TParGroup::Arcs, &T::RB_ParamR),
        Edit("E_PomerUsec", F, false, false, 0, "1", 1.1, "Poměr délek úseček pro proložení oblouku: ", "", "",
             evChange | evEnter, G, &T::E_PomerUsec),
        Edit("E_MaxChybKr", F, false, false, 0, "0", 0.1, "Max.chyba proložení oblouku:", "mm", "", kBoxEvents, G,
             &T::E_MaxChybKr),
        Edit("E_MaxRadius", F, false, false, 0, "999", 999.9, "Max. poloměr oblouku", "mm", "", kBoxEvents, G,
             &T::E_MaxRadius),
        Check("CB_NevypEvXY", false, "Nevypínat extrudování během krátkého přejezdu v XY", evClick, G, &T::CB_NevypEvXY),
        Edit("E_KratkyXY", F, false, false, 0, "1", 0, "Krátký přejezd XY <:", "mm", kHintTolNC, kBoxEvents, G,
             &T::E_KratkyXY),
        Check("CB_NevypEvZ", false, "Nevypínat extrudování během zdvihu v Z", evClick, G, &T::CB_NevypEvZ),
        Check("CB_RadkyNC", false, "Číslovat bloky NC programu", evClick, G, &T::CB_RadkyNC),
        Edit("E_KrokNC", I, true, false, 2, "2", 2, "Krok číslování NC programu:", "", "", kBoxEvents, G, &T::E_KrokNC),
        Edit("E_PriponaNC", S, false, false, 5, "", none, "Přípona NC programu:", "", "", kBoxEvents, G,
             &T::E_PriponaNC),
        Radio("RB_Apostrof", false, "Apostrof: 'komentář", evNone, TParGroup::Comments, &T::RB_Apostrof),
        Radio("RB_Lomeno", false, "Lomeno: /komentář", evNone, TParGroup::Comments, &T::RB_Lomeno),
        Radio("RB_Zavorky", false, "Závorky: (komnetář)", evNone, TParGroup::Comments, &T::RB_Zavorky),
        Radio("RB_Strednik", true, "Středník: ;komentář", evNone, TParGroup::Comments, &T::RB_Strednik),
        Radio("RB_Opt_prejezdy", true, "Minimalizovat délku přejezdů tiskové hlavy rychloposuvem", evClick,
              TParGroup::Ordering, &T::RB_Opt_prejezdy),
        Radio("RB_Opt_uzavrene1otrvrene2", false, "Nejprve uzavřené polygony (obvody), poté otevřené (výplně)",
              evClick, TParGroup::Ordering, &T::RB_Opt_uzavrene1otrvrene2),
        Check("CB_Mereni", false, "Používat měření výšky objektu", evNone, GM, &T::CB_Mereni, false),
        Edit("E_MerVyskaZ", F, false, false, 0, "100", 100, "Výška měření Z:", "mm", kHintTolSTL, evNone, GM,
             &T::E_MerVyskaZ),
        Edit("E_MerCidloX", F, false, false, 0, "100", 100, "Poloha čidla vůči trysce v ose X:", "mm", kHintTolSTL,
             evNone, GM, &T::E_MerCidloX),
        Edit("E_MerCidloY", F, false, false, 0, "100", 100, "Poloha čidla vůči trysce v ose Y:", "mm", kHintTolSTL,
             evNone, GM, &T::E_MerCidloY),
        Edit("E_MerNvrst", I, false, false, 0, "10", 10, "Měřit po každých N vrstvách; N:", "", kHintTolSTL, evNone,
             GM, &T::E_MerNvrst),
        Edit("E_MerFunkce", S, false, false, 0, "M50", none, "Funkce pro měření:", "", kHintTolSTL, evNone, GM,
             &T::E_MerFunkce),
        Edit("E_MerVypoc", S, false, false, 0, "G172", none, "Funkce pro výpočet Z_CORR:", "", kHintTolSTL, evNone,
             GM, &T::E_MerVypoc),
        Memo("M_StartNC", "Úvodní část programu:", &T::M_StartNC),
        Memo("M_KonecNC", "Závěrečná část programu:", &T::M_KonecNC),
        Edit("E_MinX", F, true, false, 5, "-150", 0, "Min. X:", "mm", "", kBoxEvents, GB, &T::E_MinX),
        Edit("E_MinY", F, true, false, 5, "-150", 0, "Min. Y:", "mm", "", kBoxEvents, GB, &T::E_MinY),
        Edit("E_MaxX", I, true, false, 5, "150", 0, "Max. X:", "mm", "", kBoxEvents, GB, &T::E_MaxX),
        Edit("E_MaxY", I, true, false, 5, "150", 0, "Max. Y:", "mm", "", kBoxEvents, GB, &T::E_MaxY),
        Edit("E_MaxZ", I, true, false, 5, "150", 0, "Max. Z:", "mm", "", kBoxEvents, GB, &T::E_MaxZ),
        Edit("E_Rastr", I, true, false, 5, "10", 0, "Velikost rastru XY v náhledu 3D tiskárny:", "mm", "",
             kBoxEvents, GB, &T::E_Rastr),
    };
}

// A field of the record and the control(s) it is read from.
struct TBinding {
    // The member pointer's type picks the conversion in NactiTiskPar and lets the == in
    // ZmenyTiskPar compare like with like.
    std::variant<int TTiskPar::*, double TTiskPar::*, std::string TTiskPar::*, bool TTiskPar::*> Field;
    const char* Control;
    // The other radio of a pair; ZmenyTiskPar gives it the same flag as Control.
    const char* Control2 = nullptr;
    // Bindings with Read false (Koment, Optimal, KoefMat, StartNC, KonecNC) are filled by
    // NactiTiskPar after its loop, KoefMat only when OsaE is on.
    bool Read = true;       // read from the control's text or state as it stands
    // False keeps the field out of ZmenyTiskPar and PorovnavanePrvky; only Koment has it, so the
    // comment radios are never flagged.
    bool Compared = true;
};

// Every field in declared order.
const std::vector<TBinding>& Bindings()
{
    // Built once on first call; this order is the order of ZmenyTiskPar's result and of
    // PorovnavanePrvky.
    static const std::vector<TBinding> b = {
        {&TTiskPar::PosuvXY, "E_PosuvXY"},
        {&TTiskPar::PosuvZ, "E_PosuvZ"},
        {&TTiskPar::RychlXY, "E_RychlXY"},
        {&TTiskPar::MinCas, "E_MinCas"},
        {&TTiskPar::KrokNC, "E_KrokNC"},
        {&TTiskPar::Evel, "E_Evel"},
        {&TTiskPar::Koment, "RB_Apostrof", nullptr, false, false},
        {&TTiskPar::Optimal, "RB_Opt_prejezdy", "RB_Opt_uzavrene1otrvrene2", false},
        {&TTiskPar::MerNvrst, "E_MerNvrst"},
        {&TTiskPar::TlVrstvy, "E_Tloustka"},
        {&TTiskPar::PosunZ, "E_PosunZ"},
        {&TTiskPar::ZdvihZ, "E_ZdvihZ"},
        {&TTiskPar::Dmat, "E_Dmat"},
        {&TTiskPar::Dtrysky, "E_Dtrysky"},
        {&TTiskPar::TlSteny, "E_TlSteny"},
        {&TTiskPar::NasMat, "E_NasMat"},
        {&TTiskPar::KoefMat, "L_KoefMat", nullptr, false},
        {&TTiskPar::TolSTL, "E_TolSTL"},
        {&TTiskPar::TolNC, "E_TolNC"},
        {&TTiskPar::KratkyXY, "E_KratkyXY"},
        {&TTiskPar::Ezap, "E_Ezap"},
        {&TTiskPar::Evyp, "E_Evyp"},
        {&TTiskPar::EzNC, "E_EzNC"},
        {&TTiskPar::StartNC, "M_StartNC", nullptr, false},
        {&TTiskPar::KonecNC, "M_KonecNC", nullptr, false},
        {&TTiskPar::Pripona, "E_PriponaNC"},
        {&TTiskPar::MerFunkce, "E_MerFunkce"},
        {&TTiskPar::MerVypoc, "E_MerVypoc"},
        {&TTiskPar::OsaE, "CB_Extruder"},
        {&TTiskPar::Pomalu1, "CB_Pomalu1"},
        {&TTiskPar::Spirala, "CB_Spirala"},
        {&TTiskPar::NevypEvXY, "CB_NevypEvXY"},
        {&TTiskPar::NevypEvZ, "CB_NevypEvZ"},
        {&TTiskPar::PouzitE, "CB_EzNC"},
        {&TTiskPar::RadkyNC, "CB_RadkyNC"},
        {&TTiskPar::Mereni, "CB_Mereni"},
        {&TTiskPar::MinX, "E_MinX"},
        {&TTiskPar::MinY, "E_MinY"},
        {&TTiskPar::MaxX, "E_MaxX"},
        {&TTiskPar::MaxY, "E_MaxY"},
        {&TTiskPar::MaxZ, "E_MaxZ"},
        {&TTiskPar::Rastr, "E_Rastr"},
        {&TTiskPar::MerVyskaZ, "E_MerVyskaZ"},
        {&TTiskPar::MerCidloX, "E_MerCidloX"},
        {&TTiskPar::MerCidloY, "E_MerCidloY"},
        {&TTiskPar::ProklObl, "CB_ProklObl"},
        {&TTiskPar::ParamIJ, "RB_ParamIJ", "RB_ParamR"},
        {&TTiskPar::PomerUsec, "E_PomerUsec"},
        {&TTiskPar::MaxChybKr, "E_MaxChybKr"},
        {&TTiskPar::MaxRadius, "E_MaxRadius"},
    };
    return b;
}

}  // namespace

const std::vector<TParControl>& ParControls()
{
    // Built once on first use and kept for the program's run, so pointers from FindParControl stay
    // valid.
    static const std::vector<TParControl> table = BuildTable();
    return table;
}

const TParControl* FindParControl(std::string_view name)
{
    // Linear search by exact name; nullptr when no control has it.
    for (const auto& c : ParControls())
        if (name == c.Name) return &c;
    return nullptr;
}

TTiskParTexty DesignTexty()
{
    TTiskParTexty t;
    // Each kind fills only its own member, so a member no entry names keeps TTiskParTexty's
    // default.
    for (const auto& c : ParControls()) {
        if (c.Text) t.*c.Text = c.Design;
        if (c.State) t.*c.State = c.DesignState;
        if (c.Lines) (t.*c.Lines).clear();
    }
    return t;
}

void FiltrujTexty(TTiskParTexty& t)
{
    for (const auto& c : ParControls()) {
        // Only edit boxes are filtered; the label L_KoefMat and the memos keep their text.
        if (c.Kind != TParKind::Edit) continue;
        std::string& s = t.*c.Text;
        // Keeps what the control's type and minus flag allow, with ParDecimalSeparator as the
        // decimal sign.
        s = controls::FilterBoxText(s, c.TypeEdit, c.Minus, ParDecimalSeparator);
    }
}

std::string SpojRadky(const std::vector<std::string>& lines)
{
    std::string r;
    for (const auto& l : lines) {
        // Blank lines vanish and every kept line, the last included, is followed by the two
        // characters backslash and n: {" G28 ", "", "M104"} gives G28, backslash-n, M104,
        // backslash-n.
        std::string s = platform::Trim(l);
        if (s.empty()) continue;
        r += s;
        r += "\\n";
    }
    return r;
}

std::optional<std::string> NactiTiskPar(const TTiskParTexty& t, TTiskPar& P)
{
    // Fields with Read set take the control's text or state as it stands; the rest are set after
    // this loop.
    for (const auto& b : Bindings()) {
        if (!b.Read) continue;
        // Not checked for null: every binding that is read must name a table control carrying the
        // member its field type uses.
        const TParControl* c = FindParControl(b.Control);
        std::visit(
            [&](auto field) {
                using F = std::remove_reference_t<decltype(P.*field)>;
                // The field's type decides: int and double parse the text with the control's
                // Fallback as default (cast to int for int fields), a string copies the text, a
                // bool copies the state.
                if constexpr (std::is_same_v<F, int>)
                    P.*field = platform::TextToIntDef(t.*c->Text, static_cast<int>(c->Fallback));
                else if constexpr (std::is_same_v<F, double>)
                    P.*field = platform::TextToRealDef(t.*c->Text, c->Fallback);
                else if constexpr (std::is_same_v<F, std::string>)
                    P.*field = t.*c->Text;
                else
                    P.*field = t.*c->State;
            },
            b.Field);
    }

    // Comment style 1 to 4 for apostrophe, slash, brackets and semicolon; if several radios are
    // set the last test wins, and with none set it stays 1.
    P.Koment = 1;
    if (t.RB_Lomeno) P.Koment = 2;
    if (t.RB_Zavorky) P.Koment = 3;
    if (t.RB_Strednik) P.Koment = 4;
    // Ordering 1 unless the closed-then-open radio is set.
    P.Optimal = t.RB_Opt_uzavrene1otrvrene2 ? 2 : 1;

    P.StartNC = SpojRadky(t.M_StartNC);
    P.KonecNC = SpojRadky(t.M_KonecNC);

    // The strand cannot be much wider or narrower than the nozzle.
    if (P.TlSteny > 1.25 * P.Dtrysky) P.TlSteny = 1.25 * P.Dtrysky;
    // Upper bound first, then lower: with Dtrysky 0.4 a width of 0.6 becomes 0.5 and one of 0.3
    // becomes 0.38; with Dtrysky 0 the width ends at 0.
    if (P.TlSteny < 0.95 * P.Dtrysky) P.TlSteny = 0.95 * P.Dtrysky;

    // Without the E axis KoefMat keeps whatever P held, and nullopt says there is no coefficient
    // text.
    if (!P.OsaE) return std::nullopt;
    // A material diameter at or below 1e-7 would divide by almost zero: the coefficient becomes
    // infinity and the text a dash.
    if (P.Dmat <= 1e-7) {
        P.KoefMat = std::numeric_limits<double>::infinity();
        return std::string("-");
    }
    const double h = P.TlVrstvy;
    const double pi = std::numbers::pi;
    // Strand cross-section (a circle of diameter h plus an h-high rectangle of width TlSteny - h)
    // times NasMat, over the material's cross-section; h 0.2, TlSteny 0.4, NasMat 1, Dmat 1.75
    // give (0.0314 + 0.04) / 2.405 = 0.0297, returned as "0.030".
    P.KoefMat = (pi * h * h / 4 + (P.TlSteny - h) * h) * P.NasMat / (pi * P.Dmat * P.Dmat / 4);
    return platform::Format("%1.3f", P.KoefMat);
}

std::string ZpravaVelikosti(const TParControl& c)
{
    // The caption without its colon and doubled blanks.
    std::string jmeno;
    // Each run of blanks collapses to one and the next loop drops trailing colons and blanks, so
    // "Posunutí  Z v G-kódu:" becomes "Posunutí Z v G-kódu".
    for (char ch : platform::Trim(c.Caption))
        if (!(ch == ' ' && !jmeno.empty() && jmeno.back() == ' ')) jmeno += ch;
    while (!jmeno.empty() && (jmeno.back() == ':' || jmeno.back() == ' ')) jmeno.pop_back();
    return platform::Format("Hodnota parametru '%s' je příliš velká.", jmeno);
}

std::string KontrolaVelikosti(const TTiskParTexty& t, const std::vector<const char*>& prvky)
{
    // Names are checked in the given order and only the first too-large value is reported; names
    // missing from the table or not edit boxes are skipped, and an empty string means every value
    // fits.
    for (const char* jmeno : prvky) {
        const TParControl* c = FindParControl(jmeno);
        if (!c || c->Kind != TParKind::Edit) continue;
        const std::string& text = t.*c->Text;
        // Only teInteger edits take the integer test; float and string edits alike go through the
        // real one.
        const bool velke = c->TypeEdit == controls::TTypeEdit::teInteger ? platform::TextToIntTooLarge(text)
                                                                         : platform::TextToRealTooLarge(text);
        if (velke) return ZpravaVelikosti(*c);
    }
    return {};
}

std::vector<const char*> PrvkyRezu()
{
    // Names in the form KontrolaVelikosti takes.
    return {"E_Tloustka", "E_TolSTL", "E_TolNC", "E_ZdvihZ", "E_KratkyXY"};
}

std::vector<const char*> PrvkyGKodu(bool OsaE)
{
    // Besides the feeds and the extrusion, what the parameter record writes.
    std::vector<const char*> r = {"E_Tloustka", "E_PosuvXY", "E_PosuvZ",   "E_RychlXY",   "E_ZdvihZ",
                                  "E_MinCas",   "E_PosunZ",  "E_KrokNC",   "E_TolSTL",    "E_TolNC",
                                  "E_PomerUsec", "E_MaxChybKr", "E_MaxRadius", "E_MinX", "E_MinY",
                                  "E_MaxX", "E_MaxY"};
    // Index 7 is E_KrokNC, so the extrusion edits land right after E_PosunZ: the four material
    // edits with the E axis, E_Evel without it, for 21 or 18 names in all.
    if (OsaE)
        r.insert(r.begin() + 7, {"E_Dmat", "E_Dtrysky", "E_TlSteny", "E_NasMat"});
    else
        r.insert(r.begin() + 7, "E_Evel");
    return r;
}

std::vector<const char*> PrvkyOktra() { return {"E_PosuvXY", "E_PosuvZ", "E_RychlXY", "E_MinCas", "E_PosunZ"}; }

std::vector<TParZmena> ZmenyTiskPar(const TTiskPar& controls, const TTiskPar& inEffect)
{
    std::vector<TParZmena> r;
    // One entry per compared binding in Bindings order, plus one with the same flag for the second
    // radio of a pair; a control is flagged when its field differs between the record read from
    // the controls and the one in effect.
    for (const auto& b : Bindings()) {
        if (!b.Compared) continue;
        // Exact ==: a double holding NaN in both records still counts as differing.
        const bool differs = std::visit([&](auto field) { return !(controls.*field == inEffect.*field); }, b.Field);
        r.push_back({b.Control, differs});
        if (b.Control2) r.push_back({b.Control2, differs});
    }
    return r;
}

std::vector<const char*> PorovnavanePrvky()
{
    std::vector<const char*> r;
    // Only the names are kept: the flags from comparing two default records are dropped, leaving
    // the controls ZmenyTiskPar reports, in its order.
    for (const auto& z : ZmenyTiskPar(TTiskPar{}, TTiskPar{})) r.push_back(z.Control);
    return r;
}

TProstor SpoctiProstor(const TTiskPar& P)
{
    TProstor d;
    d.GridXMin = static_cast<float>(P.MinX);
    d.GridYMin = static_cast<float>(P.MinY);
    d.GridXMax = static_cast<float>(P.MaxX);
    d.GridYMax = static_cast<float>(P.MaxY);
    d.GridStep = static_cast<float>(P.Rastr);
    // The box spans the area in X and Y and rises from 0 to MaxZ, so its centre lies at MaxZ / 2.
    d.BoxScale[0] = static_cast<float>(P.MaxX - P.MinX);
    d.BoxScale[1] = static_cast<float>(P.MaxY - P.MinY);
    d.BoxScale[2] = static_cast<float>(P.MaxZ);
    d.BoxPosition[0] = static_cast<float>((P.MaxX + P.MinX) / 2);
    d.BoxPosition[1] = static_cast<float>((P.MaxY + P.MinY) / 2);
    d.BoxPosition[2] = static_cast<float>(P.MaxZ / 2);

    const float larger = std::max(d.BoxScale[0], d.BoxScale[1]);
    // Arrow size from the larger side: 10 per whole 200 mm, kept between 10 and 50; 300 mm gives
    // 10, 700 gives 30, 1200 gives 60 and so 50; a reversed area (Max below Min) gives 10.
    const double steps = std::trunc(static_cast<double>(larger / 200.0f)) * 10;
    // Written so that NaN also ends at the smallest size.
    int s = 10;
    if (steps > 50) s = 50;
    else if (steps >= 10) s = static_cast<int>(steps);
    d.Sipka = s;
    d.ArrowPosition = static_cast<float>(s);
    d.ArrowHeight = static_cast<float>(2 * s);
    d.TopArrowHeadHeight = static_cast<float>(s);
    // Integer divisions: s 10 gives a head radius of 3 and shaft radii of 1; s 30 gives 10 and 3.
    d.TopArrowHeadRadius = static_cast<float>(s / 3);
    d.TopRadius = static_cast<float>(s / 10);
    d.BottomRadius = d.TopRadius;
    return d;
}

}  // namespace core
