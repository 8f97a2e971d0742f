// What the window benchmarks share: a dialogs seam that never blocks, the
// models written as binary STL, the time to a model's first frame, medians.
#pragma once

#include "scene/gl/SceneViewer.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QString>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Messages go to the standard error (or nowhere) instead of a modal box.
class TBenchDialogs : public ui::TQtDialogs {
public:
    explicit TBenchDialogs(bool quiet = false) : ui::TQtDialogs(nullptr), quiet_(quiet) {}
    void Message(platform::TMsgKind, const std::string& text) override
    {
        if (!quiet_) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool Ask(const std::string&) override { return true; }

private:
    bool quiet_;
};

inline std::string WriteStl(const core::TRezTeleso& t, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    char header[80] = "bench";
    out.write(header, 80);
    std::uint32_t n = 0;
    for (const core::TRezObjekt& o : t.MeshObjects) n += static_cast<std::uint32_t>(o.Vertices.size() / 3);
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (const core::TRezObjekt& o : t.MeshObjects)
        for (size_t i = 0; i + 2 < o.Vertices.size(); i += 3) {
            char rec[50] = {};
            for (int k = 0; k < 3; ++k) {
                const float v[3] = {o.Vertices[i + k].X, o.Vertices[i + k].Y, o.Vertices[i + k].Z};
                std::memcpy(rec + 12 + 12 * k, v, 12);
            }
            out.write(rec, 50);
        }
    return path;
}

// The slicing benchmark's sphere: 50 mm, 500 parallels, 1,000 meridians,
// 1,000,000 triangles and 1,000 nodes per layer.
inline std::string WriteSphere(const QString& dir)
{
    return WriteStl(core::generatory::Koule(100, 100, 25, 25, 500, 1000), (dir + "/koule.stl").toStdString());
}

// Milliseconds from loading the file to the view's next frame.
inline double OpenToFrame(ui::TForm1& form, const std::string& file)
{
    QElapsedTimer t;
    t.start();
    const int before = form.SceneViewer->FramesRendered();
    form.NactiSTL(file);
    while (form.SceneViewer->FramesRendered() == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return double(t.nsecsElapsed()) / 1e6;
}

// Saves the parameter page as the profile "Bench" in the settings file of
// the user's application-data folder, for the driver; returns that file.
inline std::string SaveBenchProfile(ui::TForm1& form)
{
    if (!form.RB_AppData->isChecked()) form.RB_AppData->click();
    form.CB_Profily->setEditText(QStringLiteral("Bench"));
    form.SB_UlozParClick();
    std::string path;
    form.CestaNastaveni(true, path);
    return path;
}

// One whole-process run of the pipeline driver beside the benchmark
// (morvelan-pipeline) on the profile "Bench" of the settings file and the
// model, its listing thrown away: wall milliseconds and peak resident bytes,
// a negative time when it failed or is not there. GNU time starts it and
// tells its peak: a child started from this process directly would count
// this process's pages as its own until it runs the driver.
struct TDriverRun {
    double Ms = -1;
    double PeakBytes = 0;
};

inline TDriverRun RunDriver(const std::string& settings, const std::string& model)
{
    const std::string program = (QCoreApplication::applicationDirPath() + QStringLiteral("/morvelan-pipeline")).toStdString();
    const std::string peakFile = settings + ".peak";
    std::string args[] = {"/usr/bin/time", "-f", "%M", "-o", peakFile, program, "--profile", settings,
                          "--section", "Bench", "-o", "/dev/null", model};
    char* argv[std::size(args) + 1] = {};
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::ifstream in(peakFile);
    double kb = 0;
    if (!(in >> kb)) return {};
    return {ms, kb * 1024};
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
