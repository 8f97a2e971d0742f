// Frames per second of the viewer for a mesh of 1,000,000 triangles plus
// 30,000 path lines of 41 nodes (1.2 million nodes). Run under Xvfb:
//   xvfb-run -a bench/bench_scene_viewer [mesh|lines] [plain]   (SPHERE=1: the mesh is a sphere)
//   xvfb-run -a bench/bench_scene_viewer shot OUT.png           (the path looks, for comparing pictures)
//   xvfb-run -a bench/bench_scene_viewer layers                 (a sphere's 6,000 rings of 1,000 nodes on
//                                                                it hidden and shown: time, frames, mesh draws)
#include "scene/gl/SceneViewer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace scene;
    TScene sc;
    auto* model = sc.Objects().AddNewChild<TDummyCube>();
    auto* cameraCube = sc.Objects().AddNewChild<TDummyCube>();
    auto* cam = cameraCube->AddNewChild<TCamera>();
    auto* target = cameraCube->AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    cam->DepthOfView = 1000000;

    // A wavy sheet of 1M triangles, 100 x 100 mm.
    auto* mesh = model->AddNewChild<TFreeForm>();
    auto* mo = TMeshObject::CreateOwned(mesh->MeshObjects);
    const int n = 707;  // 2 * 707^2 ~ 1M triangles
    mo->Vertices.SetCapacity(6 * n * n);
    auto p = [&](int i, int j) {
        float x = i * 100.0f / n, y = j * 100.0f / n;
        return TVector3f{x, y, 5 * std::sin(x / 7) * std::cos(y / 9)};
    };
    // The layers' rings lie on the sphere: what they show then leaves the
    // scene's box, and so the depth range, as it was.
    if (getenv("SPHERE") || (argc > 1 && std::string(argv[1]) == "layers")) {
        auto q = [&](int i, int k) {
            const float th = 3.14159265f * i / 500, ph = 6.2831853f * (k % 1000) / 1000;
            return TVector3f{50 + 40 * std::sin(th) * std::cos(ph), 50 + 40 * std::sin(th) * std::sin(ph), 40 - 40 * std::cos(th)};
        };
        for (int i = 0; i < 500; ++i)
            for (int k = 0; k < 1000; ++k) {
                mo->Vertices.Add(q(i, k), q(i, k + 1), q(i + 1, k + 1));
                mo->Vertices.Add(q(i, k), q(i + 1, k + 1), q(i + 1, k));
            }
    } else
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            mo->Vertices.Add(p(i, j), p(i + 1, j), p(i + 1, j + 1));
            mo->Vertices.Add(p(i, j), p(i + 1, j + 1), p(i, j + 1));
        }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 100);
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool lines = mode != "mesh" && mode != "shot" && mode != "layers";
    const bool meshOn = !(argc > 1 && std::string(argv[1]) == "lines");
    mesh->Visible = meshOn;
    const bool plain = argc > 2 && mode != "shot";
    for (int k = 0; lines && k < 30000; ++k) {
        auto* l = model->AddNewChild<TLines>();
        l->NodesAspect = lnaInvisible;
        l->LineColor = k % 2 ? TColorVector{0.5f, 0.5f, 0.5f, 1} : TColorVector{1, 0, 0, 1};
        l->LinePattern = k % 2 && !plain ? 0x0F0F : 0xFFFF;
        l->LineWidth = k % 2 || plain ? 1 : 2;
        // Contour-like paths: rings of 40 nodes, 300 per layer.
        const float cx = u(rng), cy = u(rng), r = 2 + u(rng) / 20, z = 0.2f * (k / 300);
        for (int m = 0; m <= 40; ++m)
            l->AddNode(cx + r * std::cos(m * 0.157f), cy + r * std::sin(m * 0.157f), z);
    }

    if (argc > 2 && mode == "shot") {
        // The path looks, large: print (red, solid, 2), travel (grey, $0F0F,
        // 1), and the simulation's printing (black, solid, 10) and travel
        // (black, $0F0F, 1) lines.
        mesh->Visible = false;
        struct TLook {
            TColorVector Color;
            std::uint16_t Pattern;
            float Width;
        } looks[] = {{{1, 0, 0, 1}, 0xFFFF, 2},
                     {{0.5f, 0.5f, 0.5f, 1}, 0x0F0F, 1},
                     {{0, 0, 0, 1}, 0xFFFF, 10},
                     {{0, 0, 0, 1}, 0x0F0F, 1}};
        for (int k = 0; k < 4; ++k) {
            auto* l = model->AddNewChild<TLines>();
            l->NodesAspect = lnaInvisible;
            l->LineColor = looks[k].Color;
            l->LinePattern = looks[k].Pattern;
            l->LineWidth = looks[k].Width;
            const float y = 20 + 18 * k;
            l->AddNode(10, y, 0);
            l->AddNode(60, y, 0);
            l->AddNode(75, y + 12, 0);
            l->AddNode(90, y + 12, 0);
        }
    }
    TSceneViewer v;
    v.SetScene(&sc);
    v.SetCamera(cam);
    v.resize(1024, 768);
    cam->CameraStyle = csOrthogonal;
    cam->FocalLength = 768 / 150.0f * 0.05f;
    target->SetPosition(50, 50, 0);
    cam->SetPosition(TVector3f{50, 50, 0} + TVector3f{-10000, -20000, 7071.06781f});
    cam->SetDirection({0, 1, 0});
    cam->SetUp({0, 0, 1});
    v.show();
    if (argc > 2 && mode == "shot") {
        cam->SetPosition(TVector3f{50, 50, 10000});
        cam->SetDirection({0, 0, -1});
        cam->SetUp({0, 1, 0});
        cam->FocalLength = 768 / 100.0f * 0.05f;
        v.grabFramebuffer().save(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    if (mode == "layers") {
        // Paths of a sphere sliced finely over the model: 6,000 layers of a
        // ring of 1,000 nodes, hidden and shown as the simulation and the
        // layer range do.
        std::vector<TLines*> rings;
        for (int k = 0; k < 6000; ++k) {
            auto* l = model->AddNewChild<TLines>();
            l->NodesAspect = lnaInvisible;
            l->LineColor = TColorVector{1, 0, 0, 1};
            l->LineWidth = 2;
            const float z = 80.0f * k / 6000, r = 40 * std::sqrt(std::max(0.0f, 1 - (z - 40) * (z - 40) / 1600));
            for (int m = 0; m <= 1000; ++m)
                l->AddNode(50 + r * std::cos(m * 0.00628318f), 50 + r * std::sin(m * 0.00628318f), z);
            rings.push_back(l);
        }
        auto settle = [&] {
            QElapsedTimer c;
            c.start();
            int n = 0;
            do {
                v.grabFramebuffer();
                ++n;
            } while (v.LinesPending());
            return std::pair{double(c.nsecsElapsed()) / 1e6, n};
        };
        auto [up, upFrames] = settle();
        std::printf("first picture (uploads): %.0f ms in %d frames\n", up, upFrames);
        for (int round = 0; round < 3; ++round) {
            for (TLines* l : rings) l->Visible = false;
            const std::uint64_t tri = v.MeshTrianglesDrawn();
            auto [hide, hideFrames] = settle();
            for (TLines* l : rings) l->Visible = true;
            auto [show, showFrames] = settle();
            for (std::size_t k = 0; k < rings.size(); ++k) rings[k]->Visible = k == rings.size() / 2;
            auto [one, oneFrames] = settle();
            for (TLines* l : rings) l->Visible = true;
            settle();
            std::printf("paths hidden: %.1f ms (%d frames); shown: %.1f ms (%d frames); one layer: %.1f ms (%d frames); "
                        "mesh drawn %llu times\n", hide, hideFrames, show, showFrames, one, oneFrames,
                        static_cast<unsigned long long>((v.MeshTrianglesDrawn() - tri) / mo->Vertices.Count() * 3));
        }
        return 0;
    }
    QElapsedTimer t;
    t.start();
    v.grabFramebuffer();  // first frame uploads the buffers
    std::printf("first frame (upload) %.0f ms\n", double(t.elapsed()));
    const int frames = 20;
    t.restart();
    for (int i = 0; i < frames; ++i) {
        cam->MoveAroundTarget(0, 2);
        v.grabFramebuffer();
    }
    const double ms = double(t.elapsed()) / frames;
    std::printf("%d frames, %.1f ms per frame, %.1f fps\n", frames, ms, 1000.0 / ms);
    return 0;
}
