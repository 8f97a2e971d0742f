// The G-code listing: an editable plain-text pane for millions of lines, with
// a gutter of line numbers and a per-line colour hook for the line being
// simulated. Only the visible lines are laid out and painted.
#pragma once

#include "workbench/ui/ListingText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QTextLayout;

namespace ui {

// A new listing of `radku` lines is complete but its index would not fit
// beside the old one: the text of the box, which says the old one stays.
std::string ZpravaPametiVypisu(std::uint64_t radku, std::uint64_t potreba, std::uint64_t zbyva);

class TListing : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TListing(QWidget* parent = nullptr);
    ~TListing() override;

    // Asked for each visible line (numbered from 1); a handler that sets
    // special to true gives the line its fg and bg colours.
    std::function<void(TListing* sender, int line, bool& special, QColor& fg, QColor& bg)> OnSpecialLineColors;

    int LineCount() const;
    // Line i from 0; empty outside the listing.
    QString Line(int i) const;
    // The same without conversion; valid until the next change of the text.
    std::string_view LineUtf8(int i) const;
    // Replaces the whole text in one go; the UTF-8 buffer is taken over.
    void SetText(std::string&& utf8);
    // The text of the pieces one after another (see TListingText::Assign):
    // either it is in place, or an allocation failed and the old text stays.
    void SetText(std::vector<std::string>&& utf8);
    // What SetText of these pieces takes beside them.
    std::uint64_t IndexBytes(const std::vector<std::string>& utf8) const { return text_.IndexBytes(utf8); }
    std::uint64_t IndexBytes(std::uint64_t breaks, std::uint64_t bytes, std::size_t pieces) const
    {
        return text_.IndexBytes(breaks, bytes, pieces);
    }
    void SetText(const QString& text);
    void SetText(const char* utf8) { SetText(std::string(utf8)); }
    QString Text() const;
    std::string TextUtf8() const { return text_.Text(); }
    // The text in pieces, for writing it out without a copy of the whole.
    void ForEachPiece(const std::function<void(std::string_view)>& f) const { text_.ForEachPiece(f); }
    void Clear() { SetText(std::string()); }

    // First visible line from 0, and scrolling so that line i is the first one.
    int TopLine() const;
    void SetTopLine(int i);
    // Asks the colour hook again for the visible lines (after its state changed).
    void RefreshLineColors();

    int GutterWidth() const;
    QWidget* Gutter() const { return gutter_; }

    struct Special {
        int line;  // from 0
        QColor fg, bg;
        bool operator==(const Special&) const = default;
    };
    // The visible lines the hook made special, as last asked.
    const std::vector<Special>& SpecialLines() const { return specials_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    // The caret and the other end of the selection (equal without one).
    TTextPos Caret() const { return caret_; }
    TTextPos Anchor() const { return anchor_; }
    void SetSelection(TTextPos anchor, TTextPos caret);
    bool HasSelection() const { return anchor_ != caret_; }
    QString SelectedText() const;

    void Undo();
    void Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Cut();
    void Copy() const;
    void Paste();
    void SelectAll();
    // Replaces the selection by text, as typing does.
    void InsertText(const QString& text);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Any change of the text, by the program or the user.
    void textChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TListingGutter;
    enum class TMove { PrevChar, NextChar, PrevWord, NextWord, PrevLine, NextLine, PrevPage, NextPage, LineStart, LineEnd, DocStart, DocEnd };
    struct TEdit {
        TTextPos from;
        std::string removed, inserted;
        bool typing;
    };

    void PaintGutter(QPaintEvent* e);
    int LineHeight() const;
    int FullRows() const;
    int VisibleRows() const;
    int TextLeft() const;
    void UpdateScrollBars();
    void LayOut(QTextLayout& layout, std::size_t line, bool preedit = false) const;
    TTextPos PosAt(const QPoint& viewportPoint) const;
    int XOf(TTextPos p) const;
    TTextPos Target(TMove move) const;
    bool HandleMoveKey(QKeyEvent* e);
    bool HandleEditKey(QKeyEvent* e);
    void MoveCaret(TTextPos to, bool select, bool keepX = false);
    void EnsureCaretVisible();
    void Edit(TTextPos from, TTextPos to, std::string_view text, bool typing);
    void ReplaceSelection(const std::string& text, bool typing);
    // Undoes (redo false) or redoes the last step of from and keeps it in to.
    void Step(std::vector<TEdit>& from, std::vector<TEdit>& to, bool redo);
    void AfterChange();
    void RestartBlink();
    void AskSpecials(std::vector<Special>& out);
    void Repaint();

    TListingText text_;
    QWidget* gutter_;
    std::vector<Special> specials_;
    TTextPos caret_, anchor_;
    int desiredX_ = -1;  // kept while moving up and down
    QString preedit_;    // composed by the input method, not yet in the text
    int preeditCursor_ = 0;
    bool readOnly_ = false;
    bool caretOn_ = true;
    bool dragging_ = false;
    QBasicTimer blink_;
    std::vector<TEdit> undo_, redo_;
};

}  // namespace ui
