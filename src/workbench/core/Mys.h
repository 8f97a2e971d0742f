// The mouse in the 3D view: what a button state does, the pick ray and the
// nearest model on it, and the camera and model motions of a drag.
#pragma once

#include "scene/Camera.h"
#include "workbench/core/Modely.h"
#include "workbench/core/Nastaveni.h"

namespace core {

// Whether an event's state S matches an action's set: equal to it. An empty
// set (a row with no box ticked) switches its action off; otherwise a plain
// hover, whose state is empty too, would drag.
bool Shoduje(TShiftState S, TShiftState Sada);

// A click picks when its state matches the select set, or the select set
// without Ctrl.
bool JeVyber(TShiftState S, TShiftState VyberMesh);

// The drag actions whose set the state matches; equal sets run together.
struct TAkceTazeni {
    bool PosunMesh = false;
    bool Posun = false;
    bool Rotace = false;
};
TAkceTazeni AkceTazeni(TShiftState S, const TParSW& ParSW);

// A move of more than this many pixels in X or Y between two events only
// records the position (the pointer came back in elsewhere, or jumped).
inline constexpr int MaxSkokMysi = 50;
inline bool JeSkok(int dx, int dy) { return dx > MaxSkokMysi || dx < -MaxSkokMysi || dy > MaxSkokMysi || dy < -MaxSkokMysi; }

struct TPaprsek {
    TVector3f Start;
    TVector3f Smer;  // unit length
};

// The pick ray through the viewer point X, Y (pixels, Y downward): from the
// camera through the point in perspective; in the orthographic style from
// the point's world position along the viewing direction.
TPaprsek PaprsekVyberu(const scene::TViewerBuffer& B, int X, int Y);

struct TZasah {
    int Index = -1;  // the model hit, -1 for none
    float Vzdalenost = 0;
    TVector3f Bod;
};

// The model whose mesh the ray hits nearest to its start; equal distances
// keep the earlier model. Every model is tested, hidden ones too; a model
// whose box the ray misses costs no triangle test.
TZasah NejblizsiZasah(const TMeshList& MeshList, const TPaprsek& P);

// Whether the ray meets the box (at or after its start).
bool PaprsekProtinaBox(const TPaprsek& P, const TVector4f& Min, const TVector4f& Max);

// A drag's world motion at the depth of the camera's target: T is the
// target, W the world point of the target's screen point moved by dx, dy
// (previous minus new pointer position, in pixels, Y downward), so that
// T - W is the pointer's motion.
struct TTazeni {
    TVector3f T, W;
};
TTazeni MapujTazeni(const scene::TViewerBuffer& B, int dx, int dy);

// Pans: the target goes to W and the camera moves along by W - T.
void PosunPohled(scene::TCamera& Camera, scene::TBaseSceneObject& Target, const TTazeni& D);

// Orbits by a drag of dx, dy pixels in a view of W x H: first about the
// camera's own axes by n * 180 / min(W, H) degrees, then about the target
// like a turntable by n degrees.
void OrbitujPohled(scene::TCamera& Camera, int dx, int dy, int W, int H);

}  // namespace core
