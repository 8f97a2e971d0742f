#include "workbench/ui/Listing.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace ui {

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
constexpr int kDigits = 9;
}

TListing::TListing(QWidget* parent) : QPlainTextEdit(parent), gutter_(new TListingGutter(this))
{
    gutter_->setObjectName(QStringLiteral("M_Gkod_Gutter"));
    QFont gf(QStringLiteral("DejaVu Sans Mono"));
    gf.setPixelSize(11);
    gf.setStyleHint(QFont::Monospace);
    gutter_->setFont(gf);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    QPalette pal = palette();
    QColor hl = pal.color(QPalette::Highlight);
    hl.setAlphaF(0.4);
    pal.setColor(QPalette::Highlight, hl);
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    setPalette(pal);
    setViewportMargins(GutterWidth(), 0, 0, 0);
    connect(this, &QPlainTextEdit::updateRequest, this, &TListing::OnUpdateRequest);
}

int TListing::GutterWidth() const
{
    return 8 + gutter_->fontMetrics().horizontalAdvance(QLatin1Char('9')) * kDigits;
}

int TListing::LineCount() const
{
    // An empty document still has one block; the listing then has no lines.
    const QTextDocument* d = document();
    if (d->blockCount() == 1 && d->firstBlock().length() <= 1) return 0;
    return d->blockCount();
}

QString TListing::Line(int i) const
{
    if (i < 0 || i >= LineCount()) return QString();
    return document()->findBlockByNumber(i).text();
}

void TListing::SetText(const QString& text)
{
    specials_.clear();
    setExtraSelections({});
    setPlainText(text);
}

int TListing::TopLine() const
{
    return firstVisibleBlock().blockNumber();
}

void TListing::SetTopLine(int i)
{
    // In a plain-text pane the vertical scroll value counts lines.
    verticalScrollBar()->setValue(std::max(0, i));
}

void TListing::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    QRect cr = contentsRect();
    gutter_->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
    RefreshLineColors();
}

void TListing::OnUpdateRequest(const QRect& rect, int dy)
{
    if (dy)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    if (dy || rect.contains(viewport()->rect())) RefreshLineColors();
}

void TListing::RefreshLineColors()
{
    std::vector<Special> now;
    if (OnSpecialLineColors) {
        const int bottom = viewport()->height();
        QTextBlock b = firstVisibleBlock();
        qreal top = blockBoundingGeometry(b).translated(contentOffset()).top();
        while (b.isValid() && top <= bottom) {
            bool special = false;
            QColor fg, bg;
            OnSpecialLineColors(this, b.blockNumber() + 1, special, fg, bg);
            if (special) now.push_back({b.blockNumber(), fg, bg});
            top += blockBoundingRect(b).height();
            b = b.next();
        }
    }
    // Setting the selections repaints, which asks again; stop once stable.
    if (now == specials_) return;
    specials_ = std::move(now);
    QList<QTextEdit::ExtraSelection> sel;
    for (const Special& s : specials_) {
        QTextEdit::ExtraSelection x;
        x.cursor = QTextCursor(document()->findBlockByNumber(s.line));
        x.format.setProperty(QTextFormat::FullWidthSelection, true);
        if (s.fg.isValid()) x.format.setForeground(s.fg);
        if (s.bg.isValid()) x.format.setBackground(s.bg);
        sel.append(x);
    }
    setExtraSelections(sel);
}

void TListing::PaintGutter(QPaintEvent* e)
{
    QPainter p(gutter_);
    p.fillRect(e->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    QTextBlock b = firstVisibleBlock();
    qreal top = blockBoundingGeometry(b).translated(contentOffset()).top();
    const int lineH = fontMetrics().height();
    const int count = LineCount();
    while (b.isValid() && top <= e->rect().bottom()) {
        const qreal h = blockBoundingRect(b).height();
        if (b.blockNumber() < count && top + h >= e->rect().top()) {
            QString n = QStringLiteral("%1").arg(b.blockNumber() + 1, kDigits, 10, QLatin1Char('0'));
            p.drawText(QRectF(0, top, gutter_->width() - 4, lineH), Qt::AlignRight | Qt::AlignVCenter, n);
        }
        top += h;
        b = b.next();
    }
}

}  // namespace ui
