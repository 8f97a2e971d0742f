/*
 * A plain-text editor for the G-code listing, built on a scroll area. The text lives in text_ as
 * UTF-8 lines, and every position is a line plus a byte offset. Painting, hit tests and caret
 * moves lay out one line at a time with QTextLayout, converting byte offsets to and from UTF-16
 * indices with CharIndex and ByteIndex. The vertical scroll value counts whole lines, and a gutter
 * child draws zero-padded line numbers beside the viewport. Edits and undo steps end in
 * AfterChange, which refreshes the scroll ranges, caret visibility, blink and paint, then emits
 * textChanged.
 */
#include "workbench/ui/Listing.h"

#include "platform/Format.h"
#include "workbench/core/Pamet.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace ui {

// The line-number strip is a child widget over the viewport's left margin. It takes GutterWidth as
// its width and leaves its painting to the owner's PaintGutter.
class TListingGutter : public QWidget {
public:
    explicit TListingGutter(TListing* owner) : QWidget(owner), owner_(owner) {}
    QSize sizeHint() const override { return QSize(owner_->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* e) override { owner_->PaintGutter(e); }

private:
    TListing* owner_;
};

namespace {

// kDigits is the field width of each zero-padded line number; kTextMargin is the pixels between
// the viewport's left edge and the text.
constexpr int kDigits = 9;
constexpr int kTextMargin = 4;

// Gives the length of the UTF-8 sequence a lead byte starts: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx
// 3, 11110xxx 4. A continuation or invalid byte counts as 1.
std::size_t Utf8Length(unsigned char c)
{
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;  // a stray byte is one replacement character
}

// The UTF-16 index in the line's QString of a byte offset in its UTF-8 text.
int CharIndex(std::string_view s, std::size_t byte)
{
    int n = 0;
    for (std::size_t i = 0; i < byte && i < s.size();) {
        const std::size_t len = Utf8Length(static_cast<unsigned char>(s[i]));
        // A four-byte sequence is two UTF-16 units. Example: for "a€" and byte 4, 'a' gives 1 and
        // the three-byte euro sign 1 more, so the result is 2. An offset inside a sequence rounds
        // up to its end.
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// The inverse of CharIndex: it walks whole sequences until chars UTF-16 units are passed, so an
// index inside a surrogate pair rounds up to the character's end. The result never exceeds the
// line's size, even when a cut-off sequence at the end would step past it.
std::size_t ByteIndex(std::string_view s, int chars)
{
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < chars;) {
        const std::size_t len = Utf8Length(static_cast<unsigned char>(s[i]));
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return std::min(i, s.size());
}

QString ToQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Pasted or composed text keeps the listing's own line breaks.
std::string PlainUtf8(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::string s;
    s.reserve(static_cast<std::size_t>(b.size()));
    for (qsizetype i = 0; i < b.size(); ++i) {
        // Each CR, and each CR LF pair, becomes one LF; for example "a\r\nb\rc" becomes "a\nb\nc".
        if (b[i] == '\r') {
            s.push_back('\n');
            if (i + 1 < b.size() && b[i + 1] == '\n') ++i;
        } else {
            s.push_back(b[i]);
        }
    }
    return s;
}

// Characters a double click treats as part of a word; the dot keeps a number such as 12.5 in one
// piece.
bool WordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }

// A standard key bound to a move: move is the TMove value as an int, and select says whether the
// anchor stays put.
struct TMoveKey {
    QKeySequence::StandardKey key;
    int move;
    bool select;
};

}  // namespace

TListing::TListing(QWidget* parent) : QAbstractScrollArea(parent), gutter_(new TListingGutter(this))
{
    gutter_->setObjectName(QStringLiteral("M_Gkod_Gutter"));
    QFont gf(QStringLiteral("DejaVu Sans Mono"));
    gf.setPixelSize(11);
    gf.setStyleHint(QFont::Monospace);
    gutter_->setFont(gf);
    // Highlight is made 40% opaque so that a special line's background shows through the selection
    // painted over it.
    QPalette pal = palette();
    QColor hl = pal.color(QPalette::Highlight);
    hl.setAlphaF(0.4);
    pal.setColor(QPalette::Highlight, hl);
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Files dropped here belong to the window, and no text is dropped in.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The left viewport margin reserves the gutter's width; resizeEvent places the gutter there.
    setViewportMargins(GutterWidth(), 0, 0, 0);
    UpdateScrollBars();
}

TListing::~TListing() = default;

int TListing::GutterWidth() const
{
    // 8 pixels of padding plus kDigits widths of the digit 9, measured in the gutter's own font.
    return 8 + gutter_->fontMetrics().horizontalAdvance(QLatin1Char('9')) * kDigits;
}

int TListing::LineHeight() const { return std::max(1, fontMetrics().height()); }
// FullRows counts only rows shown in full and is at least 1; VisibleRows adds the partly shown row
// at the bottom.
int TListing::FullRows() const { return std::max(1, viewport()->height() / LineHeight()); }
int TListing::VisibleRows() const { return viewport()->height() / LineHeight() + 1; }
int TListing::TextLeft() const { return kTextMargin; }

int TListing::LineCount() const
{
    // An empty text is still one empty line to edit in; the listing then has no lines.
    if (text_.Size() == 0) return 0;
    // Counts above INT_MAX are cut to INT_MAX for the int-based row arithmetic.
    return static_cast<int>(std::min<std::size_t>(text_.LineCount(), INT_MAX));
}

std::string_view TListing::LineUtf8(int i) const
{
    // An index outside the lines gives an empty view, so Line returns an empty string.
    if (i < 0 || i >= LineCount()) return {};
    return text_.Line(static_cast<std::size_t>(i));
}

QString TListing::Line(int i) const { return ToQString(LineUtf8(i)); }

QString TListing::Text() const
{
    const std::string s = text_.Text();
    return ToQString(s);
}

void TListing::SetText(const QString& text)
{
    const QByteArray b = text.toUtf8();
    SetText(std::string(b.constData(), static_cast<std::size_t>(b.size())));
}

// The memory message for a listing that did not fit: the line count, capped at LLONG_MAX, and the
// needed and remaining byte counts passed through core::MBNahoru and core::MBDolu.
std::string ZpravaPametiVypisu(std::uint64_t radku, std::uint64_t potreba, std::uint64_t zbyva)
{
    return platform::Format("Nedostatek paměti: výpis G-kódu o %d řádcích by potřeboval dalších %d MB, "
                            "k dispozici je %d MB. Předchozí výpis zůstal.",
                            static_cast<long long>(std::min<std::uint64_t>(radku, LLONG_MAX)), core::MBNahoru(potreba),
                            core::MBDolu(zbyva));
}

void TListing::SetText(std::string&& utf8)
{
    // The text becomes one piece for the vector overload, which does the whole reset.
    std::vector<std::string> pieces;
    pieces.push_back(std::move(utf8));
    SetText(std::move(pieces));
}

void TListing::SetText(std::vector<std::string>&& utf8)
{
    // A new text drops the preedit, the cached special lines and both undo stacks, puts caret and
    // anchor at the start and scrolls to the top. Undo cannot reach back past a SetText.
    text_.Assign(std::move(utf8));
    preedit_.clear();
    specials_.clear();
    undo_.clear();
    redo_.clear();
    caret_ = anchor_ = {};
    desiredX_ = -1;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    AfterChange();
}

int TListing::TopLine() const { return verticalScrollBar()->value(); }

void TListing::SetTopLine(int i)
{
    // The vertical scroll value counts lines.
    verticalScrollBar()->setValue(std::max(0, i));
}

void TListing::UpdateScrollBars()
{
    const int lines = static_cast<int>(std::min<std::size_t>(text_.LineCount(), INT_MAX));
    const int rows = FullRows();
    QScrollBar* v = verticalScrollBar();
    // The range ends at lines minus rows, so the last line can reach the bottom row but no higher.
    // Example: 100 lines with 30 full rows give 0..70 with a page step of 30.
    v->setRange(0, std::max(0, lines - rows));
    v->setPageStep(rows);
    v->setSingleStep(1);
    // Wide enough for the longest line in bytes, which is never narrower in
    // a fixed-pitch font unless tabs widen it (the caret then widens the range).
    const int charW = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // The cap on line length (INT_MAX/4) and on total width (INT_MAX/2) keep the product and the
    // later int conversion from overflowing.
    const auto longest = static_cast<long long>(std::min<std::size_t>(text_.LongestLine(), INT_MAX / 4));
    const long long width = std::min<long long>(INT_MAX / 2, longest * charW + 2 * TextLeft() + 1);
    QScrollBar* h = horizontalScrollBar();
    const int vw = viewport()->width();
    // The horizontal maximum is the content width minus the viewport width; EnsureCaretVisible
    // raises it for a line drawn wider than this estimate.
    h->setRange(0, std::max(0, static_cast<int>(width) - vw));
    h->setPageStep(std::max(1, vw));
    h->setSingleStep(charW);
}

void TListing::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    const QRect cr = contentsRect();
    // The gutter covers the viewport margin over the full content height.
    gutter_->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
    UpdateScrollBars();
    // A resize changes which rows are visible, so the special lines are asked again.
    RefreshLineColors();
}

void TListing::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    // A new font changes the line height and character width that the scroll ranges are built on.
    if (e->type() == QEvent::FontChange) {
        UpdateScrollBars();
        Repaint();
    }
}

void TListing::scrollContentsBy(int, int)
{
    // Repainting the visible lines costs less than keeping scrolled pixels.
    Repaint();
}

void TListing::Repaint()
{
    viewport()->update();
    gutter_->update();
}

// Asks OnSpecialLineColors about each visible row, passing its 1-based line number. Only rows the
// hook marks special are kept, with colors that may be invalid. With no hook the list stays empty.
void TListing::AskSpecials(std::vector<Special>& out)
{
    out.clear();
    if (!OnSpecialLineColors) return;
    const int top = TopLine(), count = LineCount();
    for (int r = 0, rows = VisibleRows(); r < rows && top + r < count; ++r) {
        bool special = false;
        QColor fg, bg;
        OnSpecialLineColors(this, top + r + 1, special, fg, bg);
        if (special) out.push_back({top + r, fg, bg});
    }
}

void TListing::RefreshLineColors()
{
    std::vector<Special> now;
    AskSpecials(now);
    // Repaints only when the special rows or their colors changed.
    if (now == specials_) return;
    specials_ = std::move(now);
    viewport()->update();
}

// Lays out one line as a single unwrapped QTextLine for drawing or measuring; with preedit set,
// the composing text is added on the caret's line only.
void TListing::LayOut(QTextLayout& layout, std::size_t line, bool preedit) const
{
    layout.setText(ToQString(text_.Line(line)));
    layout.setFont(font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    // Text being composed shows underlined at the caret until it is committed.
    if (preedit && line == caret_.line && !preedit_.isEmpty()) {
        const int at = CharIndex(text_.Line(line), caret_.col);
        layout.setPreeditArea(at, preedit_);
        QTextLayout::FormatRange f;
        f.start = at;
        f.length = static_cast<int>(preedit_.size());
        f.format.setFontUnderline(true);
        layout.setFormats({f});
    }
    layout.beginLayout();
    QTextLine tl = layout.createLine();
    // The huge width keeps the whole line on one QTextLine, so lineAt(0) covers every column.
    if (tl.isValid()) tl.setLineWidth(INT_MAX / 4);
    layout.endLayout();
}

// Gives the x of a position in pixels from the text's left edge, without margin or scroll,
// measured on the line without preedit.
int TListing::XOf(TTextPos p) const
{
    QTextLayout layout;
    LayOut(layout, p.line);
    return qRound(layout.lineAt(0).cursorToX(CharIndex(text_.Line(p.line), p.col)));
}

TTextPos TListing::PosAt(const QPoint& pt) const
{
    // A point above the viewport maps to the row above the top one. The line is clamped into the
    // text, so a click below the last line hits the last line.
    const int row = pt.y() < 0 ? -1 : pt.y() / LineHeight();
    const long long line = std::clamp<long long>(static_cast<long long>(TopLine()) + row, 0,
                                                 static_cast<long long>(text_.LineCount()) - 1);
    QTextLayout layout;
    LayOut(layout, static_cast<std::size_t>(line));
    // Converts viewport x to layout x: minus the margin, plus the horizontal scroll.
    const int x = pt.x() - TextLeft() + horizontalScrollBar()->value();
    const int idx = layout.lineAt(0).xToCursor(x);
    return {static_cast<std::size_t>(line), ByteIndex(text_.Line(static_cast<std::size_t>(line)), idx)};
}

void TListing::paintEvent(QPaintEvent* e)
{
    // The hook is asked while painting, as the rows come into view.
    AskSpecials(specials_);
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(e->rect(), pal.color(QPalette::Base));
    const int h = LineHeight(), top = TopLine();
    const int x0 = TextLeft() - horizontalScrollBar()->value();
    const int width = viewport()->width();
    const auto lines = static_cast<long long>(text_.LineCount());
    // The selection bounds are put in order, since the anchor may lie after the caret.
    const TTextPos s = std::min(anchor_, caret_), en = std::max(anchor_, caret_);
    const QColor selection = pal.color(QPalette::Highlight);
    // The width of a space is added where the selection runs on to the next line, to show the
    // selected line break.
    const int breakW = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (int r = 0, rows = VisibleRows(); r < rows && top + r < lines; ++r) {
        const int y = r * h;
        // Rows outside the dirty rectangle are skipped; a blink tick repaints just one row.
        if (y > e->rect().bottom() || y + h <= e->rect().top()) continue;
        const auto i = static_cast<std::size_t>(top + r);
        QTextLayout layout;
        LayOut(layout, i, true);
        const QTextLine tl = layout.lineAt(0);
        const bool composing = i == caret_.line && !preedit_.isEmpty();
        const auto sp = std::find_if(specials_.begin(), specials_.end(),
                                     [&](const Special& x) { return x.line == top + r; });
        const bool special = sp != specials_.end();
        // The special background is drawn first, then the selection, then text and caret on top.
        if (special && sp->bg.isValid()) p.fillRect(QRect(0, y, width, h), sp->bg);
        // The selection is not drawn on a line being composed, where the preedit shifts the
        // columns.
        if (HasSelection() && i >= s.line && i <= en.line && !composing) {
            const std::string_view l = text_.Line(i);
            const qreal xa = tl.cursorToX(i == s.line ? CharIndex(l, s.col) : 0);
            // The end x is at the selection's end on its last line, otherwise at the end of the
            // line's text.
            qreal xb = tl.cursorToX(i == en.line ? CharIndex(l, en.col) : static_cast<int>(layout.text().size()));
            if (i < en.line) xb += breakW;
            p.fillRect(QRectF(x0 + xa, y, xb - xa, h), selection);
        }
        const QColor fg = special && sp->fg.isValid() ? sp->fg : pal.color(QPalette::Text);
        p.setPen(fg);
        layout.draw(&p, QPointF(x0, y));
        if (i == caret_.line && caretOn_ && hasFocus()) {
            // While composing, the caret sits at the input method's cursor inside the preedit.
            const int at = CharIndex(text_.Line(i), caret_.col) + (composing ? preeditCursor_ : 0);
            const qreal x = x0 + tl.cursorToX(at);
            p.fillRect(QRectF(x, y, 1, h), fg);
        }
    }
}

void TListing::PaintGutter(QPaintEvent* e)
{
    QPainter p(gutter_);
    p.fillRect(e->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    const int h = LineHeight(), top = TopLine(), count = LineCount();
    // Rows line up with the viewport, which may sit below a frame.
    const int dy = viewport()->geometry().top() - gutter_->geometry().top();
    // No number beside the horizontal scroll bar, where no line shows.
    p.setClipRect(QRect(0, dy, gutter_->width(), viewport()->height()).intersected(e->rect()));
    for (int r = 0, rows = VisibleRows(); r < rows && top + r < count; ++r) {
        const int y = dy + r * h;
        if (y > e->rect().bottom() || y + h <= e->rect().top()) continue;
        const QString n = QStringLiteral("%1").arg(top + r + 1, kDigits, 10, QLatin1Char('0'));
        p.drawText(QRect(0, y, gutter_->width() - 4, h), Qt::AlignRight | Qt::AlignVCenter, n);
    }
}

// ---- caret and selection ----

void TListing::SetSelection(TTextPos anchor, TTextPos caret)
{
    // The anchor is clamped here; MoveCaret clamps the caret and, with select true, leaves the
    // anchor as set.
    anchor_ = text_.Clamp(anchor);
    MoveCaret(caret, true);
}

QString TListing::SelectedText() const { return ToQString(text_.Slice(anchor_, caret_)); }

void TListing::SelectAll()
{
    // Takes the text store as having at least one line, since an empty text is one empty line.
    // Unlike MoveCaret, this does not scroll to the caret.
    const std::size_t last = text_.LineCount() - 1;
    anchor_ = {};
    caret_ = {last, text_.Line(last).size()};
    desiredX_ = -1;
    viewport()->update();
}

void TListing::MoveCaret(TTextPos to, bool select, bool keepX)
{
    // Caret moves from keys, clicks and SetSelection pass through here. The caret is clamped into
    // the text, and the anchor follows unless selecting. The remembered x is dropped unless a
    // vertical move keeps it. Then the view scrolls to the caret and the blink restarts.
    caret_ = text_.Clamp(to);
    if (!select) anchor_ = caret_;
    if (!keepX) desiredX_ = -1;
    EnsureCaretVisible();
    RestartBlink();
}

void TListing::EnsureCaretVisible()
{
    const int top = TopLine(), rows = FullRows();
    const auto line = static_cast<int>(std::min<std::size_t>(caret_.line, INT_MAX));
    // Scrolls as few lines as needed: up to put the caret's line at the top, or down to put it on
    // the last full row.
    if (line < top)
        SetTopLine(line);
    else if (line >= top + rows)
        SetTopLine(line - rows + 1);
    QScrollBar* h = horizontalScrollBar();
    const int x = XOf(caret_);
    // This is the visible text width inside the margins. A caret beyond the estimated maximum
    // raises the maximum so the caret can be scrolled to.
    const int vw = viewport()->width() - 2 * TextLeft() - 1;
    if (x < h->value()) {
        h->setValue(x);
    } else if (x > h->value() + vw) {
        if (x - vw > h->maximum()) h->setMaximum(x - vw);
        h->setValue(x - vw);
    }
}

void TListing::RestartBlink()
{
    caretOn_ = true;
    // The caret toggles every half flash time; without focus, or with a flash time of 0 or less,
    // the timer stops and the caret stays on.
    const int t = QApplication::cursorFlashTime();
    if (hasFocus() && t > 0)
        blink_.start(t / 2, this);
    else
        blink_.stop();
    viewport()->update();
}

void TListing::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(e);
    caretOn_ = !caretOn_;
    // Each tick repaints only the caret's row, and only when that row is visible.
    const int r = static_cast<int>(caret_.line) - TopLine();
    if (r >= 0 && r < VisibleRows())
        viewport()->update(0, r * LineHeight(), viewport()->width(), LineHeight());
}

void TListing::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
}

void TListing::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blink_.stop();
    viewport()->update();
}

// Finds where a move would put the caret, without moving it. Horizontal moves step by character or
// word through QTextLayout and cross to the neighbouring line at either end. Vertical moves keep
// the remembered x and clamp to the first and last line.
TTextPos TListing::Target(TMove move) const
{
    const TTextPos c = caret_;
    const std::size_t last = text_.LineCount() - 1;
    const std::string_view l = text_.Line(c.line);
    auto within = [&](bool forward, QTextLayout::CursorMode mode) -> TTextPos {
        QTextLayout layout;
        LayOut(layout, c.line);
        const int idx = CharIndex(l, c.col);
        const int to = forward ? layout.nextCursorPosition(idx, mode) : layout.previousCursorPosition(idx, mode);
        return {c.line, ByteIndex(l, to)};
    };
    auto vertical = [&](long long delta) -> TTextPos {
        const auto line = static_cast<std::size_t>(
            std::clamp<long long>(static_cast<long long>(c.line) + delta, 0, static_cast<long long>(last)));
        QTextLayout layout;
        LayOut(layout, line);
        // desiredX_ holds the x where the vertical run began, so passing a short line does not
        // lose the column.
        const int x = desiredX_ >= 0 ? desiredX_ : XOf(c);
        return {line, ByteIndex(text_.Line(line), layout.lineAt(0).xToCursor(x))};
    };
    switch (move) {
    case TMove::NextChar:
    case TMove::NextWord:
        if (c.col < l.size()) return within(true, move == TMove::NextWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        return c.line < last ? TTextPos{c.line + 1, 0} : c;
    case TMove::PrevChar:
    case TMove::PrevWord:
        if (c.col > 0) return within(false, move == TMove::PrevWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        return c.line > 0 ? TTextPos{c.line - 1, text_.Line(c.line - 1).size()} : c;
    case TMove::PrevLine: return vertical(-1);
    case TMove::NextLine: return vertical(1);
    // A page is the number of full rows.
    case TMove::PrevPage: return vertical(-FullRows());
    case TMove::NextPage: return vertical(FullRows());
    case TMove::LineStart: return {c.line, 0};
    case TMove::LineEnd: return {c.line, l.size()};
    case TMove::DocStart: return {};
    case TMove::DocEnd: return {last, text_.Line(last).size()};
    }
    return c;
}

namespace {

// The numbers are cast straight to TMove in HandleMoveKey, so each must be the value of the move
// wanted.
const TMoveKey kMoveKeys[] = {
    {QKeySequence::MoveToNextChar, 1, false},       {QKeySequence::SelectNextChar, 1, true},
    {QKeySequence::MoveToPreviousChar, 0, false},   {QKeySequence::SelectPreviousChar, 0, true},
    {QKeySequence::MoveToNextWord, 3, false},       {QKeySequence::SelectNextWord, 3, true},
    {QKeySequence::MoveToPreviousWord, 2, false},   {QKeySequence::SelectPreviousWord, 2, true},
    {QKeySequence::MoveToPreviousLine, 4, false},   {QKeySequence::SelectPreviousLine, 4, true},
    {QKeySequence::MoveToNextLine, 5, false},       {QKeySequence::SelectNextLine, 5, true},
    {QKeySequence::MoveToPreviousPage, 6, false},   {QKeySequence::SelectPreviousPage, 6, true},
    {QKeySequence::MoveToNextPage, 7, false},       {QKeySequence::SelectNextPage, 7, true},
    {QKeySequence::MoveToStartOfLine, 8, false},    {QKeySequence::SelectStartOfLine, 8, true},
    {QKeySequence::MoveToEndOfLine, 9, false},      {QKeySequence::SelectEndOfLine, 9, true},
    {QKeySequence::MoveToStartOfDocument, 10, false}, {QKeySequence::SelectStartOfDocument, 10, true},
    {QKeySequence::MoveToEndOfDocument, 11, false}, {QKeySequence::SelectEndOfDocument, 11, true},
};

// These are the keys that change the text; they are consumed but do nothing when read-only. Copy
// and SelectAll are listed too, so that ShortcutOverride keeps them from the window's shortcuts.
const QKeySequence::StandardKey kEditKeys[] = {
    QKeySequence::Copy,  QKeySequence::Cut,       QKeySequence::Paste,
    QKeySequence::Undo,  QKeySequence::Redo,      QKeySequence::SelectAll,
    QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
    QKeySequence::InsertParagraphSeparator, QKeySequence::InsertLineSeparator,
};

bool IsBackspace(const QKeyEvent* e)
{
    // Backspace with no modifier but Shift or keypad; Ctrl+Backspace is left to DeleteStartOfWord.
    return e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

bool IsTyping(const QKeyEvent* e)
{
    const QString t = e->text();
    if (t.isEmpty()) return false;
    // Control alone makes a command; with Alt it is AltGr on some systems.
    const Qt::KeyboardModifiers m = e->modifiers();
    if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)) return false;
    // Only printable characters and tab count as typing, so keys that send control characters fall
    // through.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint() || c == QLatin1Char('\t'); });
}

}  // namespace

bool TListing::HandleMoveKey(QKeyEvent* e)
{
    for (const TMoveKey& k : kMoveKeys) {
        if (!e->matches(k.key)) continue;
        const auto move = static_cast<TMove>(k.move);
        // Left or right without Shift on a selection collapses it to its start or end instead of
        // moving.
        if (!k.select && HasSelection() && (move == TMove::PrevChar || move == TMove::NextChar)) {
            MoveCaret(move == TMove::PrevChar ? std::min(anchor_, caret_) : std::max(anchor_, caret_), false);
            return true;
        }
        const bool vertical = move == TMove::PrevLine || move == TMove::NextLine || move == TMove::PrevPage ||
                              move == TMove::NextPage;
        // A run of vertical moves remembers the caret's x at its first step only.
        if (vertical && desiredX_ < 0) desiredX_ = XOf(caret_);
        const TTextPos to = Target(move);
        // Page moves scroll the view by as many lines as the caret moves, so the caret stays on
        // the same row.
        if (move == TMove::PrevPage || move == TMove::NextPage)
            SetTopLine(TopLine() + static_cast<int>(to.line) - static_cast<int>(caret_.line));
        MoveCaret(to, k.select, vertical);
        return true;
    }
    return false;
}

bool TListing::HandleEditKey(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) return Copy(), true;
    if (e->matches(QKeySequence::SelectAll)) return SelectAll(), true;
    const bool edit = IsBackspace(e) ||
                      std::any_of(std::begin(kEditKeys), std::end(kEditKeys), [&](auto k) { return e->matches(k); });
    if (!edit) return false;
    // When read-only, the edit key is consumed and nothing changes.
    if (readOnly_) return true;
    if (e->matches(QKeySequence::Cut)) return Cut(), true;
    if (e->matches(QKeySequence::Paste)) return Paste(), true;
    if (e->matches(QKeySequence::Undo)) return Undo(), true;
    if (e->matches(QKeySequence::Redo)) return Redo(), true;
    if (e->matches(QKeySequence::InsertParagraphSeparator) || e->matches(QKeySequence::InsertLineSeparator)) {
        ReplaceSelection("\n", false);
        return true;
    }
    // A delete key with a selection removes only the selection.
    if (HasSelection()) {
        ReplaceSelection(std::string(), false);
        return true;
    }
    TTextPos to = caret_;
    if (IsBackspace(e))
        to = Target(TMove::PrevChar);
    else if (e->matches(QKeySequence::Delete))
        to = Target(TMove::NextChar);
    else if (e->matches(QKeySequence::DeleteStartOfWord))
        to = Target(TMove::PrevWord);
    else if (e->matches(QKeySequence::DeleteEndOfWord))
        to = Target(TMove::NextWord);
    // At either end of the text the target equals the caret, and nothing is recorded.
    if (to != caret_) Edit(caret_, to, {}, false);
    return true;
}

bool TListing::event(QEvent* e)
{
    // Keys the listing uses are not taken by the window's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ours =
            IsTyping(k) || IsBackspace(k) ||
            std::any_of(std::begin(kEditKeys), std::end(kEditKeys), [&](auto s) { return k->matches(s); }) ||
            std::any_of(std::begin(kMoveKeys), std::end(kMoveKeys), [&](const TMoveKey& m) { return k->matches(m.key); });
        // Accepting the override makes Qt deliver the key to keyPressEvent here.
        if (ours) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TListing::keyPressEvent(QKeyEvent* e)
{
    // Move keys are tried first, then edit keys, then plain typing; anything else goes on to the
    // parent.
    if (HandleMoveKey(e) || HandleEditKey(e)) {
        e->accept();
        return;
    }
    if (IsTyping(e)) {
        if (!readOnly_) ReplaceSelection(PlainUtf8(e->text()), true);
        e->accept();
        return;
    }
    e->ignore();
}

bool TListing::focusNextPrevChild(bool next)
{
    // Tab is typed into the text, as in other editors.
    if (!readOnly_) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TListing::inputMethodEvent(QInputMethodEvent* e)
{
    if (readOnly_) return e->ignore();
    // A committed string replaces the selection as typing, so it can join the last typing undo
    // step; the new preedit then shows at the caret after it.
    if (!e->commitString().isEmpty()) ReplaceSelection(PlainUtf8(e->commitString()), true);
    preedit_ = e->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, preeditCursor_);
    viewport()->update();
    e->accept();
}

// Tells the input method about the caret's line only. The anchor and selection are reported only
// when they lie on that line, since other positions have no index in the surrounding text.
QVariant TListing::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const std::string_view l = text_.Line(caret_.line);
    switch (query) {
    case Qt::ImEnabled: return !readOnly_;
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
        const int r = static_cast<int>(caret_.line) - TopLine();
        const QPoint o = viewport()->geometry().topLeft();
        // Gives the caret rectangle in the widget's coordinates: viewport origin plus margin,
        // minus scroll, plus the caret's x.
        return QRect(o.x() + TextLeft() - horizontalScrollBar()->value() + XOf(caret_), o.y() + r * LineHeight(), 1,
                     LineHeight());
    }
    case Qt::ImCursorPosition: return CharIndex(l, caret_.col);
    case Qt::ImAnchorPosition: return CharIndex(l, anchor_.line == caret_.line ? anchor_.col : caret_.col);
    case Qt::ImSurroundingText: return ToQString(l);
    case Qt::ImCurrentSelection: return anchor_.line == caret_.line ? SelectedText() : QString();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse ----

void TListing::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    // With Shift, the selection extends from the existing anchor.
    MoveCaret(PosAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
}

void TListing::mouseMoveEvent(QMouseEvent* e)
{
    // Dragging extends the selection to the mouse, and MoveCaret scrolls when the caret leaves the
    // view.
    if (dragging_ && (e->buttons() & Qt::LeftButton)) MoveCaret(PosAt(e->position().toPoint()), true);
}

void TListing::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        QClipboard* cb = QGuiApplication::clipboard();
        // Ending a drag copies the selection to the primary selection where the system has one.
        if (HasSelection() && cb->supportsSelection()) cb->setText(SelectedText(), QClipboard::Selection);
    }
}

void TListing::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    // Selects the run of word characters around the click, working in the line's UTF-16 indices
    // and converting back to bytes.
    const TTextPos at = PosAt(e->position().toPoint());
    const std::string_view l = text_.Line(at.line);
    const QString s = ToQString(l);
    int a = CharIndex(l, at.col), b = a;
    while (a > 0 && WordChar(s[a - 1])) --a;
    while (b < s.size() && WordChar(s[b])) ++b;
    anchor_ = {at.line, ByteIndex(l, a)};
    MoveCaret({at.line, ByteIndex(l, b)}, true);
    // With dragging_ cleared, a move or release after the double click leaves the word selection
    // as it is.
    dragging_ = false;
}

void TListing::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    const bool edit = !readOnly_;
    // Each action shows its standard shortcut beside the entry; entries that cannot apply are
    // disabled.
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto fn) {
        QAction* a = menu.addAction(text, this, fn);
        a->setShortcut(key);
        a->setEnabled(enabled);
    };
    add(QStringLiteral("&Zpět"), QKeySequence::Undo, edit && CanUndo(), [this] { Undo(); });
    add(QStringLiteral("&Znovu"), QKeySequence::Redo, edit && CanRedo(), [this] { Redo(); });
    menu.addSeparator();
    add(QStringLiteral("Vyj&mout"), QKeySequence::Cut, edit && HasSelection(), [this] { Cut(); });
    add(QStringLiteral("&Kopírovat"), QKeySequence::Copy, HasSelection(), [this] { Copy(); });
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    // Paste is enabled only when the clipboard holds text.
    add(QStringLiteral("V&ložit"), QKeySequence::Paste, edit && md && md->hasText(), [this] { Paste(); });
    add(QStringLiteral("Smazat"), QKeySequence::Delete, edit && HasSelection(),
        [this] { ReplaceSelection(std::string(), false); });
    menu.addSeparator();
    add(QStringLiteral("Vybrat &vše"), QKeySequence::SelectAll, text_.Size() > 0, [this] { SelectAll(); });
    menu.exec(e->globalPos());
}

// ---- editing ----

void TListing::Copy() const
{
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void TListing::Cut()
{
    if (readOnly_ || !HasSelection()) return;
    Copy();
    ReplaceSelection(std::string(), false);
}

void TListing::Paste()
{
    if (readOnly_) return;
    const QString t = QGuiApplication::clipboard()->text();
    if (!t.isEmpty()) ReplaceSelection(PlainUtf8(t), false);
}

void TListing::InsertText(const QString& text)
{
    if (!readOnly_) ReplaceSelection(PlainUtf8(text), true);
}

// Replaces anchor..caret with text, and does nothing when both are empty. It counts as typing only
// with no selection, so overwriting a selection is an undo step of its own.
void TListing::ReplaceSelection(const std::string& text, bool typing)
{
    if (text.empty() && !HasSelection()) return;
    Edit(anchor_, caret_, text, typing && !HasSelection());
}

// Each text change but an undo step goes through here. It clamps and orders the range, keeps the
// removed text for undo, replaces it, and puts caret and anchor after the inserted text.
void TListing::Edit(TTextPos from, TTextPos to, std::string_view text, bool typing)
{
    from = text_.Clamp(from);
    to = text_.Clamp(to);
    if (to < from) std::swap(from, to);
    std::string removed = text_.Slice(from, to);
    const TTextPos end = text_.Replace(from, to, text);
    // Typing one character after another is undone as one step.
    typing = typing && removed.empty() && text.find('\n') == std::string_view::npos;
    if (typing && !undo_.empty() && undo_.back().typing &&
        PosAfter(undo_.back().from, undo_.back().inserted) == from)
        undo_.back().inserted.append(text);
    else
        undo_.push_back({from, std::move(removed), std::string(text), typing});
    // Any new edit drops the redo steps.
    redo_.clear();
    caret_ = anchor_ = end;
    desiredX_ = -1;
    AfterChange();
}

void TListing::Undo() { Step(undo_, redo_, false); }
void TListing::Redo() { Step(redo_, undo_, true); }

// Undo puts the removed text back over the inserted text, and redo does the reverse. The step then
// moves to the other stack as a non-typing step, so later typing starts a new one.
void TListing::Step(std::vector<TEdit>& from, std::vector<TEdit>& to, bool redo)
{
    if (from.empty() || readOnly_) return;
    TEdit e = std::move(from.back());
    from.pop_back();
    const std::string& now = redo ? e.removed : e.inserted;
    const std::string& then = redo ? e.inserted : e.removed;
    text_.Replace(e.from, PosAfter(e.from, now), then);
    caret_ = anchor_ = PosAfter(e.from, then);
    e.typing = false;
    to.push_back(std::move(e));
    AfterChange();
}

// Every edit and undo step ends here: ranges, caret visibility, blink and repaint, then
// textChanged for listeners.
void TListing::AfterChange()
{
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    Repaint();
    emit textChanged();
}

}  // namespace ui
