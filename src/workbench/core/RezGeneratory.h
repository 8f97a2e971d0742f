// Generated solids for exercising and measuring the slicing core: boxes,
// cylinders and spheres as triangle soups, and a placement applied to their
// vertices in single precision the way the window maps them.
#pragma once

#include "workbench/core/Rez.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace core::generatory {

inline void Trojuhelnik(TRezObjekt& o, TBod3f a, TBod3f b, TBod3f c)
{
    o.Vertices.push_back(a);
    o.Vertices.push_back(b);
    o.Vertices.push_back(c);
}

// Box of the vertices.
inline void SpoctiBox(TRezTeleso& t)
{
    const float inf = std::numeric_limits<float>::infinity();
    t.Min = {inf, inf, inf};
    t.Max = {-inf, -inf, -inf};
    for (const TRezObjekt& o : t.MeshObjects)
        for (const TBod3f& v : o.Vertices) {
            t.Min = {std::min(t.Min.X, v.X), std::min(t.Min.Y, v.Y), std::min(t.Min.Z, v.Z)};
            t.Max = {std::max(t.Max.X, v.X), std::max(t.Max.Y, v.Y), std::max(t.Max.Z, v.Z)};
        }
}

inline TRezTeleso Teleso(TRezObjekt o)
{
    TRezTeleso t;
    t.Stavet = true;
    t.MeshObjects.push_back(std::move(o));
    SpoctiBox(t);
    return t;
}

// An axis-aligned box, two triangles per face, outward normals.
inline TRezTeleso Kvadr(float x0, float y0, float z0, float x1, float y1, float z1)
{
    TRezObjekt o;
    auto ctyruhelnik = [&](TBod3f a, TBod3f b, TBod3f c, TBod3f d) {
        Trojuhelnik(o, a, b, c);
        Trojuhelnik(o, a, c, d);
    };
    const TBod3f p000{x0, y0, z0}, p100{x1, y0, z0}, p110{x1, y1, z0}, p010{x0, y1, z0};
    const TBod3f p001{x0, y0, z1}, p101{x1, y0, z1}, p111{x1, y1, z1}, p011{x0, y1, z1};
    ctyruhelnik(p000, p010, p110, p100);  // bottom
    ctyruhelnik(p001, p101, p111, p011);  // top
    ctyruhelnik(p000, p100, p101, p001);  // front
    ctyruhelnik(p100, p110, p111, p101);  // right
    ctyruhelnik(p110, p010, p011, p111);  // back
    ctyruhelnik(p010, p000, p001, p011);  // left
    return Teleso(std::move(o));
}

// A closed cylinder with `segmenty` sides and `patra` storeys of side quads.
inline TRezTeleso Valec(float cx, float cy, float r, float z0, float z1, int segmenty, int patra = 1)
{
    TRezObjekt o;
    auto bod = [&](int i, int k) {
        const double a = 2 * std::numbers::pi * i / segmenty;
        const float z = k == patra ? z1 : static_cast<float>(z0 + (static_cast<double>(z1) - z0) * k / patra);
        return TBod3f{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)), z};
    };
    for (int i = 0; i < segmenty; ++i) {
        const int i2 = (i + 1) % segmenty;
        Trojuhelnik(o, TBod3f{cx, cy, z0}, bod(i2, 0), bod(i, 0));
        Trojuhelnik(o, TBod3f{cx, cy, z1}, bod(i, patra), bod(i2, patra));
        for (int k = 0; k < patra; ++k) {
            Trojuhelnik(o, bod(i, k), bod(i2, k), bod(i2, k + 1));
            Trojuhelnik(o, bod(i, k), bod(i2, k + 1), bod(i, k + 1));
        }
    }
    return Teleso(std::move(o));
}

// A latitude-longitude sphere of 2 * rovnobezky * poledniky triangles (less
// the degenerate ones at the poles, which are kept as they come).
inline TRezTeleso Koule(float cx, float cy, float cz, float r, int rovnobezky, int poledniky)
{
    TRezObjekt o;
    o.Vertices.reserve(static_cast<size_t>(rovnobezky) * poledniky * 6);
    auto bod = [&](int i, int k) {
        const double th = std::numbers::pi * i / rovnobezky;
        const double ph = 2 * std::numbers::pi * (k % poledniky) / poledniky;
        return TBod3f{static_cast<float>(cx + r * std::sin(th) * std::cos(ph)),
                      static_cast<float>(cy + r * std::sin(th) * std::sin(ph)),
                      static_cast<float>(cz - r * std::cos(th))};
    };
    for (int i = 0; i < rovnobezky; ++i)
        for (int k = 0; k < poledniky; ++k) {
            Trojuhelnik(o, bod(i, k), bod(i, k + 1), bod(i + 1, k + 1));
            Trojuhelnik(o, bod(i, k), bod(i + 1, k + 1), bod(i + 1, k));
        }
    return Teleso(std::move(o));
}

// Rotation about X, Y, Z (degrees, in that order), scale, then shift; every
// vertex and the eight corners of the former box in single precision, as the
// window's quick box does.
inline void Umisti(TRezTeleso& t, float rx, float ry, float rz, float sx, float sy, float sz, float px,
                   float py, float pz)
{
    const float a = static_cast<float>(std::numbers::pi * rx / 180), b = static_cast<float>(std::numbers::pi * ry / 180),
                c = static_cast<float>(std::numbers::pi * rz / 180);
    auto map = [&](TBod3f v) {
        float x = v.X, y = v.Y, z = v.Z;
        float y1 = y * std::cos(a) - z * std::sin(a), z1 = y * std::sin(a) + z * std::cos(a);
        y = y1;
        z = z1;
        float x2 = x * std::cos(b) + z * std::sin(b), z2 = -x * std::sin(b) + z * std::cos(b);
        x = x2;
        z = z2;
        float x3 = x * std::cos(c) - y * std::sin(c), y3 = x * std::sin(c) + y * std::cos(c);
        return TBod3f{x3 * sx + px, y3 * sy + py, z2 * sz + pz};
    };
    const TBod3f lo = t.Min, hi = t.Max;
    for (TRezObjekt& o : t.MeshObjects)
        for (TBod3f& v : o.Vertices) v = map(v);
    const float inf = std::numeric_limits<float>::infinity();
    t.Min = {inf, inf, inf};
    t.Max = {-inf, -inf, -inf};
    for (int i = 0; i < 8; ++i) {
        const TBod3f r = map(TBod3f{(i & 1) ? hi.X : lo.X, (i & 2) ? hi.Y : lo.Y, (i & 4) ? hi.Z : lo.Z});
        t.Min = {std::min(t.Min.X, r.X), std::min(t.Min.Y, r.Y), std::min(t.Min.Z, r.Z)};
        t.Max = {std::max(t.Max.X, r.X), std::max(t.Max.Y, r.Y), std::max(t.Max.Z, r.Z)};
    }
}

}  // namespace core::generatory
