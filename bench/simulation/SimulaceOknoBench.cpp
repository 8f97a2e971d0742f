// The continuous simulation at full speed in the real window, with a model of
// a million triangles drawn in the view (no head paths): the time a listing
// of 200,000 lines takes, and how soon Stop ends a run. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_simulation_window [lines] [repeats]
#include "gcode/KouleKruhy.h"
#include "platform/Dialogs.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/GKod.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A wavy sheet of 2 * 707^2 (about a million) triangles, 100 x 100 mm.
void ZapisModel(const std::string& soubor)
{
    const int n = 707;
    std::ofstream f(soubor, std::ios::binary);
    char hlavicka[80] = {};
    f.write(hlavicka, 80);
    const std::uint32_t pocet = 2u * n * n;
    f.write(reinterpret_cast<const char*>(&pocet), 4);
    auto bod = [&](int i, int j, float* out) {
        const float x = i * 100.0f / n, y = j * 100.0f / n;
        out[0] = x;
        out[1] = y;
        out[2] = 5 + 5 * std::sin(x / 7) * std::cos(y / 9);
    };
    std::vector<char> buf;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int t = 0; t < 2; ++t) {
                float v[12] = {};
                bod(i, j, v + 3);
                bod(i + 1, j + (t ? 1 : 0), v + 6);
                bod(i + (t ? 0 : 1), j + 1, v + 9);
                const char* p = reinterpret_cast<const char*>(v);
                buf.insert(buf.end(), p, p + 48);
                buf.push_back(0);
                buf.push_back(0);
            }
    f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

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

// Messages go to the standard error instead of a modal box.
class TBenchDialogs : public ui::TQtDialogs {
public:
    TBenchDialogs() : ui::TQtDialogs(nullptr) {}
    void Message(platform::TMsgKind, const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    bool Ask(const std::string&) override { return true; }
};

// CPU time of the whole process so far (all its threads), in seconds.
double CpuSekundy()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int radku = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int opakovani = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    QApplication app(argc, argv);

    // The window's own dialogs: its message processing and paint pacing.
    ui::TForm1 form({}, std::make_unique<TBenchDialogs>(), tmp.path().toStdString() + "/");
    form.resize(1280, 800);
    form.show();
    QElapsedTimer t;
    while (!form.isVisible() || t.isValid() == false) {
        t.start();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    // CPU while a paced run waits: 30 steps of 150 ms (speed 10), the view
    // holding only the simulation's lines; against a pause that only
    // processes messages until its end.
    {
        QString kratky;
        for (int i = 0; i < 30; ++i) kratky += QStringLiteral("G1 X%1 Y%2\n").arg(i).arg(i % 7);
        form.M_Gkod->SetText(kratky);
        form.NulujSimulaci();
        form.TB_Rychlost->setValue(10);
        double cpu0 = CpuSekundy();
        t.restart();
        form.TB_Sim->click();
        const double stena = double(t.elapsed()) / 1000, cpu = CpuSekundy() - cpu0;
        cpu0 = CpuSekundy();
        t.restart();
        while (t.elapsed() < qint64(stena * 1000)) QCoreApplication::processEvents();
        const double stena2 = double(t.elapsed()) / 1000, cpu2 = CpuSekundy() - cpu0;
        cpu0 = CpuSekundy();
        t.restart();
        form.Cekej(3000);
        const double stena3 = double(t.elapsed()) / 1000, cpu3 = CpuSekundy() - cpu0;
        std::printf("paced run (a frame each step): %.2f s, CPU %.3f s = %.1f %% of a core\n", stena, cpu,
                    100 * cpu / stena);
        std::printf("the pause alone (Cekej 3 s): %.1f %% of a core; a pause that only processes messages: "
                    "%.1f %% of a core\n", 100 * cpu3 / stena3, 100 * cpu2 / stena2);
        form.TB_SimZpet->click();
    }
    const std::string model = tmp.path().toStdString() + "/sheet.stl";
    ZapisModel(model);
    t.restart();
    form.NactiSTL(model);
    std::printf("model loaded in %.0f ms\n", double(t.elapsed()));
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    form.M_Gkod->SetText(Listing(radku));
    form.NulujSimulaci();
    form.TB_Rychlost->setValue(form.TB_Rychlost->maximum());

    std::vector<double> behy;
    for (int k = 0; k < opakovani; ++k) {
        const int snimky = form.SceneViewer->FramesRendered();
        t.restart();
        form.TB_Sim->click();
        behy.push_back(double(t.elapsed()) / 1000);
        std::printf("run of %d lines: %.2f s, %d frames\n", radku, behy.back(),
                    form.SceneViewer->FramesRendered() - snimky);
    }
    std::printf("median %.2f s (%.1f us per line)\n", Median(behy), Median(behy) * 1e6 / radku);

    // Stop at a moment the run does not know of, as a click would come,
    // each time from the start of the listing.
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
    if (zpozdeni.empty()) return 0;
    std::printf("stop median %.1f ms, max %.1f ms\n", Median(zpozdeni), *std::max_element(zpozdeni.begin(), zpozdeni.end()));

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
        t.restart();
        form.TB_SimBlok->click();
        form.TB_SimBlok->click();
        kroky.push_back(double(t.elapsed()));
    }
    std::printf("whole-layer step through %d lines: median %.0f ms\n", form.PrgMonIndexValue(), Median(kroky));
    form.TB_SimZpet->click();
    return 0;
}
