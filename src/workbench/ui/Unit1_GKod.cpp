// The two G-code commands: the printer program and the simulation program's
// dialect, written from the head-path list into the listing.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Memory.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>

namespace ui {

namespace {

std::vector<std::string> MemoLines(const QPlainTextEdit* memo)
{
    std::vector<std::string> lines;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    return lines;
}

// Painting the status line composes and flushes the whole window (15 ms and
// more with a software renderer), which once per layer costs more than
// writing the layers. It is painted often enough to be read, and at most a
// twentieth of the time goes to it however slow a paint is.
constexpr std::uint64_t kInfoMs = 250;
constexpr std::uint64_t kInfoKrat = 19;

}  // namespace

void TForm1::ZapisGKod(const char* Caption, const TGenerujGKod& Generuj,
                       const std::function<std::string(const core::TTiskPar&)>& Kontrola)
{
    L_NCkod->setText(QString::fromUtf8(Caption));
    if (rezani_ || !core::MaDrahy(Drahy)) return;
    std::string chyba;  // shown once the window is restored
    {
        // The view is drawn once the command is done, and only when the
        // command changed the scene (another build area, a simulation's
        // drawing removed, hidden paths shown); else the status line's
        // paints would draw it inside the command, where it shows nothing new.
        struct TDrzPohled {
            explicit TDrzPohled(TForm1& f) : f_(f) { ++f_.drzPohled_; }
            ~TDrzPohled()
            {
                if (--f_.drzPohled_ > 0 || !f_.pohledZadan_) return;
                f_.pohledZadan_ = false;
                f_.ObnovPohled();
            }
            TForm1& f_;
        } drz(*this);

        // Bad parameters are refused before anything changes, the listing included.
        NactiTiskPar(TiskPar(), true);
        chyba = Kontrola(TiskPar());
        if (chyba.empty()) {
            {
                platform::TBusyScope busy(Dialogs());
                // The listing changes only when the new one is complete and
                // fits beside it: a figure found too large at the end, a
                // listing that outgrows the memory, a failed allocation all
                // leave the old one.
                try {
                    ZvyrazniZmeny(true);
                    NulujSimulaci();
                    // What the listing takes from here on is measured against
                    // the room there is now, unless a test set a budget.
                    const platform::TMemoryWatch hlidac(ZdrojePameti());
                    core::TPametGKodu pamet;
                    pamet.NaRadek = TListingText::IndexBytesPerLine;
                    if (DostupnaPamet) pamet.Rozpocet = DostupnaPamet();
                    else core::HlidejPamet(pamet, hlidac);
                    // The first layer's text is shown at once, a later one
                    // when the pause since the last paint ended is long enough.
                    bool shown = false;
                    std::uint32_t end = 0;
                    std::uint64_t pause = 0;
                    core::TKusyVystupu vypis;
                    core::TGKodVysledek r = Generuj(
                        [&](const std::string& text) {
                            const std::uint32_t start = TickCount();
                            if (shown && std::uint32_t(start - end) < pause) return;
                            shown = true;
                            InfoPanel->setText(QString::fromStdString(text));
                            InfoPanel->repaint();
                            end = TickCount();
                            pause = std::max(kInfoMs, kInfoKrat * std::uint32_t(end - start));
                        },
                        vypis, pamet);
                    if (r.Stav == core::TGKodVysledek::Hotovo) {
                        // The index of its lines is made beside the old listing.
                        const std::uint64_t index = M_Gkod->IndexBytes(vypis.Koncu, vypis.Bajtu, vypis.Kusy.size());
                        const std::uint64_t zbyva =
                            pamet.Zbyva ? pamet.Zbyva() : pamet.Rozpocet - std::min(pamet.Rozpocet, vypis.Bajtu);
                        if (index < zbyva) {
                            M_Gkod->SetText(std::move(vypis.Kusy));
                        } else {
                            chyba = ZpravaPametiVypisu(vypis.Koncu + 1, index, zbyva);
                        }
                    } else if (r.Stav == core::TGKodVysledek::Odmitnuto) {
                        chyba = r.Chyba;
                    }
                } catch (const std::bad_alloc&) {
                    chyba = core::ZpravaSelhaniPameti("generování G-kódu") + " Předchozí výpis zůstal.";
                } catch (const std::exception& e) {
                    chyba = e.what();
                }
            }
            InfoPanel->setText(QString());
            // The old listing and what writing the new one used are free now.
            VratPametPozdeji();
            const bool lines = M_Gkod->LineCount() > 0;
            TB_Sim->setEnabled(lines);
            TB_SimBlok->setEnabled(lines);
            if (lines) NulujSimulaci();
        }
    }
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
}

void TForm1::TB_NCkod1Click()
{
    ZapisGKod(
        core::CaptionGKod,
        [this](core::TInfoVrstvy info, core::TVystupGKodu& vystup, const core::TPametGKodu& pamet) {
            core::TGKodZdroj zdroj;
            zdroj.StartNC = MemoLines(Par->M_StartNC);
            zdroj.KonecNC = MemoLines(Par->M_KonecNC);
            zdroj.Profil = CB_Profily->currentText().toStdString();
            zdroj.Soubor = OpenDialog.FileName;
            return core::GenerujGKod(Drahy, TiskPar(), zdroj, vystup, info, pamet);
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
        [this](core::TInfoVrstvy info, core::TVystupGKodu& vystup, const core::TPametGKodu& pamet) {
            return core::GenerujOktra(Drahy, TiskPar(), OpenDialog.FileName, vystup, info, pamet);
        },
        [this](const core::TTiskPar& P) {
            std::string chyba = core::KontrolaVelikosti(Par->Texty(), core::PrvkyOktra());
            return chyba.empty() ? core::KontrolaOktra(P) : chyba;
        });
}

}  // namespace ui
