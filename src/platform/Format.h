// Numbers as text, the way the program writes them into G-code and settings:
// printf-like formats with fixed rounding rules, and locale-free parsing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// One argument of Format.
class FmtArg {
public:
    FmtArg(int v) : v_(static_cast<long long>(v)) {}
    FmtArg(long v) : v_(static_cast<long long>(v)) {}
    FmtArg(long long v) : v_(v) {}
    FmtArg(unsigned v) : v_(static_cast<unsigned long long>(v)) {}
    FmtArg(unsigned long v) : v_(static_cast<unsigned long long>(v)) {}
    FmtArg(unsigned long long v) : v_(v) {}
    FmtArg(double v) : v_(v) {}
    FmtArg(long double v) : v_(static_cast<double>(v)) {}
    FmtArg(float v) : v_(static_cast<double>(v)) {}
    FmtArg(const char* v) : v_(std::string(v)) {}
    FmtArg(std::string_view v) : v_(std::string(v)) {}
    FmtArg(const std::string& v) : v_(v) {}

    bool IsInteger() const { return v_.index() <= 1; }
    bool IsReal() const { return v_.index() == 2; }
    bool IsText() const { return v_.index() == 3; }
    long long AsInteger() const;
    double AsReal() const;
    const std::string& AsText() const;

private:
    std::variant<long long, unsigned long long, double, std::string> v_;
};

// Formats like printf with these differences: fixed-point reals round halves
// away from zero, judged on the value written out to 18 significant digits;
// a value that rounds to zero has no minus sign; "%g" writes at most 15
// significant digits, fixed from 0.0001 to below 1e15, else like 1E-005;
// "%.Nd" pads with zeros and "%4.d" (a bare point) counts as no precision.
// Supported: %d %u %f %g %s %% with flag '-', width, precision and '*'.
// A format/argument mismatch throws std::invalid_argument.
std::string FormatList(std::string_view fmt, std::initializer_list<FmtArg> args);

template <class... A>
std::string Format(std::string_view fmt, const A&... args)
{
    return FormatList(fmt, {FmtArg(args)...});
}

// Fixed notation with the given number of decimals (the "%.Nf" rule).
std::string FixedToText(double v, int decimals);
// Appends FixedToText(v, decimals) to out; the G-code writer's hot path.
void AppendFixed(std::string& out, double v, int decimals);
// The "%g" rule.
std::string GeneralToText(double v);

// The written form of reals in settings and profiles: at most 15 significant
// digits, plain decimal notation, no exponent, no trailing zeros.
std::string RealToText(double v);

// Parsing with "." as separator whatever the locale. Blanks at either end are
// allowed; "inf", "nan", hexadecimal and grouping are not.
bool TryTextToReal(std::string_view s, double& out);
double TextToRealDef(std::string_view s, double def);
// A number in the form TryTextToReal reads but beyond the 64-bit range
// (an underflow reads as zero instead).
bool TextToRealTooLarge(std::string_view s);
// Decimal 32-bit integers, optional sign.
bool TryTextToInt(std::string_view s, int& out);
// A decimal integer beyond the 32-bit range.
bool TextToIntTooLarge(std::string_view s);
int TextToIntDef(std::string_view s, int def);

// Nearest integer, exact halves to the even neighbour. Defined for every
// input: beyond the range it saturates, NaN gives 0; callers that must write
// the true figure check FitsInt64 first.
long long RoundHalfEven(double v);
// Whether RoundHalfEven(v) is the true nearest integer.
bool FitsInt64(double v);

}  // namespace platform
