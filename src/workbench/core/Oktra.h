// The G-code dialect of the external simulation program: one fixed-width
// straight move per head-path node with all three axes, extruder texts as
// lines of their own, comments always in parentheses, no block numbers, F or
// E words, arcs, start or end code.
#pragma once

#include "workbench/core/GKod.h"

#include <string>
#include <vector>

namespace core {

inline constexpr const char* CaptionOktra = "G-kód pro simulaci 3D tisku v programu OKTRA:";

// The parameters this dialect divides by: the three feeds.
std::string KontrolaOktra(const TTiskPar& P);

// The working state of one command and its move writer.
class TOktraZapis {
public:
    // Lines are appended to `out`, each ending in "\n".
    TOktraZapis(const TTiskPar& P, std::string& out);

    const TTiskPar& Par;
    std::string& Out;

    double cx = 0, cy = 0, cz = 0;  // current point
    double DelkaXY = 0;
    double DelkaZ = 0;
    double Cas = 0;  // s
    int CitacVrstev = 1;
    double DelkaVrstvy = 0;
    bool Extruder = false;
    double MaxDelkaVrstvy = 0;  // the largest layer length written
    double MaxDxy = 0;          // the largest move length written

    // One straight move with G 0 or 1; at most one move line, preceded by
    // the Ezap line when the extruder switches on.
    void ZapisPohyb(int G, double X, double Y, double Z);
};

// The walk's figures, checked before the listing is handed over: the sums,
// the layer lengths and the move lengths.
std::string KontrolaZapisuOktra(const TOktraZapis& w);

// The two statistics lines: length and time.
std::vector<std::string> StatistikaOktra(double delka, double cas);

// The command's core into vystup (as GenerujGKod); `soubor` is the open
// dialog's file name.
TGKodVysledek GenerujOktra(const std::vector<TDraha>& Lines, const TTiskPar& P, const std::string& soubor,
                           TVystupGKodu& vystup, const TInfoVrstvy& info = {}, const TPametGKodu& pamet = {});
// The same into Text.
TGKodVysledek GenerujOktra(const std::vector<TDraha>& Lines, const TTiskPar& P, const std::string& soubor,
                           const TInfoVrstvy& info = {});

}  // namespace core
