/*
 * Folds letter case in UTF-8 text by decoding each code point, mapping it through per-range rules
 * and tables, and encoding the result back. FoldCase walks the string once: Decode checks one
 * sequence, Fold maps its code point to exactly one other, and Encode writes that code point; a
 * byte that fails decoding is copied unchanged. SameText compares two strings by their folds, so
 * it decodes both in full on every call.
 */
#include "platform/TextCase.h"

#include <cstdint>

namespace platform {

namespace {

// Simple case folding (one code point to one) of the scripts the program's
// users write names in. Runs of alternating capital/small pairs are the
// common case; the rest is listed.
char32_t Fold(char32_t c)
{
    // True when c lies in the range at an even offset from its start, where each capital sits with
    // its small letter right after it: for the run from 0x100, 0x102 gives true and folds to
    // 0x103, while 0x103 stays.
    auto pairEven = [c](char32_t from, char32_t to) { return c >= from && c <= to && (c - from) % 2 == 0; };
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c < 0x100) {
        if (c == 0xB5) return 0x3BC;
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
    }
    if (c < 0x180) {
        // Checked before the runs: 0x130 lies at an even offset in the first run and would
        // otherwise be shifted to 0x131.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';
        if (pairEven(0x100, 0x137) || pairEven(0x139, 0x148) || pairEven(0x14A, 0x177) || pairEven(0x179, 0x17E))
            return c + 1;
        return c;
    }
    if (c < 0x250) {
        static const struct { char16_t from, to; } kLatinB[] = {
            {0x181, 0x253}, {0x182, 0x183}, {0x184, 0x185}, {0x186, 0x254}, {0x187, 0x188}, {0x189, 0x256},
            {0x18A, 0x257}, {0x18B, 0x18C}, {0x18E, 0x1DD}, {0x18F, 0x259}, {0x190, 0x25B}, {0x191, 0x192},
            {0x193, 0x260}, {0x194, 0x263}, {0x196, 0x269}, {0x197, 0x268}, {0x198, 0x199}, {0x19C, 0x26F},
            {0x19D, 0x272}, {0x19F, 0x275}, {0x1A0, 0x1A1}, {0x1A2, 0x1A3}, {0x1A4, 0x1A5}, {0x1A6, 0x280},
            {0x1A7, 0x1A8}, {0x1A9, 0x283}, {0x1AC, 0x1AD}, {0x1AE, 0x288}, {0x1AF, 0x1B0}, {0x1B1, 0x28A},
            {0x1B2, 0x28B}, {0x1B3, 0x1B4}, {0x1B5, 0x1B6}, {0x1B7, 0x292}, {0x1B8, 0x1B9}, {0x1BC, 0x1BD},
            {0x1C4, 0x1C6}, {0x1C5, 0x1C6}, {0x1C7, 0x1C9}, {0x1C8, 0x1C9}, {0x1CA, 0x1CC}, {0x1CB, 0x1CC},
            {0x1F1, 0x1F3}, {0x1F2, 0x1F3}, {0x1F4, 0x1F5}, {0x1F6, 0x195}, {0x1F7, 0x1BF}, {0x220, 0x19E},
            {0x23A, 0x2C65}, {0x23B, 0x23C}, {0x23D, 0x19A}, {0x23E, 0x2C66}, {0x241, 0x242}, {0x243, 0x180},
            {0x244, 0x289}, {0x245, 0x28C},
        };
        // A linear search; because the table is tried first, an entry takes precedence over the
        // runs below.
        for (const auto& p : kLatinB)
            if (p.from == c) return p.to;
        // This run starts at an odd code point, so its capitals are the odd ones: 0x1CD folds to
        // 0x1CE.
        if ((c >= 0x1CD && c <= 0x1DC && c % 2 == 1) || pairEven(0x1DE, 0x1EF) || pairEven(0x1F8, 0x21F) ||
            pairEven(0x222, 0x233) || pairEven(0x246, 0x24F))
            return c + 1;
        return c;
    }
    if (c >= 0x345 && c < 0x400) {
        static const struct { char16_t from, to; } kGreek[] = {
            {0x345, 0x3B9}, {0x37F, 0x3F3}, {0x386, 0x3AC}, {0x388, 0x3AD}, {0x389, 0x3AE}, {0x38A, 0x3AF},
            {0x38C, 0x3CC}, {0x38E, 0x3CD}, {0x38F, 0x3CE}, {0x3C2, 0x3C3}, {0x3CF, 0x3D7}, {0x3D0, 0x3B2},
            {0x3D1, 0x3B8}, {0x3D5, 0x3C6}, {0x3D6, 0x3C0}, {0x3F0, 0x3BA}, {0x3F1, 0x3C1}, {0x3F4, 0x3B8},
            {0x3F5, 0x3B5}, {0x3F7, 0x3F8}, {0x3F9, 0x3F2}, {0x3FA, 0x3FB}, {0x3FD, 0x37B}, {0x3FE, 0x37C},
            {0x3FF, 0x37D},
        };
        for (const auto& p : kGreek)
            if (p.from == c) return p.to;
        // The table above has already handled the listed exceptions; 0x3A2 is left out of the +32
        // run.
        if ((c >= 0x391 && c <= 0x3AB && c != 0x3A2)) return c + 32;
        if (pairEven(0x370, 0x373) || c == 0x376 || pairEven(0x3D8, 0x3EF)) return c + 1;
        return c;
    }
    if (c >= 0x400 && c < 0x530) {
        // The first 16 map to +80, for example 0x400 to 0x450; the next 32 map to +32, for example
        // 0x410 to 0x430.
        if (c < 0x410) return c + 80;
        if (c < 0x430) return c + 32;
        if (c == 0x4C0) return 0x4CF;
        if (pairEven(0x460, 0x481) || pairEven(0x48A, 0x4BF) || (c >= 0x4C1 && c <= 0x4CE && c % 2 == 1) ||
            pairEven(0x4D0, 0x52F))
            return c + 1;
        return c;
    }
    // Example: 0x531 folds to 0x561.
    if (c >= 0x531 && c <= 0x556) return c + 48;
    if (c >= 0x1E00 && c <= 0x1EFF) {
        if (c == 0x1E9B) return 0x1E61;
        if (c == 0x1E9E) return 0xDF;
        // Odd offsets and the gap between the two runs (other than the two entries above) fall
        // through unchanged.
        if (pairEven(0x1E00, 0x1E95) || pairEven(0x1EA0, 0x1EFF)) return c + 1;
    }
    return c;
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length, or 0.
size_t Decode(const std::string& s, size_t i, char32_t& cp)
{
    // Reads without a bounds check; b(0) is in range because the caller keeps i below the size,
    // and continuation bytes are read only after the length test below.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c0 = b(0);
    size_t len;
    char32_t min;
    if (c0 < 0x80) { cp = c0; return 1; }
    // Lead bytes 0x80 to 0xC1 and those above 0xF4 are rejected; they could only start a
    // continuation, an overlong form or a value beyond the Unicode range.
    if (c0 >= 0xC2 && c0 <= 0xDF) { len = 2; cp = c0 & 0x1F; min = 0x80; }
    else if (c0 >= 0xE0 && c0 <= 0xEF) { len = 3; cp = c0 & 0x0F; min = 0x800; }
    else if (c0 >= 0xF0 && c0 <= 0xF4) { len = 4; cp = c0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values beyond 0x10FFFF and
    // surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void Encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string FoldCase(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t len = Decode(s, i, cp);
        if (len == 0) {
            // Invalid input is therefore kept byte for byte, and strings that differ in such bytes
            // never match.
            out += s[i++];  // a stray byte matches only itself
            continue;
        }
        Encode(Fold(cp), out);
        i += len;
    }
    return out;
}

bool SameText(const std::string& a, const std::string& b)
{
    // Folds both before comparing, because folding can change the byte length: 0x17F takes two
    // bytes but folds to the one-byte 's'.
    return FoldCase(a) == FoldCase(b);
}

}  // namespace platform
