// The G-code listing: an editable plain-text pane with a gutter of line
// numbers and a per-line colour hook for the line being simulated.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <functional>
#include <vector>

namespace ui {

class TListing : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TListing(QWidget* parent = nullptr);

    // Asked for each visible line (numbered from 1); a handler that sets
    // special to true gives the line its fg and bg colours.
    std::function<void(TListing* sender, int line, bool& special, QColor& fg, QColor& bg)> OnSpecialLineColors;

    int LineCount() const;
    // Line i from 0; empty outside the listing.
    QString Line(int i) const;
    // Replaces the whole text in one go.
    void SetText(const QString& text);
    QString Text() const { return toPlainText(); }
    void Clear() { SetText(QString()); }

    // First visible line from 0, and scrolling so that line i is the first one.
    int TopLine() const;
    void SetTopLine(int i);
    // Asks the colour hook again for the visible lines (after its state changed).
    void RefreshLineColors();

    int GutterWidth() const;
    QWidget* Gutter() const { return gutter_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TListingGutter;
    void PaintGutter(QPaintEvent* e);
    void OnUpdateRequest(const QRect& rect, int dy);

    struct Special {
        int line;
        QColor fg, bg;
        bool operator==(const Special&) const = default;
    };
    QWidget* gutter_;
    std::vector<Special> specials_;
};

}  // namespace ui
