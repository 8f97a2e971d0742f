// A readout label that always shows its text whole: a text too long for the
// label is drawn in a smaller font, and in lines when even the smallest
// font does not hold it on one.
#pragma once

#include <QFont>
#include <QLabel>
#include <QStringList>

namespace ui {

class TUdaj : public QLabel {
public:
    using QLabel::QLabel;

    // The font and the lines the text is drawn in at the label's size.
    struct TRozvrh {
        QFont Font;
        QStringList Radky;
    };
    TRozvrh Rozvrh() const;

    // Sized for the usual readout; a longer text never widens the label.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace ui
