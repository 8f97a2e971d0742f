// The number text routines against the C library and against a plain
// decimal rounding of the 18 significant digits the writer judges on.
#include "FuzzTargets.h"

#include "platform/Format.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzz {

namespace {

// Any byte at or below the space character counts, so tabs, newlines and other control bytes count
// too; the unsigned cast keeps bytes above 127 from turning negative and being counted.
bool HasSpace(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ') return true;
    return false;
}

// Texts with a NUL or any such byte are skipped, because strtod reads c_str() only up to the first
// NUL and passes over leading whitespace, so it would not be reading the same text.
void CheckParsing(const std::string& text)
{
    if (text.find('\0') != std::string::npos || HasSpace(text)) return;
    char* end = nullptr;

    double d = 0;
    const bool ours = platform::TryTextToReal(text, d);
    errno = 0;
    const double c = std::strtod(text.c_str(), &end);
    // Whole means strtod used every character; an empty text is never whole.
    const bool whole = !text.empty() && *end == '\0';
    // Only an overflow to infinity counts; an underflow that sets ERANGE but returns a finite
    // value still has to be accepted.
    const bool overflow = errno == ERANGE && std::isinf(c);
    // Hex digits, hex exponents, "nan" and "inf" are read by strtod, so rejecting any text with
    // these letters is allowed.
    const bool exotic = text.find_first_of("xXnNiIpP") != std::string::npos;
    if (ours) {
        FUZZ_CHECK(whole && !overflow, "an accepted real is one for the C library: " + text);
        FUZZ_CHECK(d == c, "an accepted real has the C library's value: " + text);
        FUZZ_CHECK(std::signbit(d) == std::signbit(c), "an accepted real keeps its sign: " + text);
    } else {
        // For example "1e999" makes strtod return infinity with ERANGE, so rejecting it passes
        // this check.
        FUZZ_CHECK(!whole || overflow || exotic, "a real the C library reads whole is accepted: " + text);
    }

    int i = 0;
    const bool oursInt = platform::TryTextToInt(text, i);
    errno = 0;
    const long l = std::strtol(text.c_str(), &end, 10);
    // The text must also fit in int after strtol reads it as long; "2147483648" is read whole but
    // exceeds INT_MAX, so TryTextToInt has to reject it.
    const bool wholeInt = !text.empty() && *end == '\0' && errno != ERANGE && l >= INT_MIN && l <= INT_MAX;
    FUZZ_CHECK(oursInt == wholeInt, "integers are accepted as the C library reads them: " + text);
    if (oursInt) FUZZ_CHECK(i == l, "an accepted integer has the C library's value: " + text);
}

// Increments a string of decimal digits.
void Increment(std::string& digits)
{
    // The carry runs from the right: "199" becomes "200", and "99" becomes "100" through the
    // inserted '1'; an empty string becomes "1".
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
}

// v with n decimals, halves away from zero, judged on 18 significant digits.
std::string ReferenceFixed(double v, int n, bool& tie, int& kept)
{
    // %.17e gives 18 significant digits of |v|, so digits always holds exactly 18 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    const int exp = std::atoi(p + 1);
    // v = digits * 10^(exp - 17); wanted: digits * 10^(exp - 17 + n), rounded.
    const int shift = exp - 17 + n;
    // kept is how many leading digits lie left of the rounding point; it can be zero or negative
    // when |v| is below the last decimal.
    kept = 18 + shift;
    tie = false;
    std::string whole;  // the rounded value times 10^n, as digits
    // A shift of zero or more leaves no digit to drop, so the 18 digits and the added zeros are
    // exact; a zero v skips both branches and gives an empty whole.
    if (std::fabs(v) != 0 && shift >= 0) {
        whole = digits;
        whole.append(static_cast<size_t>(shift), '0');
    } else if (std::fabs(v) != 0) {
        if (kept > 0) whole.assign(digits, 0, static_cast<size_t>(kept));
        // With kept below zero the first dropped digit is an implied leading zero, so the value
        // rounds down to zero; this branch only runs when kept is below 18.
        const char first = kept >= 0 && kept < 18 ? digits[static_cast<size_t>(kept)] : '0';
        if (first == '5' && digits.find_first_not_of('0', static_cast<size_t>(kept) + 1) == std::string::npos) tie = true;
        // For v = 1.25 and n = 1, exp is 0, shift is -16 and kept is 2, so whole is "12" and the
        // dropped part is "5" followed by zeros; that marks a tie, whole becomes "13" and the
        // result is "1.3".
        if (first >= '5') Increment(whole);
    }
    // For v = 0.06 and n = 1, kept is 0, whole is empty and the first digit is '5' with nonzero
    // digits after it, so Increment turns "" into "1" and the result is "0.1".
    const size_t lead = whole.find_first_not_of('0');
    std::string mag(lead == std::string::npos ? 0 : whole.size() - lead, '0');
    if (lead != std::string::npos) mag.replace(0, mag.size(), whole, lead, std::string::npos);
    // The width is at least n + 1, so a digit always stands left of the point.
    const size_t width = std::max(mag.size(), static_cast<size_t>(n) + 1);
    std::string padded(width - mag.size(), '0');
    padded += mag;
    // The minus sign is written only when a nonzero digit survives, so -0.04 with n = 1 gives
    // "0.0".
    std::string out = std::signbit(v) && lead != std::string::npos ? "-" : "";
    out.append(padded, 0, width - static_cast<size_t>(n));
    if (n > 0) {
        out += '.';
        out.append(padded, width - static_cast<size_t>(n), static_cast<size_t>(n));
    }
    return out;
}

void CheckWriting(double v, int n)
{
    if (!std::isfinite(v)) {
        // Non-finite values have to come out as "NAN", "-INF" or "INF".
        FUZZ_CHECK(platform::RealToText(v) == (std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF"), "non-finite text");
        return;
    }
    // RealToText: plain decimals that read back to within the 15th digit.
    const std::string text = platform::RealToText(v);
    FUZZ_CHECK(text.find_first_not_of("-0123456789.") == std::string::npos, "plain decimals: " + text);
    double back = 0;
    FUZZ_CHECK(platform::TryTextToReal(text, back), "RealToText reads back: " + text);
    // Half a unit of the 15th digit, plus what the 18-digit step and reading add.
    const double unit15 = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 14);
    const double tolerance = unit15 * 0.501 + 2 * std::fabs(std::nextafter(v, 0.0) - v) + DBL_TRUE_MIN;
    if (std::fabs(v) <= 1.79769313486231e308)
        FUZZ_CHECK(std::fabs(back - v) <= tolerance, "RealToText keeps 15 digits: " + text);
    // Round-trip stability is checked only for normal values.
    if (std::fabs(v) >= DBL_MIN)
        FUZZ_CHECK(platform::RealToText(back) == text, "RealToText is stable: " + text);

    // Format's fixed point.
    bool tie = false;
    int kept = 0;
    const std::string ours = platform::Format("%.*f", n, v);
    FUZZ_CHECK(ours == ReferenceFixed(v, n, tie, kept), "fixed point rounds the 18 digits: " + ours);
    // Ties, and values that keep more than 17 digits, are left out of the printf comparison
    // because there the 18-digit reference can differ from the exact binary value.
    if (!tie && kept <= 17) {
        // Off a tie the exact value lies on the same side: the C library agrees.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", n, v);
        std::string c = buf;
        // printf keeps the minus on a value that rounds to zero, but the reference drops it, so it
        // is removed here before comparing.
        if (c[0] == '-' && c.find_first_of("123456789") == std::string::npos) c.erase(0, 1);
        FUZZ_CHECK(ours == c, "fixed point agrees with printf off ties: " + ours + " / " + c);
    }
}

}  // namespace

// The first byte picks the check: an even byte sends the rest of the input to the parsing check;
// an odd byte, with at least 10 bytes in all, takes the decimals from byte 1 (0 to 20) and the
// double's bits from bytes 2 to 9; shorter odd inputs do nothing.
int Cisla(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        CheckParsing(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } else if (size >= 10) {
        double v;
        std::memcpy(&v, data + 2, sizeof v);
        CheckWriting(v, data[1] % 21);
    }
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Cisla)
