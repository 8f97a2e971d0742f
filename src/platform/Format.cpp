/*
 * Printf-like formatting over a small set of conversions, decimal text of doubles, and strict
 * parsing of numbers. Doubles are first written as 18 significant digits by to_chars, then rounded
 * half away from zero by RoundTo on those decimal digits and laid out by AppendPlain or in
 * exponent form, so the output does not depend on the C library's printf. FmtArg holds one
 * alternative of a variant and throws std::invalid_argument when read as a kind it cannot give;
 * FormatList throws the same for a malformed format. Parsing checks the shape itself before
 * from_chars and tells apart text that is no number from a number too large to hold.
 */
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace platform {

long long FmtArg::AsInteger() const
{
    // Alternatives 0 and 1 give an integer; reading a real or a text as an integer, for instance
    // for a '*' width, throws.
    if (v_.index() == 0) return std::get<0>(v_);
    if (v_.index() == 1) return static_cast<long long>(std::get<1>(v_));
    throw std::invalid_argument("Format: integer argument expected");
}

double FmtArg::AsReal() const
{
    switch (v_.index()) {
    case 0: return static_cast<double>(std::get<0>(v_));
    case 1: return static_cast<double>(std::get<1>(v_));
    case 2: return std::get<2>(v_);
    default: throw std::invalid_argument("Format: real argument expected");
    }
}

const std::string& FmtArg::AsText() const
{
    // Only alternative 3 is text; numbers are not turned into text here.
    if (v_.index() == 3) return std::get<3>(v_);
    throw std::invalid_argument("Format: text argument expected");
}

namespace {

// Significant decimal digits of a positive finite value: value =
// d[0].d[1]d[2]... * 10^exp, at most 18 digits, the last one non-zero.
struct Digits {
    // Room for the 18 digits that Decimal18 produces.
    std::array<char, 20> d{};
    int n = 0;
    int exp = 0;
};

Digits Decimal18(double a)
{
    char buf[40];
    // 17 digits after the point give 18 significant digits. Example: 2.5 is written
    // 2.50000000000000000e+00 and becomes digits 25 with exp 0 once trailing zeros are dropped.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 17);
    Digits g;
    const char* p = buf;
    g.d[g.n++] = *p++;
    if (*p == '.') ++p;
    while (p < res.ptr && *p != 'e') g.d[g.n++] = *p++;
    ++p;  // 'e'
    int e = 0;
    // from_chars does not take a leading plus, so it is skipped; a minus is read with the number.
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, e);
    g.exp = e;
    while (g.n > 1 && g.d[g.n - 1] == '0') --g.n;
    return g;
}

// Keeps `keep` leading digits, rounding the rest half away from zero.
// Returns false when nothing remains (the value rounds to zero).
bool RoundTo(Digits& g, int keep)
{
    if (keep >= g.n) return true;
    // A keep below zero means the value lies below half of the last kept place. Example: 0.004 at
    // 1 decimal has exp -3 and keep -1.
    if (keep < 0) return false;
    // The first dropped digit alone decides, which is half away from zero on the 18 digits.
    // Example: digits 25, exp 0, keep 1: the 5 rounds the 2 up to 3.
    bool up = g.d[keep] >= '5';
    g.n = keep;
    if (!up) {
        while (g.n > 0 && g.d[g.n - 1] == '0') --g.n;
        return g.n > 0;
    }
    // Skips the trailing nines, which become zeros and are dropped. Example: digits 995 with keep
    // 2 turn into the digit 1 with exp one higher, 9.95 to 10.
    int i = g.n - 1;
    while (i >= 0 && g.d[i] == '9') --i;
    if (i < 0) {
        // All nines (or no digit kept): carry into a new leading digit.
        g.d[0] = '1';
        g.n = 1;
        g.exp += 1;
        return true;
    }
    g.d[i] += 1;
    g.n = i + 1;
    return true;
}

char DigitAt(const Digits& g, int power)
{
    // Places outside the stored digits read as 0. Example: digits 25 with exp 0 give 2 at power 0
    // and 5 at power -1.
    int idx = g.exp - power;
    return (idx >= 0 && idx < g.n) ? g.d[idx] : '0';
}

bool AppendNonFinite(std::string& out, double v)
{
    if (std::isnan(v)) { out += "NAN"; return true; }
    if (std::isinf(v)) { out += v < 0 ? "-INF" : "INF"; return true; }
    return false;
}

// Plain decimal notation of the digits, with exactly `decimals` decimals when
// decimals >= 0, or with as many as the digits need when decimals < 0.
void AppendPlain(std::string& out, bool neg, const Digits& g, bool zero, int decimals)
{
    // A zero result prints no sign, so -0.0 or a small negative rounded away appears as 0.
    if (neg && !zero) out += '-';
    if (zero) {
        out += '0';
        if (decimals > 0) { out += '.'; out.append(static_cast<size_t>(decimals), '0'); }
        return;
    }
    // lowest is the power of the last printed digit: -decimals, or that of the last stored digit
    // but never above the units; top is at least 0, so values below 1 start with 0. Example:
    // 0.0125 has digits 125 and exp -2, so lowest = -4 and the text is 0.0125.
    int lowest = decimals >= 0 ? -decimals : std::min(0, g.exp - g.n + 1);
    int top = std::max(g.exp, 0);
    for (int p = top; p >= 0; --p) out += DigitAt(g, p);
    if (lowest < 0) {
        out += '.';
        for (int p = -1; p >= lowest; --p) out += DigitAt(g, p);
    }
}

std::string Pad(std::string s, int width, bool left)
{
    // Width 0 or less, or a text already as long, is left as it is; nothing is cut.
    if (width > 0 && static_cast<int>(s.size()) < width) {
        std::string fill(static_cast<size_t>(width) - s.size(), ' ');
        s = left ? s + fill : fill + s;
    }
    return s;
}

std::string IntegerText(long long v, bool isUnsigned, unsigned long long uv, int precision)
{
    std::string digits;
    bool neg = false;
    if (isUnsigned) {
        digits = std::to_string(uv);
    } else {
        neg = v < 0;
        // Negated in unsigned arithmetic, so the smallest long long gets its magnitude without
        // overflow.
        unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        digits = std::to_string(mag);
    }
    // The zeros go in before the sign is added. Example: -5 with precision 3 gives -005.
    if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    return neg ? "-" + digits : digits;
}

}  // namespace

void AppendFixed(std::string& out, double v, int decimals)
{
    if (AppendNonFinite(out, v)) return;
    // Negative decimals count as none.
    if (decimals < 0) decimals = 0;
    bool neg = v < 0;
    double a = std::fabs(v);
    if (a == 0.0) { AppendPlain(out, false, Digits{}, true, decimals); return; }
    Digits g = Decimal18(a);
    // Keeps the digits down to the power -decimals. Example: 1234.5678 at 2 decimals has exp 3 and
    // keep 6, digits 123457, text 1234.57.
    bool nonzero = RoundTo(g, g.exp + 1 + decimals);
    AppendPlain(out, neg, g, !nonzero, decimals);
}

std::string FixedToText(double v, int decimals)
{
    std::string s;
    AppendFixed(s, v, decimals);
    return s;
}

std::string GeneralToText(double v)
{
    std::string out;
    if (AppendNonFinite(out, v)) return out;
    double a = std::fabs(v);
    if (a == 0.0) return "0";
    Digits g = Decimal18(a);
    // 15 significant digits; exponents from -4 to 14 stay in plain notation.
    RoundTo(g, 15);
    if (v < 0) out += '-';
    if (g.exp >= -4 && g.exp < 15) {
        AppendPlain(out, false, g, false, -1);
        return out;
    }
    out += g.d[0];
    if (g.n > 1) {
        out += '.';
        out.append(g.d.data() + 1, static_cast<size_t>(g.n - 1));
    }
    // The exponent has at least three digits and a sign only when negative. Example: 1e20 gives
    // 1E020 and 1e-5 gives 1E-005.
    out += 'E';
    if (g.exp < 0) out += '-';
    std::string e = std::to_string(std::abs(g.exp));
    if (e.size() < 3) e.insert(0, 3 - e.size(), '0');
    out += e;
    return out;
}

std::string RealToText(double v)
{
    std::string out;
    if (AppendNonFinite(out, v)) return out;
    double a = std::fabs(v);
    if (a == 0.0) return "0";
    Digits g = Decimal18(a);
    // Next to the largest double, rounding up would write a number no reader
    // takes back (it overflows); such values are cut to 15 digits instead.
    if (a > 1.79769313486231e308) g.n = std::min(g.n, 15);
    else RoundTo(g, 15);
    // Always plain notation, however large or small. Example: 1e20 gives 21 digits with no point.
    AppendPlain(out, v < 0, g, false, -1);
    return out;
}

std::string FormatList(std::string_view fmt, std::initializer_list<FmtArg> args)
{
    std::string out;
    auto next = args.begin();
    // Arguments are taken in order, each '*' before the value it sizes; arguments left over are
    // ignored.
    auto take = [&]() -> const FmtArg& {
        if (next == args.end()) throw std::invalid_argument("Format: too few arguments");
        return *next++;
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') { out += c; continue; }
        if (++i >= fmt.size()) throw std::invalid_argument("Format: lone '%'");
        if (fmt[i] == '%') { out += '%'; continue; }
        bool left = false;
        // Any number of minus flags means left-aligned.
        while (i < fmt.size() && fmt[i] == '-') { left = true; ++i; }
        int width = 0;
        if (i < fmt.size() && fmt[i] == '*') {
            width = static_cast<int>(take().AsInteger());
            ++i;
        } else {
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') width = width * 10 + (fmt[i++] - '0');
        }
        int precision = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                precision = static_cast<int>(take().AsInteger());
                ++i;
            } else if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                precision = 0;
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') precision = precision * 10 + (fmt[i++] - '0');
            }
            // A bare point leaves the precision unset.
        }
        if (i >= fmt.size()) throw std::invalid_argument("Format: missing conversion");
        // Setting bit 0x20 lowers ASCII capitals, so %D, %F and the others work like their small
        // forms.
        char conv = static_cast<char>(fmt[i] | 0x20);
        std::string s;
        switch (conv) {
        case 'd': {
            const FmtArg& a = take();
            s = IntegerText(a.AsInteger(), false, 0, precision);
            break;
        }
        case 'u': {
            const FmtArg& a = take();
            long long v = a.AsInteger();
            // Only the low 32 bits are shown. Example: -1 gives 4294967295.
            s = IntegerText(0, true, static_cast<unsigned long long>(v) & 0xFFFFFFFFULL, precision);
            break;
        }
        case 'x': {
            const FmtArg& a = take();
            char buf[32];
            // The 64-bit pattern in capital hex, so -1 gives sixteen F; precision is a minimum
            // count of digits.
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(a.AsInteger()), 16);
            s.assign(buf, r.ptr);
            for (auto& ch : s) if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 32);
            if (precision > 0 && static_cast<int>(s.size()) < precision) s.insert(0, static_cast<size_t>(precision) - s.size(), '0');
            break;
        }
        case 'f':
            // Precision is the number of decimals, 6 when unset; %g ignores it.
            AppendFixed(s, take().AsReal(), precision < 0 ? 6 : precision);
            break;
        case 'g':
            s = GeneralToText(take().AsReal());
            break;
        case 's': {
            const FmtArg& a = take();
            s = a.AsText();
            // Precision cuts a text to at most that many bytes.
            if (precision >= 0 && static_cast<int>(s.size()) > precision) s.resize(static_cast<size_t>(precision));
            break;
        }
        default:
            throw std::invalid_argument(std::string("Format: unsupported conversion '") + fmt[i] + "'");
        }
        out += Pad(std::move(s), width, left);
    }
    return out;
}

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

namespace {

enum class TCteni { Cislo, NeniCislo, PrilisVelke };

TCteni CtiReal(std::string_view s, double& out)
{
    s = TrimBlanks(s);
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) { neg = s[0] == '-'; s.remove_prefix(1); }
    // Validate the shape ourselves: digits, optional point and digits, optional exponent.
    // Meanwhile the decimal exponent of the leading digit, for a value out of range.
    size_t i = 0, mant = 0;
    long long vedouci = 0;  // position of the leading non-zero digit (10^vedouci)
    bool nenulova = false;
    long long celych = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (s[i] != '0' && !nenulova) nenulova = true;
        if (nenulova) ++celych;
        ++i;
        ++mant;
    }
    // Example: 123.4 has three integer digits from the first non-zero one, so vedouci = 2; 0.05
    // gets vedouci = -2 from the fractional loop.
    if (nenulova) vedouci = celych - 1;
    if (i < s.size() && s[i] == '.') {
        ++i;
        long long k = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            --k;
            if (s[i] != '0' && !nenulova) {
                nenulova = true;
                vedouci = k;
            }
            ++i;
            ++mant;
        }
    }
    // No digit in either part, as in '.', '+' or 'e5', is no number.
    if (mant == 0) return TCteni::NeniCislo;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool zaporny = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) zaporny = s[j++] == '-';
        size_t expDigits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            // The exponent stops growing past 10^9, enough to decide the range without
            // overflowing.
            if (exponent < 1000000000) exponent = exponent * 10 + (s[j] - '0');
            ++j;
            ++expDigits;
        }
        if (expDigits == 0) return TCteni::NeniCislo;
        if (zaporny) exponent = -exponent;
        i = j;
    }
    // Trailing characters fail here; together with the digit requirement this keeps inf, nan and
    // hex text away from from_chars.
    if (i != s.size()) return TCteni::NeniCislo;
    std::string buf;
    buf.reserve(s.size() + 1);
    // A leading zero goes before a bare point, so the parsed text starts with a digit.
    if (s[0] == '.') buf += '0';
    buf += s;
    double v = 0;
    auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    // Example: 1e400 has vedouci 0 and exponent 400, so it is too large; 1e-400 reads as 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is no number we can hold.
        if (vedouci + exponent > 0) return TCteni::PrilisVelke;
        v = 0.0;
    } else if (r.ec != std::errc() || r.ptr != buf.data() + buf.size()) {
        return TCteni::NeniCislo;
    }
    if (!std::isfinite(v)) return TCteni::PrilisVelke;
    // The minus applies after parsing, so -0 gives negative zero.
    out = neg ? -v : v;
    return TCteni::Cislo;
}

}  // namespace

bool TryTextToReal(std::string_view s, double& out) { return CtiReal(s, out) == TCteni::Cislo; }

bool TextToRealTooLarge(std::string_view s)
{
    double v;
    return CtiReal(s, v) == TCteni::PrilisVelke;
}

// def is returned for anything TryTextToReal rejects, too-large text included.
double TextToRealDef(std::string_view s, double def)
{
    double v;
    return TryTextToReal(s, v) ? v : def;
}

bool TryTextToInt(std::string_view s, int& out)
{
    s = TrimBlanks(s);
    if (s.empty()) return false;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') { neg = s[0] == '-'; s.remove_prefix(1); }
    if (s.empty()) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Capped at 2^31 so that a long string of digits cannot overflow while -2147483648 still
        // fits; 2147483648 without a minus fails the range test below.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    out = static_cast<int>(v);
    return true;
}

bool TextToIntTooLarge(std::string_view s)
{
    s = TrimBlanks(s);
    std::string_view cislice = s;
    if (!cislice.empty() && (cislice[0] == '+' || cislice[0] == '-')) cislice.remove_prefix(1);
    if (cislice.empty()) return false;
    // Only a well-formed integer counts, so text that is no number at all is not too large.
    // Example: 3000000000 gives true, abc false.
    for (char c : cislice)
        if (c < '0' || c > '9') return false;
    int v;
    return !TryTextToInt(s, v);
}

int TextToIntDef(std::string_view s, int def)
{
    int v;
    return TryTextToInt(s, v) ? v : def;
}

long long RoundHalfEven(double v)
{
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    // 2^63 is the first value past the range; -2^63 itself fits.
    constexpr double Mez = 9223372036854775808.0;
    // NaN fails both comparisons and reaches the test below, giving 0. Example: 2.5 gives 2 and
    // 3.5 gives 4.
    if (r >= Mez) return std::numeric_limits<long long>::max();
    if (r < -Mez) return std::numeric_limits<long long>::min();
    if (std::isnan(r)) return 0;
    return static_cast<long long>(r);
}

bool FitsInt64(double v)
{
    constexpr double Mez = 9223372036854775808.0;
    const double r = std::nearbyint(v);
    // The same bounds as RoundHalfEven; NaN fails both comparisons and gives false.
    return r >= -Mez && r < Mez;
}

}  // namespace platform
