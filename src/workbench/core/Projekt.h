// Project files (".3dt"): the profile name and, per model, the STL path, the
// placement and the two flags, as little-endian bytes. Plain C++: the window
// and the pipeline driver read and write projects through these.
//
// Layout: "3dt-v." and a zero byte; four version bytes; a reserved word (0);
// the profile name's length word (bytes + 1), its bytes and a zero byte; the
// model count; per model the path's length word, bytes and zero byte, then
// Posun, Rotace, Meritko (four singles each) and the bytes Stavet and Start.
#pragma once

#include "scene/VectorGeometry.h"
#include "workbench/core/Modely.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr const char* PriponaProjektu = "3dt";
inline constexpr std::size_t MinDelkaProjektu = 15;
// A length word counts the text's bytes plus its zero byte.
inline constexpr std::size_t MaxDelkaTextu = 65534;
inline constexpr std::size_t MaxPocetModelu = 65535;
inline constexpr std::size_t DelkaUmisteni = 50;

using TVerze = std::array<std::uint8_t, 4>;

// One model entry as stored.
struct TProjektModel {
    std::string Soubor;  // the path's bytes as stored
    scene::TVector4f Posun{0, 0, 0, 1};
    scene::TVector4f Rotace{0, 0, 0, 1};
    scene::TVector4f Meritko{1, 1, 1, 1};
    bool Stavet = true;
    bool Start = false;
};

struct TProjekt {
    TVerze Verze{};
    std::string Profil;  // the profile box's text, UTF-8
    std::vector<TProjektModel> Modely;
};

// ---- writing

// Why the project cannot be stored (a text or path too long for its length
// word, too many models); empty when it can.
std::string KontrolaProjektu(const TProjekt& P);
// The file's bytes. Throws std::length_error when KontrolaProjektu refuses.
std::string ZapisProjekt(const TProjekt& P);

// ---- reading

// A stored text: valid UTF-8 stays as it is; anything else is taken one byte
// per character (Latin-1) and given back as UTF-8.
std::string TextProjektu(std::string_view Bajty);
bool JePlatneUtf8(std::string_view s);

// Reads a project field by field and never past the end of the file. Each
// call returns false at the first fault; Chyba() then says what is wrong
// and where, in Czech (the file name goes into the text).
class TCteckaProjektu {
public:
    enum class THlavicka {
        Ok,
        Kratky,       // under 15 bytes
        JinyFormat,   // magic or third version number
        Rezervovano,  // nonzero reserved word: the reading ends silently
        Poskozeny     // see Chyba()
    };

    // Velikost: the stream's length in bytes from its current position.
    TCteckaProjektu(std::istream& In, std::uint64_t Velikost, std::string JmenoSouboru);

    // Size, magic, version (only the third number is compared with V),
    // reserved word and the profile name (decoded by TextProjektu).
    THlavicka CtiHlavicku(const TVerze& V, std::string& Profil);
    bool CtiPocet(std::uint16_t& Pocet);
    // Entry Index's path: decoded, and its bytes as stored.
    bool CtiCestu(int Index, std::string& Cesta, std::string& Bajty);
    bool CtiUmisteni(int Index, TProjektModel& Model);

    const std::string& Chyba() const { return chyba_; }
    std::uint64_t Pozice() const { return pos_; }
    const TVerze& VerzeSouboru() const { return verze_; }

private:
    bool Cti(void* Kam, std::size_t Kolik, const std::string& Pole);
    bool CtiText(const std::string& Pole, std::string& Bajty);
    void Poskozeny(const std::string& Popis, std::uint64_t Bajt);

    std::istream& in_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
    std::string jmeno_;
    std::string chyba_;
    TVerze verze_{};
};

// Whether a stored placement can be applied: finite figures within what the
// placement boxes can hold, scale factors above 1e-7.
bool PlatneUmisteni(const TProjektModel& M);

// ---- the reading with its effects

// What the reading does to the workbench that reads the project.
class TProjektCil {
public:
    virtual ~TProjektCil() = default;
    // An error box.
    virtual void Chyba(const std::string& Text) = 0;
    // Whether a profile's name equals Jmeno exactly; nothing changes yet.
    virtual bool MaProfil(const std::string& Jmeno) = 0;
    // The file is open, its header and profile accepted: from here on it is
    // read into the workbench (the open command clears the arrangement now).
    virtual void Prijato() {}
    // Selects and loads the profile whose name equals Jmeno exactly; false
    // when there is none.
    virtual bool VyberProfil(const std::string& Jmeno) = 0;
    // Adds a model from an STL file as NactiSTL does; false when it could not
    // be read (it has reported that itself and removed the model again).
    virtual bool NactiModel(const std::string& Soubor) = 0;
    // Gives the newest model the stored placement and flags.
    virtual void UmistiPosledni(const TProjektModel& Zaznam) = 0;
};

enum class TVysledekProjektu { Nacteno, Chyba, Rezervovano };

// Where entry Stored of project Projekt is: the stored path, else the
// project's folder with the stored file-name part. Empty when neither
// exists; Hledano then holds the path in the project's folder.
std::string NajdiModel(const std::string& Projekt, const std::string& Cesta, const std::string& Bajty,
                       std::string& Hledano);

// Reads the project file Soubor into Cil: the profile, then each model in
// order, each failure reported once and ending the reading; what was loaded
// up to then stays. Nothing reaches Cil but the message until the file is
// open and its header and profile are accepted (Prijato). V is the program's
// version.
TVysledekProjektu NactiProjekt(const std::string& Soubor, const TVerze& V, TProjektCil& Cil);
// The same from a stream of Velikost bytes that holds the file Soubor.
TVysledekProjektu NactiProjekt(std::istream& In, std::uint64_t Velikost, const std::string& Soubor, const TVerze& V,
                               TProjektCil& Cil);

// ---- files the user names

// Why a file named on the command line cannot be opened: it is not there, or
// it is a folder; empty when it is a file.
std::string KontrolaSouboru(const std::string& Soubor);
// What opening says of a folder under the name Jmeno.
std::string ZpravaSlozky(const std::string& Jmeno);

// ---- the save command

// True when the save command writes the listing for this name: its extension
// equals "." + Pripona exactly, letter case included. TypGKodu: the G-code
// file type was chosen in the save dialog; while Pripona is empty that type
// keeps a name as typed, so a name without an extension is G-code too.
bool JeGKodSoubor(const std::string& Soubor, const std::string& Pripona, bool TypGKodu = false);
// The listing's text (lines separated by "\n") as the G-code file's bytes:
// lines separated by CR LF, no break after the last one, no byte-order mark.
std::string GKodSouboru(std::string_view Text);
// Replaces Soubor with Obsah only once it is completely written; on failure
// the old file stays and the error box's text is returned (empty on success).
std::string UlozSoubor(const std::string& Soubor, std::string_view Obsah);
// The listing as a G-code file, and the models with the profile box's text
// as a project (refused before writing when the format cannot hold them);
// the error box's text, or empty.
std::string UlozGKod(const std::string& Soubor, std::string_view Text);
// A text handed over piece by piece: calls the function with each piece in
// order, pieces that join into the text.
using TKusyTextu = std::function<void(const std::function<void(std::string_view)>&)>;
// The same for a listing in pieces, each converted and written as it comes:
// no copy of the whole.
std::string UlozGKod(const std::string& Soubor, const TKusyTextu& Text);
std::string UlozProjekt(const std::string& Soubor, const std::string& Profil, const TMeshList& Modely,
                        const TVerze& V);
// The stored placement and flags into a model's record.
void PrevezmiZaznam(TMesh& M, const TProjektModel& Z);

}  // namespace core
