// The G-code commands in the main window, maximized under Xvfb, against the
// same core call without a window, on the head paths of a 1,000,000-triangle
// sphere: about 1,000,000 listing lines (0.05 mm layers) and about 3,000,000
// (0.0167 mm), TolNC 0, arcs off, then the printer dialect with arcs on
// (segment ratio 1.1, fit error 0.1 mm, radius 999.9 mm: each layer's circle
// becomes two arcs, about 8,500 and 26,400 lines).
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_gkod_window [runs [job [dialect]]]
// job is 1M or 3M, dialect printer, oktra or printer+arcs; without them all run.
// "command" is the click until it returns; "shown" goes on until the window
// has painted what the command left (the listing, the status line, the view).
#include "OknoBench.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Oktra.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "controls/RealEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bench::Median;
using bench::TBenchDialogs;
using bench::WriteSphere;

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void Par(ui::TForm1& form, const char* name, const char* text) { form.Par->Edit(name)->setText(QString::fromLatin1(text)); }

// Notes when the last paint of any window ended.
class TApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        const qint64 t0 = clock.nsecsElapsed();
        const bool r = QApplication::notify(o, e);
        if (type == QEvent::Paint || type == QEvent::UpdateRequest) {
            lastPaint = clock.nsecsElapsed();
            // The view's and the listing's own paints, without the window's
            // composition around them.
            if (type == QEvent::Paint && o == view) viewNs += lastPaint - t0;
            if (type == QEvent::Paint && o == listing) listingNs += lastPaint - t0;
        }
        return r;
    }
    QElapsedTimer clock;
    qint64 lastPaint = 0;
    QObject *view = nullptr, *listing = nullptr;
    qint64 viewNs = 0, listingNs = 0;
};

// Events until no window has painted for quietMs (what a user waits for);
// returns the clock at the end of the last paint.
qint64 Settle(TApp& app, int quietMs = 300)
{
    const qint64 from = app.clock.nsecsElapsed();
    app.lastPaint = from;
    while ((app.clock.nsecsElapsed() - app.lastPaint) / 1000000 < quietMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return app.lastPaint;
}

// Until the view has drawn a frame after `before` (or two seconds passed).
void WaitFrame(ui::TForm1& form, int before)
{
    QElapsedTimer wait;
    wait.start();
    while (form.SceneViewer->FramesRendered() == before && wait.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo)
{
    std::vector<std::string> lines;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    return lines;
}

// Blocks that are arcs: lines with a G02 or G03 word.
size_t ArcBlocks(const std::string& listing)
{
    size_t n = 0;
    for (size_t at = 0; at < listing.size();) {
        const size_t end = std::min(listing.find('\n', at), listing.size());
        const std::string_view line(listing.data() + at, end - at);
        n += line.find("G02 ") != std::string_view::npos || line.find("G03 ") != std::string_view::npos;
        at = end + 1;
    }
    return n;
}

struct TDialekt {
    const char* name;
    bool oktra;
    bool arcs;
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string onlyJob = argc > 2 ? argv[2] : "", onlyDialect = argc > 3 ? argv[3] : "";
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    TApp app(argc, argv);
    app.clock.start();
    const std::string file = WriteSphere(tmp.path());

    ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>());
    form->showMaximized();
    while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    form->NactiSTL(file);
    Settle(app);
    app.view = form->SceneViewer;
    app.listing = form->M_Gkod->viewport();

    const struct {
        const char* layer;
        const char* label;
    } jobs[] = {{"0.05", "1M"}, {"0.0167", "3M"}};
    const TDialekt dialects[] = {{"printer", false, false}, {"oktra", true, false}, {"printer+arcs", false, true}};
    for (const auto& job : jobs) {
        if (!onlyJob.empty() && onlyJob != job.label) continue;
        Par(*form, "E_Tloustka", job.layer);
        Par(*form, "E_TolSTL", "0.01");
        Par(*form, "E_TolNC", "0");
        Par(*form, "E_ZdvihZ", "0.5");
        Par(*form, "E_Dmat", "1.75");
        Par(*form, "E_Dtrysky", "0.4");
        Par(*form, "E_TlSteny", "0.45");
        // A first start's arc limits fit no arc (segment ratio 1): the
        // profiles' usual ones.
        Par(*form, "E_PomerUsec", "1.1");
        Par(*form, "E_MaxChybKr", "0.1");
        Par(*form, "E_MaxRadius", "999.9");
        // Slicing a job this size in a painting window is not what is measured
        // here: it runs while the window is hidden, and the window is shown
        // again with the finished paths before the G-code commands.
        form->hide();
        QApplication::processEvents();
        form->TB_STLrezy->click();
        form->showMaximized();
        {
            const int f = form->SceneViewer->FramesRendered();
            WaitFrame(*form, f);
        }
        Settle(app);
        for (const TDialekt& dia : dialects) {
            if (!onlyDialect.empty() && onlyDialect != dia.name) continue;
            form->findChild<QCheckBox*>(QStringLiteral("CB_ProklObl"))->setChecked(dia.arcs);
            QToolButton* button = dia.oktra ? form->TB_NC_Oktra : form->TB_NCkod;
            std::vector<double> command, shown, headless, viewPaint, listingPaint;
            int frames = 0, framesAfter = 0;
            size_t lines = 0, arcs = 0;
            bool same = true;
            for (int run = 0; run < runs; ++run) {
                Settle(app);
                const qint64 start = app.clock.nsecsElapsed();
                const int f0 = form->SceneViewer->FramesRendered();
                QElapsedTimer t;
                t.start();
                button->click();
                command.push_back(Ms(t));
                frames = form->SceneViewer->FramesRendered() - f0;
                app.viewNs = app.listingNs = 0;
                shown.push_back(double(Settle(app) - start) / 1e6);
                viewPaint.push_back(double(app.viewNs) / 1e6);
                listingPaint.push_back(double(app.listingNs) / 1e6);
                framesAfter = form->SceneViewer->FramesRendered() - f0 - frames;

                // The core call of the pipeline driver's G-code step on the
                // window's own head paths and parameters.
                const std::string listing = form->M_Gkod->TextUtf8();
                t.restart();
                core::TGKodVysledek r;
                if (dia.oktra) {
                    r = core::GenerujOktra(form->Drahy, form->TiskPar(), form->OpenDialog.FileName);
                } else {
                    core::TGKodZdroj zdroj;
                    zdroj.StartNC = MemoLines(form->Par->M_StartNC);
                    zdroj.KonecNC = MemoLines(form->Par->M_KonecNC);
                    zdroj.Profil = form->CB_Profily->currentText().toStdString();
                    zdroj.Soubor = form->OpenDialog.FileName;
                    r = core::GenerujGKod(form->Drahy, form->TiskPar(), zdroj);
                }
                headless.push_back(Ms(t));
                same = same && r.Text == listing;
                lines = static_cast<size_t>(form->M_Gkod->LineCount());
                arcs = ArcBlocks(listing);
            }
            std::printf("%s %-13s %8zu lines, %zu arc blocks: window command %6.0f ms, shown %6.0f ms (view frames: %d during the command, %d after, "
                        "view paint %.0f ms, listing paint %.0f ms); "
                        "headless %6.0f ms; ratio %.2f (shown %.2f)%s\n",
                        job.label, dia.name, lines, arcs, Median(command), Median(shown), frames, framesAfter, Median(viewPaint), Median(listingPaint), Median(headless),
                        Median(command) / std::max(Median(headless), 1e-9),
                        Median(shown) / std::max(Median(headless), 1e-9), same ? "" : "  LISTINGS DIFFER");
            std::fflush(stdout);
        }
    }
    form->close();
    QApplication::processEvents();
    return 0;
}
