// The two G-code commands: the printer program and the simulation program's
// dialect, written from the head-path list into the listing.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <exception>

namespace ui {

namespace {

std::vector<std::string> MemoLines(const QPlainTextEdit* memo)
{
    std::vector<std::string> lines;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    return lines;
}

}  // namespace

void TForm1::ZapisGKod(const char* Caption, const std::function<core::TGKodVysledek(core::TInfoVrstvy)>& Generuj,
                       const std::function<std::string(const core::TTiskPar&)>& Kontrola)
{
    L_NCkod->setText(QString::fromUtf8(Caption));
    if (rezani_ || !core::MaDrahy(Drahy)) return;
    // Bad parameters are refused before anything changes, the listing included.
    NactiTiskPar(TiskPar(), true);
    if (const std::string chyba = Kontrola(TiskPar()); !chyba.empty()) {
        Dialogs().Message(platform::TMsgKind::Error, chyba);
        return;
    }
    std::string chyba;  // shown once the window is restored
    {
        platform::TBusyScope busy(Dialogs());
        // The listing changes only when the new one is complete: a figure
        // found too large at the end still leaves the old one.
        try {
            ZvyrazniZmeny(true);
            NulujSimulaci();
            core::TGKodVysledek r = Generuj([this](const std::string& text) {
                InfoPanel->setText(QString::fromStdString(text));
                InfoPanel->repaint();
            });
            if (r.Stav == core::TGKodVysledek::Hotovo)
                M_Gkod->SetText(std::move(r.Text));
            else if (r.Stav == core::TGKodVysledek::Odmitnuto)
                chyba = r.Chyba;
        } catch (const std::exception& e) {
            M_Gkod->Clear();
            chyba = e.what();
        }
    }
    InfoPanel->setText(QString());
    const bool lines = M_Gkod->LineCount() > 0;
    TB_Sim->setEnabled(lines);
    TB_SimBlok->setEnabled(lines);
    if (lines) NulujSimulaci();
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
}

void TForm1::TB_NCkod1Click()
{
    ZapisGKod(
        core::CaptionGKod,
        [this](core::TInfoVrstvy info) {
            core::TGKodZdroj zdroj;
            zdroj.StartNC = MemoLines(Par->M_StartNC);
            zdroj.KonecNC = MemoLines(Par->M_KonecNC);
            zdroj.Profil = CB_Profily->currentText().toStdString();
            zdroj.Soubor = OpenDialog.FileName;
            return core::GenerujGKod(Drahy, TiskPar(), zdroj, std::move(info));
        },
        [this](const core::TTiskPar& P) {
            std::string chyba = core::KontrolaVelikosti(Par->Texty(), core::PrvkyGKodu(P.OsaE));
            return chyba.empty() ? core::KontrolaGKodu(P) : chyba;
        });
}

void TForm1::TB_NC_OktraClick()
{
    ZapisGKod(
        core::CaptionOktra,
        [this](core::TInfoVrstvy info) {
            return core::GenerujOktra(Drahy, TiskPar(), OpenDialog.FileName, std::move(info));
        },
        [this](const core::TTiskPar& P) {
            std::string chyba = core::KontrolaVelikosti(Par->Texty(), core::PrvkyOktra());
            return chyba.empty() ? core::KontrolaOktra(P) : chyba;
        });
}

}  // namespace ui
