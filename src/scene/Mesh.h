// Triangle meshes: a mesh scene object holds a list of mesh objects, each a
// list of vertices and normals. Files are read and written through the
// registered vector-file formats (VectorFile.h).
#pragma once

#include "scene/SceneObjects.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scene {

class TMeshObjectList;
class TBaseMesh;

enum TMeshObjectMode { momTriangles, momTriangleStrip };

// Triangles as shared corners and three indices per triangle, the form the
// view draws. Corners met again shortly after (neighbours in the file, as
// exporters write them) are stored once, which halves a fine mesh; a corner
// missed is merely stored twice.
struct TIndexedTriangles {
    std::vector<TVector3f, TLargeAllocator<TVector3f>> Corners;
    std::vector<std::uint32_t, TLargeAllocator<std::uint32_t>> Indices;
    TAABB Box;  // of the corners
};

// Builds TIndexedTriangles from vertices given one at a time, so that a
// reader can index them while they are still in the cache.
class TCornerIndexer {
public:
    // Room for `vertices` vertices; more may be added, at the cost of growing.
    TCornerIndexer(TIndexedTriangles& out, std::size_t vertices);
    void Add(const TVector3f& p)
    {
        std::uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        const std::uint32_t h = ((bits[0] * 0x9E3779B1u) ^ (bits[1] * 0x85EBCA77u) ^ (bits[2] * 0xC2B2AE3Du)) >> 16;
        std::uint32_t& slot = m_Recent[h];
        if (slot == ~0u || std::memcmp(&m_Out.Corners[slot], &p, sizeof p) != 0) {
            slot = static_cast<std::uint32_t>(m_Out.Corners.size());
            m_Out.Corners.push_back(p);
            m_Out.Box.Include(p);
        }
        if (m_Next == m_End) Grow();
        *m_Next++ = slot;
    }
    // Trims the index list to the vertices added; call once at the end.
    void Finish();

private:
    void Grow();
    TIndexedTriangles& m_Out;
    std::vector<std::uint32_t> m_Recent;
    std::uint32_t* m_Next = nullptr;
    std::uint32_t* m_End = nullptr;
};

// The first n vertices of v (n a multiple of 3) as indexed triangles.
TIndexedTriangles IndexTriangles(const TVector3f* v, int n);

// One mesh object; owned by its list, and removed from it when deleted.
class TMeshObject {
public:
    // Appends a new mesh object to owner and returns it (owned by the list).
    static TMeshObject* CreateOwned(TMeshObjectList& owner);
    // A free-standing object; add it with TMeshObjectList::Add.
    TMeshObject() = default;
    virtual ~TMeshObject();
    TMeshObject(const TMeshObject&) = delete;
    TMeshObject& operator=(const TMeshObject&) = delete;

    std::string Name;
    TMeshObjectMode Mode = momTriangles;
    TAffineVectorList Vertices;
    TAffineVectorList Normals;
    bool Visible = true;

    // The triangles indexed as the view draws them, when a reader built them
    // along with the vertices for a mesh that a view will show (nullptr
    // otherwise, or once the vertices have changed since); the view indexes
    // other objects itself.
    const TIndexedTriangles* Indexed() const
    {
        return m_Indexed && m_IndexedRevision == Vertices.Revision() ? m_Indexed.get() : nullptr;
    }
    // Keeps t as the indexed form of the vertices as they are now.
    void SetIndexed(TIndexedTriangles t);

    TMeshObjectList* Owner() const { return m_Owner; }
    // Number of triangles the vertices make in this mode.
    int TriangleCount() const;
    // Appends this object's triangles to list as vertex triples.
    void ExtractTriangles(TAffineVectorList& list) const;

private:
    friend class TMeshObjectList;
    TMeshObjectList* m_Owner = nullptr;
    std::unique_ptr<TIndexedTriangles> m_Indexed;
    std::uint64_t m_IndexedRevision = 0;
};

// The mesh objects of one mesh; owns them.
class TMeshObjectList {
public:
    explicit TMeshObjectList(TBaseMesh* owner = nullptr) : m_Owner(owner) {}
    ~TMeshObjectList();
    TMeshObjectList(const TMeshObjectList&) = delete;
    TMeshObjectList& operator=(const TMeshObjectList&) = delete;

    TBaseMesh* Owner() const { return m_Owner; }
    int Count() const { return static_cast<int>(m_Items.size()); }
    TMeshObject* operator[](int i) const { return m_Items[i]; }
    TMeshObject* Items(int i) const { return m_Items[i]; }
    // Takes ownership (removing it from any list it was in).
    void Add(TMeshObject* mo);
    // Deletes every mesh object.
    void Clear();
    // All triangles of all mesh objects, three vertices each, as a new list.
    TAffineVectorList ExtractTriangles() const;
    int TriangleCount() const;
    int VertexCount() const;

private:
    friend class TMeshObject;
    void Remove(TMeshObject* mo);
    TBaseMesh* m_Owner;
    std::vector<TMeshObject*> m_Items;
};

enum TFaceCulling { fcBufferDefault, fcCull, fcNoCull };
enum TBlendingMode { bmOpaque, bmTransparency };

struct TFaceProperties {
    TColorVector Ambient{0.2f, 0.2f, 0.2f, 1.0f};
    TColorVector Diffuse{0.8f, 0.8f, 0.8f, 1.0f};
};

struct TMaterial {
    TFaceProperties FrontProperties, BackProperties;
    TFaceCulling FaceCulling = fcNoCull;
    TBlendingMode BlendingMode = bmOpaque;
};

// Where a ray hits a mesh; see TBaseMesh::RayCastIntersect.
struct TRayHit {
    TVector3f Point, Normal;
    float Distance = 0;
};

class TBaseMesh : public TBaseSceneObject {
public:
    explicit TBaseMesh(TBaseSceneObject* parent = nullptr);
    ~TBaseMesh() override;

    TMeshObjectList MeshObjects{this};
    TMaterial Material;
    // Whether the readers also build the indexed triangles a view draws
    // (TMeshObject::Indexed), while each facet is still in the cache: set it
    // on meshes a view will show. Without a view that form only costs time
    // and memory, and a view indexes what comes without it itself.
    bool IndexForView = false;

    // Opens the file, clears MeshObjects, picks the registered format by the
    // file's extension and lets it read the file from its start. Throws
    // EVectorFileError when the file cannot be opened or no format is
    // registered for its extension. A format that gives up on bad content
    // leaves the mesh without vertices; callers test for that.
    void LoadFromFile(const std::string& fileName);
    // Writes all mesh objects through the format registered for the
    // extension; throws EVectorFileError as above, or when it cannot write.
    void SaveToFile(const std::string& fileName) const;

    // Nearest hit of the ray (world coordinates, rayVector need not be
    // unit length) with the triangles, both sides counted. Point and normal
    // are in world coordinates; the normal is the facet's, of unit length,
    // turned toward the ray's start. Visibility is not considered.
    bool RayCastIntersect(const TVector3f& rayStart, const TVector3f& rayVector,
                          TVector3f* intersectPoint = nullptr, TVector3f* intersectNormal = nullptr) const;

    void GrowOwnBox(TAABB& box, const TMatrix4f& m) const override;
};

// The mesh object the program loads models into.
class TFreeForm : public TBaseMesh {
public:
    using TBaseMesh::TBaseMesh;
};

}  // namespace scene
