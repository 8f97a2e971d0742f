/*
 * Turns mouse input into viewer actions: it matches key states against configured sets, casts a
 * pick ray to find the nearest model hit, and maps drags to pans and orbits. The ray is tested
 * against each model's corner box before the mesh's own ray cast. A pan converts the camera target
 * to window coordinates and back at the same depth in double precision, and PosunPohled moves
 * target and camera by the result.
 */
#include "workbench/core/Mys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

using scene::TVector3f;

bool Shoduje(TShiftState S, TShiftState Sada)
{
    // An empty set never matches, so an unassigned action cannot fire; otherwise the states must
    // be equal, and one extra key spoils the match.
    return !Sada.Empty() && S == Sada;
}

bool JeVyber(TShiftState S, TShiftState VyberMesh)
{
    TShiftState bezCtrl = VyberMesh;
    bezCtrl.Exclude(TShiftMember::ssCtrl);
    // A selection set holding Ctrl also matches the same state without Ctrl.
    return Shoduje(S, VyberMesh) || Shoduje(S, bezCtrl);
}

TAkceTazeni AkceTazeni(TShiftState S, const TParSW& ParSW)
{
    return {Shoduje(S, ParSW.PosunMesh), Shoduje(S, ParSW.Posun), Shoduje(S, ParSW.Rotace)};
}

TPaprsek PaprsekVyberu(const scene::TViewerBuffer& B, int X, int Y)
{
    // The conversions count window Y upward from the bottom edge.
    const float x = static_cast<float>(X), y = static_cast<float>(B.Height - Y);
    TPaprsek p;
    if (B.Camera && B.Camera->CameraStyle == scene::csOrthogonal) {
        p.Start = B.OrthoScreenToWorld(x, y);
        // In an orthogonal view all rays are parallel: each starts at the pixel's world point and
        // runs from camera toward target.
        p.Smer = B.Camera->TargetPosition() - B.Camera->AbsolutePosition();
    } else {
        p.Start = B.Camera ? B.Camera->AbsolutePosition() : TVector3f{};
        p.Smer = B.ScreenToVector(x, y);
    }
    p.Smer = scene::VectorNormalize(p.Smer);
    return p;
}

bool PaprsekProtinaBox(const TPaprsek& P, const TVector4f& Min, const TVector4f& Max)
{
    // t0 starts at 0, so only the part ahead of Start counts, and a Start inside the box is a hit.
    double t0 = 0, t1 = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a) {
        // A little slack, so that faces lying on the box still count after
        // the rounding of the transforms.
        const double slack = 1e-4 * (std::abs(double(Min[a])) + std::abs(double(Max[a])) + 1.0);
        const double lo = double(Min[a]) - slack, hi = double(Max[a]) + slack;
        if (!(lo <= hi)) return false;
        const double o = P.Start[a], d = P.Smer[a];
        // A ray parallel to this slab hits only if its start lies inside it.
        if (d == 0) {
            if (o < lo || o > hi) return false;
            continue;
        }
        // The ray is inside this axis's slab between ta and tb; the three intervals intersected to
        // nothing means a miss.
        double ta = (lo - o) / d, tb = (hi - o) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

TZasah NejblizsiZasah(const TMeshList& MeshList, const TPaprsek& P)
{
    TZasah best;
    best.Vzdalenost = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < MeshList.size(); ++i) {
        TMesh& m = *MeshList[i];
        if (!m.Mesh) continue;
        // The quick box encloses the placed mesh; most misses end here.
        TVector4f mn, mx;
        MeshMinMax(m, mn, mx, true, false, false);
        if (!PaprsekProtinaBox(P, mn, mx)) continue;
        TVector3f hit;
        if (!m.Mesh->RayCastIntersect(P.Start, P.Smer, &hit)) continue;
        const float d = scene::VectorLength(hit - P.Start);
        // Strict less keeps the earlier model on equal distance.
        if (d < best.Vzdalenost) {
            best.Index = static_cast<int>(i);
            best.Vzdalenost = d;
            best.Bod = hit;
        }
    }
    return best;
}

namespace {

// The viewer's world-to-window conversions worked in double precision on
// its own projection, so that a round trip at the target's depth (close to
// the far end of the depth range) keeps millimetre fractions.
struct TPromitani {
    double VP[4][4];
    double Inv[4][4];
    double W, H;
    bool Ok = false;

    explicit TPromitani(const scene::TViewerBuffer& B)
        : W(std::max(B.Width, 1)), H(std::max(B.Height, 1))
    {
        const scene::TMatrix4f m = B.ViewProjectionMatrix();
        double a[4][8];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                VP[r][c] = m.M[r][c];
                a[r][c] = m.M[r][c];
                a[r][4 + c] = r == c ? 1 : 0;
            }
        // Gauss-Jordan with partial pivoting.
        for (int c = 0; c < 4; ++c) {
            int p = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
            // A zero pivot means a singular matrix; Ok stays false and MapujTazeni returns the
            // target unchanged.
            if (a[p][c] == 0) return;
            if (p != c)
                for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[c][k]);
            const double d = a[c][c];
            for (int k = 0; k < 8; ++k) a[c][k] /= d;
            for (int r = 0; r < 4; ++r) {
                if (r == c || a[r][c] == 0) continue;
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
            }
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) Inv[r][c] = a[r][4 + c];
        Ok = true;
    }

    static void Mul(const double v[4], const double m[4][4], double out[4])
    {
        for (int c = 0; c < 4; ++c) out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
    }

    void NaObrazovku(const TVector3f& p, double s[3]) const
    {
        const double v[4] = {p.X, p.Y, p.Z, 1};
        double c[4];
        Mul(v, VP, c);
        if (c[3] == 0) c[3] = 1e-30;
        // Clip to device coordinates to pixels counted from the bottom, depth in 0 to 1; with W =
        // 800 an x of 0 gives pixel 400.
        s[0] = (c[0] / c[3] + 1) / 2 * W;
        s[1] = (c[1] / c[3] + 1) / 2 * H;
        s[2] = (c[2] / c[3] + 1) / 2;
    }

    TVector3f DoSveta(const double s[3]) const
    {
        const double ndc[4] = {2 * s[0] / W - 1, 2 * s[1] / H - 1, 2 * s[2] - 1, 1};
        double w[4];
        Mul(ndc, Inv, w);
        if (w[3] == 0) w[3] = 1e-30;
        return {static_cast<float>(w[0] / w[3]), static_cast<float>(w[1] / w[3]), static_cast<float>(w[2] / w[3])};
    }
};

}  // namespace

TTazeni MapujTazeni(const scene::TViewerBuffer& B, int dx, int dy)
{
    TTazeni r;
    r.T = B.Camera ? B.Camera->TargetPosition() : TVector3f{};
    r.W = r.T;
    const TPromitani pr(B);
    if (!pr.Ok) return r;
    double s[3];
    pr.NaObrazovku(r.T, s);
    // Keeping s[2] holds the target's depth; dy is subtracted because mouse Y grows downward while
    // s counts upward.
    s[0] += dx;
    s[1] -= dy;
    const TVector3f w = pr.DoSveta(s);
    // A target behind the camera or outside the depth range gives nothing usable.
    if (std::isfinite(w.X) && std::isfinite(w.Y) && std::isfinite(w.Z)) r.W = w;
    return r;
}

void PosunPohled(scene::TCamera& Camera, scene::TBaseSceneObject& Target, const TTazeni& D)
{
    // Camera and target move by the same vector, so viewing direction and distance stay unchanged.
    const TVector3f shift = D.W - D.T;
    Target.SetAbsolutePosition(D.W);
    Camera.SetAbsolutePosition(Camera.AbsolutePosition() + shift);
}

void OrbitujPohled(scene::TCamera& Camera, int dx, int dy, int W, int H)
{
    const float L = static_cast<float>(std::max(1, std::min(W, H)));
    // A drag across the viewer's shorter side turns 180 degrees: dx = 100 on 800 x 600 gives 100 *
    // 180 / 600 = 30.
    Camera.MoveAllAroundTarget(dy * 180.0f / L, dx * 180.0f / L);
    Camera.MoveAroundTarget(static_cast<float>(dy), static_cast<float>(dx));
}

}  // namespace core
