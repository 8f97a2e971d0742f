/*
 * Builds the indexed form of triangle lists, keeps mesh objects in a list that owns them, and
 * loads, saves, bounds and ray-casts whole meshes. TCornerIndexer writes one corner index per
 * vertex through a raw cursor into an index vector sized in advance, grows it when the cursor
 * reaches the end, and trims it in Finish; IndexTriangles runs it over a plain array. TMeshObject
 * and TMeshObjectList keep each other's owner pointers consistent: Add takes an object out of its
 * former list, deleting an object takes it out of its list, and Clear resets the owner before each
 * delete. Ray casts run in the mesh's local coordinates and report in world coordinates.
 */
#include "scene/Mesh.h"

#include "scene/VectorFile.h"

#include <algorithm>
#include <fstream>

namespace scene {

// ---------------------------------------------------------------- indexed triangles

TCornerIndexer::TCornerIndexer(TIndexedTriangles& out, std::size_t vertices) : m_Out(out), m_Recent(1u << 16, ~0u)
{
    // Resetting out drops corners, indices and box from any earlier use, so the cached slot
    // indices in m_Recent can only point at corners added by this indexer.
    m_Out = TIndexedTriangles{};
    // A closed mesh of many triangles has about half as many corners as
    // triangles, a sixth of its vertices; the rest of the room stays untouched.
    m_Out.Corners.reserve(vertices / 2 + 16);
    // One index per expected vertex, written through m_Next instead of push_back; Finish cuts off
    // the unused tail.
    m_Out.Indices.resize(vertices);
    m_Next = m_Out.Indices.data();
    m_End = m_Next + vertices;
}

// Called only when the cursor reached the end, so every entry is used; doubles the room, at least
// 1024 entries (an indexer built for 0 vertices jumps to 1024), and recomputes both cursors
// because resize may move the data.
void TCornerIndexer::Grow()
{
    const std::size_t used = m_Out.Indices.size();
    m_Out.Indices.resize(std::max<std::size_t>(2 * used, 1024));
    m_Next = m_Out.Indices.data() + used;
    m_End = m_Out.Indices.data() + m_Out.Indices.size();
}

// Setting both cursors to the new end means a later Add calls Grow first instead of writing past
// the data.
void TCornerIndexer::Finish()
{
    m_Out.Indices.resize(static_cast<std::size_t>(m_Next - m_Out.Indices.data()));
    m_Next = m_End = m_Out.Indices.data() + m_Out.Indices.size();
}

// A negative n gives room for nothing and adds nothing.
TIndexedTriangles IndexTriangles(const TVector3f* v, int n)
{
    TIndexedTriangles t;
    TCornerIndexer ix(t, static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) ix.Add(v[i]);
    ix.Finish();
    return t;
}

// ---------------------------------------------------------------- mesh object

void TMeshObject::SetIndexed(TIndexedTriangles t)
{
    // Stores the vertices' revision now; any later change to Vertices bumps it and makes Indexed()
    // return nullptr.
    m_Indexed = std::make_unique<TIndexedTriangles>(std::move(t));
    m_IndexedRevision = Vertices.Revision();
}

TMeshObject* TMeshObject::CreateOwned(TMeshObjectList& owner)
{
    auto* mo = new TMeshObject;
    owner.Add(mo);
    return mo;
}

TMeshObject::~TMeshObject()
{
    // An object still in a list erases itself from it, so the list never keeps a pointer to a
    // deleted object.
    if (m_Owner) m_Owner->Remove(this);
}

int TMeshObject::TriangleCount() const
{
    int n = Vertices.Count();
    // Trailing vertices of an unfinished triangle are ignored: 7 vertices give 2 triangles; a
    // strip of 5 gives 3, and fewer than 3 give 0.
    return Mode == momTriangles ? n / 3 : std::max(0, n - 2);
}

void TMeshObject::ExtractTriangles(TAffineVectorList& list) const
{
    const int n = Vertices.Count();
    if (Mode == momTriangles) {
        // Room only for whole triangles.
        list.SetCapacity(list.Count() + n - n % 3);
        for (int i = 0; i + 2 < n; i += 3) list.Add(Vertices[i], Vertices[i + 1], Vertices[i + 2]);
    } else {
        for (int i = 0; i + 2 < n; ++i) {
            // Odd strip triangles swap their first two vertices to keep the winding of the first:
            // vertices 0..4 give (0,1,2), (2,1,3), (2,3,4).
            if (i % 2 == 0) list.Add(Vertices[i], Vertices[i + 1], Vertices[i + 2]);
            else list.Add(Vertices[i + 1], Vertices[i], Vertices[i + 2]);
        }
    }
}

// ---------------------------------------------------------------- list

TMeshObjectList::~TMeshObjectList() { Clear(); }

void TMeshObjectList::Add(TMeshObject* mo)
{
    // Null, or an object already in this list, is ignored, so no object is listed twice.
    if (!mo || mo->m_Owner == this) return;
    if (mo->m_Owner) mo->m_Owner->Remove(mo);
    mo->m_Owner = this;
    m_Items.push_back(mo);
}

void TMeshObjectList::Remove(TMeshObject* mo)
{
    // The owner is cleared even when mo is not found.
    auto it = std::find(m_Items.begin(), m_Items.end(), mo);
    if (it != m_Items.end()) m_Items.erase(it);
    mo->m_Owner = nullptr;
}

void TMeshObjectList::Clear()
{
    // Swapping the items out first means each destructor finds no owner and does not search a list
    // being walked.
    std::vector<TMeshObject*> items;
    items.swap(m_Items);
    for (TMeshObject* mo : items) {
        mo->m_Owner = nullptr;
        delete mo;
    }
}

TAffineVectorList TMeshObjectList::ExtractTriangles() const
{
    TAffineVectorList list;
    list.SetCapacity(TriangleCount() * 3);
    for (const TMeshObject* mo : m_Items) mo->ExtractTriangles(list);
    return list;
}

int TMeshObjectList::TriangleCount() const
{
    int n = 0;
    for (const TMeshObject* mo : m_Items) n += mo->TriangleCount();
    return n;
}

int TMeshObjectList::VertexCount() const
{
    int n = 0;
    for (const TMeshObject* mo : m_Items) n += mo->Vertices.Count();
    return n;
}

// ---------------------------------------------------------------- mesh

TBaseMesh::TBaseMesh(TBaseSceneObject* parent) : TBaseSceneObject(parent) {}
TBaseMesh::~TBaseMesh() = default;

void TBaseMesh::LoadFromFile(const std::string& fileName)
{
    // An unopenable file leaves MeshObjects as they were; an unknown extension is found only after
    // Clear, so it leaves the mesh empty.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EVectorFileError("Cannot open file: " + fileName);
    MeshObjects.Clear();
    const TVectorFileFormat* format = GetVectorFileFormats().FindFromFileName(fileName, dfcRead);
    if (!format) throw EVectorFileError("Unknown file format: " + fileName);
    std::unique_ptr<TVectorFile> file = format->Create(this);
    file->LoadFromStream(in);
}

void TBaseMesh::SaveToFile(const std::string& fileName) const
{
    // The format is checked before opening, so an unknown extension never truncates an existing
    // file.
    const TVectorFileFormat* format = GetVectorFileFormats().FindFromFileName(fileName, dfcWrite);
    if (!format) throw EVectorFileError("Unknown file format: " + fileName);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EVectorFileError("Cannot create file: " + fileName);
    std::unique_ptr<TVectorFile> file = format->Create(const_cast<TBaseMesh*>(this));
    file->SaveToStream(out);
    // Flushing before testing the stream reports buffered write failures here rather than losing
    // them at close.
    out.flush();
    if (!out) throw EVectorFileError("Cannot write file: " + fileName);
}

void TBaseMesh::GrowOwnBox(TAABB& box, const TMatrix4f& m) const
{
    // Every vertex of every mesh object counts, whether visible or not.
    for (int i = 0; i < MeshObjects.Count(); ++i)
        for (const TVector3f& v : MeshObjects[i]->Vertices.Items()) box.Include(VectorTransform(v, m));
}

bool TBaseMesh::RayCastIntersect(const TVector3f& rayStart, const TVector3f& rayVector, TVector3f* intersectPoint,
                                 TVector3f* intersectNormal) const
{
    const TMatrix4f abs = AbsoluteMatrix();
    const TMatrix4f inv = MatrixInvert(abs);
    // The ray in local coordinates; t keeps its meaning in both spaces.
    const TVector3f o = VectorTransform(rayStart, inv);
    // The direction is only rotated and keeps its length, so the world hit point is rayStart +
    // rayVector * t with the same t.
    const TVector3f d = VectorRotate(rayVector, inv);
    float bestT = std::numeric_limits<float>::infinity();
    TVector3f bestN{};
    TAffineVectorList tris;
    for (int k = 0; k < MeshObjects.Count(); ++k) {
        const TMeshObject* mo = MeshObjects[k];
        const TVector3f* v;
        int n;
        // Triangle lists are read in place; strips are expanded into the reused buffer tris.
        if (mo->Mode == momTriangles) {
            v = mo->Vertices.Data();
            n = mo->Vertices.Count() / 3 * 3;
        } else {
            tris.Clear();
            mo->ExtractTriangles(tris);
            v = tris.Data();
            n = tris.Count();
        }
        for (int i = 0; i < n; i += 3) {
            // Moeller-Trumbore, both sides.
            const TVector3f e1 = v[i + 1] - v[i], e2 = v[i + 2] - v[i];
            const TVector3f p = VectorCrossProduct(d, e2);
            const float det = VectorDotProduct(e1, p);
            // A zero determinant means the ray runs parallel to the triangle's plane; a negative
            // one is kept, so back faces hit too.
            if (det == 0.0f) continue;
            const float invDet = 1.0f / det;
            const TVector3f s = o - v[i];
            const float u = VectorDotProduct(s, p) * invDet;
            // u and w are barycentric coordinates; outside [0, 1] or with u + w > 1 the ray misses
            // the triangle.
            if (u < 0.0f || u > 1.0f) continue;
            const TVector3f q = VectorCrossProduct(s, e1);
            const float w = VectorDotProduct(d, q) * invDet;
            if (w < 0.0f || u + w > 1.0f) continue;
            const float t = VectorDotProduct(e2, q) * invDet;
            // Hits behind the start are skipped; on equal t the first triangle met wins.
            if (t >= 0.0f && t < bestT) {
                bestT = t;
                // Local, unnormalised, following the triangle's winding.
                bestN = VectorCrossProduct(e1, e2);
            }
        }
    }
    if (!(bestT < std::numeric_limits<float>::infinity())) return false;
    if (intersectPoint) *intersectPoint = rayStart + rayVector * bestT;
    if (intersectNormal) {
        // Normals transform with the inverse transpose.
        TVector3f n{bestN.X * inv.M[0][0] + bestN.Y * inv.M[0][1] + bestN.Z * inv.M[0][2],
                    bestN.X * inv.M[1][0] + bestN.Y * inv.M[1][1] + bestN.Z * inv.M[1][2],
                    bestN.X * inv.M[2][0] + bestN.Y * inv.M[2][1] + bestN.Z * inv.M[2][2]};
        n = VectorNormalize(n);
        // Turned to face the ray's start, whichever side was hit.
        if (VectorDotProduct(n, rayVector) > 0) n = -n;
        *intersectNormal = n;
    }
    return true;
}

}  // namespace scene
