// Pixels of a grabbed frame of the 3D view: how many show the grid over a
// flat quadrilateral face and around it.
#pragma once

#include "scene/gl/SceneViewer.h"

#include <QImage>
#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

// The grid's grey (0.5), apart from the silver background and coloured faces.
inline bool IsGridGrey(QRgb p)
{
    return std::abs(qRed(p) - qGreen(p)) <= 8 && std::abs(qGreen(p) - qBlue(p)) <= 8 && qRed(p) >= 100 &&
           qRed(p) <= 160;
}

struct TGridPixels {
    int Face = 0;        // pixels more than 4 pixels inside the face
    int GridOnFace = 0;  // of them those of the grid's grey
    int GridAround = 0;  // grid pixels more than 4 pixels outside it
};

// The face is given by its corners in order, in world coordinates.
inline TGridPixels CountGridPixels(const scene::TSceneViewer& v, const QImage& img,
                                   const std::array<scene::TVector3f, 4>& corners)
{
    std::array<QPointF, 4> q;
    for (int k = 0; k < 4; ++k) {
        const scene::TVector3f s = v.WorldToScreen(corners[k]);
        q[k] = QPointF(s.X, v.height() - s.Y);
    }
    auto cross = [](QPointF a, QPointF b, QPointF p) {
        return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    };
    const double turn = cross(q[0], q[1], q[2]) < 0 ? -1 : 1;
    // The smallest signed distance of p from the edges, positive inside.
    auto inside = [&](QPointF p) {
        double least = 1e30;
        for (int i = 0; i < 4; ++i) {
            const QPointF a = q[i], b = q[(i + 1) % 4];
            least = std::min(least, turn * cross(a, b, p) / std::hypot(b.x() - a.x(), b.y() - a.y()));
        }
        return least;
    };
    TGridPixels n;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double d = inside(QPointF(x + 0.5, y + 0.5));
            const bool grid = IsGridGrey(img.pixel(x, y));
            if (d > 4) {
                ++n.Face;
                n.GridOnFace += grid;
            } else if (d < -4) {
                n.GridAround += grid;
            }
        }
    return n;
}
