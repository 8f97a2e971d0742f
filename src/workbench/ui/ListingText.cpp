#include "workbench/ui/ListingText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ui {

namespace {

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
    return {from.line + breaks, text.size() - last - 1};
}

TListingText::TListingText(std::size_t linesPerBlock, std::size_t bytesPerBlock)
    : linesPerBlock_(std::max<std::size_t>(1, linesPerBlock)), bytesPerBlock_(std::max<std::size_t>(1, bytesPerBlock))
{
    Assign(std::string());
}

void TListingText::Assign(std::string&& utf8)
{
    orig_ = std::move(utf8);
    blocks_.clear();
    origStarts_.clear();
    const char* d = orig_.data();
    const char* end = d + orig_.size();
    std::size_t breaks = 0;
    for (const char* p = d; (p = NextBreak(p, end)); ++p) ++breaks;
    // Counted first so that the index takes exactly what it needs.
    origStarts_.shrink_to_fit();
    origStarts_.reserve(breaks + 1);

    longest_ = 0;
    Block cur;
    origStarts_.push_back(0);
    cur.lines = 1;
    std::size_t lineStart = 0;
    for (const char* p = d;;) {
        const char* nl = NextBreak(p, end);
        const std::size_t lineEnd = nl ? static_cast<std::size_t>(nl - d) : orig_.size();
        longest_ = std::max(longest_, lineEnd - lineStart);
        if (!nl) break;
        const std::size_t next = lineEnd + 1;
        if (cur.lines >= linesPerBlock_ || next - cur.base > bytesPerBlock_) {
            cur.bytes = next - cur.base;
            blocks_.push_back(std::move(cur));
            cur = Block{};
            cur.base = next;
            cur.firstStart = origStarts_.size();
        }
        origStarts_.push_back(static_cast<std::uint32_t>(next - cur.base));
        ++cur.lines;
        lineStart = next;
        p = nl + 1;
    }
    cur.bytes = orig_.size() - cur.base;
    blocks_.push_back(std::move(cur));
    Reindex();
}

void TListingText::Reindex()
{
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
    if (line >= firstLine_[b] && line < firstLine_[b] + blocks_[b].lines) return b;
    const auto it = std::upper_bound(firstLine_.begin(), firstLine_.end(), line);
    lastBlock_ = static_cast<std::size_t>(it - firstLine_.begin()) - 1;
    return lastBlock_;
}

std::size_t TListingText::ByteOf(std::size_t block, TTextPos p) const
{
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
    const Block& tail = blocks_[b2];
    // The new content of the touched blocks; text may point into them.
    std::string s;
    s.reserve(o1 + text.size() + tail.bytes - o2);
    s.append(Data(blocks_[b1]), o1);
    s.append(text);
    s.append(Data(tail) + o2, tail.bytes - o2);
    std::vector<Block> fresh;
    AppendBlocks(std::move(s), b2 + 1 == blocks_.size(), fresh);
    const auto first = blocks_.begin() + static_cast<std::ptrdiff_t>(b1);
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
    std::vector<std::size_t> st{0};
    for (const char* p = d; (p = NextBreak(p, end)); ++p) {
        const auto next = static_cast<std::size_t>(p - d) + 1;
        if (next < content.size() || last) st.push_back(next);
    }
    const std::size_t n = st.size();
    auto startOf = [&](std::size_t k) { return k < n ? st[k] : content.size(); };
    for (std::size_t k = 0; k < n; ++k) {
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
