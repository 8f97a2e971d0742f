/*
 * Keeps a text as a list of blocks of whole lines. Each block is either a view into one of the
 * assigned pieces in orig_, with its line starts in the shared origStarts_, or an owned copy with
 * its own starts, and firstLine_ holds each block's first line number. Assign builds the whole
 * index with Index and only then swaps it in, so a failed allocation leaves the old text. Reads
 * find a line's block with BlockOf and its bytes with Starts and Data. Replace rebuilds only the
 * blocks spanning the edit as owned blocks through AppendBlocks, and Reindex then redoes the
 * per-block sums.
 */
#include "workbench/ui/ListingText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ui {

namespace {

// Returns the first '\n' in [p, end), or null when there is none.
const char* NextBreak(const char* p, const char* end)
{
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
}

}  // namespace

TTextPos PosAfter(TTextPos from, std::string_view text)
{
    const std::size_t last = text.rfind('\n');
    if (last == std::string_view::npos) return {from.line, from.col + text.size()};
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Example: from {2, 5} with "ab\ncd" gives last 2 and one break, so {3, 2}; text without a
    // break moves only the column.
    return {from.line + breaks, text.size() - last - 1};
}

// Limits of 0 become 1, so every block can hold a line.
TListingText::TListingText(std::size_t linesPerBlock, std::size_t bytesPerBlock)
    : linesPerBlock_(std::max<std::size_t>(1, linesPerBlock)), bytesPerBlock_(std::max<std::size_t>(1, bytesPerBlock))
{
    // An empty text is still one empty line, so lines_ is never 0, which Clamp relies on.
    Assign(std::string());
}

void TListingText::Assign(std::string&& utf8)
{
    std::vector<std::string> pieces;
    pieces.push_back(std::move(utf8));
    Assign(std::move(pieces));
}

// What Index builds before Assign takes it: one start per line relative to its block's base, the
// blocks, each block's first line, and the totals.
struct TListingText::TIndex {
    std::vector<std::uint32_t> starts;
    std::vector<Block> blocks;
    std::vector<std::size_t> firstLine;
    std::size_t lines = 0, bytes = 0, longest = 0;
};

namespace {

std::size_t Breaks(const std::string& s)
{
    std::size_t n = 0;
    const char* end = s.data() + s.size();
    // Each break found is stepped over by ++p, so the search restarts just after it.
    for (const char* p = s.data(); (p = NextBreak(p, end)); ++p) ++n;
    return n;
}

}  // namespace

TListingText::TIndex TListingText::Index(std::vector<std::string>& pieces) const
{
    TIndex x;
    std::size_t breaks = 0;
    // Each break pushes exactly one start below, either a shifted one or a 0 for the next piece,
    // so breaks + 1 is the final size.
    for (const std::string& s : pieces) breaks += Breaks(s);
    // Counted first so that the index takes exactly what it needs.
    x.starts.reserve(breaks + 1);

    Block cur;
    x.starts.push_back(0);
    cur.lines = 1;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string& piece = pieces[k];
        const bool lastPiece = k + 1 == pieces.size();
        const char* d = piece.data();
        const char* end = d + piece.size();
        std::size_t lineStart = 0;
        for (const char* p = d;;) {
            const char* nl = NextBreak(p, end);
            const std::size_t lineEnd = nl ? static_cast<std::size_t>(nl - d) : piece.size();
            // The line after a piece's final break is not measured here but as the next piece's
            // first line.
            x.longest = std::max(x.longest, lineEnd - lineStart);
            if (!nl) break;
            const std::size_t next = lineEnd + 1;
            // A new block at the size limits and at the start of each piece.
            const bool pieceEnds = next == piece.size() && !lastPiece;
            // A block closes after the line whose break takes it past bytesPerBlock_, so a block
            // can exceed that limit by its last line and always holds at least one line.
            if (pieceEnds || cur.lines >= linesPerBlock_ || next - cur.base > bytesPerBlock_) {
                // The piece's final break ends the block; the next block starts piece k + 1 at
                // base 0 with its first line, and the scan moves on to that piece.
                if (pieceEnds) {
                    cur.bytes = next - cur.base;
                    x.blocks.push_back(std::move(cur));
                    cur = Block{};
                    cur.piece = k + 1;
                    cur.base = 0;
                    cur.firstStart = x.starts.size();
                    x.starts.push_back(0);
                    cur.lines = 1;
                    break;
                }
                cur.bytes = next - cur.base;
                x.blocks.push_back(std::move(cur));
                cur = Block{};
                cur.piece = k;
                cur.base = next;
                cur.firstStart = x.starts.size();
            }
            // Stored relative to the base of the block now open.
            x.starts.push_back(static_cast<std::uint32_t>(next - cur.base));
            ++cur.lines;
            lineStart = next;
            p = nl + 1;
        }
        // Only the last piece's final block lacks a trailing break, so its bytes run to the
        // piece's end.
        if (lastPiece) cur.bytes = piece.size() - cur.base;
    }
    x.blocks.push_back(std::move(cur));
    x.firstLine.resize(x.blocks.size());
    // firstLine_ is a running sum of the block line counts, the sorted order BlockOf's binary
    // search needs.
    for (std::size_t b = 0; b < x.blocks.size(); ++b) {
        x.firstLine[b] = x.lines;
        x.lines += x.blocks[b].lines;
        x.bytes += x.blocks[b].bytes;
    }
    return x;
}

void TListingText::Assign(std::vector<std::string>&& pieces)
{
    // Pieces that end inside a line are joined to the next; empty ones go.
    std::vector<std::string> own;
    // use points at the caller's vector when it is already tidy, so its strings are taken over
    // without copying.
    std::vector<std::string>* use = &pieces;
    auto whole = [](const std::string& s) { return !s.empty() && s.back() == '\n'; };
    bool tidy = true;
    // Only the pieces before the last must end with '\n'; the last may be empty or end inside a
    // line.
    for (std::size_t k = 0; k < pieces.size(); ++k)
        if (k + 1 < pieces.size() && !whole(pieces[k])) tidy = false;
    if (pieces.empty()) {
        own.emplace_back();
        use = &own;
    } else if (!tidy) {
        own.emplace_back();
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            own.back() += pieces[k];
            // Example: {"a", "b\n", "c"} becomes {"ab\n", "c"}; an empty piece adds nothing to
            // own.back() and so vanishes.
            if (whole(own.back()) && k + 1 < pieces.size()) own.emplace_back();
        }
        use = &own;
    }
    // Index can throw; up to here orig_, the index and the caller's pieces are untouched.
    TIndex x = Index(*use);
    // Nothing below allocates.
    if (use == &own) {
        orig_.swap(own);
        // After the swap the vector holds the old text, which clear releases.
        pieces.clear();
    } else {
        orig_.swap(pieces);
        pieces.clear();
    }
    origStarts_.swap(x.starts);
    blocks_.swap(x.blocks);
    firstLine_.swap(x.firstLine);
    lines_ = x.lines;
    bytes_ = x.bytes;
    longest_ = x.longest;
    // Block numbers have changed, so BlockOf's cached block is reset.
    lastBlock_ = 0;
}

std::uint64_t TListingText::IndexBytes(const std::vector<std::string>& pieces) const
{
    std::uint64_t breaks = 0, bytes = 0;
    for (const std::string& s : pieces) {
        breaks += Breaks(s);
        bytes += s.size();
    }
    return IndexBytes(breaks, bytes, pieces.size());
}

std::uint64_t TListingText::IndexBytes(std::uint64_t breaks, std::uint64_t bytes, std::size_t pieces) const
{
    const std::uint64_t lines = breaks + 1;
    // Example: 9999 breaks, 500000 bytes and one piece with the default limits give 10000 lines
    // and 2 + 0 + 1 + 1 = 4 blocks, each costing a Block and a firstLine_ entry.
    const std::uint64_t blocks = lines / linesPerBlock_ + bytes / bytesPerBlock_ + pieces + 1;
    return lines * sizeof(std::uint32_t) + blocks * (sizeof(Block) + sizeof(std::size_t));
}

void TListingText::Reindex()
{
    // Runs after Replace; longest_ is not recomputed, so it can keep a line that is gone.
    firstLine_.resize(blocks_.size());
    lines_ = 0;
    bytes_ = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        firstLine_[b] = lines_;
        lines_ += blocks_[b].lines;
        bytes_ += blocks_[b].bytes;
    }
    lastBlock_ = 0;
}

std::size_t TListingText::BlockOf(std::size_t line) const
{
    const std::size_t b = lastBlock_;
    // Fast path for reading consecutive lines of one block; lastBlock_ is mutable, so const
    // readers update it.
    if (line >= firstLine_[b] && line < firstLine_[b] + blocks_[b].lines) return b;
    const auto it = std::upper_bound(firstLine_.begin(), firstLine_.end(), line);
    // upper_bound finds the first block starting after line, and the one before it holds the line.
    // line must be below lines_; firstLine_[0] being 0 keeps the index from going below 0.
    lastBlock_ = static_cast<std::size_t>(it - firstLine_.begin()) - 1;
    return lastBlock_;
}

std::size_t TListingText::ByteOf(std::size_t block, TTextPos p) const
{
    // p.line must lie in block and p.col within its line; callers Clamp first.
    return Starts(blocks_[block])[p.line - firstLine_[block]] + p.col;
}

std::string_view TListingText::Line(std::size_t i) const
{
    if (i >= lines_) return {};
    const std::size_t b = BlockOf(i);
    const Block& k = blocks_[b];
    const std::size_t r = i - firstLine_[b];
    const std::uint32_t* st = Starts(k);
    const std::size_t s = st[r];
    std::size_t e;
    if (r + 1 < k.lines)
        e = st[r + 1] - 1;
    else
        e = b + 1 < blocks_.size() ? k.bytes - 1 : k.bytes;
    return {Data(k) + s, e - s};
}

TTextPos TListingText::Clamp(TTextPos p) const
{
    p.line = std::min(p.line, lines_ - 1);
    p.col = std::min(p.col, Line(p.line).size());
    return p;
}

std::string TListingText::Text() const
{
    std::string s;
    s.reserve(bytes_);
    for (const Block& b : blocks_) s.append(Data(b), b.bytes);
    return s;
}

std::string TListingText::Slice(TTextPos from, TTextPos to) const
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    const std::size_t b1 = BlockOf(from.line), o1 = ByteOf(b1, from);
    const std::size_t b2 = BlockOf(to.line), o2 = ByteOf(b2, to);
    // Within one block the offsets are directly comparable; otherwise the first block's tail, the
    // whole middle blocks and the last block's head are joined.
    if (b1 == b2) return std::string(Data(blocks_[b1]) + o1, o2 - o1);
    std::string s(Data(blocks_[b1]) + o1, blocks_[b1].bytes - o1);
    for (std::size_t b = b1 + 1; b < b2; ++b) s.append(Data(blocks_[b]), blocks_[b].bytes);
    s.append(Data(blocks_[b2]), o2);
    return s;
}

TTextPos TListingText::Replace(TTextPos from, TTextPos to, std::string_view text)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    const std::size_t b1 = BlockOf(from.line), o1 = ByteOf(b1, from);
    const std::size_t b2 = BlockOf(to.line), o2 = ByteOf(b2, to);
    // Whether b2 is the final block decides if the rebuilt blocks hold the text's final line,
    // which has no break.
    const Block& tail = blocks_[b2];
    // The new content of the touched blocks; text may point into them.
    std::string s;
    s.reserve(o1 + text.size() + tail.bytes - o2);
    s.append(Data(blocks_[b1]), o1);
    s.append(text);
    s.append(Data(tail) + o2, tail.bytes - o2);
    std::vector<Block> fresh;
    // When b2 is not the last block, s ends with that block's break, so AppendBlocks must not add
    // an empty line after it.
    AppendBlocks(std::move(s), b2 + 1 == blocks_.size(), fresh);
    const auto first = blocks_.begin() + static_cast<std::ptrdiff_t>(b1);
    // Untouched blocks keep pointing into orig_ or into their own strings; only the edited span is
    // swapped for fresh.
    blocks_.erase(first, first + static_cast<std::ptrdiff_t>(b2 - b1 + 1));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b1), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    Reindex();
    return PosAfter(from, text);
}

void TListingText::AppendBlocks(std::string&& content, bool last, std::vector<Block>& out)
{
    // Every block but the last ends with its line break; the text after the
    // last break is a line of its own only in the last block.
    const char* d = content.data();
    const char* end = d + content.size();
    // st collects each line's start; a final break starts a new, empty line only when last is set.
    // Example: "x\ny\n" gives {0, 2} when last is false and {0, 2, 4} when it is true.
    std::vector<std::size_t> st{0};
    for (const char* p = d; (p = NextBreak(p, end)); ++p) {
        const auto next = static_cast<std::size_t>(p - d) + 1;
        if (next < content.size() || last) st.push_back(next);
    }
    const std::size_t n = st.size();
    auto startOf = [&](std::size_t k) { return k < n ? st[k] : content.size(); };
    for (std::size_t k = 0; k < n; ++k) {
        // A line ends before its break; only a final line without a break ends at the content's
        // end.
        const std::size_t lineEnd = k + 1 < n ? st[k + 1] - 1 : (last ? content.size() : content.size() - 1);
        longest_ = std::max(longest_, lineEnd - st[k]);
    }
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && j - i < linesPerBlock_ && startOf(j + 1) - st[i] <= bytesPerBlock_) ++j;
        Block b;
        b.owned = true;
        b.lines = j - i;
        b.bytes = startOf(j) - st[i];
        // When one block takes all of content, the string is moved in; otherwise each block copies
        // its range.
        if (i == 0 && j == n)
            b.own = std::move(content);
        else
            b.own.assign(d + st[i], b.bytes);
        b.starts.reserve(b.lines);
        for (std::size_t k = i; k < j; ++k) b.starts.push_back(static_cast<std::uint32_t>(st[k] - st[i]));
        out.push_back(std::move(b));
        i = j;
    }
}

}  // namespace ui
