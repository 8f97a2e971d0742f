// The continuous simulation in the real, maximized window with a sphere of a
// million triangles drawn in the view (no head paths): what a paced run costs
// while it waits, the time a listing takes at full speed, how soon Stop ends
// a run, and how soon a click during a run shows its result on screen (a page
// tab, Stop's re-enabled run button). Run under Xvfb with a window manager:
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1; build/bench/bench_simulation_window [lines] [repeats]'
// With --sphere the listing is the sphere's own (sliced at 0.0167 mm and
// written as G-code in the window), the layer range is moved and the view
// orbited with its paths shown, and the clicks come over the run's whole
// length.
#include "gcode/KouleKruhy.h"
#include "window/OknoBench.h"

#include "platform/Dialogs.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/GKod.h"
#include "controls/RealEdit.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QElapsedTimer>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using bench::Median;

// The printer's listing of rings on 250 layers, cut or repeated to the length.
QString Listing(int radku)
{
    std::vector<core::TDraha> drahy;
    for (int v = 1; v <= 250; ++v) {
        core::TDraha d;
        d.G = 1;
        d.Vrstva = v;
        d.Z = 0.2 * v;
        for (int i = 0; i <= 1000; ++i) {
            const double a = 2 * std::numbers::pi * i / 1000;
            d.Uzly.push_back({float(50 + 20 * std::cos(a)), float(50 + 20 * std::sin(a)), float(d.Z)});
        }
        d.Delka = 2 * std::numbers::pi * 20;
        drahy.push_back(std::move(d));
    }
    const core::TTiskPar P = bench::Parametry(true, false);
    const std::string text = core::GenerujGKod(drahy, P, core::TGKodZdroj{{"G28"}, {"M30"}, "PLA", "x.stl"}).Text;
    QStringList radky = QString::fromStdString(text).split(QLatin1Char('\n'));
    QStringList vysledek;
    while (vysledek.size() < radku) vysledek += radky;
    vysledek = vysledek.mid(0, radku);
    return vysledek.join(QLatin1Char('\n'));
}

// CPU time of the whole process so far (all its threads, the renderer's
// included), in seconds.
double CpuSekundy()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The same of the calling thread alone (the window's, without the renderer's).
double CpuVlakna()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Lets the window finish what it has to draw.
void Usadit()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// One paced run from the reset: its time, the process's CPU over it in % of
// a core, and the frames of the view.
void TempoBehu(ui::TForm1& form, const char* co, const QString& text, int rychlost)
{
    form.M_Gkod->SetText(text);
    form.NulujSimulaci();
    form.TB_Rychlost->setValue(rychlost);
    Usadit();
    const int snimky = form.SceneViewer->FramesRendered();
    const double cpu0 = CpuSekundy(), vlakno0 = CpuVlakna();
    QElapsedTimer t;
    t.start();
    form.TB_Sim->click();
    const double stena = double(t.elapsed()) / 1000, cpu = CpuSekundy() - cpu0, vlakno = CpuVlakna() - vlakno0;
    std::printf("paced run, %s: %.2f s, %d frames, CPU %.1f %% of a core (the window's thread %.1f %%)\n", co, stena,
                form.SceneViewer->FramesRendered() - snimky, 100 * cpu / stena, 100 * vlakno / stena);
    form.TB_SimZpet->click();
}

// Notes when a widget is next painted with the condition met (after arming),
// and when that paint has been flushed to the screen: the next event after
// it.
class TNaObrazovce : public QObject {
public:
    TNaObrazovce(QWidget* w, std::function<bool()> kdy) : w_(w), kdy_(std::move(kdy)) { w->installEventFilter(this); }
    void Zamer(const QElapsedTimer* hodiny)
    {
        hodiny_ = hodiny;
        namalovano = zobrazeno = -1;
    }
    qint64 namalovano = -1, zobrazeno = -1;  // ns on the clock armed with

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == w_ && e->type() == QEvent::Paint && hodiny_ && namalovano < 0 && kdy_()) {
            namalovano = hodiny_->nsecsElapsed();
            QTimer::singleShot(0, this, [this] {
                if (hodiny_) zobrazeno = hodiny_->nsecsElapsed();
                hodiny_ = nullptr;
            });
        }
        return false;
    }

private:
    QWidget* w_;
    std::function<bool()> kdy_;
    const QElapsedTimer* hodiny_ = nullptr;
};

struct TKlik {
    double Ceka = 0;    // ms from the planned moment to the click's handling
    double Obraz = 0;   // ms from the planned moment to its result on screen
};

// Clicks at ms after the start of a full-speed run from the reset; false
// when the run was over before or the result never showed. The click
// happens when the window handles the timer, as it would handle the user's.
bool KlikBehemBehu(ui::TForm1& form, int ms, QWidget* kam, QPoint kde, TNaObrazovce& vysledek, TKlik& k)
{
    form.TB_SimZpet->click();
    form.PageControl->setCurrentWidget(form.TS_CAD);
    form.TB_Rychlost->setValue(form.TB_Rychlost->maximum());
    Usadit();
    vysledek.Zamer(nullptr);
    QElapsedTimer hodiny;
    qint64 kliknuto = -1;
    QTimer klik;
    klik.setSingleShot(true);
    klik.setTimerType(Qt::PreciseTimer);
    QObject::connect(&klik, &QTimer::timeout, &form, [&] {
        kliknuto = hodiny.nsecsElapsed();
        vysledek.Zamer(&hodiny);
        QTest::mouseClick(kam, Qt::LeftButton, {}, kde);
    });
    // Once the result is on screen, the run is stopped (unless the click did).
    QTimer konec;
    konec.setInterval(1);
    QObject::connect(&konec, &QTimer::timeout, &form, [&] {
        if (vysledek.zobrazeno >= 0 || (kliknuto >= 0 && hodiny.nsecsElapsed() - kliknuto > 10'000'000'000)) {
            form.TB_SimStop->click();
            konec.stop();
        }
    });
    klik.start(ms);
    konec.start();
    hodiny.start();
    form.TB_Sim->click();
    while (kliknuto >= 0 && vysledek.zobrazeno < 0 && hodiny.nsecsElapsed() - kliknuto < 10'000'000'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    konec.stop();
    if (kliknuto < 0 || vysledek.zobrazeno < 0) return false;
    k.Ceka = (double(kliknuto) - ms * 1e6) / 1e6;
    k.Obraz = (double(vysledek.zobrazeno) - ms * 1e6) / 1e6;
    return true;
}

void Klikani(ui::TForm1& form, const char* co, QWidget* kam, std::function<QPoint()> kde, TNaObrazovce& vysledek,
             const std::vector<int>& kdy = {300, 337, 374, 411, 448, 485, 522, 559, 596})
{
    std::vector<double> obraz, prace;
    for (int ms : kdy) {
        TKlik k;
        if (!KlikBehemBehu(form, ms, kam, kde(), vysledek, k)) {
            std::printf("%s: the run ended or nothing was shown\n", co);
            continue;
        }
        obraz.push_back(k.Obraz);
        prace.push_back(k.Obraz - k.Ceka);
        std::printf("%s at %d ms: on screen after %.1f ms (the click waited %.1f ms)\n", co, ms, k.Obraz, k.Ceka);
    }
    if (obraz.empty()) return;
    std::printf("%s: median %.1f ms, max %.1f ms; from the click's handling median %.1f ms\n", co, Median(obraz),
                *std::max_element(obraz.begin(), obraz.end()), Median(prace));
    form.PageControl->setCurrentWidget(form.TS_CAD);
}

}  // namespace

// Milliseconds from a change of the scene to its whole new picture on
// screen (a frame spends a bounded time on lines, the frames after it draw
// the rest), and the frames of it that drew the model again.
double DoObrazu(ui::TForm1& form, const std::function<void()>& zmena, int& modelu)
{
    scene::TSceneViewer* v = form.SceneViewer;
    const int snimky = v->FramesRendered();
    std::uint64_t trojuhelniky = v->MeshTrianglesDrawn();
    modelu = 0;
    const std::function<void()> pred = v->OnFrame;
    v->OnFrame = [&] {
        modelu += v->MeshTrianglesDrawn() > trojuhelniky;
        trojuhelniky = v->MeshTrianglesDrawn();
    };
    QElapsedTimer t;
    t.start();
    zmena();
    // A frame goes to the screen with the window's paint that drew it.
    while (v->FramesRendered() == snimky || v->LinesPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    v->OnFrame = pred;
    return ms;
}

// The layer range with the sphere and its paths shown: one layer moved
// along the model, then all layers again.
void RozsahVrstev(ui::TForm1& form)
{
    const int vrstev = form.TB_VrstvaOd->maximum();
    std::vector<double> jedna;
    int modelu = 0, celkem = 0;
    form.RB_JedenRez->click();
    Usadit();
    for (int i = 1; i <= 9; ++i) {
        const int vrstva = std::max(1, vrstev * i / 10);
        jedna.push_back(DoObrazu(form, [&] { form.TB_VrstvaOd->setValue(vrstva); }, modelu));
        celkem += modelu;
        Usadit();
    }
    std::printf("layer range, one layer moved (%d layers): new picture on screen median %.1f ms, max %.1f ms; "
                "%d frames drew the model\n", vrstev, Median(jedna), *std::max_element(jedna.begin(), jedna.end()),
                celkem);
    const double vse = DoObrazu(form, [&] { form.RB_RezyVse->click(); }, modelu);
    std::printf("layer range, all layers again: new picture on screen after %.1f ms; %d frames drew the model\n",
                vse, modelu);
    Usadit();
}

// The view orbited as a drag with the orbit's buttons does, the sphere and
// all its paths shown: each step's time to its picture on screen.
void Orbit(ui::TForm1& form)
{
    const int x = form.SceneViewer->width() / 2, y = form.SceneViewer->height() / 2;
    const core::TShiftState tlacitka = form.ParSWValue().Rotace;
    form.SceneViewerMouseMove(tlacitka, x, y);
    std::vector<double> kroky;
    int modelu = 0;
    for (int i = 1; i <= 20; ++i)
        kroky.push_back(DoObrazu(form, [&] { form.SceneViewerMouseMove(tlacitka, x + 4 * i, y + 2 * i); }, modelu));
    std::printf("orbit, sphere and paths shown: a step's picture on screen median %.1f ms, max %.1f ms\n",
                Median(kroky), *std::max_element(kroky.begin(), kroky.end()));
    Usadit();
}

// The sphere's own listing: sliced at 0.0167 mm (TolNC 0, lift 0.5 mm) and
// written as the printer's G-code (about 3,000,000 lines), the sphere shown
// again; the layer range, then clicks at moments spread over the full-speed
// run, its first 300 ms (the paths hidden) closely.
int Koule(ui::TForm1& form, const QString& dir)
{
    form.NactiSTL(bench::WriteSphere(dir));
    Usadit();
    for (auto [name, text] : {std::pair{"E_Tloustka", "0.0167"}, {"E_TolSTL", "0.01"}, {"E_ZdvihZ", "0.5"},
                              {"E_TolNC", "0"}, {"E_Dtrysky", "0.4"}, {"E_TlSteny", "0.5"}})
        form.Par->Edit(name)->setText(QString::fromLatin1(text));
    form.findChild<QCheckBox*>(QStringLiteral("CB_ProklObl"))->setChecked(false);
    form.TB_STLrezy->click();
    form.TB_NCkod->click();
    form.LB_Mesh->selectAll();
    form.TB_STLzobr->click();
    form.TB_Rychlost->setValue(form.TB_Rychlost->maximum());
    Usadit();
    std::printf("%zu head-path entries, %d listing lines\n", form.Drahy.size(), form.M_Gkod->LineCount());
    QElapsedTimer t;
    t.start();
    const int snimky = form.SceneViewer->FramesRendered();
    form.TB_Sim->click();
    const qint64 behMs = t.elapsed();
    std::printf("run: %.2f s, %d frames\n", double(behMs) / 1000, form.SceneViewer->FramesRendered() - snimky);
    RozsahVrstev(form);
    Orbit(form);
    std::vector<int> kdy;
    // The run's start, then on to its end.
    for (int ms = 0; ms < 300; ms += 25) kdy.push_back(ms);
    const int konec = std::max(400, int(behMs) - 100);
    for (int i = 0; i < 12; ++i) kdy.push_back(300 + (konec - 300) * i / 11);
    QTabBar* taby = form.PageControl->tabBar();
    TNaObrazovce stranka(form.TS_Nast3Dtisk, [] { return true; });
    Klikani(form, "page tab", taby, [&] { return taby->tabRect(form.PageControl->indexOf(form.TS_Nast3Dtisk)).center(); },
            stranka, kdy);
    TNaObrazovce tlacitko(form.TB_Sim, [&] { return form.TB_Sim->isEnabled(); });
    Klikani(form, "Stop to run button", form.TB_SimStop, [&] { return form.TB_SimStop->rect().center(); }, tlacitko,
            kdy);
    return 0;
}

int main(int argc, char** argv)
{
    const bool koule = argc > 1 && std::strcmp(argv[1], "--sphere") == 0;
    const int radku = argc > 1 && !koule ? std::atoi(argv[1]) : 1000000;
    const int opakovani = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    QApplication app(argc, argv);

    // The window's own dialogs: its message processing and paint pacing.
    ui::TForm1& form = *ui::CreateForms({}, std::make_unique<bench::TBenchDialogs>(true));
    form.showMaximized();
    while (form.SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Usadit();
    if (koule) return Koule(form, tmp.path());

    // What a paced run costs while it waits between its steps, the view
    // holding only the build area: 30 moves at 150 ms (speed 10), and 20
    // steps at 300 ms (speed 0) through lines that move nothing; against a
    // pause that only processes messages until its end.
    QString pohyby, nic;
    for (int i = 0; i < 30; ++i) pohyby += QStringLiteral("G1 X%1 Y%2\n").arg(i).arg(i % 7);
    for (int i = 0; i < 20; ++i) nic += QStringLiteral("M105\n");
    nic.chop(1);
    TempoBehu(form, "30 moves at speed 10", pohyby, 10);
    TempoBehu(form, "20 lines M105 at speed 0", nic, 0);
    {
        QElapsedTimer t;
        double cpu0 = CpuSekundy();
        t.start();
        form.Cekej(3000);
        const double stena = double(t.elapsed()) / 1000, cpu = CpuSekundy() - cpu0;
        cpu0 = CpuSekundy();
        t.restart();
        while (t.elapsed() < 3000) QCoreApplication::processEvents();
        const double stena2 = double(t.elapsed()) / 1000, cpu2 = CpuSekundy() - cpu0;
        std::printf("the pause alone (Cekej 3 s): %.1f %% of a core; a pause that only processes messages: "
                    "%.1f %% of a core\n", 100 * cpu / stena, 100 * cpu2 / stena2);
    }

    std::printf("model loaded to its frame in %.0f ms\n", bench::OpenToFrame(form, bench::WriteSphere(tmp.path())));
    Usadit();
    TempoBehu(form, "20 lines M105 at speed 0, sphere shown", nic, 0);
    TempoBehu(form, "30 moves at speed 10, sphere shown", pohyby, 10);

    form.M_Gkod->SetText(Listing(radku));
    form.NulujSimulaci();
    form.TB_Rychlost->setValue(form.TB_Rychlost->maximum());

    std::vector<double> behy;
    for (int k = 0; k < opakovani; ++k) {
        Usadit();
        const int snimky = form.SceneViewer->FramesRendered();
        QElapsedTimer t;
        t.start();
        form.TB_Sim->click();
        behy.push_back(double(t.elapsed()) / 1000);
        std::printf("run of %d lines: %.2f s, %d frames\n", radku, behy.back(),
                    form.SceneViewer->FramesRendered() - snimky);
    }
    if (!behy.empty()) std::printf("median %.2f s (%.1f us per line)\n", Median(behy), Median(behy) * 1e6 / radku);

    // Stop at a moment the run does not know of, as a click would come,
    // each time from the start of the listing: until the loop has ended.
    std::vector<double> zpozdeni;
    for (int k = 0; k < 9; ++k) {
        form.TB_SimZpet->click();
        QElapsedTimer hodiny;
        qint64 kliknuto = -1;
        const int za = 200 + 37 * k;
        QTimer stop;
        stop.setSingleShot(true);
        stop.setTimerType(Qt::PreciseTimer);
        QObject::connect(&stop, &QTimer::timeout, &form, [&] {
            kliknuto = hodiny.nsecsElapsed();
            form.TB_SimStop->click();
        });
        stop.start(za);
        hodiny.start();
        form.TB_Sim->click();
        const qint64 konec = hodiny.nsecsElapsed();
        if (kliknuto < 0) {
            std::printf("the run ended before the stop\n");
            continue;
        }
        // From the moment of the click: a busy window delays the click too.
        const double planovano = za * 1e6;
        zpozdeni.push_back((double(konec) - planovano) / 1e6);
        std::printf("stop after %.1f ms (the click waited %.1f ms)\n", zpozdeni.back(), (double(kliknuto) - planovano) / 1e6);
    }
    if (!zpozdeni.empty())
        std::printf("stop median %.1f ms, max %.1f ms\n", Median(zpozdeni),
                    *std::max_element(zpozdeni.begin(), zpozdeni.end()));

    // A user's click during the run, to the frame that shows its result: the
    // parameter page's tab, to the page on screen; Stop, to the run button
    // drawn enabled again.
    {
        QTabBar* taby = form.PageControl->tabBar();
        TNaObrazovce stranka(form.TS_Nast3Dtisk, [] { return true; });
        Klikani(form, "page tab", taby, [&] { return taby->tabRect(form.PageControl->indexOf(form.TS_Nast3Dtisk)).center(); },
                stranka);
        TNaObrazovce tlacitko(form.TB_Sim, [&] { return form.TB_Sim->isEnabled(); });
        Klikani(form, "Stop to run button", form.TB_SimStop, [&] { return form.TB_SimStop->rect().center(); }, tlacitko);
    }

    // One whole-layer step through a layer of 100,000 lines.
    QString vrstva = QStringLiteral("G0 X50 Y50 Z0.2\n");
    for (int i = 0; i < 100000; ++i)
        vrstva += QStringLiteral("G1 X%1 Y%2 E%3\n").arg(50 + 20 * std::cos(i * 0.001), 0, 'f', 3)
                      .arg(50 + 20 * std::sin(i * 0.001), 0, 'f', 3).arg(i * 0.01, 0, 'f', 5);
    vrstva += QStringLiteral("G0 Z0.4");
    form.M_Gkod->SetText(vrstva);
    form.NulujSimulaci();
    form.CB_CelaVrstva->setChecked(true);
    std::vector<double> kroky;
    for (int k = 0; k < 5; ++k) {
        form.TB_SimZpet->click();
        QElapsedTimer t;
        t.start();
        form.TB_SimBlok->click();
        form.TB_SimBlok->click();
        kroky.push_back(double(t.elapsed()));
    }
    std::printf("whole-layer step through %d lines: median %.0f ms\n", form.PrgMonIndexValue(), Median(kroky));
    form.TB_SimZpet->click();
    return 0;
}
