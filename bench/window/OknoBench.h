// What the window benchmarks share: a dialogs seam that never blocks, the
// models written as binary STL, the time to a model's first frame, medians.
#pragma once

#include "scene/gl/SceneViewer.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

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

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
