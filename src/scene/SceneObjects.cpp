/*
 * Implements the scene tree, object transforms and bounds, the change stamps views poll, and the
 * allocator for large buffers. Reparenting and deletion bump the global structure stamp through
 * Touch; changes to drawn objects and moved children bump the global drawn stamp. A TLines colour
 * change or node append is queued instead in g_Changes and handed out in one batch by TakeChanges,
 * falling back to the drawn stamp when the queue is full. Field tags find the object owning a
 * changed field by its offset and forward the change. Detached children leave null holes in the
 * parent's vector, removed later by Compact.
 */
#include "scene/SceneObjects.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace scene {

namespace {
// Ids come from an atomic counter, so lists built concurrently still get distinct ids; the stamps
// below are plain counters.
std::atomic<std::uint64_t> g_NextListId{1};
std::uint64_t g_StructureStamp = 1;
std::uint64_t g_DrawnStamp = 1;
// Drawn lines with a new colour or new nodes, and how often they were taken.
std::vector<TLines*> g_Changes;
// Counts calls of TakeChanges.
std::uint64_t g_Taken = 0;
// Past this many the views are told to look at every line instead.
constexpr std::size_t kMaxChanges = 1 << 16;

// The object a drawn value belongs to, from the value's place in it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <class Owner>
Owner* OwnerOf(void* field, std::size_t offset)
{
    // Subtracting the field's offset inside Owner yields the start of the object holding it; this
    // holds only when field really is that member of an Owner.
    return reinterpret_cast<Owner*>(static_cast<char*>(field) - offset);
}
const std::size_t kVisibleAt = offsetof(TBaseSceneObject, Visible);
const std::size_t kLineColorAt = offsetof(TLines, LineColor);
// Indexed by the Field parameter of TLineStyleTag: 0 pattern, 1 width, 2 nodes aspect, 3 node
// size.
const std::size_t kLineStyleAt[] = {offsetof(TLines, LinePattern), offsetof(TLines, LineWidth),
                                    offsetof(TLines, NodesAspect), offsetof(TLines, NodeSize)};
#pragma GCC diagnostic pop
}  // namespace

void TVisibleTag::Changed(void* field) { OwnerOf<TBaseSceneObject>(field, kVisibleAt)->DrawnChanged(); }
// A colour change goes through the per-line queue; the style tags below go straight to the drawn
// stamp.
void TLineColorTag::Changed(void* field) { OwnerOf<TLines>(field, kLineColorAt)->Changed(TDrawnChange::Colour); }
template <int Field>
void TLineStyleTag<Field>::Changed(void* field)
{
    OwnerOf<TLines>(field, kLineStyleAt[Field])->Changed(TDrawnChange::Other);
}
// The template is defined in this file, so each of the four tags is instantiated here.
template struct TLineStyleTag<0>;
template struct TLineStyleTag<1>;
template struct TLineStyleTag<2>;
template struct TLineStyleTag<3>;

// ---------------------------------------------------------------- vector list

namespace {
// Buffers of 4 MiB or more take the aligned path, rounded up to whole 2 MiB units: 5 MiB becomes 6
// MiB.
constexpr std::size_t kLarge = std::size_t(4) << 20, kHuge = std::size_t(2) << 20;
}

void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kLarge) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    // Rounding makes the size a multiple of the alignment, as aligned_alloc requires.
    void* p = std::aligned_alloc(kHuge, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__)
    // A hint to back the buffer with huge pages; its result is not checked.
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeLarge(void* p, std::size_t bytes)
{
    // bytes must be the size given to AllocateLarge so the matching release is chosen.
    if (bytes < kLarge) ::operator delete(p);
    else std::free(p);
}

// Copies get a fresh id too, so a copy is never taken for its source.
TAffineVectorList::TAffineVectorList() : m_Id(g_NextListId++) {}

TAffineVectorList::TAffineVectorList(const TAffineVectorList& other)
    : m_Items(other.m_Items), m_Id(g_NextListId++)
{
}

// Keeps this list's own id and reports the new contents through Rewritten.
TAffineVectorList& TAffineVectorList::operator=(const TAffineVectorList& other)
{
    if (this != &other) {
        m_Items = other.m_Items;
        Rewritten();
    }
    return *this;
}

// Only ever reserves; zero or negative n does nothing.
void TAffineVectorList::SetCapacity(int n)
{
    if (n > 0) m_Items.reserve(static_cast<std::size_t>(n));
}

// Negative n adds nothing; the returned pointer stays valid only until the list next grows.
TVector3f* TAffineVectorList::Extend(int n)
{
    const std::size_t old = m_Items.size();
    m_Items.resize(old + static_cast<std::size_t>(std::max(n, 0)));
    ++m_Revision;
    return m_Items.data() + old;
}

// One revision step for all three vertices.
void TAffineVectorList::Add(const TVector3f& a, const TVector3f& b, const TVector3f& c)
{
    m_Items.push_back(a);
    m_Items.push_back(b);
    m_Items.push_back(c);
    ++m_Revision;
}

// ---------------------------------------------------------------- base object

std::uint64_t TBaseSceneObject::StructureStamp() { return g_StructureStamp; }
void TBaseSceneObject::Touch() { ++g_StructureStamp; }
std::uint64_t TBaseSceneObject::DrawnStamp() { return g_DrawnStamp; }

void TBaseSceneObject::DrawnChanged() const
{
    // Changes to objects not marked drawn leave the stamp, and so the views, alone.
    if (m_Drawn) ++g_DrawnStamp;
}

TBaseSceneObject::TBaseSceneObject(TBaseSceneObject* parent)
{
    if (parent) SetParent(parent);
}

TBaseSceneObject::~TBaseSceneObject()
{
    // Children go first, then this object leaves its own parent.
    DeleteChildren();
    Detach();
}

void TBaseSceneObject::Detach()
{
    if (!m_Parent) return;
    // Views find appended children by their place; a removal moves them.
    ++g_DrawnStamp;
    // A null hole instead of an erase keeps every sibling's m_IndexInParent valid and makes
    // removal constant-time.
    m_Parent->m_Children[m_IndexInParent] = nullptr;
    ++m_Parent->m_Holes;
    // Compacts only past 64 holes that also fill more than half the slots: 100 slots with 65 holes
    // compact, with 40 they wait.
    if (m_Parent->m_Holes > 64 && m_Parent->m_Holes * 2 > static_cast<int>(m_Parent->m_Children.size()))
        m_Parent->Compact();
    m_Parent = nullptr;
    m_IndexInParent = -1;
    Touch();
}

void TBaseSceneObject::SetParent(TBaseSceneObject* parent)
{
    if (parent == m_Parent) return;
    // Walking up from the new parent refuses this object itself or any descendant, which would
    // close a loop.
    for (TBaseSceneObject* p = parent; p; p = p->m_Parent)
        if (p == this) return;  // would make a cycle
    Detach();
    if (parent) {
        // A drawn leaf that gets children: views walk past leaves.
        if (parent->Count() == 0) parent->DrawnChanged();
        m_Parent = parent;
        m_IndexInParent = static_cast<int>(parent->m_Children.size());
        parent->m_Children.push_back(this);
    }
    Touch();
}

// Renumbers live children in their order.
void TBaseSceneObject::Compact() const
{
    if (m_Holes == 0) return;
    std::size_t j = 0;
    for (TBaseSceneObject* c : m_Children)
        if (c) {
            c->m_IndexInParent = static_cast<int>(j);
            m_Children[j++] = c;
        }
    m_Children.resize(j);
    m_Holes = 0;
}

int TBaseSceneObject::Count() const
{
    // Correct without compacting, since holes are counted.
    return static_cast<int>(m_Children.size()) - m_Holes;
}

TBaseSceneObject* TBaseSceneObject::Child(int i) const
{
    // Compacting first makes i count live children only.
    Compact();
    return i >= 0 && i < static_cast<int>(m_Children.size()) ? m_Children[i] : nullptr;
}

void TBaseSceneObject::DeleteChildren()
{
    // Take the children over first, so that their destructors find no
    // parent to update.
    std::vector<TBaseSceneObject*> children;
    children.swap(m_Children);
    m_Holes = 0;
    // The drawn stamp moves only when there were children.
    if (!children.empty()) ++g_DrawnStamp;
    for (TBaseSceneObject* c : children)
        if (c) {
            c->m_Parent = nullptr;
            delete c;
        }
    Touch();
}

void TBaseSceneObject::RebuildMatrix()
{
    TTransform& t = Own();
    DrawnChanged();
    // Rows hold right (Up x Direction), Up and Direction, each scaled, then the position in row 3.
    TVector3f right = VectorNormalize(VectorCrossProduct(t.Up, t.Direction));
    t.Matrix.SetRow(0, right * t.Scale.X, 0);
    t.Matrix.SetRow(1, t.Up * t.Scale.Y, 0);
    t.Matrix.SetRow(2, t.Direction * t.Scale.Z, 0);
    t.Matrix.SetRow(3, t.Position, 1);
}

void TBaseSceneObject::ReadFieldsFromMatrix()
{
    TTransform& t = Own();
    // Reverses RebuildMatrix: scale from row lengths, Direction and Up from rows 2 and 1.
    t.Position = t.Matrix.Row3(3);
    t.Scale = {VectorLength(t.Matrix.Row3(0)), VectorLength(t.Matrix.Row3(1)), VectorLength(t.Matrix.Row3(2))};
    t.Direction = VectorNormalize(t.Matrix.Row3(2));
    t.Up = VectorNormalize(t.Matrix.Row3(1));
}

void TBaseSceneObject::SetPosition(const TVector3f& p)
{
    TTransform& t = Own();
    t.Position = p;
    t.Matrix.SetRow(3, p, 1);
    DrawnChanged();
}

void TBaseSceneObject::SetDirection(const TVector3f& d)
{
    TTransform& t = Own();
    TVector3f dir = VectorNormalize(d);
    if (VectorLength(dir) == 0) return;
    t.Direction = dir;
    // Keep Up perpendicular; pick another axis when it is parallel.
    TVector3f right = VectorCrossProduct(t.Up, t.Direction);
    // Up is parallel to the new direction, so Z is used, or Y when the direction lies within about
    // 26 degrees of Z (|Z| >= 0.9): (0, 0, 1) uses Y.
    if (VectorLength(right) < 1e-6f) {
        TVector3f alt = std::abs(dir.Z) < 0.9f ? TVector3f{0, 0, 1} : TVector3f{0, 1, 0};
        right = VectorCrossProduct(alt, t.Direction);
    }
    // Up is rebuilt perpendicular to both Direction and right.
    t.Up = VectorNormalize(VectorCrossProduct(t.Direction, VectorNormalize(right)));
    RebuildMatrix();
}

void TBaseSceneObject::SetUp(const TVector3f& u)
{
    TTransform& t = Own();
    TVector3f up = VectorNormalize(u);
    if (VectorLength(up) == 0) return;
    TVector3f right = VectorCrossProduct(up, t.Direction);
    if (VectorLength(right) < 1e-6f) {
        // Up along Direction: turn Direction instead, keeping the old up.
        TVector3f d = VectorCrossProduct(VectorNormalize(VectorCrossProduct(t.Up, up)), up);
        if (VectorLength(d) < 1e-6f) return;
        t.Direction = VectorNormalize(d);
        right = VectorCrossProduct(up, t.Direction);
    }
    t.Up = VectorNormalize(VectorCrossProduct(t.Direction, VectorNormalize(right)));
    RebuildMatrix();
}

void TBaseSceneObject::SetScale(const TVector3f& s)
{
    TTransform& t = Own();
    t.Scale = s;
    RebuildMatrix();
}

void TBaseSceneObject::SetMatrix(const TMatrix4f& m)
{
    TTransform& t = Own();
    t.Matrix = m;
    ReadFieldsFromMatrix();
    DrawnChanged();
}

const TBaseSceneObject::TTransform TBaseSceneObject::kIdentity{};

TBaseSceneObject::TTransform& TBaseSceneObject::Own()
{
    // Allocated on first write only.
    if (!m_Transform) m_Transform = std::make_unique<TTransform>();
    return *m_Transform;
}

TMatrix4f TBaseSceneObject::AbsoluteMatrix() const
{
    TMatrix4f m = Matrix();
    // Row-vector order: own matrix, then parent, then grandparent.
    for (const TBaseSceneObject* p = m_Parent; p; p = p->m_Parent) m = m * p->Matrix();
    return m;
}

void TBaseSceneObject::SetAbsoluteMatrix(const TMatrix4f& m)
{
    // Multiplying by the parent's inverse absolute matrix makes the stored matrix parent-relative.
    SetMatrix(m_Parent ? m * m_Parent->InvAbsoluteMatrix() : m);
}

TVector3f TBaseSceneObject::AbsolutePosition() const { return AbsoluteMatrix().Row3(3); }

void TBaseSceneObject::SetAbsolutePosition(const TVector3f& p)
{
    SetPosition(m_Parent ? m_Parent->AbsoluteToLocal(p) : p);
}

TVector3f TBaseSceneObject::LocalToAbsolute(const TVector3f& p) const { return VectorTransform(p, AbsoluteMatrix()); }
TVector4f TBaseSceneObject::LocalToAbsolute(const TVector4f& v) const { return VectorTransform(v, AbsoluteMatrix()); }
TVector3f TBaseSceneObject::AbsoluteToLocal(const TVector3f& p) const { return VectorTransform(p, InvAbsoluteMatrix()); }
TVector4f TBaseSceneObject::AbsoluteToLocal(const TVector4f& v) const { return VectorTransform(v, InvAbsoluteMatrix()); }

void TBaseSceneObject::GrowOwnBox(TAABB&, const TMatrix4f&) const {}

void TBaseSceneObject::GrowBox(TAABB& box, const TMatrix4f& m, bool withChildren) const
{
    GrowOwnBox(box, m);
    if (!withChildren) return;
    // Each child's matrix is composed with m, so all boxes share one space.
    ForEachChild([&](const TBaseSceneObject* c) { c->GrowBox(box, c->Matrix() * m, true); });
}

TAABB TBaseSceneObject::BoundingBoxAbsolute(bool withChildren) const
{
    TAABB box;
    GrowBox(box, AbsoluteMatrix(), withChildren);
    return box;
}

TAABB TBaseSceneObject::BoundingBoxLocal(bool withChildren) const
{
    TAABB box;
    // Identity leaves this object's own transform out; its children's still apply.
    GrowBox(box, IdentityHmgMatrix(), withChildren);
    return box;
}

// ---------------------------------------------------------------- objects

void TDummyCube::GrowOwnBox(TAABB& box, const TMatrix4f& m) const
{
    // A hidden dummy cube adds nothing.
    if (!VisibleAtRunTime) return;
    float h = CubeSize / 2;
    TAABB cube;
    cube.Min = {-h, -h, -h};
    cube.Max = {h, h, h};
    box.Include(TransformBox(cube, m));
}

TLines::~TLines()
{
    // Clears its queue entry so TakeChanges never hands out a deleted line.
    if (m_ChangeSlot >= 0) g_Changes[std::size_t(m_ChangeSlot)] = nullptr;
}

void TLines::Changed(TDrawnChange what)
{
    if (!Drawn()) return;
    if (what == TDrawnChange::Other) {
        DrawnChanged();
        return;
    }
    // A line already queued is not queued twice.
    if (m_ChangeSlot >= 0) return;
    if (g_Changes.size() >= kMaxChanges) {
        DrawnChanged();
        return;
    }
    m_ChangeSlot = static_cast<std::int32_t>(g_Changes.size());
    g_Changes.push_back(this);
}

std::vector<TLines*> TLines::TakeChanges()
{
    std::vector<TLines*> r;
    // Swapping empties the queue; entries of deleted lines come back null, and lines may queue
    // again.
    r.swap(g_Changes);
    for (TLines* l : r)
        if (l) l->m_ChangeSlot = -1;
    ++g_Taken;
    return r;
}

std::uint64_t TLines::Taken() { return g_Taken; }

void TLines::AddNode(const TVector3f& v)
{
    if (m_Shared) {
        // Its own copy from now on.
        const float* p = m_Shared;
        const int n = m_SharedCount;
        m_Shared = nullptr;
        m_SharedCount = 0;
        m_Own = std::make_unique<TAffineVectorList>();
        m_Own->SetCapacity(n + 1);
        // Copies the shared floats into an owned list.
        for (int i = 0; i < n; ++i) m_Own->Add(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        Rewritten();
        DrawnChanged();
    }
    if (!m_Own) m_Own = std::make_unique<TAffineVectorList>();
    m_Own->Add(v);
    // A node append is queued through Changed instead of bumping the global stamp.
    ++m_Revision;
    Changed(TDrawnChange::NodesAppended);
}

void TLines::ReserveNodes(int n)
{
    // Nothing is reserved while nodes are shared; the next AddNode copies them with room for one
    // more.
    if (m_Shared || n <= 0) return;
    if (!m_Own) m_Own = std::make_unique<TAffineVectorList>();
    m_Own->SetCapacity(n);
}

void TLines::ClearNodes()
{
    m_Shared = nullptr;
    m_SharedCount = 0;
    m_Own.reset();
    Rewritten();
    DrawnChanged();
}

void TLines::ShareNodes(const float* xyz, int count)
{
    m_Own.reset();
    // The array is kept by pointer, not copied; a non-positive count shares nothing.
    m_Shared = count > 0 ? xyz : nullptr;
    m_SharedCount = count > 0 ? count : 0;
    Rewritten();
    DrawnChanged();
}

void TLines::GrowOwnBox(TAABB& box, const TMatrix4f& m) const
{
    const int n = NodeCount();
    for (int i = 0; i < n; ++i) box.Include(VectorTransform(Node(i), m));
}

std::vector<float> TXYZGrid::Ticks(const TSamplingScale& s)
{
    std::vector<float> r;
    // A reversed or NaN range gives no ticks.
    if (!(s.Min <= s.Max)) return r;
    // A non-positive step, or more than 10000 intervals, gives just both ends.
    if (!(s.Step > 0) || (s.Max - s.Min) / s.Step > 10000) {
        r = {s.Min, s.Max};
        return r;
    }
    // The 1e-4 tolerance keeps a last tick lost to rounding; Min 0, Max 1, Step 0.3 gives 0, 0.3,
    // 0.6, 0.9, then 1 is appended.
    int n = static_cast<int>(std::floor((s.Max - s.Min) / s.Step + 1e-4f));
    for (int i = 0; i <= n; ++i) r.push_back(s.Min + s.Step * i);
    if (s.Max - r.back() > s.Step * 1e-4f) r.push_back(s.Max);
    return r;
}

void TXYZGrid::GrowOwnBox(TAABB& box, const TMatrix4f& m) const
{
    // The grid lies in its local z = 0 plane.
    if (!(XSamplingScale.Min <= XSamplingScale.Max) || !(YSamplingScale.Min <= YSamplingScale.Max)) return;
    TAABB b;
    b.Min = {XSamplingScale.Min, YSamplingScale.Min, 0};
    b.Max = {XSamplingScale.Max, YSamplingScale.Max, 0};
    box.Include(TransformBox(b, m));
}

void TArrowLine::GrowOwnBox(TAABB& box, const TMatrix4f& m) const
{
    // A box around the local Z axis, centred on the origin, with the largest of the three radii.
    float r = std::max({TopRadius, BottomRadius, TopArrowHeadRadius});
    TAABB b;
    b.Min = {-r, -r, -Height / 2};
    b.Max = {r, r, Height / 2};
    box.Include(TransformBox(b, m));
}

TScene::TScene() { m_Root.Name = "Scene"; }

}  // namespace scene
