// The layer range on a print of 1,000 layers with 100 entries each (100,000
// line objects of 12 nodes): the time of one range update while the track
// bar is dragged across all layers in one-layer mode and in range mode, and
// the drawing that follows, with the bytes uploaded to the GPU on the way.
// Run under a display: xvfb-run -a bench/bench_layer_range
#include "platform/Dialogs.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct TStats {
    double median, max;
};

TStats Stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    ui::TForm1 form({}, std::make_unique<platform::TRecordingDialogs>(), tmp.path().toStdString() + "/");
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    constexpr int kLayers = 1000, kPerLayer = 100;
    for (int v = 1; v <= kLayers; ++v)
        for (int k = 0; k < kPerLayer; ++k) {
            auto* L = new scene::TLines(form.ModelCube);
            L->NodesAspect = scene::lnaInvisible;
            const float cx = static_cast<float>(k % 10) * 20, cy = static_cast<float>(k / 10) * 20, z = v * 0.2f;
            for (int m = 0; m < 12; ++m) L->AddNode(cx + 8 * std::cos(m * 0.571f), cy + 8 * std::sin(m * 0.571f), z);
            form.Lines.push_back({L, v, 1, z, 50});
        }
    form.P_Rezy->show();
    form.RB_RezyVseClick(&form);
    scene::TSceneViewer* viewer = form.SceneViewer;
    QElapsedTimer t;
    t.start();
    viewer->grabFramebuffer();
    std::printf("first frame (uploads every path): %.1f ms, %.1f MB\n", t.nsecsElapsed() / 1e6,
                viewer->UploadedBytes() / 1e6);
    const std::uint64_t uploaded = viewer->UploadedBytes();

    auto drag = [&](QRadioButton* mode, QSlider* bar, const char* name) {
        mode->click();
        std::vector<double> updates, frames;
        for (int pos = 1; pos <= kLayers; ++pos) {
            t.restart();
            bar->setValue(pos);  // the bar writes its box, the box updates the range
            updates.push_back(t.nsecsElapsed() / 1e3);
            if (pos % 50 == 0) {
                t.restart();
                viewer->grabFramebuffer();
                frames.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        const TStats u = Stats(updates), f = Stats(frames);
        std::printf("%s: range update median %.0f us (max %.0f us) over %d positions; frame median %.1f ms (max %.1f ms)\n",
                    name, u.median, u.max, kLayers, f.median, f.max);
    };
    form.TB_VrstvaDo->setValue(1);
    drag(form.RB_JedenRez, form.TB_VrstvaOd, "one layer, Od dragged");
    drag(form.RB_RezyOdDo, form.TB_VrstvaDo, "range 1..Do, Do dragged");
    form.RB_RezyVse->click();
    t.restart();
    viewer->grabFramebuffer();
    std::printf("all layers again: frame %.1f ms; bytes uploaded by the range changes: %llu\n", t.nsecsElapsed() / 1e6,
                static_cast<unsigned long long>(viewer->UploadedBytes() - uploaded));
    return 0;
}
