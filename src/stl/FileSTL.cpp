#include "stl/FileSTL.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using scene::TAffineVectorList;
using scene::TMeshObject;
using scene::TVector3f;

namespace stl {

namespace {

// Bad content; caught inside LoadFromStream.
class EStlFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t kHeaderSize = 84;
constexpr std::size_t kRecordSize = 50;

float ReadFloatLE(const unsigned char* p)
{
    std::uint32_t u;
    std::memcpy(&u, p, 4);
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::int32_t ReadInt32LE(const unsigned char* p)
{
    std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(u);
}

void PutFloatLE(unsigned char* p, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    std::memcpy(p, &u, 4);
}

void PutInt32LE(unsigned char* p, std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    p[0] = u & 0xFF; p[1] = (u >> 8) & 0xFF; p[2] = (u >> 16) & 0xFF; p[3] = (u >> 24) & 0xFF;
}

bool Finite(const TVector3f& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

TVector3f FacetNormal(const TVector3f& a, const TVector3f& b, const TVector3f& c)
{
    return scene::VectorNormalize(scene::VectorCrossProduct(b - a, c - a));
}

// Appends a facet so that it winds counter-clockwise seen from the side its
// stored normal points to; the normal is stored as given, three times.
void AddFacet(TMeshObject& mo, const TVector3f& n, const TVector3f& a, const TVector3f& b, const TVector3f& c)
{
    // A model with a NaN or infinite vertex would poison every box and cut.
    if (!Finite(a) || !Finite(b) || !Finite(c)) throw EStlFormat("Invalid Vertex");
    if (scene::VectorDotProduct(FacetNormal(a, b, c), n) > 0) mo.Vertices.Add(a, b, c);
    else mo.Vertices.Add(c, b, a);
    mo.Normals.Add(n, n, n);
}

// The same, into three reserved slots of each list.
void PlaceFacet(TVector3f* vert, TVector3f* norm, const TVector3f& n, const TVector3f& a, const TVector3f& b,
                const TVector3f& c)
{
    if (!Finite(a) || !Finite(b) || !Finite(c)) throw EStlFormat("Invalid Vertex");
    const bool keep = scene::VectorDotProduct(FacetNormal(a, b, c), n) > 0;
    vert[0] = keep ? a : c;
    vert[1] = b;
    vert[2] = keep ? c : a;
    norm[0] = norm[1] = norm[2] = n;
}

// Bytes from the stream's position to its end, or -1 when it cannot tell.
std::int64_t Remaining(std::istream& s, std::int64_t* total = nullptr)
{
    const auto pos = s.tellg();
    if (pos < 0) return -1;
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.seekg(pos);
    if (end < 0 || !s) return -1;
    if (total) *total = static_cast<std::int64_t>(end);
    return static_cast<std::int64_t>(end - pos);
}

// With `index`, the view's indexed form is built on the way, while each facet
// is still in the cache.
void ReadBinary(std::istream& s, TMeshObject& mo, bool index)
{
    unsigned char header[kHeaderSize];
    if (!s.read(reinterpret_cast<char*>(header), kHeaderSize)) throw EStlFormat("Read error");
    const std::int32_t n = ReadInt32LE(header + 80);
    const std::int64_t left = Remaining(s);
    // Refuse a negative count or one the file cannot hold: never read past
    // the end, never keep half a model.
    if (n < 0 || left < 0 || left < std::int64_t(n) * std::int64_t(kRecordSize))
        throw EStlFormat("Truncated binary file");
    // Room for the whole file at once, filled in place.
    TVector3f* vert = mo.Vertices.Extend(3 * n);
    TVector3f* norm = mo.Normals.Extend(3 * n);
    scene::TIndexedTriangles indexed;
    std::optional<scene::TCornerIndexer> indexer;
    if (index) indexer.emplace(indexed, std::size_t(3) * std::size_t(n));
    constexpr std::int32_t kChunk = 16384;
    std::vector<unsigned char> buf(std::size_t(std::min(n, kChunk)) * kRecordSize);
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t k = std::min(kChunk, n - done);
        if (!s.read(reinterpret_cast<char*>(buf.data()), std::streamsize(k) * kRecordSize))
            throw EStlFormat("Read error");
        for (std::int32_t i = 0; i < k; ++i) {
            const unsigned char* r = buf.data() + std::size_t(i) * kRecordSize;
            TVector3f v[4];
            for (int j = 0; j < 4; ++j)
                v[j] = {ReadFloatLE(r + 12 * j), ReadFloatLE(r + 12 * j + 4), ReadFloatLE(r + 12 * j + 8)};
            PlaceFacet(vert, norm, v[0], v[1], v[2], v[3]);
            if (indexer) {
                indexer->Add(vert[0]);
                indexer->Add(vert[1]);
                indexer->Add(vert[2]);
            }
            vert += 3;
            norm += 3;
        }
        done += k;
    }
    if (!indexer) return;
    indexer->Finish();
    mo.SetIndexed(std::move(indexed));
}

// ---------------------------------------------------------------- text

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The trimmed line begins with the upper-case text, ASCII case ignored.
bool Begins(std::string_view trimmed, std::string_view text)
{
    if (trimmed.size() < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Upper(trimmed[i]) != text[i]) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view upper)
{
    return a.size() == upper.size() && Begins(a, upper);
}

// Splits like a comma-separated list in which blanks also separate; a quoted
// text is one token. Returns the token count and keeps the first few.
struct TTokens {
    static constexpr int kKeep = 6;
    std::string_view Items[kKeep];
    int Count = 0;
    void Push(std::string_view t)
    {
        if (Count < kKeep) Items[Count] = t;
        ++Count;
    }
};

TTokens Tokenize(std::string_view s)
{
    TTokens t;
    std::size_t p = 0, n = s.size();
    auto skip = [&] {
        while (p < n && IsBlank(s[p])) ++p;
    };
    skip();
    if (p == n) return t;
    for (;;) {
        std::size_t b = p;
        std::string_view tok;
        if (s[p] == '"') {
            ++p;
            b = p;
            while (p < n && !(s[p] == '"' && (p + 1 >= n || s[p + 1] != '"'))) p += s[p] == '"' ? 2 : 1;
            tok = s.substr(b, std::min(p, n) - b);
            if (p < n) ++p;
            while (p < n && !IsBlank(s[p]) && s[p] != ',') ++p;
        } else {
            while (p < n && !IsBlank(s[p]) && s[p] != ',') ++p;
            tok = s.substr(b, p - b);
        }
        t.Push(tok);
        skip();
        if (p < n && s[p] == ',') {
            ++p;
            skip();
            if (p == n) {
                t.Push({});
                break;
            }
            continue;
        }
        if (p >= n) break;
    }
    return t;
}

// A decimal number with optional sign, point and exponent; anything else
// reads as 0. Values beyond the double range read as infinite.
double ParseNumber(std::string_view t)
{
    std::size_t i = 0, n = t.size();
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    const std::size_t mant = i;
    std::size_t intDigits = 0, digits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++intDigits;
    digits = intDigits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    long exp = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool eneg = false;
        if (j < n && (t[j] == '+' || t[j] == '-')) eneg = t[j++] == '-';
        std::size_t eb = j;
        while (j < n && t[j] >= '0' && t[j] <= '9') {
            if (exp < 100000) exp = exp * 10 + (t[j] - '0');
            ++j;
        }
        if (j == eb) return 0;
        if (eneg) exp = -exp;
        i = j;
    }
    if (i != n) return 0;
    double v = 0;
    auto r = std::from_chars(t.data() + mant, t.data() + n, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the decimal magnitude.
        std::size_t lead = mant;
        while (lead < n && (t[lead] == '0' || t[lead] == '.')) ++lead;
        long magnitude = exp + static_cast<long>(intDigits);
        if (lead - mant > intDigits) magnitude = exp;  // "0.000ddd" is tiny anyway
        v = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != t.data() + n) {
        return 0;
    }
    return neg ? -v : v;
}

float ToFloat(std::string_view t) { return static_cast<float>(ParseNumber(t)); }

struct TBufferFree {
    std::size_t Size;
    void operator()(char* p) const { scene::FreeLarge(p, Size); }
};

class TLines {
public:
    explicit TLines(std::string_view text)
    {
        std::size_t b = 0, n = text.size();
        m_Lines.reserve(n / 24 + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] == '\n' || text[i] == '\r') {
                m_Lines.push_back(text.substr(b, i - b));
                if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
                b = i + 1;
            }
        }
        if (b < n) m_Lines.push_back(text.substr(b));
    }
    int Count() const { return static_cast<int>(m_Lines.size()); }
    // Trimmed line i; a line beyond the last is an error.
    std::string_view Get(int i) const
    {
        if (i < 0 || i >= Count()) throw EStlFormat("Unexpected end of file");
        return Trim(m_Lines[i]);
    }

private:
    std::vector<std::string_view, scene::TLargeAllocator<std::string_view>> m_Lines;
};

TVector3f ParseFacetNormal(std::string_view line)
{
    TTokens t = Tokenize(line);
    if (t.Count != 5) throw EStlFormat("Invalid Normal");
    return {ToFloat(t.Items[2]), ToFloat(t.Items[3]), ToFloat(t.Items[4])};
}

TVector3f ParseVertex(std::string_view line)
{
    TTokens t = Tokenize(line);
    if (t.Count != 4 || !EqualsNoCase(t.Items[0], "VERTEX")) throw EStlFormat("Invalid Vertex");
    return {ToFloat(t.Items[1]), ToFloat(t.Items[2]), ToFloat(t.Items[3])};
}

void ReadText(std::istream& s, TMeshObject& mo, bool index)
{
    // The whole text in one buffer, neither zero-filled nor copied again.
    std::string fallback;
    std::unique_ptr<char, TBufferFree> buffer;
    std::string_view data;
    const std::int64_t left = Remaining(s);
    if (left > 0) {
        const auto size = static_cast<std::size_t>(left);
        buffer = std::unique_ptr<char, TBufferFree>(static_cast<char*>(scene::AllocateLarge(size)), TBufferFree{size});
        s.read(buffer.get(), static_cast<std::streamsize>(size));
        data = std::string_view(buffer.get(), static_cast<std::size_t>(std::max<std::streamsize>(s.gcount(), 0)));
    } else if (left < 0) {
        fallback.assign(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
        data = fallback;
    }
    const TLines lines(data);
    if (lines.Count() == 0 || !Begins(lines.Get(0), "SOLID")) return;
    const int reserve = std::max(0, (lines.Count() - 2) / 7);
    mo.Vertices.SetCapacity(reserve);
    mo.Normals.SetCapacity(reserve);
    int i = 1;
    std::string_view cur = lines.Get(i);
    while (!Begins(cur, "ENDSOLID")) {
        if (Begins(cur, "FACET NORMAL ")) {
            const TVector3f n = ParseFacetNormal(cur);
            // A facet without its vertex loop is malformed, not a copy of
            // the previous facet's vertices.
            if (!Begins(lines.Get(++i), "OUTER LOOP")) throw EStlFormat("Invalid Vertex");
            const TVector3f a = ParseVertex(lines.Get(++i));
            const TVector3f b = ParseVertex(lines.Get(++i));
            const TVector3f c = ParseVertex(lines.Get(++i));
            if (!Begins(lines.Get(++i), "ENDLOOP")) throw EStlFormat("End of Loop Not Found");
            AddFacet(mo, n, a, b, c);
        }
        if (!Begins(lines.Get(++i), "ENDFACET")) throw EStlFormat("End of Facet Not found");
        cur = lines.Get(++i);
    }
    if (index) mo.SetIndexed(scene::IndexTriangles(mo.Vertices.Data(), mo.Vertices.Count()));
}

// Whether the content from pos holds at least one binary record per facet
// that its count names, and at least one facet.
bool FitsBinary(std::istream& s, std::streampos pos)
{
    s.clear();
    s.seekg(pos);
    const std::int64_t left = Remaining(s);
    unsigned char h[kHeaderSize];
    if (left < static_cast<std::int64_t>(kHeaderSize) || !s.read(reinterpret_cast<char*>(h), kHeaderSize)) return false;
    const std::int32_t n = ReadInt32LE(h + 80);
    return n > 0 && std::int64_t(kHeaderSize) + std::int64_t(n) * std::int64_t(kRecordSize) <= left;
}

}  // namespace

bool TSTLVectorFile::LooksBinary(std::istream& stream)
{
    try {
        std::int64_t total = 0;
        const std::int64_t left = Remaining(stream, &total);
        if (left < static_cast<std::int64_t>(kHeaderSize)) return false;
        const auto pos = stream.tellg();
        unsigned char h[kHeaderSize];
        const bool ok = static_cast<bool>(stream.read(reinterpret_cast<char*>(h), kHeaderSize));
        stream.clear();
        stream.seekg(pos);
        if (!ok) return false;
        if (std::memcmp(h, "solid", 5) != 0) return true;
        // Sum in 32-bit arithmetic; an overflow is a mismatch.
        const std::int64_t expected = 84 + 50 * std::int64_t(ReadInt32LE(h + 80));
        if (expected > std::numeric_limits<std::int32_t>::max() || expected < std::numeric_limits<std::int32_t>::min())
            return false;
        return expected == total;
    } catch (...) {
        stream.clear();
        return false;
    }
}

void TSTLVectorFile::LoadFromStream(std::istream& stream)
{
    scene::TBaseMesh* owner = Owner();
    if (!owner) return;
    TMeshObject* mo = TMeshObject::CreateOwned(owner->MeshObjects);
    mo->Mode = scene::momTriangles;
    const auto start = stream.tellg();
    try {
        if (LooksBinary(stream)) {
            ReadBinary(stream, *mo, owner->IndexForView);
        } else {
            try {
                ReadText(stream, *mo, owner->IndexForView);
            } catch (const EStlFormat&) {
                // Binary files whose header starts with "solid" and that carry
                // bytes after their records fail the size test; read them as
                // binary when their facet count fits the file. Text bytes at
                // offsets 80..83 never give a count that fits.
                if (!FitsBinary(stream, start)) throw;
                mo->Vertices.Clear();
                mo->Normals.Clear();
                stream.clear();
                stream.seekg(start);
                ReadBinary(stream, *mo, owner->IndexForView);
            }
        }
    } catch (const std::bad_alloc&) {
        // Not a bad file: the caller says there was no memory for it.
        delete mo;
        throw;
    } catch (const std::exception&) {
        delete mo;  // also leaves the owner's list
    }
}

void TSTLVectorFile::SaveToStream(std::ostream& stream)
{
    const TAffineVectorList tris = Owner() ? Owner()->MeshObjects.ExtractTriangles() : TAffineVectorList{};
    const int count = tris.Count() / 3;
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, "STL export", 10);
    PutInt32LE(header + 80, count);
    stream.write(reinterpret_cast<const char*>(header), kHeaderSize);
    constexpr int kChunk = 16384;
    std::vector<unsigned char> buf(std::size_t(kChunk) * kRecordSize);
    for (int done = 0; done < count;) {
        const int k = std::min(kChunk, count - done);
        for (int i = 0; i < k; ++i) {
            unsigned char* r = buf.data() + std::size_t(i) * kRecordSize;
            const TVector3f& a = tris[3 * (done + i)];
            const TVector3f& b = tris[3 * (done + i) + 1];
            const TVector3f& c = tris[3 * (done + i) + 2];
            const TVector3f v[4] = {FacetNormal(a, b, c), a, b, c};
            for (int j = 0; j < 4; ++j)
                for (int q = 0; q < 3; ++q) PutFloatLE(r + 12 * j + 4 * q, v[j][q]);
            r[48] = r[49] = 0;
        }
        stream.write(reinterpret_cast<const char*>(buf.data()), std::streamsize(k) * kRecordSize);
        done += k;
    }
    if (!stream) throw scene::EVectorFileError("Cannot write STL data");
}

void RegisterSTLFormat()
{
    static std::once_flag once;
    std::call_once(once, [] { scene::RegisterVectorFileFormat<TSTLVectorFile>("stl", "Stereolithography files"); });
}

}  // namespace stl
