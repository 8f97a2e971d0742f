/*
 * Drives a form's model list. The constructor finds the controls by object name and sets up the
 * status picture, and PripojUdalosti wires buttons, the list, the placement edits and file drops
 * to the handlers. NactiSTL adds a record to MeshList together with a matching LB_Mesh entry, and
 * row i of LB_Mesh stands for MeshList[i]. Handlers that change only one of the two block list
 * signals, or check the counts, until both agree again. Each entry carries a two-cell picture cut
 * from the five-cell strip status_: visibility on the left, build state on the right. LB_MeshClick
 * fills the placement edits and size labels from the selection, E_PozMeshChange applies the edits
 * back to the selected models, and the ZakazZmen lock keeps E_PozMeshChange from running while
 * either works.
 */
#include "workbench/ui/Modely.h"

#include "controls/RealEdit.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "workbench/ui/DropTarget.h"
#include "workbench/ui/FileNames.h"
#include "workbench/ui/FormState.h"
#include "workbench/core/Pamet.h"
#include "workbench/core/Projekt.h"

#include <QBitmap>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <limits>
#include <new>
#include <stdexcept>

namespace ui {

namespace {

// Left edges of the status cells.
constexpr int kViditelny = 0, kSkryty = 22, kStavet = 44, kNestavet = 66, kStart = 88;
// Cells are 21 by 15 with left edges 22 apart, so the five-cell strip is 110 wide and an entry
// picture, two cells side by side, is 42 by 15.
constexpr int kSirkaBunky = 21, kVyskaBunky = 15;
// The item data role holding each entry's two-cell picture.
constexpr int kRoleObrazku = Qt::UserRole + 1;

// The update lock for a handler's run, cleared on every way out.
class TZakaz {
public:
    // While an instance lives, E_PozMeshChange returns at once; the destructor sets ZakazZmen to
    // false on any exit, an exception included.
    TZakaz() { ZakazZmen = true; }
    ~TZakaz() { ZakazZmen = false; }
    TZakaz(const TZakaz&) = delete;
    TZakaz& operator=(const TZakaz&) = delete;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Entries of LB_Mesh: a fixed height of 20, drawn by LB_MeshDrawItem.
class TMeshDelegate : public QStyledItemDelegate {
public:
    TMeshDelegate(TModely* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the base width but fixes the row height at 20, the height LB_MeshDrawItem centres
        // its text in.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 20};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Rows in an inactive window take the palette's inactive group.
        const QPalette::ColorGroup g =
            option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->setBrush(option.palette.brush(g, selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(g, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        // LB_MeshDrawItem fills with the brush and writes with the pen chosen here; save and
        // restore keep these settings off the view's painter.
        owner_->LB_MeshDrawItem(painter, index.row(), option.rect, selected);
        painter->restore();
    }

private:
    TModely* owner_;
};

template <class T> T* Najdi(QWidget* form, const char* name, bool required)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    // A missing required control stops construction with an exception, so later code uses those
    // controls without null checks; optional ones come back null and are checked at each use.
    if (!w && required) throw std::logic_error(std::string("Missing control ") + name);
    return w;
}

}  // namespace

// The form is the QObject parent and deletes this object along with itself.
TModely::TModely(QWidget* Form, platform::TDialogs& Dialogs, scene::TBaseSceneObject* ModelCube,
                 platform::TFileDialog& OpenDialog, platform::TFileDialog& SaveDialog)
    : QObject(Form), form_(Form), dialogs_(Dialogs), modelCube_(ModelCube), openDialog_(OpenDialog),
      saveDialog_(SaveDialog)
{
    LB_Mesh = Najdi<QListWidget>(Form, "LB_Mesh", true);
    const char* pol[3] = {"E_PolX", "E_PolY", "E_PolZ"};
    const char* rot[3] = {"E_RotX", "E_RotY", "E_RotZ"};
    const char* mer[3] = {"E_MerX", "E_MerY", "E_MerZ"};
    for (int k = 0; k < 3; ++k) {
        E_Pol[k] = Najdi<controls::TRealEdit>(Form, pol[k], true);
        E_Rot[k] = Najdi<controls::TRealEdit>(Form, rot[k], true);
        E_Mer[k] = Najdi<controls::TRealEdit>(Form, mer[k], true);
    }
    TB_Zamek = Najdi<QToolButton>(Form, "TB_Zamek", true);
    CB_PrizpPoloze = Najdi<QCheckBox>(Form, "CB_PrizpPoloze", true);
    PanelCisel = Najdi<QWidget>(Form, "PanelCisel", false);
    P_Stat = Najdi<QWidget>(Form, "P_Stat", false);
    TS_CAD = Najdi<QWidget>(Form, "TS_CAD", false);
    PageControl = Najdi<QTabWidget>(Form, "PageControl", false);
    L_Trojuhelniku = Najdi<QLabel>(Form, "L_Trojuhelniku", false);
    L_VelX = Najdi<QLabel>(Form, "L_VelX", false);
    L_VelY = Najdi<QLabel>(Form, "L_VelY", false);
    L_VelZ = Najdi<QLabel>(Form, "L_VelZ", false);

    // The status cells: the form's picture when it has one, else our own.
    auto* image = Najdi<QLabel>(Form, "I_MeshStatus", false);
    const QPixmap formPicture = image ? image->pixmap() : QPixmap();
    // A smaller form picture would cut cells short, so only one of at least 110 by 15 is used;
    // otherwise the drawn strip also replaces the form's picture.
    if (formPicture.width() >= 110 && formPicture.height() >= 15) {
        status_ = formPicture;
    } else {
        status_ = KresliMeshStatus();
        if (image) image->setPixmap(status_);
    }

    // Extended selection lets the commands act on several models at once.
    LB_Mesh->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate is parented to the list, which deletes it; it calls back into this object to
    // draw each row.
    LB_Mesh->setItemDelegate(new TMeshDelegate(this, LB_Mesh));
}

TModely::~TModely() = default;

void TModely::PripojUdalosti(bool Zamek)
{
    auto button = [this](const char* name, void (TModely::*handler)()) {
        // Buttons the form does not have are skipped.
        if (auto* b = Najdi<QToolButton>(form_, name, false))
            connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button("TB_OtevriSTL", &TModely::TB_OtevriSTLClick);
    button("TB_SmazSTL", &TModely::TB_SmazSTLClick);
    button("TB_STLzobr", &TModely::TB_STLzobrClick);
    button("TB_STLskryj", &TModely::TB_STLskryjClick);
    button("TB_STLstav", &TModely::TB_STLstavClick);
    button("TB_STLnestav", &TModely::TB_STLnestavClick);
    // The lock button gets its handler only when Zamek is true.
    if (Zamek) button("TB_Zamek", &TModely::TB_ZamekClick);
    connect(CB_PrizpPoloze, &QCheckBox::clicked, this, [this] { CB_PrizpPolozeClick(); });
    // A click shows the selection even when it did not change it.
    connect(LB_Mesh, &QListWidget::itemSelectionChanged, this, [this] { LB_MeshClick(); });
    connect(LB_Mesh, &QListWidget::clicked, this, [this] { LB_MeshClick(); });
    // All nine edits share one handler, which reads all nine again.
    for (controls::TRealEdit** row : {E_Pol, E_Rot, E_Mer})
        for (int k = 0; k < 3; ++k) row[k]->OnChange = [this](controls::TRealEdit*) { E_PozMeshChange(); };
    // Files dropped anywhere on the form, over any of its controls.
    DropTarget = new TDropTarget(form_, [this](const std::vector<std::string>& f) { PretazeniSouboru(f); }, this);
}

// ---- records

void TModely::NovyMesh()
{
    // The 3D view draws every model of the window.
    core::NovyMesh(MeshList, modelCube_)->Mesh->IndexForView = true;
}

void TModely::SmazMesh(int Index)
{
    // Only the record goes; the matching LB_Mesh entry is left to the caller.
    core::SmazMesh(MeshList, Index);
}

void TModely::SmazVse()
{
    // Removing from the back keeps the indices of the records not yet removed valid.
    for (int i = static_cast<int>(MeshList.size()) - 1; i >= 0; --i) SmazMesh(i);
    if (LB_Mesh) {
        const QSignalBlocker block(LB_Mesh);
        LB_Mesh->clear();
    }
}

void TModely::RemoveEntry(int Index)
{
    const QSignalBlocker block(LB_Mesh);
    // takeItem hands the item over, so it is deleted here; blocked signals keep LB_MeshClick from
    // running while the list and MeshList differ.
    delete LB_Mesh->takeItem(Index);
}

bool TModely::Vybrany(int Index) const
{
    // An index without an entry counts as not selected.
    const QListWidgetItem* it = LB_Mesh->item(Index);
    return it && it->isSelected();
}

void TModely::Prekreslit()
{
    if (Prekresli) Prekresli();
}

// ---- loading

bool TModely::NactiSTL(const std::string& Soubor)
{
    // Both file dialogs next open in the model's folder, given with a trailing '/'.
    std::string folder = platform::ExtractFileDir(platform::AbsolutePath(Soubor));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    openDialog_.InitialDir = folder;
    saveDialog_.InitialDir = folder;
    if (P_Stat) P_Stat->hide();
    // The busy state lasts until NactiSTL returns, on either exit.
    const platform::TBusyScope busy(dialogs_);

    // Outside the try, because the catch always removes the last record, so that record must
    // already exist; the code below reads it as MeshList.back().
    NovyMesh();
    bool listed = false;
    try {
        core::TMesh& m = *MeshList.back();
        core::NactiSit(m, Soubor, static_cast<int>(MeshList.size()));
        const bool start = core::JeStartovni(Soubor);

        auto* item = new QListWidgetItem(QtFileName(platform::ExtractFileName(Soubor)));
        // A new entry shows as visible, and on the right as the start object or as built.
        item->setData(kRoleObrazku, NovyObrazek(kViditelny, start ? kStart : kStavet));
        {
            const QSignalBlocker block(LB_Mesh);
            LB_Mesh->addItem(item);
        }
        // From here on the catch must also take the entry away.
        listed = true;

        if (NactiTiskPar) NactiTiskPar();
        if (NulujSimulaci) NulujSimulaci();
        core::VychoziUmisteni(m, Soubor, start);
        {
            const QSignalBlocker block(LB_Mesh);
            // Selected with signals blocked; LB_MeshClick then runs once by hand, with MeshList
            // and LB_Mesh at equal counts, and E_PozMeshChange applies the edits it filled.
            item->setSelected(true);
        }
        LB_MeshClick();
        E_PozMeshChange();
        if (PanelCisel) PanelCisel->show();
        if (NastavPohled) NastavPohled(m.Mesh, 3);
        Prekreslit();
    } catch (...) {
        // Neither a record nor a list entry stays behind.
        bool pamet = false;
        try {
            // Rethrowing inside a nested try tells a memory failure from any other error while the
            // cleanup below is written once.
            throw;
        } catch (const std::bad_alloc&) {
            pamet = true;
        } catch (...) {
        }
        // The entry, if added, is the last row, and the record is the last in MeshList.
        if (listed) RemoveEntry(LB_Mesh->count() - 1);
        SmazMesh(static_cast<int>(MeshList.size()) - 1);
        Prekreslit();
        dialogs_.Message(platform::TMsgKind::Error,
                         pamet ? core::ZpravaSelhaniPameti(platform::Format("načtení modelu '%s'", Soubor))
                               : std::string("Soubor má nestandardní formát!"));
        // Runs on failure too, so the memory taken for the attempt is returned.
        if (VratPamet) VratPamet();
        return false;
    }
    // What reading took beside the model (and what the open dialog made
    // ready for it beyond that) goes back once the first frame is shown.
    if (VratPamet) VratPamet();
    return true;
}

void TModely::TB_OtevriSTLClick()
{
    openDialog_.Save = false;
    openDialog_.DefaultExt = "stl";
    openDialog_.Filter = "Soubory STL (*.stl)|*.stl|Všechny soubory (*.*)|*.*";
    openDialog_.FilterIndex = 1;
    openDialog_.Title = "Otevření souboru sítě STL";
    // FileName is cleared so no earlier choice is offered.
    openDialog_.FileName.clear();
    if (!dialogs_.Execute(openDialog_)) {
        // The memory the dialog made ready for a model is not needed.
        if (VratPamet) VratPamet();
        return;
    }
    // A chosen name that does not exist gets a message instead of a load.
    if (platform::FileExists(openDialog_.FileName)) {
        NactiSTL(openDialog_.FileName);
        if (PageControl && TS_CAD) PageControl->setCurrentWidget(TS_CAD);
    } else {
        dialogs_.Message(platform::TMsgKind::Error, "Soubor nenalezen!");
        if (VratPamet) VratPamet();
    }
}

void TModely::PretazeniSouboru(const std::vector<std::string>& Soubory)
{
    // Any other count, zero included, is refused with one message.
    if (Soubory.size() != 1) {
        dialogs_.Message(platform::TMsgKind::Error, "Nelze načíst více souborů najednou.");
        return;
    }
    const std::string& name = Soubory.front();
    // The extension keeps its dot and is compared in lower case, so "MODEL.STL" loads as STL.
    const std::string ext = platform::LowerAscii(platform::ExtractFileExt(name));
    if (ext == ".stl") {
        // Only a drop can hand over a folder as a model: say what it is.
        if (platform::DirectoryExists(name))
            dialogs_.Message(platform::TMsgKind::Error, core::ZpravaSlozky(platform::ExtractFileName(name)));
        else
            NactiSTL(name);
    } else if (ext == ".3dt") {
        // Projects go to the NactiProjekt callback; nothing happens when it is unset.
        if (NactiProjekt) NactiProjekt(name);
    } else
        dialogs_.Message(platform::TMsgKind::Error, platform::Format("Typ souboru '%s' není podporován.", ext));
}

// ---- status pictures

QPixmap TModely::KresliMeshStatus()
{
    QPixmap pm(110, 16);
    // White is the colour LB_MeshDrawItem masks out, so the background outside each drawing stays
    // white.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    auto cell = [](int x) { return QRectF(x, 0, kSirkaBunky, kVyskaBunky); };

    // Visible: an open eye; hidden: a closed one.
    {
        const QRectF r = cell(kViditelny);
        QPainterPath eye;
        eye.moveTo(r.left() + 2, 7.5);
        // Two curves meeting at both corners form the eye's outline around y 7.5.
        eye.cubicTo(r.left() + 6, 1.5, r.right() - 6, 1.5, r.right() - 2, 7.5);
        eye.cubicTo(r.right() - 6, 13.5, r.left() + 6, 13.5, r.left() + 2, 7.5);
        p.setPen(QPen(QColor(30, 30, 30), 1.2));
        p.setBrush(QColor(250, 250, 235));
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 170));
        p.drawEllipse(QPointF(r.center().x(), 7.5), 3.2, 3.2);
        p.setBrush(QColor(10, 10, 10));
        p.drawEllipse(QPointF(r.center().x(), 7.5), 1.4, 1.4);
    }
    {
        const QRectF r = cell(kSkryty);
        QPainterPath lid;
        lid.moveTo(r.left() + 2, 6.5);
        lid.cubicTo(r.left() + 6, 11.5, r.right() - 6, 11.5, r.right() - 2, 6.5);
        p.setPen(QPen(QColor(90, 90, 90), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(lid);
        // Three lashes hang below the lid, the outer ones tilted outward by a fifth of their
        // distance from the centre.
        for (double x : {r.left() + 6.0, r.center().x(), r.right() - 6.0})
            p.drawLine(QPointF(x, 10.2), QPointF(x + (x - r.center().x()) * 0.2, 13));
    }
    // Build: a stack of layers; not build: the stack greyed and struck out;
    // start object: the stack with a flag on top.
    auto layers = [&](const QRectF& r, QColor c) {
        p.setPen(QPen(c.darker(160), 1));
        p.setBrush(c);
        // Each layer sits 3.5 higher and 2 narrower than the one below, starting at y 10.5.
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(r.left() + 4 + i, 10.5 - 3.5 * i, 12 - 2 * i, 3));
    };
    layers(cell(kStavet), QColor(60, 160, 70));
    {
        const QRectF r = cell(kNestavet);
        layers(r, QColor(175, 175, 175));
        p.setPen(QPen(QColor(200, 30, 30), 1.8));
        // The stroke runs from lower left to upper right across the greyed stack.
        p.drawLine(QPointF(r.left() + 3, 13.5), QPointF(r.right() - 3, 1.5));
    }
    {
        const QRectF r = cell(kStart);
        layers(r, QColor(230, 140, 30));
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawLine(QPointF(r.right() - 4, 1), QPointF(r.right() - 4, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        // A pole near the right edge with a small red triangular flag.
        p.drawPolygon(QPolygonF({QPointF(r.right() - 4, 1), QPointF(r.right() - 0.5, 2.5), QPointF(r.right() - 4, 4)}));
    }
    return pm;
}

QPixmap TModely::NovyObrazek(int Leva, int Prava) const
{
    QPixmap pm(2 * kSirkaBunky, kVyskaBunky);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Copies the cell whose left edge is Leva into the left half and the one at Prava into the
    // right; both take the k constants.
    p.drawPixmap(0, 0, status_, Leva, 0, kSirkaBunky, kVyskaBunky);
    p.drawPixmap(kSirkaBunky, 0, status_, Prava, 0, kSirkaBunky, kVyskaBunky);
    return pm;
}

QPixmap TModely::Obrazek(int Index) const
{
    const QListWidgetItem* it = LB_Mesh->item(Index);
    // A row without an entry or a picture yields a null pixmap.
    return it ? it->data(kRoleObrazku).value<QPixmap>() : QPixmap();
}

void TModely::NastavPul(int Index, bool Leva, int Bunka)
{
    QListWidgetItem* it = LB_Mesh->item(Index);
    if (!it) return;
    // The stored picture is a copy, so the changed one is written back with setData.
    QPixmap pm = it->data(kRoleObrazku).value<QPixmap>();
    if (pm.isNull()) return;
    {
        QPainter p(&pm);
        // Source mode replaces the half's pixels outright, so nothing of the old cell shows
        // through the new cell's antialiased edges.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(Leva ? 0 : kSirkaBunky, 0, status_, Bunka, 0, kSirkaBunky, kVyskaBunky);
    }
    it->setData(kRoleObrazku, pm);
}

void TModely::ObnovObrazek(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(MeshList.size())) return;
    const core::TMesh& m = *MeshList[Index];
    NastavPul(Index, true, m.Mesh->Visible ? kViditelny : kSkryty);
    // Not built wins over start object; a built model shows the flag only when it is the start
    // object.
    NastavPul(Index, false, !m.Stavet ? kNestavet : m.Start ? kStart : kStavet);
}

void TModely::LB_MeshDrawItem(QPainter* Canvas, int Index, const QRect& Rect, bool Vybrano)
{
    (void)Vybrano;  // the caller has set the brush and pen for it
    // The delegate chose the brush by selection state, so this fill is the row's background.
    Canvas->fillRect(Rect, Canvas->brush());
    int offset = 2;
    const QPixmap pic = Obrazek(Index);
    if (!pic.isNull()) {
        QPixmap shown = pic;
        // White pixels become transparent, so the picture sits on the row's background whether
        // selected or not.
        shown.setMask(pic.createMaskFromColor(Qt::white, Qt::MaskInColor));
        Canvas->drawPixmap(Rect.left() + 2, Rect.top(), shown);
        // Text starts 6 pixels after the picture, or 2 from the left edge when there is none.
        offset = pic.width() + 6;
    }
    const QListWidgetItem* it = LB_Mesh->item(Index);
    const QString text = it ? it->text() : QString();
    const QFontMetrics fm(Canvas->font());
    // "Íj" spans an accent and a descender, giving a height that fits the line's text.
    const int h = fm.boundingRect(QStringLiteral("Íj")).height();
    // Centres that height in the row: top 40, height 20 and h 16 give (80 + 20 - 16) / 2 = 42.
    const int top = (Rect.top() + Rect.top() + Rect.height() - h) / 2;
    Canvas->drawText(QRect(Rect.left() + offset, top, Rect.width() - offset, h), Qt::AlignLeft | Qt::AlignTop,
                     text);
}

// ---- list commands

void TModely::TB_STLzobrClick()
{
    // With nothing selected, the command applies to every model.
    bool none = LB_Mesh->selectedItems().isEmpty();
    // Bounded by both counts, so a mismatch between the list and MeshList cannot index past
    // either.
    for (int i = 0; i < LB_Mesh->count() && i < static_cast<int>(MeshList.size()); ++i)
        if (none || Vybrany(i)) {
            MeshList[i]->Mesh->Visible = true;
            NastavPul(i, true, kViditelny);
        }
    // Repaints the entries, whose pictures changed, and Prekreslit redraws the view.
    LB_Mesh->viewport()->update();
    Prekreslit();
}

void TModely::TB_STLskryjClick()
{
    bool none = LB_Mesh->selectedItems().isEmpty();
    for (int i = 0; i < LB_Mesh->count() && i < static_cast<int>(MeshList.size()); ++i)
        if (none || Vybrany(i)) {
            MeshList[i]->Mesh->Visible = false;
            NastavPul(i, true, kSkryty);
        }
    LB_Mesh->viewport()->update();
    Prekreslit();
}

void TModely::TB_STLstavClick()
{
    // Unlike showing and hiding, these apply only to selected models; with none selected nothing
    // changes.
    for (int i = 0; i < LB_Mesh->count() && i < static_cast<int>(MeshList.size()); ++i)
        if (Vybrany(i)) {
            MeshList[i]->Stavet = true;
            NastavPul(i, false, MeshList[i]->Start ? kStart : kStavet);
        }
    LB_Mesh->viewport()->update();
}

void TModely::TB_STLnestavClick()
{
    for (int i = 0; i < LB_Mesh->count() && i < static_cast<int>(MeshList.size()); ++i)
        if (Vybrany(i)) {
            MeshList[i]->Stavet = false;
            NastavPul(i, false, kNestavet);
        }
    LB_Mesh->viewport()->update();
}

void TModely::TB_SmazSTLClick()
{
    // UvolniDrahy runs before any record is removed.
    if (UvolniDrahy) UvolniDrahy();
    // From the last row down, so removing record i leaves the lower rows' indices valid; models
    // that stay are made visible again.
    for (int i = LB_Mesh->count() - 1; i >= 0; --i) {
        if (i >= static_cast<int>(MeshList.size())) continue;
        if (Vybrany(i)) {
            SmazMesh(i);
        } else {
            MeshList[i]->Mesh->Visible = true;
            NastavPul(i, true, kViditelny);
        }
    }
    // Entries go only after the records, because the first loop reads the selection from them;
    // going from the back keeps the remaining indices right.
    for (int i = LB_Mesh->count() - 1; i >= 0; --i)
        if (Vybrany(i)) RemoveEntry(i);
    LB_Mesh->viewport()->update();
    Prekreslit();
}

// ---- placement and selection

void TModely::LB_MeshClick()
{
    // The counts differ only in the middle of an update, when row i may not match MeshList[i].
    if (LB_Mesh->count() != static_cast<int>(MeshList.size())) return;
    const TZakaz lock;
    constexpr float inf = std::numeric_limits<float>::infinity();
    scene::TVector4f mn{inf, inf, inf, 1}, mx{-inf, -inf, -inf, 1};
    long long sum = 0;
    // With no selection, the sizes and triangle count cover all models, while SpolecneHodnoty gets
    // an empty list.
    const bool any = !LB_Mesh->selectedItems().isEmpty();
    std::vector<const core::TMesh*> selected;
    for (int i = 0; i < static_cast<int>(MeshList.size()); ++i) {
        core::TMesh& m = *MeshList[i];
        const bool sel = Vybrany(i);
        // MeshObal is shown only for selected models; E_PozMeshChange uses it to find the models
        // it places.
        m.MeshObal->Visible = sel;
        if (sel) selected.push_back(&m);
        if (sel || !any) {
            core::MeshMinMax(m, mn, mx, false, false, false);
            sum += m.PocTroj;
        }
    }
    // Nine texts: position X to Z at 0 to 2, rotation at 3 to 5, scale at 6 to 8.
    const core::TTextyUmisteni t = core::SpolecneHodnoty(selected);
    for (int k = 0; k < 3; ++k) {
        E_Pol[k]->setText(Q(t[k]));
        E_Rot[k]->setText(Q(t[3 + k]));
        E_Mer[k]->setText(Q(t[6 + k]));
    }
    // The box starts at infinities, so with no models at all Rozmer gets a minimum above the
    // maximum.
    if (L_Trojuhelniku) L_Trojuhelniku->setText(QString::number(sum));
    if (L_VelX) L_VelX->setText(Q(core::Rozmer(mn.X, mx.X)));
    if (L_VelY) L_VelY->setText(Q(core::Rozmer(mn.Y, mx.Y)));
    if (L_VelZ) L_VelZ->setText(Q(core::Rozmer(mn.Z, mx.Z)));
    Prekreslit();
}

void TModely::E_PozMeshChange()
{
    // Returns while a handler holds the lock, so edits filled by LB_MeshClick or by this handler
    // are not applied again.
    if (ZakazZmen) return;
    const TZakaz lock;
    long long sum = 0;
    bool handled = false;
    core::TUmisteni last;
    for (const auto& rec : MeshList) {
        core::TMesh& m = *rec;
        if (!m.MeshObal->Visible) continue;
        // With the scale lock on, Y and Z take X's text before the texts are read.
        if (TB_Zamek->property("Tag").toInt() == 1) {
            E_Mer[1]->setText(E_Mer[0]->text());
            E_Mer[2]->setText(E_Mer[0]->text());
        }
        core::TTextyUmisteni t;
        for (int k = 0; k < 3; ++k) {
            t[k] = S(E_Pol[k]->text());
            t[3 + k] = S(E_Rot[k]->text());
            t[6 + k] = S(E_Mer[k]->text());
        }
        // Placement stops at the first model whose values PrevezmiUmisteni refuses; models before
        // it keep their new placement.
        if (!core::PrevezmiUmisteni(m, t)) {
            Prekreslit();
            return;  // an invalid scale: the labels stay as they were
        }
        core::TPlocha area;
        const bool rule = CB_PrizpPoloze->isChecked();
        // The area comes from Plocha only when the box is checked and the callback is set; checked
        // without the callback, a default area is passed.
        if (rule && Plocha) area = Plocha();
        last = core::UmistiAZmer(m, rule ? &area : nullptr);
        for (int k = 0; k < 3; ++k)
            if (last.Posunuto[k] && !E_Pol[k]->text().isEmpty())
                E_Pol[k]->setText(Q(platform::Format("%.3f", m.Posun[k])));
        sum += m.PocTroj;
        handled = true;
    }
    // With no model placed, the size labels get the same empty box that LB_MeshClick uses.
    if (!handled) {
        constexpr float inf = std::numeric_limits<float>::infinity();
        last.Min = {inf, inf, inf, 1};
        last.Max = {-inf, -inf, -inf, 1};
    }
    if (L_Trojuhelniku) L_Trojuhelniku->setText(QString::number(sum));
    // The sizes are those of the last model placed, not of all placed models together.
    if (L_VelX) L_VelX->setText(Q(core::Rozmer(last.Min.X, last.Max.X)));
    if (L_VelY) L_VelY->setText(Q(core::Rozmer(last.Min.Y, last.Max.Y)));
    if (L_VelZ) L_VelZ->setText(Q(core::Rozmer(last.Min.Z, last.Max.Z)));
    Prekreslit();
}

void TModely::TB_ZamekClick()
{
    // The Tag property holds the lock state, 0 off and 1 on; E_PozMeshChange reads it too.
    if (TB_Zamek->property("Tag").toInt() == 0) {
        // Icon 0 marks the lock on and icon 1 off, each set only when IL_Zamek has it.
        if (!IL_Zamek.isEmpty()) TB_Zamek->setIcon(IL_Zamek.value(0));
        TB_Zamek->setProperty("Tag", 1);
        E_Mer[1]->setEnabled(false);
        // While locked, Y and Z cannot be typed in and follow X.
        E_Mer[1]->setText(E_Mer[0]->text());
        E_Mer[2]->setEnabled(false);
        E_Mer[2]->setText(E_Mer[0]->text());
    } else {
        if (IL_Zamek.size() > 1) TB_Zamek->setIcon(IL_Zamek.value(1));
        TB_Zamek->setProperty("Tag", 0);
        E_Mer[1]->setEnabled(true);
        E_Mer[2]->setEnabled(true);
    }
}

void TModely::CB_PrizpPolozeClick()
{
    // Checking the box places the selection again under the area rule; clearing it leaves the
    // models where they are.
    if (CB_PrizpPoloze->isChecked()) E_PozMeshChange();
}

}  // namespace ui
