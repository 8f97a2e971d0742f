/*
 * Encodes and decodes the project file and carries out the open and save commands around it.
 * ZapisProjekt turns a TProjekt into little-endian bytes, after KontrolaProjektu has checked that
 * every text and the model count fit their 16-bit words. TCteckaProjektu reads the same layout
 * back in call order: the header with the profile, then the count, then each model's path followed
 * by its placement. It tracks the byte position so it never reads past the given size and can name
 * the offset of a fault. NactiProjekt drives that reader and hands each result to a TProjektCil,
 * while the save functions write through platform's atomic file helpers and turn their error codes
 * into the error box's text.
 */
#include "workbench/core/Projekt.h"

#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <stdexcept>

namespace core {

namespace {

// Seven bytes including the terminating zero. CtiHlavicku compares the text before the first zero
// with "3dt-v.".
constexpr char kMagie[7] = {'3', 'd', 't', '-', 'v', '.', '\0'};
// What opening or saving says of a folder under a file's name.
const std::string kJeSlozka = "je to složka, ne soubor";

// Low byte first: 0x0104 becomes the bytes 04 01.
void PridejSlovo(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PridejText(std::string& out, const std::string& s)
{
    // The length word counts the closing zero too, so "ABS" is written as 04 00 'A' 'B' 'S' 00.
    // KontrolaProjektu limits texts to 65534 bytes so that this count fits in 16 bits.
    PridejSlovo(out, static_cast<std::uint16_t>(s.size() + 1));
    out += s;
    out += '\0';
}

void PridejVektor(std::string& out, const scene::TVector4f& v)
{
    for (int k = 0; k < 4; ++k) {
        // Each single is stored as its IEEE bit pattern, low byte first, giving 16 bytes per
        // vector; std::bit_cast requires float and uint32 to be the same size.
        const auto b = std::bit_cast<std::uint32_t>(v[k]);
        for (int s = 0; s < 32; s += 8) out += static_cast<char>((b >> s) & 0xFF);
    }
}

std::uint32_t Slovo32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

scene::TVector4f Vektor(const unsigned char* p)
{
    scene::TVector4f v;
    // Reads back the 16 bytes PridejVektor wrote, four at a time.
    for (int k = 0; k < 4; ++k) v[k] = std::bit_cast<float>(Slovo32(p + 4 * k));
    return v;
}

// The bytes up to the first zero byte, all of them without one.
std::string_view DoNuly(std::string_view b)
{
    const size_t z = b.find('\0');
    return z == std::string_view::npos ? b : b.substr(0, z);
}

// Numbers entries from one in messages: index 0 becomes "1. modelu".
std::string Model(int Index) { return platform::Format("%d. modelu", Index + 1); }

// The file-name part of a stored path; projects made elsewhere may use
// backslashes.
std::string JmenoZCesty(const std::string& cesta)
{
    // Splits at either kind of separator; a path with neither is returned whole.
    const size_t s = cesta.find_last_of("/\\");
    return s == std::string::npos ? cesta : cesta.substr(s + 1);
}

}  // namespace

// ---- writing

std::string KontrolaProjektu(const TProjekt& P)
{
    // The limits follow from the length words: a text's word holds its size plus one, so a text
    // may have at most 65534 bytes, and the count word caps the models at 65535. The first problem
    // found is returned.
    if (P.Profil.size() > MaxDelkaTextu)
        return platform::Format("Projekt nelze uložit: název profilu je delší než %d bajtů.",
                                static_cast<int>(MaxDelkaTextu));
    if (P.Modely.size() > MaxPocetModelu)
        return platform::Format("Projekt nelze uložit: obsahuje více než %d modelů.", static_cast<int>(MaxPocetModelu));
    for (size_t i = 0; i < P.Modely.size(); ++i)
        if (P.Modely[i].Soubor.size() > MaxDelkaTextu)
            return platform::Format("Projekt nelze uložit: cesta k souboru %s je delší než %d bajtů.",
                                    Model(static_cast<int>(i)), static_cast<int>(MaxDelkaTextu));
    return {};
}

std::string ZapisProjekt(const TProjekt& P)
{
    if (const std::string chyba = KontrolaProjektu(P); !chyba.empty()) throw std::length_error(chyba);
    // All seven bytes of kMagie are copied, including its zero, because the string constructor is
    // given the length.
    std::string out(kMagie, sizeof kMagie);
    for (std::uint8_t v : P.Verze) out += static_cast<char>(v);
    // The reserved word is always zero when written; a reader that finds it nonzero stops.
    PridejSlovo(out, 0);
    PridejText(out, P.Profil);
    // The cast cannot truncate, because the check above capped the count.
    PridejSlovo(out, static_cast<std::uint16_t>(P.Modely.size()));
    for (const TProjektModel& m : P.Modely) {
        PridejText(out, m.Soubor);
        PridejVektor(out, m.Posun);
        PridejVektor(out, m.Rotace);
        PridejVektor(out, m.Meritko);
        // After its path, each entry has exactly DelkaUmisteni (50) bytes: three 16-byte vectors
        // and the two flag bytes.
        out += static_cast<char>(m.Stavet ? 1 : 0);
        out += static_cast<char>(m.Start ? 1 : 0);
    }
    return out;
}

// ---- reading

bool JePlatneUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n;
        std::uint32_t cp;
        // n is the number of continuation bytes. Lead bytes C0 and C1 could only start overlong
        // two-byte forms, and F5 to FF could only start code points above U+10FFFF, so the final
        // branch rejects them along with stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // All n continuation bytes must lie inside s, so a sequence cut off by the end fails.
        if (i + static_cast<size_t>(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            // Each continuation byte must match 10xxxxxx and adds six bits; for example, C3 A9
            // gives (0x03 << 6) | 0x29 = 0xE9.
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::string TextProjektu(std::string_view Bajty)
{
    // Valid UTF-8 is kept byte for byte; only other input is read as Latin-1.
    if (JePlatneUtf8(Bajty)) return std::string(Bajty);
    std::string out;
    // Each input byte becomes at most two output bytes.
    out.reserve(Bajty.size() * 2);
    for (const char ch : Bajty) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Bytes 0x80 to 0xFF become two bytes each; for example, 0xE9 gives C3 A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TCteckaProjektu::TCteckaProjektu(std::istream& In, std::uint64_t Velikost, std::string JmenoSouboru)
    : in_(In), size_(Velikost), jmeno_(std::move(JmenoSouboru))
{
}

void TCteckaProjektu::Poskozeny(const std::string& Popis, std::uint64_t Bajt)
{
    // The offset is where the faulty field starts.
    chyba_ = platform::Format("Soubor projektu '%s' je poškozený: %s (bajt %d).", jmeno_, Popis,
                              static_cast<long long>(Bajt));
}

bool TCteckaProjektu::Cti(void* Kam, std::size_t Kolik, const std::string& Pole)
{
    // pos_ advances only after this check succeeds, so it never exceeds size_ and the subtraction
    // cannot wrap. A field that runs past the end is reported at its starting offset without
    // touching the stream.
    if (Kolik > size_ - pos_) {
        Poskozeny("soubor končí uprostřed " + Pole, pos_);
        return false;
    }
    in_.read(static_cast<char*>(Kam), static_cast<std::streamsize>(Kolik));
    // A short read inside the declared size gets its own message instead of the corruption text,
    // and the position is left as it was.
    if (static_cast<std::size_t>(in_.gcount()) != Kolik) {
        chyba_ = platform::Format("Soubor projektu '%s' nelze přečíst.", jmeno_);
        return false;
    }
    pos_ += Kolik;
    return true;
}

bool TCteckaProjektu::CtiText(const std::string& Pole, std::string& Bajty)
{
    unsigned char w[2];
    if (!Cti(w, 2, "délky " + Pole)) return false;
    const std::size_t n = w[0] | static_cast<std::size_t>(w[1]) << 8;
    // A stored text always includes at least its zero byte, so a length of 0 is a fault; it is
    // reported at the offset of the length word, pos_ - 2.
    if (n == 0) {
        Poskozeny("nulová délka " + Pole, pos_ - 2);
        return false;
    }
    std::string b(n, '\0');
    if (!Cti(b.data(), n, Pole)) return false;
    // Drops the zero byte and anything after it; a text without a zero byte is kept whole.
    Bajty = std::string(DoNuly(b));
    return true;
}

TCteckaProjektu::THlavicka TCteckaProjektu::CtiHlavicku(const TVerze& V, std::string& Profil)
{
    // Checked before reading, so a file shorter than the header plus the profile's length word
    // gets the format message rather than a corruption message.
    if (size_ < MinDelkaProjektu) return THlavicka::Kratky;
    unsigned char h[13];
    if (!Cti(h, sizeof h, "hlavičky")) return THlavicka::Poskozeny;
    if (DoNuly(std::string_view(reinterpret_cast<const char*>(h), 7)) != "3dt-v.") return THlavicka::JinyFormat;
    // The version bytes are kept even when the header is rejected below, so VerzeSouboru shows
    // what the file declared.
    for (int k = 0; k < 4; ++k) verze_[static_cast<size_t>(k)] = h[7 + k];
    // Only the third version byte must match the program's; the others may differ.
    if (verze_[2] != V[2]) return THlavicka::JinyFormat;
    // Bytes 11 and 12 are the reserved word.
    if ((h[11] | h[12]) != 0) return THlavicka::Rezervovano;
    std::string b;
    if (!CtiText("názvu profilu", b)) return THlavicka::Poskozeny;
    Profil = TextProjektu(b);
    return THlavicka::Ok;
}

bool TCteckaProjektu::CtiPocet(std::uint16_t& Pocet)
{
    unsigned char w[2];
    if (!Cti(w, 2, "počtu modelů")) return false;
    Pocet = static_cast<std::uint16_t>(w[0] | w[1] << 8);
    return true;
}

bool TCteckaProjektu::CtiCestu(int Index, std::string& Cesta, std::string& Bajty)
{
    if (!CtiText("cesty " + Model(Index), Bajty)) return false;
    Cesta = TextProjektu(Bajty);
    return true;
}

bool TCteckaProjektu::CtiUmisteni(int Index, TProjektModel& M)
{
    // Remembered before reading, so an invalid placement is reported at the start of its 50 bytes.
    const std::uint64_t od = pos_;
    unsigned char b[DelkaUmisteni];
    if (!Cti(b, sizeof b, "umístění " + Model(Index))) return false;
    // Offsets 0, 16 and 32 hold Posun, Rotace and Meritko, and bytes 48 and 49 hold the flags,
    // where any nonzero byte means true.
    M.Posun = Vektor(b);
    M.Rotace = Vektor(b + 16);
    M.Meritko = Vektor(b + 32);
    M.Stavet = b[48] != 0;
    M.Start = b[49] != 0;
    if (!PlatneUmisteni(M)) {
        Poskozeny("neplatné umístění " + Model(Index), od);
        return false;
    }
    return true;
}

bool PlatneUmisteni(const TProjektModel& M)
{
    // The placement boxes hold at most nine characters.
    constexpr float kMez = 1e9f;
    // Only the first three components are checked. The tests are negated comparisons so that NaN,
    // for which every comparison is false, fails as well as infinity. A scale factor must be above
    // 1e-7, which also rejects zero and negative factors.
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(M.Posun[k]) <= kMez) || !(std::fabs(M.Rotace[k]) <= kMez)) return false;
        if (!(M.Meritko[k] > 1e-7f && M.Meritko[k] <= kMez)) return false;
    }
    return true;
}

// ---- the reading with its effects

std::string NajdiModel(const std::string& Projekt, const std::string& Cesta, const std::string& Bajty,
                       std::string& Hledano)
{
    // The candidates are tried in order: the decoded path, the raw bytes, then the file-name part
    // of each in the project's own folder. The first that exists wins.
    if (platform::FileExists(Cesta)) return Cesta;
    // A name that is not UTF-8 may still be on disk byte for byte.
    if (Bajty != Cesta && platform::FileExists(Bajty)) return Bajty;
    std::string dir = platform::ExtractFileDir(Projekt);
    // When the project path has no folder part, the bare file name is looked up relative to the
    // working directory.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Hledano always holds the decoded candidate, so the not-found message names a readable path
    // even though the raw one is tried last.
    Hledano = dir + JmenoZCesty(Cesta);
    if (platform::FileExists(Hledano)) return Hledano;
    if (Bajty != Cesta) {
        const std::string b = dir + JmenoZCesty(Bajty);
        if (platform::FileExists(b)) return b;
    }
    return {};
}

TVysledekProjektu NactiProjekt(const std::string& Soubor, const TVerze& V, TProjektCil& Cil)
{
    const std::string jmeno = platform::ExtractFileName(Soubor);
    std::ifstream in;
    // The file is opened only when FileExists reports it, so a folder under that name is never
    // opened and instead gets the folder remark below.
    if (platform::FileExists(Soubor)) in.open(Soubor, std::ios::binary);
    if (!in.is_open()) {
        const std::string text = platform::Format("Soubor projektu '%s' nelze otevřít", jmeno);
        Cil.Chyba(platform::DirectoryExists(Soubor) ? text + ": " + kJeSlozka + "." : text + ".");
        return TVysledekProjektu::Chyba;
    }
    // The size comes from seeking to the end. tellg gives -1 on failure, which is caught below
    // along with a failed stream.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        Cil.Chyba(platform::Format("Soubor projektu '%s' nelze přečíst.", jmeno));
        return TVysledekProjektu::Chyba;
    }
    // The full path is passed on because NajdiModel needs the project's folder; the reader itself
    // keeps only the file name, for messages.
    return NactiProjekt(in, static_cast<std::uint64_t>(size), Soubor, V, Cil);
}

TVysledekProjektu NactiProjekt(std::istream& In, std::uint64_t Velikost, const std::string& Soubor, const TVerze& V,
                               TProjektCil& Cil)
{
    // Each failure is reported once through Cil and returns Chyba.
    auto chyba = [&](const std::string& text) {
        Cil.Chyba(text);
        return TVysledekProjektu::Chyba;
    };
    TCteckaProjektu r(In, Velikost, platform::ExtractFileName(Soubor));
    std::string profil;
    switch (r.CtiHlavicku(V, profil)) {
    case TCteckaProjektu::THlavicka::Ok: break;
    case TCteckaProjektu::THlavicka::Kratky: return chyba("Soubor projektu nemá správný formát!");
    case TCteckaProjektu::THlavicka::JinyFormat:
        return chyba("Soubor projektu nemá správný formát, nebo je pro jinou verzi programu!");
    // A nonzero reserved word ends the reading without any message.
    case TCteckaProjektu::THlavicka::Rezervovano: return TVysledekProjektu::Rezervovano;
    case TCteckaProjektu::THlavicka::Poskozeny: return chyba(r.Chyba());
    }
    const std::string nenalezen = platform::Format("Profil parametrů tisku '%s' nebyl nalezen!", profil);
    // Checked before Prijato so that a missing profile changes nothing; VyberProfil can still fail
    // after Prijato.
    if (!Cil.MaProfil(profil)) return chyba(nenalezen);
    Cil.Prijato();
    if (!Cil.VyberProfil(profil)) return chyba(nenalezen);

    std::uint16_t m = 0;
    if (!r.CtiPocet(m)) return chyba(r.Chyba());
    for (int i = 0; i < m; ++i) {
        std::string cesta, bajty, hledano;
        if (!r.CtiCestu(i, cesta, bajty)) return chyba(r.Chyba());
        const std::string nalezeno = NajdiModel(Soubor, cesta, bajty, hledano);
        if (nalezeno.empty()) return chyba(platform::Format("Soubor '%s' nebyl nalezen!", hledano));
        // NactiModel reports its own failure, so no second message is given.
        if (!Cil.NactiModel(nalezeno)) return TVysledekProjektu::Chyba;
        TProjektModel z;
        // The placement is read only after the model has been added, so an invalid placement stops
        // the reading with that model already loaded.
        if (!r.CtiUmisteni(i, z)) return chyba(r.Chyba());
        // The entry records where the model was actually found, not the stored path.
        z.Soubor = nalezeno;
        Cil.UmistiPosledni(z);
    }
    return TVysledekProjektu::Nacteno;
}

// ---- files the user names

std::string KontrolaSouboru(const std::string& Soubor)
{
    // An existing file is accepted before the folder check; only a name that is neither a file nor
    // a folder gets the not-found text.
    if (platform::FileExists(Soubor)) return {};
    if (platform::DirectoryExists(Soubor)) return ZpravaSlozky(Soubor);
    return platform::Format("Soubor '%s' nenalezen!", Soubor);
}

std::string ZpravaSlozky(const std::string& Jmeno)
{
    return platform::Format("Soubor '%s' nelze otevřít: %s.", Jmeno, kJeSlozka);
}

// ---- the save command

bool JeGKodSoubor(const std::string& Soubor, const std::string& Pripona, bool TypGKodu)
{
    // For example, with Pripona "nc", "dil.nc" matches but "dil.NC" does not. With an empty
    // Pripona and TypGKodu set, "dil" matches too.
    const std::string ext = platform::ExtractFileExt(Soubor);
    return ext == "." + Pripona || (TypGKodu && Pripona.empty() && ext.empty());
}

namespace {

// Appends Text to out with each line break as CR LF.
void PridejGKodSouboru(std::string& out, std::string_view Text)
{
    size_t od = 0;
    for (;;) {
        // Only '\n' is converted, so each piece can be converted on its own wherever it was cut.
        const size_t z = Text.find('\n', od);
        if (z == std::string_view::npos) {
            out.append(Text.substr(od));
            break;
        }
        out.append(Text.substr(od, z - od));
        out += "\r\n";
        od = z + 1;
    }
}

// The error box's text for a save that failed with err.
std::string ChybaUlozeni(const std::string& Soubor, bool existoval, int err);

}  // namespace

std::string GKodSouboru(std::string_view Text)
{
    std::string out;
    // Reserves one extra byte per 16 input bytes for the added CRs; the string still grows as
    // needed beyond that.
    out.reserve(Text.size() + Text.size() / 16);
    PridejGKodSouboru(out, Text);
    return out;
}

std::string UlozSoubor(const std::string& Soubor, std::string_view Obsah)
{
    // Checked before writing so the message can say whether an original file was left untouched.
    const bool existoval = platform::FileExists(Soubor);
    // A nonzero result is an error code, which ChybaUlozeni maps to text.
    const int err = platform::WriteFileAtomic(Soubor, Obsah);
    if (err == 0) return {};
    return ChybaUlozeni(Soubor, existoval, err);
}

namespace {

std::string ChybaUlozeni(const std::string& Soubor, bool existoval, int err)
{
    std::string duvod;
    // errno values and platform's own codes for targets that are not regular files each get a
    // Czech reason; any other code is shown as its number.
    switch (err) {
    case EACCES:
    case EPERM: duvod = "přístup byl odepřen"; break;
    case EROFS: duvod = "úložiště je jen pro čtení"; break;
    case ENOSPC:
    case EDQUOT: duvod = "na disku není dost místa"; break;
    case EFBIG: duvod = "soubor je příliš velký"; break;
    case ENOENT:
    case ENOTDIR: duvod = "složka neexistuje"; break;
    case EISDIR: duvod = kJeSlozka; break;
    case platform::kTargetIsFifo: duvod = "je to pojmenovaná roura, ne obyčejný soubor"; break;
    case platform::kTargetIsDevice: duvod = "je to zařízení, ne obyčejný soubor"; break;
    case platform::kTargetIsSocket: duvod = "je to soket, ne obyčejný soubor"; break;
    case platform::kTargetIsOther: duvod = "není to obyčejný soubor"; break;
    case ELOOP: duvod = "odkazy na soubor tvoří smyčku"; break;
    case ENAMETOOLONG: duvod = "název je příliš dlouhý"; break;
    default: duvod = platform::Format("chyba systému %d", err); break;
    }
    std::string text = platform::Format("Soubor '%s' se nepodařilo uložit: %s.", Soubor, duvod);
    if (existoval) text += " Původní soubor zůstal beze změny.";
    return text;
}

}  // namespace

std::string UlozGKod(const std::string& Soubor, std::string_view Text)
{
    // A megabyte at a time: the line breaks change wherever it is cut.
    return UlozGKod(Soubor, [Text](const std::function<void(std::string_view)>& f) {
        // Pieces are 1 << 20 = 1048576 bytes, and the last may be shorter. An empty text produces
        // no piece at all.
        for (size_t od = 0; od < Text.size(); od += size_t(1) << 20) f(Text.substr(od, size_t(1) << 20));
    });
}

std::string UlozGKod(const std::string& Soubor, const TKusyTextu& Text)
{
    const bool existoval = platform::FileExists(Soubor);
    // existoval is taken before the atomic file is created, so it reflects the target as it was.
    platform::TAtomicFile f(Soubor);
    std::string kus;
    Text([&](std::string_view t) {
        // After the first write error the remaining pieces are skipped, and Commit gives the
        // outcome.
        if (f.Error()) return;
        // One buffer is reused for each converted piece, so the memory in use stays near the size
        // of one piece.
        kus.clear();
        PridejGKodSouboru(kus, t);
        f.Write(kus);
    });
    const int err = f.Commit();
    if (err == 0) return {};
    return ChybaUlozeni(Soubor, existoval, err);
}

std::string UlozProjekt(const std::string& Soubor, const std::string& Profil, const TMeshList& Modely,
                        const TVerze& V)
{
    TProjekt p;
    p.Verze = V;
    p.Profil = Profil;
    p.Modely.reserve(Modely.size());
    // Each mesh's current path, placement and flags are copied into the stored form.
    for (const auto& m : Modely) p.Modely.push_back({m->Soubor, m->Posun, m->Rotace, m->Meritko, m->Stavet, m->Start});
    // Checking here returns the message instead of letting ZapisProjekt throw std::length_error.
    if (std::string chyba = KontrolaProjektu(p); !chyba.empty()) return chyba;
    return UlozSoubor(Soubor, ZapisProjekt(p));
}

void PrevezmiZaznam(TMesh& M, const TProjektModel& Z)
{
    // Soubor is not copied, so the model keeps the path it was loaded from.
    M.Posun = Z.Posun;
    M.Rotace = Z.Rotace;
    M.Meritko = Z.Meritko;
    M.Stavet = Z.Stavet;
    M.Start = Z.Start;
}

}  // namespace core
