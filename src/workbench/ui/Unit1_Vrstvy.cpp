// The layer view range: all, one or a range of the head paths' layers are
// shown. Only the line objects' visibility changes.
#include "workbench/ui/Unit1.h"

#include "controls/RealEdit.h"
#include "scene/SceneObjects.h"
#include "workbench/core/Vrstvy.h"
#include "workbench/ui/FormState.h"

#include <QRadioButton>
#include <QSlider>

namespace ui {

namespace {

// Writes a box only when its text changes, as a user would see it, so that
// the caret stays where the user is typing.
void NastavText(QLineEdit* e, const QString& text)
{
    if (e->text() != text) e->setText(text);
}

}  // namespace

// Slider moves only write their box's text. The box's OnChange then calls E_VrstvaOdDoChange,
// which recomputes the range and sets every control. The radio buttons only choose which controls
// are enabled, through NastavOvladaniVrstev.
void TForm1::PripojVrstvy()
{
    connect(RB_RezyVse, &QRadioButton::clicked, this, [this] { RB_RezyVseClick(RB_RezyVse); });
    connect(RB_JedenRez, &QRadioButton::clicked, this, [this] { RB_JedenRezClick(RB_JedenRez); });
    connect(RB_RezyOdDo, &QRadioButton::clicked, this, [this] { RB_RezyOdDoClick(RB_RezyOdDo); });
    E_VrstvaOd->OnChange = [this](controls::TRealEdit* e) { E_VrstvaOdDoChange(e); };
    E_VrstvaDo->OnChange = [this](controls::TRealEdit* e) { E_VrstvaOdDoChange(e); };
    connect(TB_VrstvaOd, &QSlider::valueChanged, this, [this] { TB_VrstvaOdChange(TB_VrstvaOd); });
    connect(TB_VrstvaDo, &QSlider::valueChanged, this, [this] { TB_VrstvaDoChange(TB_VrstvaDo); });
}

// Does nothing without head paths. ZakazZmen is held while both boxes are written, so their change
// handlers never compute a range from a half-written pair. A single call with the form as Sender
// then recomputes the range.
void TForm1::NastavOvladaniVrstev(bool OdZapnuto, bool DoZapnuto, bool DoJakoOd, bool Fokus)
{
    if (Lines.empty() || !Lines.front().L) return;
    ZakazZmen = true;
    NastavText(E_VrstvaOd, QString::number(Lines.front().Vrstva));
    E_VrstvaOd->setEnabled(OdZapnuto);
    TB_VrstvaOd->setEnabled(OdZapnuto);
    // Od starts at the first path's layer. Do either copies Od, which gives a single layer, or
    // takes the last path's layer, which gives the whole span.
    NastavText(E_VrstvaDo, DoJakoOd ? E_VrstvaOd->text() : QString::number(Lines.back().Vrstva));
    E_VrstvaDo->setEnabled(DoZapnuto);
    TB_VrstvaDo->setEnabled(DoZapnuto);
    ZakazZmen = false;
    E_VrstvaOdDoChange(this);
    if (Fokus) E_VrstvaOd->setFocus();
}

void TForm1::RB_RezyVseClick(QObject* Sender)
{
    (void)Sender;
    // All layers: both boxes and both sliders are disabled.
    NastavOvladaniVrstev(false, false, false, false);
}

void TForm1::RB_JedenRezClick(QObject* Sender)
{
    (void)Sender;
    // One layer: only Od can be edited, and Do mirrors it.
    NastavOvladaniVrstev(true, false, true, true);
}

void TForm1::RB_RezyOdDoClick(QObject* Sender)
{
    (void)Sender;
    // A range: both ends can be edited, starting from the first and the last layer.
    NastavOvladaniVrstev(true, true, false, true);
}

void TForm1::E_VrstvaOdDoChange(QObject* Sender)
{
    // An empty box means the user is still typing, so nothing is recomputed. ZakazZmen also stops
    // the nested calls that this handler's own writes below cause.
    if (ZakazZmen || E_VrstvaOd->text().isEmpty() || E_VrstvaDo->text().isEmpty()) return;
    // The guard holds ZakazZmen for the rest of the call and clears it on every return, including
    // the early return just below.
    struct TZamek {
        TZamek() { ZakazZmen = true; }
        ~TZamek() { ZakazZmen = false; }
    } lock;
    if (Lines.empty() || !Lines.front().L) return;
    const int last = Lines.back().Vrstva;
    const core::TRezimVrstev rezim = RB_JedenRez->isChecked()   ? core::TRezimVrstev::Jeden
                                     : RB_RezyOdDo->isChecked() ? core::TRezimVrstev::OdDo
                                                                : core::TRezimVrstev::Vse;
    // The changed box decides the source passed to UpravRozsah. Any other sender, such as the form
    // itself from NastavOvladaniVrstev, counts as Jiny.
    const core::TZdrojZmeny zdroj = Sender == E_VrstvaOd   ? core::TZdrojZmeny::Od
                                    : Sender == E_VrstvaDo ? core::TZdrojZmeny::Do
                                                           : core::TZdrojZmeny::Jiny;
    const core::TRozsahVrstev r =
        core::UpravRozsah(E_VrstvaOd->text().toStdString(), E_VrstvaDo->text().toStdString(), last, rezim, zdroj);
    NastavText(E_VrstvaOd, QString::number(r.Od));
    NastavText(E_VrstvaDo, QString::number(r.Do));
    for (auto [tb, pos] : {std::pair{TB_VrstvaOd, r.Od}, std::pair{TB_VrstvaDo, r.Do}}) {
        // The position goes last: the bar writes it back into its box.
        tb->setMinimum(1);
        // The maximum is set before the value, so an older, smaller range cannot clamp the new
        // position.
        tb->setMaximum(last);
        tb->setValue(pos);
        // CetnostZnacek gives the tick interval for this many layers; zero turns the ticks off.
        const int f = core::CetnostZnacek(tb->maximum());
        tb->setTickInterval(f);
        tb->setTickPosition(f > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    }
    ZobrazRozsah(r.Od, r.Do);
}

void TForm1::TB_VrstvaOdChange(QObject* Sender)
{
    (void)Sender;
    // Only the box is written. Its change handler then clamps the range and moves both sliders,
    // unless the lock is held.
    NastavText(E_VrstvaOd, QString::number(TB_VrstvaOd->value()));
}

void TForm1::TB_VrstvaDoChange(QObject* Sender)
{
    (void)Sender;
    NastavText(E_VrstvaDo, QString::number(TB_VrstvaDo->value()));
}

void TForm1::ZobrazRozsah(int Od, int Do)
{
    // A path is shown exactly when its layer lies in the closed range: Od 3 and Do 5 show layers
    // 3, 4 and 5. Entries without a line object are skipped.
    for (TLines& l : Lines)
        if (l.L) l.L->Visible = Od <= l.Vrstva && l.Vrstva <= Do;
    // The view is always redrawn, even when no visibility changed.
    ObnovPohled();
}

void TForm1::ZobrazDrahy(bool Viditelne)
{
    // Unlike ZobrazRozsah, this redraws the view only when at least one path's visibility actually
    // flips.
    bool zmena = false;
    for (TLines& l : Lines)
        if (l.L && l.L->Visible != Viditelne) {
            l.L->Visible = Viditelne;
            zmena = true;
        }
    if (zmena) ObnovPohled();
}

}  // namespace ui
