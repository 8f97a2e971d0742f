// The listing's text: UTF-8 lines, indexed for reading any line at once and
// edited without moving the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A place in the text: the line from 0 and a byte offset within that line.
struct TTextPos {
    std::size_t line = 0;
    std::size_t col = 0;
    bool operator==(const TTextPos&) const = default;
    bool operator<(const TTextPos& o) const { return line < o.line || (line == o.line && col < o.col); }
};

// The position right after text inserted at from.
TTextPos PosAfter(TTextPos from, std::string_view text);

// The generator's buffers are taken over as they are and indexed by their
// line starts. The lines are grouped into blocks; an edit copies out only the
// blocks it touches, so neither assigning nor typing moves the whole text.
class TListingText {
public:
    // Small blocks only make the tests reach block edges quickly.
    explicit TListingText(std::size_t linesPerBlock = 4096, std::size_t bytesPerBlock = std::size_t(1) << 20);

    void Assign(std::string&& utf8);
    // The text of the pieces one after another; each piece but the last
    // should end with a line break (one that does not is joined to the next).
    // Either the new text is in place, or (an allocation failed) the old one
    // stays and the pieces are left as they were.
    void Assign(std::vector<std::string>&& pieces);
    // What Assign takes beside the pieces themselves: the index of their lines.
    std::uint64_t IndexBytes(const std::vector<std::string>& pieces) const;
    // The same for pieces of that many line breaks and bytes in all.
    std::uint64_t IndexBytes(std::uint64_t breaks, std::uint64_t bytes, std::size_t pieces) const;
    // What the index takes per line of text of the usual length, its share
    // of a block included.
    static constexpr std::uint64_t IndexBytesPerLine = sizeof(std::uint32_t) + 1;

    // Lines are separated by "\n"; an empty text is one empty line.
    std::size_t LineCount() const { return lines_; }
    std::size_t Size() const { return bytes_; }
    // Line i without its line break; valid until the next change.
    std::string_view Line(std::size_t i) const;
    std::string Text() const;
    // The text in the pieces it is kept in, in order, without a copy.
    template <class F> void ForEachPiece(F&& f) const
    {
        for (const Block& b : blocks_) f(std::string_view(Data(b), b.bytes));
    }
    std::string Slice(TTextPos from, TTextPos to) const;
    // The position moved inside the text: line and column clamped.
    TTextPos Clamp(TTextPos p) const;

    // Replaces the text between from and to (from <= to) and returns the
    // position right after the new text.
    TTextPos Replace(TTextPos from, TTextPos to, std::string_view text);

    // Bytes of the longest line; after edits it may stay at a longer one
    // that is gone.
    std::size_t LongestLine() const { return longest_; }

private:
    struct Block {
        std::size_t piece = 0;       // in orig_ unless owned
        std::size_t base = 0;        // offset in that piece unless owned
        std::size_t firstStart = 0;  // index in origStarts_ unless owned
        std::size_t bytes = 0;       // with its final line break; the last block has none
        std::size_t lines = 0;
        bool owned = false;
        std::string own;
        std::vector<std::uint32_t> starts;  // owned only
    };
    const char* Data(const Block& b) const { return b.owned ? b.own.data() : orig_[b.piece].data() + b.base; }
    const std::uint32_t* Starts(const Block& b) const { return b.owned ? b.starts.data() : origStarts_.data() + b.firstStart; }
    std::size_t BlockOf(std::size_t line) const;
    std::size_t ByteOf(std::size_t block, TTextPos p) const;
    void AppendBlocks(std::string&& content, bool last, std::vector<Block>& out);
    void Reindex();
    // The line index of the pieces (joined where one does not end a line).
    struct TIndex;
    TIndex Index(std::vector<std::string>& pieces) const;

    std::size_t linesPerBlock_, bytesPerBlock_;
    std::vector<std::string> orig_;
    // Line starts relative to the base of their block, so 32 bits suffice.
    std::vector<std::uint32_t> origStarts_;
    std::vector<Block> blocks_;
    std::vector<std::size_t> firstLine_;  // per block
    mutable std::size_t lastBlock_ = 0;
    std::size_t lines_ = 1, bytes_ = 0, longest_ = 0;
};

}  // namespace ui
