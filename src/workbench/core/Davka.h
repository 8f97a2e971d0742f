// The window's road from a profile and STL files to a G-code listing, without
// the window: for benchmarks and for checking results by hand. Each step is
// the one the window takes, so the listing is the one the window would show.
#pragma once

#include "workbench/core/TiskPar.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {

struct TDavka {
    std::string Nastaveni;           // settings file holding the profile
    std::string Profil;              // its section, as chosen in the profile box
    bool Oktra = false;              // the simulation program's dialect
    std::vector<std::string> Modely; // STL models and projects as named on the command line, in order
    std::string Ulozit;              // written at the end as the save command writes it; empty: nothing
    // What the head paths, and then the listing, may fill, each counted by
    // its own size; empty: what the process takes is measured against the
    // memory there is.
    std::function<std::uint64_t()> Pamet;
    // The listing stays in the pieces it was written in (Kusy), not joined
    // into Text: no copy of it is ever made.
    bool VKusech = false;
};

struct TDavkaVysledek {
    bool Uspech = false;                 // false when a step refused or failed
    std::vector<std::string> Zpravy;     // the texts the window would show
    std::string Text;                    // the listing, lines joined by "\n"
    std::vector<std::string> Kusy;       // the same in pieces with VKusech
    TTiskPar TiskPar;                    // the parameters in force
};

// Loads the profile into the parameter controls' values (the boxes' filters
// included) as the profile box does, loads the models one after another as
// the command line does (each added to the selection and placed from the
// placement boxes; a project loads its profile, found among the settings
// file's profiles, and its models), slices them and writes the chosen
// dialect. Then Ulozit, when given, is written as the save command writes
// the chosen name: the listing for the G-code extension (left alone, with a
// message, when no listing came out), else a project. A step that runs out
// of memory ends with its message, what it made dropped.
TDavkaVysledek ZpracujDavku(const TDavka& D);

// Only the profile, loaded as above into R.TiskPar; false (the message in
// R.Zpravy) without a settings file.
bool NactiParametry(const TDavka& D, TDavkaVysledek& R);

}  // namespace core
