// Scene objects: a tree of objects with transforms, owned parent to child.
// A child is owned by its parent: deleting the parent deletes its children,
// and deleting a child removes it from its parent. Create objects with
// `new T(parent)` or `parent->AddNewChild<T>()`.
#pragma once

#include "scene/VectorGeometry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace scene {

// Allocator for big vertex arrays: allocations of 4 MB and more are asked to
// use huge pages, which makes first touching a model of millions of
// vertices several times faster.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes);

template <class T>
struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
    // Growing leaves the new items unwritten: big lists are filled in bulk
    // right after, and zeroing them first would touch every page twice.
    template <class U> void construct(U*) noexcept
    {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }
    template <class U, class... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U> bool operator==(const TLargeAllocator<U>&) const { return true; }
};

// A growable list of single-precision 3-vectors that counts its changes, so
// that a renderer can tell when to upload it again.
class TAffineVectorList {
public:
    TAffineVectorList();
    TAffineVectorList(const TAffineVectorList& other);
    TAffineVectorList& operator=(const TAffineVectorList& other);

    int Count() const { return static_cast<int>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    int Capacity() const { return static_cast<int>(m_Items.capacity()); }
    // Reserves room for n items; never shrinks.
    void SetCapacity(int n);
    void Add(const TVector3f& v) { m_Items.push_back(v); ++m_Revision; }
    void Add(float x, float y, float z) { m_Items.push_back({x, y, z}); ++m_Revision; }
    void Add(const TVector3f& a, const TVector3f& b, const TVector3f& c);
    void Set(int i, const TVector3f& v) { m_Items[i] = v; Rewritten(); }
    // Grows the list by n items and returns the first new one, for bulk
    // filling; the new items are undefined until written.
    TVector3f* Extend(int n);
    // Drops items from the end down to n.
    void Truncate(int n)
    {
        if (n >= 0 && n < Count()) m_Items.resize(std::size_t(n));
        Rewritten();
    }
    void Clear() { m_Items.clear(); Rewritten(); }
    const TVector3f& operator[](int i) const { return m_Items[i]; }
    const TVector3f* Data() const { return m_Items.data(); }
    const std::vector<TVector3f, TLargeAllocator<TVector3f>>& Items() const { return m_Items; }

    // Unique for the list's lifetime (never reused), and its change counter.
    std::uint64_t Id() const { return m_Id; }
    std::uint64_t Revision() const { return m_Revision; }
    // The revision of the last change other than appending at the end: a
    // copy seen at a revision not older than this one is still a prefix of
    // the list, so that only the items added since need uploading.
    std::uint64_t RewriteRevision() const { return m_RewriteRevision; }

private:
    void Rewritten() { m_RewriteRevision = ++m_Revision; }

    std::vector<TVector3f, TLargeAllocator<TVector3f>> m_Items;
    std::uint64_t m_Id;
    std::uint64_t m_Revision = 0;
    std::uint64_t m_RewriteRevision = 0;
};

class TBaseSceneObject;
class TLines;

// A value of a scene object that a view draws: a change of it tells the
// object, so that a view that has drawn the object draws it again. Reads as
// the value itself.
template <class T, class Tag>
class TDrawnValue {
public:
    constexpr TDrawnValue(const T& v = T{}) : m_Value(v) {}
    TDrawnValue(const TDrawnValue&) = delete;
    TDrawnValue& operator=(const TDrawnValue& o) { return *this = o.m_Value; }
    TDrawnValue& operator=(const T& v)
    {
        if (!(m_Value == v)) {
            m_Value = v;
            Tag::Changed(this);
        }
        return *this;
    }
    operator const T&() const { return m_Value; }
    const T& Value() const { return m_Value; }

private:
    T m_Value;
};

// What changed in an object a view has drawn.
enum class TDrawnChange { Other, Colour, NodesAppended };

struct TVisibleTag {
    static void Changed(void* field);
};
struct TLineColorTag {
    static void Changed(void* field);
};
// The other values of a line that decide its look, by field.
template <int Field>
struct TLineStyleTag {
    static void Changed(void* field);
};

class TBaseSceneObject {
public:
    explicit TBaseSceneObject(TBaseSceneObject* parent = nullptr);
    virtual ~TBaseSceneObject();
    TBaseSceneObject(const TBaseSceneObject&) = delete;
    TBaseSceneObject& operator=(const TBaseSceneObject&) = delete;

    std::string Name;
    // Hidden objects are not drawn, nor are their children.
    TDrawnValue<bool, TVisibleTag> Visible{true};
    // Offered to picking by the program; the scene layer only stores it.
    bool Pickable = true;

    // --- tree
    TBaseSceneObject* Parent() const { return m_Parent; }
    // Moves the object under another parent (nullptr detaches it).
    void SetParent(TBaseSceneObject* parent);
    int Count() const;
    TBaseSceneObject* Child(int i) const;
    template <class T> T* AddNewChild() { return new T(this); }
    // Deletes every child.
    void DeleteChildren();
    // Calls f(child) for each child in order; cheaper than Child(i) in bulk.
    template <class F> void ForEachChild(F&& f) const
    {
        for (TBaseSceneObject* c : m_Children)
            if (c) f(c);
    }

    // --- local transform (relative to the parent)
    // Position, Direction (local +Z), Up (local +Y) and Scale build the local
    // matrix with rows (Up x Direction) * Scale.X, Up * Scale.Y,
    // Direction * Scale.Z, Position. A matrix set directly with SetMatrix or
    // SetAbsoluteMatrix is kept exactly, skew included; the four properties
    // then read back what it holds (rows 4, 3 and 2 normalised, row lengths),
    // and setting Position afterwards replaces only its fourth row.
    const TVector3f& Position() const { return Tf().Position; }
    const TVector3f& Direction() const { return Tf().Direction; }
    const TVector3f& Up() const { return Tf().Up; }
    const TVector3f& Scale() const { return Tf().Scale; }
    void SetPosition(const TVector3f& p);
    void SetPosition(float x, float y, float z) { SetPosition({x, y, z}); }
    // Direction and Up are normalised; Up is made perpendicular to Direction.
    void SetDirection(const TVector3f& d);
    void SetUp(const TVector3f& u);
    void SetScale(const TVector3f& s);
    void SetScale(float x, float y, float z) { SetScale({x, y, z}); }

    const TMatrix4f& Matrix() const { return Tf().Matrix; }
    void SetMatrix(const TMatrix4f& m);
    // Local to world: Matrix() * Parent()->AbsoluteMatrix().
    TMatrix4f AbsoluteMatrix() const;
    // Sets the local matrix so that the absolute one becomes m.
    void SetAbsoluteMatrix(const TMatrix4f& m);
    TMatrix4f InvAbsoluteMatrix() const { return MatrixInvert(AbsoluteMatrix()); }

    TVector3f AbsolutePosition() const;
    void SetAbsolutePosition(const TVector3f& p);
    // Local point (W = 1) or homogeneous vector to world coordinates and back.
    // For many points take AbsoluteMatrix() once and use VectorTransform.
    TVector3f LocalToAbsolute(const TVector3f& p) const;
    TVector4f LocalToAbsolute(const TVector4f& v) const;
    TVector3f AbsoluteToLocal(const TVector3f& p) const;
    TVector4f AbsoluteToLocal(const TVector4f& v) const;

    // --- boxes (visibility is not considered)
    // World-aligned box of the object's own geometry and, optionally, of its
    // children, in world coordinates; every vertex is transformed, so it is
    // tight for rotated objects too.
    TAABB BoundingBoxAbsolute(bool withChildren = true) const;
    // The same box in the object's own coordinates.
    TAABB BoundingBoxLocal(bool withChildren = true) const;
    // Grows box by the object's own geometry (no children) transformed by m.
    virtual void GrowOwnBox(TAABB& box, const TMatrix4f& m) const;

    // Counts changes that a renderer must notice without per-object data
    // (tree structure, line nodes); global to the process.
    static std::uint64_t StructureStamp();

    // A view marks what it draws; from then on a change of the object is
    // counted in DrawnStamp, except a line's new colour and nodes appended
    // to a line, which the line keeps for the views (TLines::TakeChanges).
    // Appending a new object to a parent that has children counts nowhere:
    // a view finds it there. Global to the process.
    void MarkDrawn() const { m_Drawn = true; }
    bool Drawn() const { return m_Drawn; }
    static std::uint64_t DrawnStamp();
    // The children as stored, with a null pointer where one was removed
    // until the next compaction; for views that walk large trees.
    const std::vector<TBaseSceneObject*>& ChildSlots() const { return m_Children; }

protected:
    static void Touch();
    // Counts a change of a drawn object in DrawnStamp.
    void DrawnChanged() const;
    friend struct TVisibleTag;

private:
    void GrowBox(TAABB& box, const TMatrix4f& m, bool withChildren) const;
    void RebuildMatrix();
    void ReadFieldsFromMatrix();
    void Compact() const;
    void Detach();

    TBaseSceneObject* m_Parent = nullptr;
    mutable bool m_Drawn = false;
    int m_IndexInParent = -1;
    // Freed children leave a null slot until the next compaction, so that
    // freeing tens of thousands of children one by one stays linear.
    mutable std::vector<TBaseSceneObject*> m_Children;
    mutable int m_Holes = 0;
    // The local transform; an object never moved keeps none and reads the
    // identity (most objects are path lines, a million or more).
    struct TTransform {
        TVector3f Position{0, 0, 0};
        TVector3f Direction{0, 0, 1};
        TVector3f Up{0, 1, 0};
        TVector3f Scale{1, 1, 1};
        TMatrix4f Matrix;
    };
    static const TTransform kIdentity;
    const TTransform& Tf() const { return m_Transform ? *m_Transform : kIdentity; }
    TTransform& Own();
    std::unique_ptr<TTransform> m_Transform;
};

// A group object; optionally drawn as the outline of a cube of CubeSize
// centred on its origin (the build-area box, for instance).
class TDummyCube : public TBaseSceneObject {
public:
    using TBaseSceneObject::TBaseSceneObject;
    float CubeSize = 1.0f;
    bool VisibleAtRunTime = false;
    TColorVector EdgeColor{0.25f, 0.25f, 0.25f, 1.0f};
    // Only a cube visible at run time has geometry of its own.
    void GrowOwnBox(TAABB& box, const TMatrix4f& m) const override;
};

enum TLineNodesAspect : std::uint8_t { lnaInvisible, lnaAxes, lnaCube };

// A polyline through its nodes, drawn as one line strip. Its nodes are its
// own, or held elsewhere and only shared with it (ShareNodes).
class TLines : public TBaseSceneObject {
public:
    using TBaseSceneObject::TBaseSceneObject;
    ~TLines() override;
    TDrawnValue<TColorVector, TLineColorTag> LineColor{{1, 1, 1, 1}};
    // 16-bit stipple pattern, one bit per pixel, least significant first.
    TDrawnValue<std::uint16_t, TLineStyleTag<0>> LinePattern{0xFFFF};
    TDrawnValue<TLineNodesAspect, TLineStyleTag<2>> NodesAspect{lnaAxes};
    TDrawnValue<float, TLineStyleTag<1>> LineWidth{1.0f};
    TDrawnValue<float, TLineStyleTag<3>> NodeSize{1.0f};

    void AddNode(float x, float y, float z) { AddNode({x, y, z}); }
    void AddNode(const TVector3f& v);
    void ReserveNodes(int n);
    void ClearNodes();
    // From now on the line draws the count nodes at xyz (X, Y, Z of each in
    // turn) in place of its own nodes, which it drops. They are not copied:
    // they must stay as they are until ClearNodes or the line's end.
    void ShareNodes(const float* xyz, int count);
    int NodeCount() const { return m_Shared ? m_SharedCount : m_Own ? m_Own->Count() : 0; }
    TVector3f Node(int i) const
    {
        if (!m_Shared) return (*m_Own)[i];
        const float* p = m_Shared + 3 * std::size_t(i);
        return {p[0], p[1], p[2]};
    }
    // X, Y, Z of each node in turn.
    const float* NodeData() const
    {
        return m_Shared ? m_Shared : m_Own ? reinterpret_cast<const float*>(m_Own->Data()) : nullptr;
    }
    // Counts changes of the nodes, and the last change other than appending:
    // nodes seen at a revision not older than that one are still the first
    // of the line's nodes.
    std::uint32_t NodesRevision() const { return m_Revision; }
    std::uint32_t NodesRewriteRevision() const { return m_RewriteRevision; }

    void GrowOwnBox(TAABB& box, const TMatrix4f& m) const override;

    // The drawn lines whose colour changed or whose nodes grew since a view
    // last took them, each once; taking them empties the list. When a view
    // other than the one that took them last asks, it must look at every
    // line itself: Taken() tells how often they were taken.
    static std::vector<TLines*> TakeChanges();
    static std::uint64_t Taken();
    // The view's own index of the line (-1 until it sets one).
    mutable std::int32_t ViewSlot = -1;

private:
    friend struct TLineColorTag;
    template <int> friend struct TLineStyleTag;
    void Changed(TDrawnChange what);

    void Rewritten() { m_RewriteRevision = ++m_Revision; }

    // Its own nodes, made when the first is added: most lines share theirs.
    std::unique_ptr<TAffineVectorList> m_Own;
    const float* m_Shared = nullptr;
    std::int32_t m_SharedCount = 0;
    std::int32_t m_ChangeSlot = -1;  // in the list of changes, or -1
    std::uint32_t m_Revision = 0, m_RewriteRevision = 0;
};

struct TSamplingScale {
    float Min = 0, Max = 0, Step = 1;
};

// A grid of lines in the local XY plane: for X from XSamplingScale.Min in
// steps of Step up to Max a line across the Y range, and likewise for Y.
class TXYZGrid : public TBaseSceneObject {
public:
    using TBaseSceneObject::TBaseSceneObject;
    TSamplingScale XSamplingScale, YSamplingScale;
    TColorVector LineColor{0.5f, 0.5f, 0.5f, 1.0f};
    float LineWidth = 1.0f;
    // Grid-line coordinates along one scale (at most 10001; a step of zero or
    // less gives only the two borders).
    static std::vector<float> Ticks(const TSamplingScale& s);
    void GrowOwnBox(TAABB& box, const TMatrix4f& m) const override;
};

// An arrow along its local Z axis (its Direction), centred on its position:
// a cylinder from -Height/2 with BottomRadius to TopRadius, then a cone of
// TopArrowHeadHeight and TopArrowHeadRadius whose tip is at +Height/2.
class TArrowLine : public TBaseSceneObject {
public:
    using TBaseSceneObject::TBaseSceneObject;
    float Height = 1.0f;
    float TopRadius = 0.1f;
    float BottomRadius = 0.1f;
    float TopArrowHeadHeight = 0.5f;
    float TopArrowHeadRadius = 0.2f;
    TColorVector Color{1, 1, 1, 1};
    void GrowOwnBox(TAABB& box, const TMatrix4f& m) const override;
};

// The root of what a viewer draws; objects never sort.
class TScene {
public:
    TScene();
    TDummyCube& Objects() { return m_Root; }
    const TDummyCube& Objects() const { return m_Root; }

private:
    TDummyCube m_Root;
};

}  // namespace scene
