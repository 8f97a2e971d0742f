/*
 * Draws a label's text at the largest pixel size that fits its contents rectangle, trying one line
 * first and then character-wrapped lines at each size. Rozvrh picks the font and lines, paintEvent
 * draws them centred vertically, and the size hints follow the widget font, not the text.
 */
#include "workbench/ui/Udaj.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

// The text cut into pieces no wider than width, each at least one character.
QStringList Zalom(const QString& text, const QFontMetrics& fm, int width)
{
    QStringList radky;
    QString radek;
    for (const QChar c : text) {
        // The isEmpty test puts a character on a line even when it alone is wider than width, so
        // no piece is ever empty and the loop always advances.
        if (!radek.isEmpty() && fm.horizontalAdvance(radek + c) > width) {
            radky << radek;
            radek.clear();
        }
        radek += c;
    }
    radky << radek;
    return radky;
}

}  // namespace

TUdaj::TRozvrh TUdaj::Rozvrh() const
{
    const QRect r = contentsRect();
    QFont f = font();
    // pixelSize() is -1 for a font set in points, so the font's line height in pixels becomes the
    // starting size instead.
    const int zaklad = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
    // The largest size at which the text fits, in lines if it must.
    for (int px = zaklad; px > 1; --px) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        if (fm.horizontalAdvance(text()) <= r.width()) return {f, {text()}};
        QStringList radky = Zalom(text(), fm, r.width());
        if (static_cast<int>(radky.size()) * fm.lineSpacing() <= r.height()) return {f, radky};
    }
    // At 1 px the wrapped lines are returned even if they overflow the height.
    f.setPixelSize(1);
    return {f, Zalom(text(), QFontMetrics(f), r.width())};
}

QSize TUdaj::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("-000.000")) + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

QSize TUdaj::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('0')), fm.height()};
}

void TUdaj::paintEvent(QPaintEvent*)
{
    const TRozvrh r = Rozvrh();
    QPainter p(this);
    p.setFont(r.Font);
    p.setPen(palette().color(foregroundRole()));
    const QFontMetrics fm(r.Font);
    const QRect c = contentsRect();
    const int vyska = static_cast<int>(r.Radky.size()) * fm.lineSpacing();
    // When the lines overflow the height this goes negative, and the text starts above the top
    // edge.
    int y = c.top() + (c.height() - vyska) / 2;
    for (const QString& radek : r.Radky) {
        p.drawText(QRect(c.left(), y, c.width(), fm.lineSpacing()),
                   static_cast<int>((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), radek);
        y += fm.lineSpacing();
    }
}

}  // namespace ui
