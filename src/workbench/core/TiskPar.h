// Print parameters: the record in effect, the values of the parameter page's
// controls as plain data, the reading of those values into the record, the
// change comparison and the figures of the build-area drawing.
#pragma once

#include "controls/TextFilter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct TTiskPar {
    int PosuvXY = 0;       // mm/min, printing feed in XY
    int PosuvZ = 0;        // mm/min
    int RychlXY = 0;       // mm/min, rapid traverse in XY
    int MinCas = 0;        // s, minimal time of one layer
    int KrokNC = 0;        // step of the block numbers
    int Evel = 0;          // default extruder speed E_VEL
    int Koment = 0;        // 1 apostrophe, 2 slash, 3 parentheses, 4 semicolon
    int Optimal = 0;       // 1 shortest travels, 2 closed contours first
    int MerNvrst = 0;      // measure after every N layers
    double TlVrstvy = 0;   // mm
    double PosunZ = 0;     // mm, stored as "PosunutiZ"
    double ZdvihZ = 0;     // mm
    double Dmat = 0;       // mm, filament diameter
    double Dtrysky = 0;    // mm, nozzle diameter
    double TlSteny = 0;    // mm, after the clamp
    double NasMat = 0;
    double KoefMat = 0;    // mm of filament per mm of path; +inf for Dmat 0
    double TolSTL = 0;     // mm
    double TolNC = 0;      // mm
    double KratkyXY = 0;   // mm
    std::string Ezap;
    std::string Evyp;
    std::string EzNC;
    std::string StartNC;   // joined form
    std::string KonecNC;   // joined form
    std::string Pripona;
    std::string MerFunkce;
    std::string MerVypoc;
    bool OsaE = false;
    bool Pomalu1 = false;
    bool Spirala = false;
    bool NevypEvXY = false;
    bool NevypEvZ = false;
    bool PouzitE = false;
    bool RadkyNC = false;
    bool Mereni = false;
    double MinX = 0;
    double MinY = 0;
    double MaxX = 0;
    double MaxY = 0;
    double MaxZ = 0;
    double Rastr = 0;
    double MerVyskaZ = 0;
    double MerCidloX = 0;
    double MerCidloY = 0;
    bool ProklObl = false;
    bool ParamIJ = false;
    double PomerUsec = 0;
    double MaxChybKr = 0;
    double MaxRadius = 0;

    bool operator==(const TTiskPar&) const = default;
};

// What the parameter page's controls hold: each edit box's text (UTF-8),
// each check box's and radio button's state, the memo lines and the caption
// of L_KoefMat. Members carry the controls' names.
struct TTiskParTexty {
    std::string E_Tloustka, E_PosuvXY, E_PosuvZ, E_RychlXY, E_ZdvihZ, E_MinCas, E_PosunZ;
    bool CB_Extruder = false;
    std::string E_Dmat, E_Dtrysky, E_TlSteny, E_NasMat;
    std::string L_KoefMat;
    std::string E_Ezap, E_Evyp, E_EzNC, E_Evel;
    bool CB_EzNC = false;
    std::string E_TolSTL, E_TolNC;
    bool CB_Pomalu1 = false, CB_Spirala = false, CB_ProklObl = false;
    bool RB_ParamIJ = false, RB_ParamR = false;
    std::string E_PomerUsec, E_MaxChybKr, E_MaxRadius;
    bool CB_NevypEvXY = false;
    std::string E_KratkyXY;
    bool CB_NevypEvZ = false, CB_RadkyNC = false;
    std::string E_KrokNC, E_PriponaNC;
    bool RB_Apostrof = false, RB_Lomeno = false, RB_Zavorky = false, RB_Strednik = false;
    bool RB_Opt_prejezdy = false, RB_Opt_uzavrene1otrvrene2 = false;
    bool CB_Mereni = false;
    std::string E_MerVyskaZ, E_MerCidloX, E_MerCidloY, E_MerNvrst, E_MerFunkce, E_MerVypoc;
    std::vector<std::string> M_StartNC, M_KonecNC;
    std::string E_MinX, E_MinY, E_MaxX, E_MaxY, E_MaxZ, E_Rastr;
};

// The table of the parameter page's controls, shared by the page builder and
// headless code.
enum class TParKind { Edit, Memo, CheckBox, RadioButton, Label };

// Where a control sits on the page.
enum class TParGroup {
    Main,         // the page's main column
    ExtruderE,    // page TS_E of PC_Extruder (E-axis mode)
    ExtruderXY,   // page TS_XY of PC_Extruder (M-function mode)
    Arcs,         // the two arc-word radio buttons
    Comments,     // group "Komentáře v NC programu"
    Ordering,     // radio buttons under the ordering heading
    Measurement,  // group "Sekvence měření výšky Z během tisku:"
    BuildArea,    // group "Tisková plocha 3D tiskárny:"
};

// Events of a control that run E_TiskParChange.
enum TParEvents : unsigned {
    evNone = 0,
    evChange = 1,
    evEnter = 2,
    evExit = 4,
    evClick = 8,
};

struct TParControl {
    const char* Name;
    TParKind Kind;
    controls::TTypeEdit TypeEdit;  // edit boxes only
    bool Minus;                    // EnableMinus
    bool Empty;                    // EnableEmpty
    int MaxLength;                 // 0: none
    const char* Design;            // design text of an edit box or of L_KoefMat
    bool DesignState;              // design state of a check box or radio button
    double Fallback;               // numbers: the value of a text that is no number
    const char* Caption;           // label in front, or the button's own caption
    const char* Unit;              // shown behind the control, may be empty
    const char* Hint;              // may be empty
    unsigned Events;               // TParEvents running E_TiskParChange
    TParGroup Group;
    bool Enabled;
    std::string TTiskParTexty::* Text;                 // edit boxes and L_KoefMat
    bool TTiskParTexty::* State;                       // check boxes and radio buttons
    std::vector<std::string> TTiskParTexty::* Lines;   // memos
};

const std::vector<TParControl>& ParControls();
const TParControl* FindParControl(std::string_view name);

// The values the form gives before any profile is loaded.
TTiskParTexty DesignTexty();

// The decimal separator of every box of the page.
inline constexpr char ParDecimalSeparator = '.';

// Does to each edit box's text what the box does when its text is set: its
// own filter. The maximum length limits typing only, so nothing is cut.
void FiltrujTexty(TTiskParTexty& t);

// The joined form of memo lines: each line trimmed of blanks and control
// characters, empty ones left out, each kept one followed by backslash-n.
std::string SpojRadky(const std::vector<std::string>& lines);

// Fills P from the control values (numbers with their fallbacks, no range
// test; the wall-width clamp; KoefMat in E-axis mode). Returns the caption
// L_KoefMat gets, or nothing in M-function mode, where KoefMat keeps the
// value P had.
std::optional<std::string> NactiTiskPar(const TTiskParTexty& t, TTiskPar& P);

// A number too large for its field (a real beyond the 64-bit range, an
// integer beyond 32 bits) reads as the box's fallback like a text that is no
// number, which would pass unnoticed. The commands refuse it instead,
// naming the box: the first of `prvky` whose text is such a number.
std::string KontrolaVelikosti(const TTiskParTexty& t, const std::vector<const char*>& prvky);
std::string ZpravaVelikosti(const TParControl& c);
// The boxes each command reads: slicing, the printer G-code (E-axis or
// M-function mode), the simulation program's G-code.
std::vector<const char*> PrvkyRezu();
std::vector<const char*> PrvkyGKodu(bool OsaE);
std::vector<const char*> PrvkyOktra();

// One compared control and whether its value differs from the record in effect.
struct TParZmena {
    const char* Control;
    bool Differs;
};
// Compares every field but Koment; a field read from two radio buttons gives
// both of them.
std::vector<TParZmena> ZmenyTiskPar(const TTiskPar& controls, const TTiskPar& inEffect);
// Names of all controls that take part in the comparison.
std::vector<const char*> PorovnavanePrvky();

// The build-area drawing as single-precision figures: grid, outline box and
// axis arrows (all three share the same sizes along their own axes).
struct TProstor {
    float GridXMin = 0, GridXMax = 0, GridYMin = 0, GridYMax = 0, GridStep = 0;
    float BoxScale[3] = {0, 0, 0};
    float BoxPosition[3] = {0, 0, 0};
    int Sipka = 10;                  // arrow size s: 10, 20, 30, 40 or 50
    float ArrowPosition = 0;         // s, along the arrow's own axis
    float ArrowHeight = 0;           // 2s
    float TopArrowHeadHeight = 0;    // s
    float TopArrowHeadRadius = 0;    // s div 3
    float TopRadius = 0;             // s div 10
    float BottomRadius = 0;          // = TopRadius
    bool operator==(const TProstor&) const = default;
};
TProstor SpoctiProstor(const TTiskPar& P);

}  // namespace core
