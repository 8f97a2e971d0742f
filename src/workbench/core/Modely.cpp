/*
 * Builds and frees a model's three scene objects, loads and measures its mesh, and turns the
 * record's position, rotation and scale into the group object's matrix and into boxes. NovyMesh
 * has to come first, because every other function reaches the scene through the record's pointers.
 * NactiSit then fills the MeshMin/MeshMax cache, which VychoziUmisteni, MaticeModelu and the
 * corner mode of MeshMinMax read. The placement panel reads values through SpolecneHodnoty and
 * writes them back through PrevezmiUmisteni. UmistiAZmer then applies them and may move the model
 * back onto the build area.
 */
#include "workbench/core/Modely.h"

#include "platform/Format.h"
#include "platform/Paths.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace core {

using scene::TMatrix4f;

// Consecutive nodes step along cube edges: the bottom square, up, the top square, then back and
// forth along the other verticals. So one 15-step path reaches all twelve edges, three of them
// twice.
const std::array<TVector3f, 16> UzlyObalu = {{
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, 0.5f},   {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f},   {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, -0.5f},
}};

TMesh* NovyMesh(TMeshList& MeshList, scene::TBaseSceneObject* ModelCube)
{
    // The list owns the record, and the returned pointer stays valid when later appends reallocate
    // the vector, until SmazMesh erases this entry.
    auto rec = std::make_unique<TMesh>();

    auto* dc = new scene::TDummyCube(ModelCube);
    dc->Pickable = false;
    dc->CubeSize = 1;
    dc->SetDirection({0, 0, 1});
    dc->VisibleAtRunTime = false;
    rec->DC_Mesh = dc;

    auto* obal = new scene::TLines(ModelCube);
    obal->NodesAspect = scene::lnaInvisible;
    obal->LineColor = scene::ConvertWinColor(0xFF0000, 1);
    obal->LinePattern = 0xFFFF;
    obal->LineWidth = 3;
    obal->SetDirection({0, 0, 1});
    obal->ReserveNodes(static_cast<int>(UzlyObalu.size()));
    for (const TVector3f& n : UzlyObalu) obal->AddNode(n);
    rec->MeshObal = obal;

    // The triangles hang under the group object, so the matrix UmistiModel puts into DC_Mesh moves
    // them; the outline is a sibling under ModelCube and is placed separately.
    auto* mesh = new scene::TFreeForm(dc);
    mesh->Material.FaceCulling = scene::fcNoCull;
    mesh->Material.BlendingMode = scene::bmOpaque;
    const scene::TColorVector blue = scene::ConvertWinColor(0xFF0000, 1);
    const scene::TColorVector white{1, 1, 1, 1};
    mesh->Material.FrontProperties.Ambient = blue;
    mesh->Material.BackProperties.Ambient = blue;
    mesh->Material.FrontProperties.Diffuse = white;
    mesh->Material.BackProperties.Diffuse = white;
    mesh->SetDirection({0, 0, 1});
    rec->Mesh = mesh;

    rec->Meritko.X = rec->Meritko.Y = rec->Meritko.Z = 1;
    MeshList.push_back(std::move(rec));
    return MeshList.back().get();
}

void SmazMesh(TMeshList& MeshList, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(MeshList.size())) return;
    TMesh& m = *MeshList[Index];
    delete m.Mesh;
    m.Mesh = nullptr;
    delete m.MeshObal;
    m.MeshObal = nullptr;
    delete m.DC_Mesh;
    m.DC_Mesh = nullptr;
    MeshList.erase(MeshList.begin() + Index);
}

// ---- loading

void NactiSit(TMesh& M, const std::string& Soubor, int Poradi)
{
    M.Mesh->LoadFromFile(Soubor);
    M.Mesh->Name = platform::Format("Mesh%d", Poradi);
    const int vertices = M.Mesh->MeshObjects.VertexCount();
    // The check follows the load, so when EPrazdnyModel is thrown the mesh is already loaded and
    // named.
    if (vertices == 0) throw EPrazdnyModel("No vertex in " + Soubor);
    TVector4f mn, mx;
    // With Init, Plne and Uloz this fills the MeshMin/MeshMax cache from the vertices under the
    // mesh's present absolute matrix; the scene box in mn and mx is discarded.
    MeshMinMax(M, mn, mx, true, true, true);
    M.PocTroj = vertices / 3;
}

bool JeStartovni(const std::string& Soubor)
{
    return platform::LowerAscii(platform::ExtractFileName(Soubor)).starts_with("start");
}

void VychoziUmisteni(TMesh& M, const std::string& Soubor, bool Start)
{
    // A project made of it must open from any folder.
    M.Soubor = platform::AbsolutePath(Soubor);
    // Shifting by minus the lowest file Z puts the lowest point on Z 0: MeshMin.Z = -5 gives
    // Posun.Z = 5.
    M.Posun = {0, 0, -M.MeshMin.Z, 1};
    M.Rotace = {0, 0, 0, 1};
    M.Meritko = {1, 1, 1, 1};
    M.Stavet = true;
    M.Start = Start;

    const float cx = (M.MeshMin.X + M.MeshMax.X) / 2;
    const float cy = (M.MeshMin.Y + M.MeshMax.Y) / 2;
    // The mesh sits at minus the XY centre inside the group object, and the group object at the
    // centre plus Posun, so a vertex lands at its file position plus Posun.
    M.DC_Mesh->SetPosition(cx + M.Posun.X, cy + M.Posun.Y, M.Posun.Z);
    M.DC_Mesh->SetScale(M.Meritko.X, M.Meritko.Y, M.Meritko.Z);
    M.Mesh->SetPosition(-cx, -cy, 0);

    // The outline is a unit cube, so scaling by the box size and centring it makes it the file
    // box.
    M.MeshObal->SetScale(M.MeshMax - M.MeshMin);
    M.MeshObal->SetPosition((M.MeshMin + M.MeshMax) * 0.5f);
    M.MeshObal->Visible = true;
}

// ---- transform and boxes

namespace {

constexpr double kStupen = std::numbers::pi / 180.0;

TMatrix4f RotaceX(double a)
{
    TMatrix4f r;
    const auto c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    r[1][1] = c; r[1][2] = s;
    r[2][1] = -s; r[2][2] = c;
    return r;
}

TMatrix4f RotaceY(double b)
{
    TMatrix4f r;
    const auto c = static_cast<float>(std::cos(b)), s = static_cast<float>(std::sin(b));
    r[0][0] = c; r[0][2] = -s;
    r[2][0] = s; r[2][2] = c;
    return r;
}

TMatrix4f RotaceZ(double c)
{
    TMatrix4f r;
    const auto co = static_cast<float>(std::cos(c)), s = static_cast<float>(std::sin(c));
    r[0][0] = co; r[0][1] = s;
    r[1][0] = -s; r[1][1] = co;
    return r;
}

}  // namespace

TMatrix4f MaticeModelu(const TMesh& M)
{
    const float cx = (M.MeshMin.X + M.MeshMax.X) / 2;
    const float cy = (M.MeshMin.Y + M.MeshMax.Y) / 2;
    TMatrix4f st;
    st[0][0] = M.Meritko.X;
    st[1][1] = M.Meritko.Y;
    st[2][2] = M.Meritko.Z;
    st.SetRow(3, {M.Posun.X, M.Posun.Y, M.Posun.Z}, 1);
    // In row-vector order the leftmost factor acts first: a point is shifted by (cx, cy), turned
    // about X, then Y, then Z, scaled along the scene axes and moved by Posun. With zero rotation
    // and scale 1 the product is a shift by (cx + Posun.X, cy + Posun.Y, Posun.Z), matching
    // VychoziUmisteni.
    return scene::CreateTranslationMatrix({cx, cy, 0}) * RotaceX(kStupen * M.Rotace.X) *
           RotaceY(kStupen * M.Rotace.Y) * RotaceZ(kStupen * M.Rotace.Z) * st;
}

void UmistiModel(TMesh& M)
{
    M.DC_Mesh->SetMatrix(MaticeModelu(M));
}

void AktualizujMinMax(TVector4f& Min, TVector4f& Max, float X, float Y, float Z)
{
    if (X < Min.X) Min.X = X;
    if (X > Max.X) Max.X = X;
    if (Y < Min.Y) Min.Y = Y;
    if (Y > Max.Y) Max.Y = Y;
    if (Z < Min.Z) Min.Z = Z;
    if (Z > Max.Z) Max.Z = Z;
}

void MeshMinMax(TMesh& M, TVector4f& Min, TVector4f& Max, bool Init, bool Plne, bool Uloz)
{
    Min.W = 1;
    Max.W = 1;
    if (Init) {
        // Infinite bounds let the first vertex or corner set every extreme; without any vertex Min
        // stays above Max, which Rozmer shows as "0.000".
        constexpr float inf = std::numeric_limits<float>::infinity();
        Min.X = Min.Y = Min.Z = inf;
        Max.X = Max.Y = Max.Z = -inf;
    }
    const TMatrix4f m = M.Mesh->AbsoluteMatrix();
    if (Plne) {
        // One pass over the vertices; per axis the file coordinate of the
        // first vertex that reached each extreme.
        float lo[3] = {Min.X, Min.Y, Min.Z}, hi[3] = {Max.X, Max.Y, Max.Z};
        float loFile[3] = {}, hiFile[3] = {};
        bool loSeen[3] = {}, hiSeen[3] = {};
        for (int k = 0; k < M.Mesh->MeshObjects.Count(); ++k) {
            const scene::TAffineVectorList& list = M.Mesh->MeshObjects[k]->Vertices;
            const TVector3f* v = list.Data();
            const int n = list.Count();
            for (int i = 0; i < n; ++i) {
                const float x = v[i].X, y = v[i].Y, z = v[i].Z;
                const float p[3] = {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                                    x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                                    x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
                for (int a = 0; a < 3; ++a) {
                    // Strict tests keep the first vertex to reach an extreme, and the cache gets
                    // that vertex's file coordinate on the same axis, so under rotation it can
                    // differ from the file's own box.
                    if (p[a] < lo[a]) {
                        lo[a] = p[a];
                        loFile[a] = v[i][a];
                        loSeen[a] = true;
                    }
                    if (p[a] > hi[a]) {
                        hi[a] = p[a];
                        hiFile[a] = v[i][a];
                        hiSeen[a] = true;
                    }
                }
            }
        }
        Min.X = lo[0]; Min.Y = lo[1]; Min.Z = lo[2];
        Max.X = hi[0]; Max.Y = hi[1]; Max.Z = hi[2];
        // An axis whose bound no vertex passed keeps its cached value.
        if (Uloz)
            for (int a = 0; a < 3; ++a) {
                if (loSeen[a]) M.MeshMin[a] = loFile[a];
                if (hiSeen[a]) M.MeshMax[a] = hiFile[a];
            }
        return;
    }
    const TVector3f& a = M.MeshMin;
    const TVector3f& b = M.MeshMax;
    // The box of the eight transformed corners encloses every vertex under an affine matrix, but
    // once the model is rotated it can be larger than the full pass's box.
    const TVector3f corners[8] = {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, b.Y, a.Z}, {a.X, b.Y, a.Z},
                                  {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {b.X, b.Y, b.Z}, {a.X, b.Y, b.Z}};
    for (const TVector3f& c : corners) {
        const TVector4f p = scene::VectorTransform(TVector4f{c.X, c.Y, c.Z, 1}, m);
        AktualizujMinMax(Min, Max, p.X, p.Y, p.Z);
    }
}

void NastavObal(TMesh& M, const TVector4f& Min, const TVector4f& Max)
{
    M.MeshObal->SetScale(Max.X - Min.X, Max.Y - Min.Y, Max.Z - Min.Z);
    M.MeshObal->SetPosition((Min.X + Max.X) / 2, (Min.Y + Max.Y) / 2, (Min.Z + Max.Z) / 2);
}

// ---- placement boxes

namespace {

std::array<float, 9> Hodnoty(const TMesh& m)
{
    return {m.Posun.X, m.Posun.Y, m.Posun.Z, m.Rotace.X, m.Rotace.Y, m.Rotace.Z,
            m.Meritko.X, m.Meritko.Y, m.Meritko.Z};
}

float Cti(const std::string& text)
{
    return static_cast<float>(platform::TextToRealDef(text, 0.0));
}

}  // namespace

TTextyUmisteni SpolecneHodnoty(const std::vector<const TMesh*>& Vybrane)
{
    TTextyUmisteni r;
    if (Vybrane.empty()) return r;
    const std::array<float, 9> ref = Hodnoty(*Vybrane.front());
    std::array<bool, 9> same;
    same.fill(true);
    for (const TMesh* m : Vybrane) {
        const std::array<float, 9> v = Hodnoty(*m);
        for (int i = 0; i < 9; ++i)
            if (!(std::abs(static_cast<double>(v[i]) - ref[i]) < 1e-7)) same[i] = false;
    }
    for (int i = 0; i < 9; ++i)
        if (same[i]) r[i] = platform::Format("%.3f", ref[i]);
    return r;
}

bool PrevezmiUmisteni(TMesh& M, const TTextyUmisteni& T)
{
    for (int k = 0; k < 3; ++k) {
        if (!T[k].empty()) M.Posun[k] = Cti(T[k]);
        if (!T[3 + k].empty()) M.Rotace[k] = Cti(T[3 + k]);
    }
    bool platne = true;
    for (int k = 0; k < 3; ++k) {
        const std::string& t = T[6 + k];
        if (t.empty()) continue;  // the axis keeps its factor
        const double v = platform::TextToRealDef(t, 0.0);
        if (v > 1e-7)
            M.Meritko[k] = static_cast<float>(v);
        else
            platne = false;
    }
    return platne;
}

TUmisteni UmistiAZmer(TMesh& M, const TPlocha* Plocha)
{
    UmistiModel(M);
    TUmisteni r;
    MeshMinMax(M, r.Min, r.Max, true, true, false);
    if (Plocha) {
        // Moving shifts the whole model: Posun and the matrix's fourth row alike.
        auto posun = [&](int k, double d) {
            M.Posun[k] += static_cast<float>(d);
            TVector3f p = M.DC_Mesh->Position();
            p[k] += static_cast<float>(d);
            M.DC_Mesh->SetPosition(p);
            r.Posunuto[k] = true;
        };
        const TPlocha& a = *Plocha;
        // MaxX is checked before MinX, so a model wider than the area ends flush with MinX. With
        // area 0 to 100, a box from -10 to 140 moves by -40 to -50..100, then by +50 to 0..150.
        if (r.Max.X > a.MaxX) {
            posun(0, a.MaxX - r.Max.X);
            // After each move only the cached corners are transformed, a quicker box than the full
            // pass.
            MeshMinMax(M, r.Min, r.Max, true, false, false);
        }
        if (r.Min.X < a.MinX) {
            posun(0, a.MinX - r.Min.X);
            MeshMinMax(M, r.Min, r.Max, true, false, false);
        }
        if (r.Max.Y > a.MaxY) {
            posun(1, a.MaxY - r.Max.Y);
            MeshMinMax(M, r.Min, r.Max, true, false, false);
        }
        if (r.Min.Y < a.MinY) {
            posun(1, a.MinY - r.Min.Y);
            MeshMinMax(M, r.Min, r.Max, true, false, false);
        }
        // This shift runs whenever Plocha is given, so Posunuto[2] is then always true, even for a
        // zero shift. It uses the latest box, which is the corner box if X or Y moved.
        posun(2, -static_cast<double>(r.Min.Z));
        MeshMinMax(M, r.Min, r.Max, true, true, false);
    }
    NastavObal(M, r.Min, r.Max);
    return r;
}

// ---- number panel

std::string Rozmer(float Min, float Max)
{
    // The negated test catches NaN and the empty box (Min +inf, Max -inf); Min 0.5 and Max 10.25
    // give "9.750".
    if (!(Max >= Min)) return "0.000";
    return platform::Format("%1.3f", static_cast<double>(Max) - static_cast<double>(Min));
}

}  // namespace core
