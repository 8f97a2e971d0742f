// Project files, the one save command (G-code or project), and the two
// dialogs beside the main window: statistics and the about box.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "workbench/core/Modely.h"
#include "workbench/core/Pamet.h"
#include "workbench/core/Projekt.h"
#include "workbench/core/Statistika.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <functional>
#include <new>

namespace ui {

namespace {

// A click on a control that has no click of its own (a panel): the left
// button released over it.
class TKlik : public QObject {
public:
    TKlik(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton &&
                static_cast<QWidget*>(watched)->rect().contains(m->position().toPoint())) {
                f_();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> f_;
};

core::TVerze Verze()
{
    core::TVerze v{};
    TForm3::VerzeProgramu(v[0], v[1], v[2], v[3]);
    return v;
}

// What reading a project does to the window. Error texts wait until the
// hourglass is gone.
class TOknoProjektu : public core::TProjektCil {
public:
    // Nahradit: the project replaces the arrangement (the open command).
    TOknoProjektu(TForm1& f, bool Nahradit) : f_(f), nahradit_(Nahradit) {}
    std::string Zprava;

    void Chyba(const std::string& Text) override { Zprava = Text; }

    bool MaProfil(const std::string& Jmeno) override { return Profil(Jmeno) >= 0; }

    void Prijato() override
    {
        if (!nahradit_) return;
        f_.UvolniDrahy();
        f_.Modely->SmazVse();
        f_.LB_Mesh->viewport()->update();
        f_.ObnovPohled();
    }

    bool VyberProfil(const std::string& Jmeno) override
    {
        const int k = Profil(Jmeno);
        if (k < 0) return false;
        f_.CB_Profily->setCurrentIndex(k);
        f_.CB_ProfilyClick();
        return true;
    }

    // The new model is loaded as the only one selected, so that the
    // placement boxes place it alone and leave the models before it as they
    // are; then the selection grows by it.
    bool NactiModel(const std::string& Soubor) override
    {
        QListWidget* list = f_.LB_Mesh;
        const QList<QListWidgetItem*> selected = list->selectedItems();
        {
            const QSignalBlocker block(list);
            list->clearSelection();
        }
        const bool ok = f_.Modely->NactiSTL(Soubor);
        {
            const QSignalBlocker block(list);
            for (QListWidgetItem* it : selected) it->setSelected(true);
        }
        if (!ok) f_.Modely->LB_MeshClick();
        return ok;
    }

    // Each entry's placement goes to its own model alone: the placement boxes
    // would round it to three decimals and the scale lock would make its
    // factors equal.
    void UmistiPosledni(const core::TProjektModel& Z) override
    {
        TModely& modely = *f_.Modely;
        const int i = static_cast<int>(modely.MeshList.size()) - 1;
        core::TMesh& m = *modely.MeshList.back();
        core::PrevezmiZaznam(m, Z);
        core::TPlocha area;
        const bool rule = f_.CB_PrizpPoloze->isChecked();
        if (rule && modely.Plocha) area = modely.Plocha();
        core::UmistiAZmer(m, rule ? &area : nullptr);
        modely.ObnovObrazek(i);
        modely.LB_MeshClick();
        f_.LB_Mesh->viewport()->update();
    }

private:
    // The first item equal to Jmeno, letter case included; -1 without one.
    int Profil(const std::string& Jmeno) const
    {
        const QString name = QString::fromStdString(Jmeno);
        for (int k = 0; k < f_.CB_Profily->count(); ++k)
            if (f_.CB_Profily->itemText(k) == name) return k;
        return -1;
    }

    TForm1& f_;
    bool nahradit_;
};

}  // namespace

void TForm1::PripojProjekty()
{
    connect(TB_OtevriProj, &QToolButton::clicked, this, [this] { TB_OtevriProjClick(); });
    connect(TB_UlozProj, &QToolButton::clicked, this, [this] { TB_UlozProjClick(); });
    connect(TB_Info, &QToolButton::clicked, this, [this] { TB_InfoClick(); });
    new TKlik(P_Stat, [this] { P_StatClick(); });
}

// ---- opening

void TForm1::TB_OtevriProjClick()
{
    if (rezani_) return;
    OpenDialog.Save = false;
    OpenDialog.DefaultExt = core::PriponaProjektu;
    OpenDialog.Filter = "Soubory projektu (*.3dt)|*.3dt|Všechny soubory (*.*)|*.*";
    OpenDialog.FilterIndex = 1;
    OpenDialog.Title = "Otevření souboru projektu";
    OpenDialog.FileName.clear();
    const bool zvoleno = Dialogs().Execute(OpenDialog);
    if (zvoleno) CtiProjekt(OpenDialog.FileName, true);
    // What the dialog made ready for models, and what reading took, goes back.
    VratPametPozdeji();
}

void TForm1::NactiProjekt(const std::string& Soubor)
{
    CtiProjekt(Soubor, false);
}

// The one reading of a project for the open command, the command line and
// drops; only the open command replaces what is loaded, and only once the
// file has proved to be a project for one of the profiles.
void TForm1::CtiProjekt(const std::string& Soubor, bool Nahradit)
{
    if (rezani_) return;
    TOknoProjektu okno(*this, Nahradit);
    {
        const platform::TBusyScope busy(Dialogs());
        try {
            core::NactiProjekt(Soubor, Verze(), okno);
        } catch (const std::bad_alloc&) {
            // The models read so far stay, as after any failed reading.
            okno.Zprava = core::ZpravaSelhaniPameti(platform::Format("otevření projektu '%s'", Soubor));
        }
    }
    ObnovPohled();
    if (!okno.Zprava.empty()) Dialogs().Message(platform::TMsgKind::Error, okno.Zprava);
}

// ---- saving

void TForm1::TB_UlozProjClick()
{
    const std::string E = TiskPar().Pripona;
    SaveDialog.Save = true;
    SaveDialog.DefaultExt = core::PriponaProjektu;
    SaveDialog.Filter = "Soubory projektu (*.3dt)|*.3dt";
    const bool nabidnutGKod = M_Gkod->LineCount() >= 1;
    if (nabidnutGKod) SaveDialog.Filter += "|Soubory G-kódu (*." + E + ")|*." + E;
    SaveDialog.FilterIndex = 1;
    SaveDialog.Title = "Uložení souboru";
    SaveDialog.InitialDir = OpenDialog.InitialDir;
    SaveDialog.FileName = platform::ChangeFileExt(platform::ExtractFileName(OpenDialog.FileName), ".3dt");
    if (!Dialogs().Execute(SaveDialog)) return;
    const std::string name = SaveDialog.FileName;
    if (platform::FileExists(name) && !Dialogs().Ask("Soubor již existuje. Chcete ho přepsat?")) return;

    std::string chyba;  // shown once the hourglass is gone
    {
        const platform::TBusyScope busy(Dialogs());
        const bool existoval = platform::FileExists(name);
        try {
            if (core::JeGKodSoubor(name, E, nabidnutGKod && SaveDialog.FilterIndex == 2)) {
                // Piece by piece: no copy of a listing that may take gigabytes.
                chyba = core::UlozGKod(name, [this](const std::function<void(std::string_view)>& f) {
                    M_Gkod->ForEachPiece(f);
                });
            } else {
                chyba = core::UlozProjekt(name, CB_Profily->currentText().toStdString(), Modely->MeshList, Verze());
            }
        } catch (const std::bad_alloc&) {
            chyba = core::ZpravaSelhaniPameti(platform::Format("uložení souboru '%s'", name));
            if (existoval) chyba += " Původní soubor zůstal beze změny.";
        }
    }
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
}

// ---- statistics and about box

TForm2* TForm1::Form2()
{
    auto* f = findChild<TForm2*>(QString(), Qt::FindDirectChildrenOnly);
    return f ? f : new TForm2(this);
}

TForm3* TForm1::Form3()
{
    auto* f = findChild<TForm3*>(QString(), Qt::FindDirectChildrenOnly);
    return f ? f : new TForm3(this);
}

void TForm1::P_StatClick()
{
    const core::TStatistika s = core::Statistika(Drahy);
    TForm2* f = Form2();
    auto set = [](QLabel* l, const QString& t) {
        l->setText(t);
        l->adjustSize();
    };
    set(f->L_PocVrstev, QString::number(s.Vrstvy));
    set(f->L_PocPolygonu, QString::number(s.Polygony));
    set(f->L_PocBodu, QString::number(s.Body));
    set(f->L_Delka, QString::fromStdString(core::TextDelky(s.Delka)));
    f->exec();
}

void TForm1::TB_InfoClick()
{
    Form3()->exec();
}

}  // namespace ui
