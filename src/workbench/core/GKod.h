// Printer G-code: turns the head-path list into the listing of a program for
// the extrusion printer (comments in the profile's style, start and end code,
// block numbers, one comment per layer, G00-G03 blocks with the feed rule,
// the extruder as an E axis or by M-functions, statistics and the record of
// the parameters used).
#pragma once

#include "workbench/core/Drahy.h"
#include "workbench/core/Pamet.h"
#include "workbench/core/TiskPar.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// What the window hands over besides the head paths and the parameters.
struct TGKodZdroj {
    std::vector<std::string> StartNC;  // lines of M_StartNC as the memo holds them
    std::vector<std::string> KonecNC;  // lines of M_KonecNC
    std::string Profil;                // text of CB_Profily
    std::string Soubor;                // OpenDialog's file name, folder included
};

// Called at each layer start with the text for InfoPanel; the window shows it
// and repaints the panel at once.
using TInfoVrstvy = std::function<void(const std::string&)>;

struct TGKodVysledek {
    enum TStav {
        BezDrah,    // no head paths: only the caption changes, the listing stays
        Odmitnuto,  // bad parameters: show Chyba, the listing stays
        Hotovo,     // Text is the new listing
    };
    TStav Stav = BezDrah;
    std::string Chyba;
    // The listing's lines joined by "\n", no line break after the last; the
    // text the listing control gets in one assignment. One buffer instead of
    // a million small strings.
    std::string Text;

    std::vector<std::string> Radky() const;
};

// Splits a text at "\n": n line breaks give n + 1 lines.
std::vector<std::string> RozdelRadky(std::string_view text);

// Where the text of a listing goes while it is written: the body piece by
// piece in order, each piece whole lines ending in "\n" (the last one may
// end without it), then once the body is complete the head that stands
// before it (the first line and the statistics). A run that ends otherwise
// than Hotovo leaves what came for the output to drop.
class TVystupGKodu {
public:
    virtual ~TVystupGKodu() = default;
    virtual void Telo(std::string&& kus) = 0;
    virtual void Hlava(std::string&& text) = 0;
};

// The whole listing in one string, the head put in front at the end. A text
// that takes about `rezerva` bytes is made without moving it as it grows.
class TTextGKodu : public TVystupGKodu {
public:
    explicit TTextGKodu(std::string& text, std::size_t rezerva = 0) : text_(text) { text_.reserve(rezerva); }
    void Telo(std::string&& kus) override;
    void Hlava(std::string&& text) override;

private:
    std::string& text_;
};

// The line breaks in s.
std::uint64_t PocetKoncu(std::string_view s);

// The listing in the pieces it came in, its head the first of them.
class TKusyVystupu : public TVystupGKodu {
public:
    std::vector<std::string> Kusy;
    std::uint64_t Bajtu = 0;
    std::uint64_t Koncu = 0;  // line breaks
    void Telo(std::string&& kus) override;
    void Hlava(std::string&& text) override;
};

// Runs a writer into one string made ready for about `rezerva` bytes: its
// result, with Text when it is Hotovo.
TGKodVysledek DoTextu(std::size_t rezerva, const std::function<TGKodVysledek(TVystupGKodu&)>& generuj);

// What a listing may take while it is written (see TPamet). NaRadek is what
// the output keeps per line beside the text (the window's index of its
// lines): what is written counts with it.
struct TPametGKodu : TPamet {
    std::uint64_t NaRadek = 0;
};

// The least a listing of the paths takes, before it is written: the layer
// comments and the blocks the nodes' moves cannot do without (without arcs
// every move of more than a thousandth; with them one block an entry that
// moves).
struct TOdhadGKodu {
    std::uint64_t Bajty = 0;
    std::uint64_t Radky = 0;
};
TOdhadGKodu OdhadGKodu(const std::vector<TDraha>& Lines, const TTiskPar& P, bool oktra);
// Refuses before writing a listing that cannot fit: the message, or empty.
std::string KontrolaPametiGKodu(const std::vector<TDraha>& Lines, const TTiskPar& P, bool oktra,
                                const TPametGKodu& pamet);
std::string ZpravaPametiGKodu(std::uint64_t radku, std::uint64_t potreba, std::uint64_t rozpocet);
std::string ZpravaZastaveniGKodu(int vrstva, std::uint64_t rozpocet);

// The buffer a writer appends to, handed to the output in pieces of about
// Kus bytes; at each the memory is checked for the next piece and what the
// output keeps per line.
class TKusyGKodu {
public:
    static constexpr std::size_t Kus = std::size_t(1) << 20;
    TKusyGKodu(TVystupGKodu& vystup, const TPametGKodu& pamet);
    std::string Buf;
    // After whole lines: hands the buffer over once it is a piece. EPamet
    // when what follows would not fit; vrstva names the layer being written.
    void Odevzdej(int vrstva)
    {
        if (Buf.size() >= Kus) Predej(vrstva, false);
    }
    // The last piece, whatever its size.
    void Dokonci(int vrstva) { Predej(vrstva, true); }

private:
    void Predej(int vrstva, bool posledni);
    TVystupGKodu& vystup_;
    const TPametGKodu& pamet_;
    std::uint64_t bajtu_ = 0, radku_ = 0;
};

inline constexpr const char* CaptionGKod = "G-kód pro řízení 3D tiskárny:";

inline constexpr const char* ZpravaPosuvXY = "Posuv XY musí být větší než nula.";
inline constexpr const char* ZpravaPosuvZ = "Posuv Z musí být větší než nula.";
inline constexpr const char* ZpravaRychlXY = "Rychloposuv XY musí být větší než nula.";
inline constexpr const char* ZpravaDmat = "Průměr materiálu musí být větší než nula.";
inline constexpr const char* ZpravaKoefMat = "Koeficient množství materiálu musí být konečné číslo.";
inline constexpr const char* ZpravaKoefMatKladny = "Koeficient množství materiálu musí být větší než nula.";
inline constexpr const char* ZpravaZdvihZ = "Zdvih Z je příliš velký: výška přejezdu přesahuje rozsah souřadnic.";
inline constexpr const char* ZpravaVelikostModelu = "Model je příliš velký: jeho souřadnice přesahují rozsah souřadnic.";
inline constexpr const char* ZpravaPosunZ = "Posunutí Z v G-kódu je příliš velké.";
inline constexpr const char* ZpravaDelkaDrahy =
    "Délka dráhy hlavy je příliš velká pro zápis: model je příliš velký nebo zdvih Z příliš vysoký.";
inline constexpr const char* ZpravaDobaTisku =
    "Předpokládaná doba tisku je příliš dlouhá pro zápis: model je příliš velký nebo zdvih Z příliš vysoký.";
inline constexpr const char* ZpravaFilament =
    "Délka filamentu je příliš velká pro zápis: koeficient množství materiálu nebo model je příliš velký.";
inline constexpr const char* ZpravaSlovoE =
    "Hodnota E je příliš velká pro zápis: koeficient množství materiálu nebo model je příliš velký.";
inline constexpr const char* ZpravaSpotreba =
    "Spotřeba materiálu je příliš velká pro zápis: násobek množství materiálu, průměr trysky nebo model je "
    "příliš velký.";
inline constexpr const char* ZpravaDelkaVrstvy =
    "Délka vrstvy je příliš velká pro zápis: model je příliš velký nebo zdvih Z příliš vysoký.";

// Whether there is anything to write: a non-empty list whose first entry has
// nodes. Otherwise the command changes only the caption.
bool MaDrahy(const std::vector<TDraha>& Lines);

// The feeds every block divides by (both dialects).
std::string KontrolaPosuvu(const TTiskPar& P);
// The printer G-code's check: the feeds, then in E-axis mode a finite and
// positive KoefMat (a negative one drives every E word backwards). Empty when the parameters will do, else the error box's text.
std::string KontrolaGKodu(const TTiskPar& P);

// Every figure a listing writes must be true to its last digit: a double
// holds 15 significant digits, so a figure with d decimals stays below
// 10^(15 - d) (1e12 with three).
double MezZapisu(int desetin);
bool Zapisatelne(double v, int desetin);
// m := the larger of m and v; a NaN, once in, stays.
void Nejvetsi(double& m, double v);

// The head paths first: nodes and levels writable as coordinates (a huge
// lift or model is not) and every written Z after the offset.
std::string KontrolaDrah(const std::vector<TDraha>& Lines, const TTiskPar& P);
// Then the sums the walk made, before the listing is handed over: the path
// length and the time (the last block's time is the total).
std::string KontrolaSouctu(double delka, double cas);
// In E-axis mode the largest E word, the filament and the material.
std::string KontrolaFilamentu(double Ecelkem, double maxE, const TTiskPar& P);

// The feed rule of a block in mm/min. A printing feed that the minimal layer
// time or the first-layer halving brings below 1 becomes 1. `xy`: the block
// has an X or a Y word (changes that axis).
int PosuvBloku(const TTiskPar& P, double delkaVrstvy, int citacVrstev, int G, bool xy);

// The InfoPanel text at a layer of level Z.
std::string TextVrstvy(double Z);

// platform::AppendFixed's rule, exact, but several times faster for the
// moderate values of coordinates and times; it falls back to it near a half
// and for large values.
void PridejFixed(std::string& s, double v, int decimals);

// Program name from the dialog's file name: the part after the last folder
// separator.
std::string JmenoSouboru(std::string_view soubor);

// Trimmed of blanks and control characters at both ends.
std::string_view Orizni(std::string_view s);

// Sum of Delka over the printing entries from t on that share its layer.
double DelkaVrstvy(const std::vector<TDraha>& Lines, size_t t);

// The opening and closing texts of a comment line for Koment 1 to 4
// (anything else reads as 1).
struct TKomentar {
    const char* Otevri;
    const char* Zavri;
};
TKomentar KomentarStylu(int Koment);

// The running state of one printer G-code command and its block writer.
// The arc step reads and changes it too.
class TGKodZapis {
public:
    // Lines are appended to `out`, each ending in "\n".
    TGKodZapis(const TTiskPar& P, std::string& out);

    const TTiskPar& Par;
    std::string& Out;
    TKomentar Kom;

    std::int32_t CisloBloku = 0;
    int SirkaCisla = 5;
    bool ExtruderZap = false;
    int PosledniPosuv = 0;
    double EodNuly = 0;    // path extruded since the last "G92 E0"
    double Ecelkem = 0;    // path extruded in the whole program
    double DelkaXY = 0;
    double DelkaZ = 0;
    double Cas = 0;        // s
    int CitacVrstev = 1;   // the layer expected next
    double DelkaVrstvy = 0;
    double X = 0, Y = 0, Z = 0;    // current point
    double I = 0, J = 0, R = 0;    // arc words of the next G02/G03
    double MaxE = 0;               // the largest E word written
    double MaxDelkaVrstvy = 0;     // the largest layer length written
    // The values of the last X and Y words written: where a reader of the
    // listing stands, once rounded as written.
    double ZapsaneX = 0, ZapsaneY = 0;

    // One block to (X, Y, Z); Delka only for G 2 and 3 (the arc's length).
    void ZapisBlok(int G, double X, double Y, double Z, double Delka);

    // Writes one line, numbered when RadkyNC is on.
    void CislovanyRadek(std::string_view text);
    // Appends "N%.*d " of the next block number to s when numbering.
    void Cislo(std::string& s);
    void Radek(std::string_view s);
    // open + text + close
    void Komentar(std::string_view text);

private:
    std::string buf_;
};

// The walk's figures that only the walk knows, in the order checked: the
// sums, the layer lengths, the extrusion.
std::string KontrolaZapisu(const TGKodZapis& w);

// The statistics lines of the state's sums: length and time, in E-axis mode
// filament and material too.
std::vector<std::string> StatistikaGKodu(const TGKodZapis& w);

// The whole command's core: the listing of the printer G-code into vystup, a
// refusal (bad parameters, or a listing that does not fit the memory), or
// nothing to do. `info` may be empty. Text stays empty.
TGKodVysledek GenerujGKod(const std::vector<TDraha>& Lines, const TTiskPar& P, const TGKodZdroj& zdroj,
                          TVystupGKodu& vystup, const TInfoVrstvy& info = {}, const TPametGKodu& pamet = {});
// The same into Text.
TGKodVysledek GenerujGKod(const std::vector<TDraha>& Lines, const TTiskPar& P, const TGKodZdroj& zdroj,
                          const TInfoVrstvy& info = {});

}  // namespace core
