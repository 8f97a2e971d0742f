// The G-code interpreter of the simulation: strips a listing line's
// comments, reads the words that move the head or switch the extruder into
// the simulated machine, and records the moves as simulation lines, one per
// run of moves at one Z level and one printing state. The lines are plain
// data; the window mirrors them into the scene.
#pragma once

#include "workbench/core/Pamet.h"
#include "workbench/core/Rez.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// What the readers give when no number stands at the position.
inline constexpr int CeleSentinel = INT32_MIN;
inline constexpr double RealneSentinel = -2147483648.0;

// The simulated machine.
struct TStrojData {
    double X = 0, Y = 0, Z = 0;
    double R = 0, I = 0, J = 0;  // arc words of the current block
    double E = 0;
    int FceG = 1;                // G function for blocks without a G word
    bool Pohyb = false;          // a motion word was read since the reset
    bool Extruze = false;        // switched on by the profile's M-function
};

// One simulation line: its nodes in single precision, 1 printing or 0
// travel, the machine's Z when it was started, and whether it is grey.
struct TLSim {
    std::vector<TBod3f> Uzly;
    int G = 0;
    double Z = 0;
    bool Seda = false;
};

// One point of an arc's point buffer.
struct TSimData {
    double X = 0, Y = 0;
};

// The text without comments ("(...)" up to the first ")" or the end; an
// apostrophe, "/" or ";" ends the line), trimmed of blanks and control
// characters at both ends.
std::string OdstranKomentar(std::string_view S);
// The same into a buffer of the caller's, for the hot loop.
void OdstranKomentar(std::string_view S, std::string& Vysledek);

// Readers at Pos, counted from 1 as the listing's characters are; Pos ends
// on the first character not consumed. CtiCeleCislo takes an optional "+"
// and at most two digits; CtiRealneCislo an optional sign, digits and a
// fraction after ".", no exponent. Both give their sentinel when nothing
// readable stands there (a number too large for a double included).
int CtiCeleCislo(std::string_view S, int& Pos);
double CtiRealneCislo(std::string_view S, int& Pos);

// "%3.3f" with the given decimal separator: the coordinate readouts, which
// follow the user's locale rather than the G-code's ".".
std::string TextSouradnice(double v, std::string_view Oddelovac);

// The interpreter with its machine and its lines.
class TSimulace {
public:
    TStrojData SimStroje;
    std::vector<TLSim> L_Sim;
    // Lines below this index are grey, the others black: lines only ever
    // turn grey, in order, so one index says it all.
    std::size_t PrvniCerna = 0;
    // The whole-layer option, as ticked when the block is interpreted.
    bool CelaVrstva = false;
    // Set whenever a block shows the machine's coordinates; the window
    // clears it once it has written its labels.
    bool ZmenaSouradnic = false;
    // Nodes added to the lines since they were last dropped.
    std::uint64_t Uzlu = 0;

    // The profile's extruder switch-on and switch-off texts.
    void NastavProfil(std::string_view Ezap, std::string_view Evyp);

    // Interprets one comment-free line.
    void SimulujBlok(std::string_view S);
    // Adds an arc from (X0, Y0) to (X, Y) at Z to the last line.
    void SimulujOblouk(int G, double X0, double Y0, double X, double Y, double I, double J, double R, double Z);

    // One listing line: comments stripped, then interpreted. True when
    // nothing was left once the comments were gone.
    bool ZpracujRadek(std::string_view Radek);

    // Drops every line.
    void SmazCary();
    // The machine's flags as after a reset; coordinates and E stay.
    void NulujStroj();

private:
    void NovaCara(int G);
    void PridejUzel(double X, double Y, double Z);

    int ezap_ = CeleSentinel;
    int evyp_ = CeleSentinel;
    std::string radek_;
    std::vector<TSimData> body_;
};

// Every line of a listing as one continuous run from the reset state, the
// whole-layer option off, with the profile's extruder texts. The lines it
// draws may take what pamet lets (their nodes counted, or the room
// measured); EPamet names the listing line where they would not fit.
TSimulace SimulujText(std::string_view Text, std::string_view Ezap, std::string_view Evyp,
                      const TPamet& pamet = {});
// The same for a listing in pieces of whole lines.
TSimulace SimulujText(const std::vector<std::string>& Kusy, std::string_view Ezap, std::string_view Evyp,
                      const TPamet& pamet = {});
// The simulation's lines would outgrow the room at listing line `radek`
// (from 1).
std::string ZpravaZastaveniSimulace(std::uint64_t radek, std::uint64_t rozpocet);
// What one node of a simulation line takes at least.
inline constexpr std::uint64_t PametUzluSimulace = sizeof(TBod3f);

// The interpreter's record of a whole listing, as the pipeline driver writes
// it: per line "L G Z N C" and its N nodes "x y z", then "S X Y Z E".
std::string ZapisSimulace(const TSimulace& Sim);
// The same handed to out in pieces of about a megabyte.
void ZapisSimulace(const TSimulace& Sim, const std::function<void(std::string_view)>& out);

// Splits a text into listing lines: "\n" ends a line (a "\r" before it is
// dropped); a final line break starts no further line.
std::vector<std::string_view> RadkyListingu(std::string_view Text);

}  // namespace core
