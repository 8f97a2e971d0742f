// Loaded models: the record, its scene objects, the placement transform and
// the boxes. Plain C++: the window's model list drives these.
#pragma once

#include "scene/Mesh.h"
#include "scene/SceneObjects.h"
#include "scene/VectorGeometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

using scene::TVector3f;
using scene::TVector4f;

// One loaded model. The scene objects belong to the scene graph as children,
// but NovyMesh creates them and SmazMesh frees them.
struct TMesh {
    scene::TDummyCube* DC_Mesh = nullptr;  // group object under ModelCube; carries the placement
    scene::TLines* MeshObal = nullptr;     // outline box under ModelCube; visible while selected
    scene::TFreeForm* Mesh = nullptr;      // the triangles, child of DC_Mesh
    std::string Soubor;                    // the STL file's absolute path (links kept)
    std::int32_t PocTroj = 0;              // vertex count of all mesh objects div 3
    TVector3f MeshMin, MeshMax;            // box in file coordinates, set once at loading
    TVector4f Posun{0, 0, 0, 1};           // position in mm
    TVector4f Rotace{0, 0, 0, 1};          // rotation about X, Y, Z in degrees
    TVector4f Meritko{1, 1, 1, 1};         // scale factors
    bool Stavet = false;                   // to be built
    bool Start = false;                    // start object
};

// The models in list order; entry i is entry i of the window's list box.
using TMeshList = std::vector<std::unique_ptr<TMesh>>;

// A loaded file that yields no vertex to measure.
class EPrazdnyModel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes a record with its group object, outline box (16-node unit cube) and
// mesh object under ModelCube and appends it to the list.
TMesh* NovyMesh(TMeshList& MeshList, scene::TBaseSceneObject* ModelCube);
// Frees model Index's Mesh, MeshObal and DC_Mesh, then the record; an index
// outside the list does nothing.
void SmazMesh(TMeshList& MeshList, int Index);

// The outline's nodes: all twelve edges of the cube with corners at +-0.5.
extern const std::array<TVector3f, 16> UzlyObalu;

// ---- loading

// Loads Soubor into the model's mesh through the registered format of its
// extension, names the mesh "Mesh<Poradi>", measures it once (the cache
// MeshMin/MeshMax) and counts its triangles. Throws scene::EVectorFileError
// (no file, no format) or EPrazdnyModel (no vertex).
void NactiSit(TMesh& M, const std::string& Soubor, int Poradi);
// A start object: the file name without its folder begins with "START" in
// any letter case.
bool JeStartovni(const std::string& Soubor);
// The record's default placement (lowest point on Z 0, X and Y as in the
// file, no rotation, scale 1, to be built) set up in the scene, and the
// outline around the file box.
void VychoziUmisteni(TMesh& M, const std::string& Soubor, bool Start);

// ---- transform and boxes

// M = T(cx, cy, 0) * Rx * Ry * Rz * ST in the row-vector convention.
scene::TMatrix4f MaticeModelu(const TMesh& M);
// Puts M itself into the group object (exact for any rotation and scale).
void UmistiModel(TMesh& M);

// The model's box in scene coordinates. Init starts from an empty box (else
// the box passed in grows); Plne visits every vertex, else the eight corners
// of the cached box; Uloz (with Plne) stores the extreme vertices' file
// coordinates as the cache.
void MeshMinMax(TMesh& M, TVector4f& Min, TVector4f& Max, bool Init, bool Plne, bool Uloz);
// Grows the box by one point.
void AktualizujMinMax(TVector4f& Min, TVector4f& Max, float X, float Y, float Z);

// Puts the outline box around a scene box.
void NastavObal(TMesh& M, const TVector4f& Min, const TVector4f& Max);

// ---- placement boxes

// The build area's rectangle of the print parameters.
struct TPlocha {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

// Texts of the nine placement boxes: position X, Y, Z, rotation X, Y, Z,
// scale X, Y, Z.
using TTextyUmisteni = std::array<std::string, 9>;

// What the selected models have in common: each value as "%.3f" where all
// agree with the first within 1e-7, else empty; all empty without models.
TTextyUmisteni SpolecneHodnoty(const std::vector<const TMesh*>& Vybrane);

// Stores the non-empty boxes into the record (text that is not a number
// reads as 0). A scale factor of 1e-7 or less is not stored and makes the
// result false; the other axes are still stored. An empty box leaves the
// value as it is.
bool PrevezmiUmisteni(TMesh& M, const TTextyUmisteni& T);

struct TUmisteni {
    TVector4f Min, Max;                     // the final box
    std::array<bool, 3> Posunuto{};         // axes the keep-on-area rule moved
};

// Applies the record's placement: the matrix, the full box, the keep-on-area
// rule when Plocha is given (moves back inside the rectangle and down onto
// Z 0), and the outline around the final box.
TUmisteni UmistiAZmer(TMesh& M, const TPlocha* Plocha);

// ---- number panel

// The size along one axis with three decimals; "0.000" for an empty box.
std::string Rozmer(float Min, float Max);

}  // namespace core
