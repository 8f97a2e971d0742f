// Triangle meshes: a mesh scene object holds a list of mesh objects, each a
// list of vertices and normals. Files are read and written through the
// registered vector-file formats (VectorFile.h).
#pragma once

#include "scene/SceneObjects.h"

#include <string>
#include <vector>

namespace scene {

class TMeshObjectList;
class TBaseMesh;

enum TMeshObjectMode { momTriangles, momTriangleStrip };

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

    TMeshObjectList* Owner() const { return m_Owner; }
    // Number of triangles the vertices make in this mode.
    int TriangleCount() const;
    // Appends this object's triangles to list as vertex triples.
    void ExtractTriangles(TAffineVectorList& list) const;

private:
    friend class TMeshObjectList;
    TMeshObjectList* m_Owner = nullptr;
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
