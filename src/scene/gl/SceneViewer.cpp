#include "scene/gl/SceneViewer.h"

#include <QMouseEvent>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace scene {

namespace {

constexpr int kPageNodes = 1 << 20;

// Line objects share big vertex buffers: each has a slot in a page, so that
// tens of thousands of paths draw with a few multi-draw calls.
struct TLinePage {
    GLuint Vbo = 0;
    int Capacity = 0;
    int Used = 0;
};

struct TLineSlot {
    int Page = -1;
    int First = 0;
    int Capacity = 0;
    int Count = 0;
    std::uint64_t Revision = ~0ull;
    int Seen = 0;
};

struct TMeshBuffer {
    GLuint Vbo = 0;
    int Vertices = 0;
    std::uint64_t Revision = ~0ull;
    int Seen = 0;
};

// One line object to draw this frame.
struct TLineItem {
    TMatrix4f Matrix;
    TColorVector Color;
    std::uint16_t Pattern;
    float Width;
    int Page, First, Count;
    bool Points;
    float PointSize;
};

bool StyleLess(const TLineItem& a, const TLineItem& b)
{
    if (a.Page != b.Page) return a.Page < b.Page;
    int c = std::memcmp(a.Matrix.Data(), b.Matrix.Data(), sizeof(a.Matrix.M));
    if (c != 0) return c < 0;
    auto ka = std::make_tuple(a.Color.X, a.Color.Y, a.Color.Z, a.Color.W, a.Pattern, a.Width, a.Points, a.PointSize);
    auto kb = std::make_tuple(b.Color.X, b.Color.Y, b.Color.Z, b.Color.W, b.Pattern, b.Width, b.Points, b.PointSize);
    return ka < kb;
}

bool SameStyle(const TLineItem& a, const TLineItem& b) { return !StyleLess(a, b) && !StyleLess(b, a); }

}  // namespace

struct TSceneViewer::TRenderer {
    QOpenGLFunctions_2_1* Gl = nullptr;
    int Frame = 0;
    std::unordered_map<std::uint64_t, TMeshBuffer> Meshes;
    std::unordered_map<std::uint64_t, TLineSlot> Lines;
    std::vector<TLinePage> Pages;
    long long LiveNodes = 0, WastedNodes = 0;
    std::uint64_t UploadedBytes = 0;
    std::vector<TLineItem> Items;

    ~TRenderer() = default;

    void Release()
    {
        if (!Gl) return;
        for (auto& [id, m] : Meshes) Gl->glDeleteBuffers(1, &m.Vbo);
        Meshes.clear();
        ReleaseLines();
    }

    void ReleaseLines()
    {
        for (TLinePage& p : Pages) Gl->glDeleteBuffers(1, &p.Vbo);
        Pages.clear();
        Lines.clear();
        LiveNodes = WastedNodes = 0;
    }

    void LoadMatrix(const TMatrix4f& world, const TMatrix4f& view)
    {
        Gl->glLoadMatrixf((world * view).Data());
    }

    // ------------------------------------------------------------ meshes

    void DrawMesh(const TBaseMesh& mesh, const TMatrix4f& world, const TMatrix4f& view)
    {
        const TMaterial& mat = mesh.Material;
        Gl->glMaterialfv(GL_FRONT, GL_AMBIENT, &mat.FrontProperties.Ambient.X);
        Gl->glMaterialfv(GL_FRONT, GL_DIFFUSE, &mat.FrontProperties.Diffuse.X);
        Gl->glMaterialfv(GL_BACK, GL_AMBIENT, &mat.BackProperties.Ambient.X);
        Gl->glMaterialfv(GL_BACK, GL_DIFFUSE, &mat.BackProperties.Diffuse.X);
        if (mat.FaceCulling == fcCull) Gl->glEnable(GL_CULL_FACE);
        else Gl->glDisable(GL_CULL_FACE);
        LoadMatrix(world, view);
        for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
            const TMeshObject* mo = mesh.MeshObjects[i];
            if (!mo->Visible || mo->Vertices.Count() < 3) continue;
            TMeshBuffer& b = Meshes[mo->Vertices.Id()];
            b.Seen = Frame;
            if (b.Revision != mo->Vertices.Revision()) Upload(*mo, b);
            if (b.Vertices == 0) continue;
            Gl->glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
            Gl->glVertexPointer(3, GL_FLOAT, 24, nullptr);
            Gl->glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            Gl->glDrawArrays(GL_TRIANGLES, 0, b.Vertices);
        }
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void Upload(const TMeshObject& mo, TMeshBuffer& b)
    {
        TAffineVectorList tris;
        const TAffineVectorList* src = &mo.Vertices;
        if (mo.Mode != momTriangles) {
            mo.ExtractTriangles(tris);
            src = &tris;
        }
        const int n = src->Count() / 3 * 3;
        // Facet normals from the winding: stored normals of files are often
        // missing or wrong, and both sides are lit anyway. Written straight
        // into the buffer when it can be mapped, to spare a copy of it.
        const TVector3f* v = src->Data();
        auto fill = [&](float* data) {
            for (int i = 0; i < n; i += 3) {
                const TVector3f nrm = VectorNormalize(VectorCrossProduct(v[i + 1] - v[i], v[i + 2] - v[i]));
                for (int k = 0; k < 3; ++k) {
                    float* d = data + std::size_t(i + k) * 6;
                    d[0] = v[i + k].X; d[1] = v[i + k].Y; d[2] = v[i + k].Z;
                    d[3] = nrm.X; d[4] = nrm.Y; d[5] = nrm.Z;
                }
            }
        };
        const GLsizeiptr bytes = GLsizeiptr(std::size_t(n) * 6 * sizeof(float));
        if (!b.Vbo) Gl->glGenBuffers(1, &b.Vbo);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
        Gl->glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        bool written = false;
        if (n > 0) {
            if (auto* mapped = static_cast<float*>(Gl->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY))) {
                fill(mapped);
                written = Gl->glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
            }
        }
        if (!written && n > 0) {
            std::vector<float> data(std::size_t(n) * 6);
            fill(data.data());
            Gl->glBufferData(GL_ARRAY_BUFFER, bytes, data.data(), GL_STATIC_DRAW);
        }
        b.Vertices = n;
        b.Revision = mo.Vertices.Revision();
        UploadedBytes += std::uint64_t(bytes);
    }

    // ------------------------------------------------------------ lines

    void AllocateSlot(TLineSlot& s, int count)
    {
        if (s.Page >= 0) WastedNodes += s.Capacity;
        const int cap = std::max(count + count / 2, 16);
        int page = -1;
        if (cap <= kPageNodes) {
            for (int i = int(Pages.size()) - 1; i >= 0 && i >= int(Pages.size()) - 2; --i)
                if (Pages[i].Capacity - Pages[i].Used >= cap) {
                    page = i;
                    break;
                }
        }
        if (page < 0) {
            TLinePage p;
            p.Capacity = std::max(cap, kPageNodes);
            Gl->glGenBuffers(1, &p.Vbo);
            Gl->glBindBuffer(GL_ARRAY_BUFFER, p.Vbo);
            Gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.Capacity) * 12, nullptr, GL_DYNAMIC_DRAW);
            Pages.push_back(p);
            page = int(Pages.size()) - 1;
        }
        s.Page = page;
        s.First = Pages[page].Used;
        s.Capacity = cap;
        Pages[page].Used += cap;
    }

    void PrepareLine(const TLines& line, const TMatrix4f& world)
    {
        const TAffineVectorList& nodes = line.Nodes();
        if (nodes.Count() == 0) return;
        TLineSlot& s = Lines[nodes.Id()];
        s.Seen = Frame;
        if (s.Revision != nodes.Revision()) {
            if (s.Page < 0 || nodes.Count() > s.Capacity) AllocateSlot(s, nodes.Count());
            LiveNodes += nodes.Count() - s.Count;
            Gl->glBindBuffer(GL_ARRAY_BUFFER, Pages[s.Page].Vbo);
            Gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(s.First) * 12, GLsizeiptr(nodes.Count()) * 12,
                                nodes.Data());
            UploadedBytes += std::uint64_t(nodes.Count()) * 12;
            s.Count = nodes.Count();
            s.Revision = nodes.Revision();
        }
        Items.push_back({world, line.LineColor, line.LinePattern, line.LineWidth, s.Page, s.First, s.Count,
                         line.NodesAspect != lnaInvisible, line.NodeSize});
    }

    void DrawLineItems(const TMatrix4f& view)
    {
        std::sort(Items.begin(), Items.end(), StyleLess);
        std::vector<GLint> firsts;
        std::vector<GLsizei> counts;
        for (std::size_t i = 0; i < Items.size();) {
            std::size_t j = i;
            firsts.clear();
            counts.clear();
            while (j < Items.size() && SameStyle(Items[i], Items[j])) {
                firsts.push_back(Items[j].First);
                counts.push_back(Items[j].Count);
                ++j;
            }
            const TLineItem& it = Items[i];
            LoadMatrix(it.Matrix, view);
            Gl->glColor4fv(&it.Color.X);
            Gl->glLineWidth(std::max(it.Width, 1.0f));
            if (it.Pattern != 0xFFFF) {
                Gl->glEnable(GL_LINE_STIPPLE);
                Gl->glLineStipple(1, it.Pattern);
            } else {
                Gl->glDisable(GL_LINE_STIPPLE);
            }
            Gl->glBindBuffer(GL_ARRAY_BUFFER, Pages[it.Page].Vbo);
            Gl->glVertexPointer(3, GL_FLOAT, 12, nullptr);
            Gl->glMultiDrawArrays(GL_LINE_STRIP, firsts.data(), counts.data(), GLsizei(firsts.size()));
            if (it.Points) {
                Gl->glPointSize(std::max(it.PointSize * 3, 1.0f));
                Gl->glMultiDrawArrays(GL_POINTS, firsts.data(), counts.data(), GLsizei(firsts.size()));
            }
            i = j;
        }
        Gl->glDisable(GL_LINE_STIPPLE);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Items.clear();
    }

    // ------------------------------------------------------------ others

    void DrawCube(const TDummyCube& c, const TMatrix4f& world, const TMatrix4f& view)
    {
        LoadMatrix(world, view);
        const float h = c.CubeSize / 2;
        Gl->glColor4fv(&c.EdgeColor.X);
        Gl->glLineWidth(1);
        Gl->glBegin(GL_LINES);
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < 4; ++k) {
                float p[3], q[3];
                const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                p[axis] = -h; q[axis] = h;
                p[a1] = q[a1] = (k & 1) ? h : -h;
                p[a2] = q[a2] = (k & 2) ? h : -h;
                Gl->glVertex3fv(p);
                Gl->glVertex3fv(q);
            }
        Gl->glEnd();
    }

    void DrawGrid(const TXYZGrid& g, const TMatrix4f& world, const TMatrix4f& view)
    {
        const std::vector<float> xs = TXYZGrid::Ticks(g.XSamplingScale), ys = TXYZGrid::Ticks(g.YSamplingScale);
        if (xs.empty() || ys.empty()) return;
        LoadMatrix(world, view);
        Gl->glColor4fv(&g.LineColor.X);
        Gl->glLineWidth(std::max(g.LineWidth, 1.0f));
        Gl->glBegin(GL_LINES);
        for (float x : xs) {
            Gl->glVertex3f(x, ys.front(), 0);
            Gl->glVertex3f(x, ys.back(), 0);
        }
        for (float y : ys) {
            Gl->glVertex3f(xs.front(), y, 0);
            Gl->glVertex3f(xs.back(), y, 0);
        }
        Gl->glEnd();
    }

    void DrawArrow(const TArrowLine& a, const TMatrix4f& world, const TMatrix4f& view)
    {
        LoadMatrix(world, view);
        const float amb[4] = {a.Color.X * 0.4f, a.Color.Y * 0.4f, a.Color.Z * 0.4f, a.Color.W};
        Gl->glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, amb);
        Gl->glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &a.Color.X);
        const int n = 16;
        const float z0 = -a.Height / 2, z2 = a.Height / 2, z1 = z2 - a.TopArrowHeadHeight;
        auto ring = [&](float r0, float za, float r1, float zb) {
            Gl->glBegin(GL_QUAD_STRIP);
            for (int i = 0; i <= n; ++i) {
                const float t = 6.2831853f * i / n, c = std::cos(t), s = std::sin(t);
                Gl->glNormal3f(c, s, (r0 - r1) / std::max(zb - za, 1e-6f));
                // Counter-clockwise seen from outside, so two-sided lighting
                // lights the outer face with its own normal.
                Gl->glVertex3f(r1 * c, r1 * s, zb);
                Gl->glVertex3f(r0 * c, r0 * s, za);
            }
            Gl->glEnd();
        };
        ring(a.BottomRadius, z0, a.TopRadius, z1);
        ring(a.TopArrowHeadRadius, z1, 0, z2);
        ring(0, z1, a.TopArrowHeadRadius, z1);  // base of the head
    }

    // Hidden objects keep their buffers, so that showing them again (a layer
    // range, the simulation) costs no upload.
    void Keep(const TBaseSceneObject& o)
    {
        if (auto* mesh = dynamic_cast<const TBaseMesh*>(&o)) {
            for (int i = 0; i < mesh->MeshObjects.Count(); ++i)
                if (auto it = Meshes.find(mesh->MeshObjects[i]->Vertices.Id()); it != Meshes.end()) it->second.Seen = Frame;
        } else if (auto* line = dynamic_cast<const TLines*>(&o)) {
            if (auto it = Lines.find(line->Nodes().Id()); it != Lines.end()) it->second.Seen = Frame;
        }
        o.ForEachChild([&](const TBaseSceneObject* c) { Keep(*c); });
    }

    void Collect(const TBaseSceneObject& o, const TMatrix4f& parent, const TMatrix4f& view)
    {
        if (!o.Visible) {
            Keep(o);
            return;
        }
        const TMatrix4f world = o.Matrix() * parent;
        if (auto* mesh = dynamic_cast<const TBaseMesh*>(&o)) DrawMesh(*mesh, world, view);
        else if (auto* line = dynamic_cast<const TLines*>(&o)) PrepareLine(*line, world);
        else if (auto* grid = dynamic_cast<const TXYZGrid*>(&o)) { Unlit(); DrawGrid(*grid, world, view); Lit(); }
        else if (auto* arrow = dynamic_cast<const TArrowLine*>(&o)) DrawArrow(*arrow, world, view);
        else if (auto* cube = dynamic_cast<const TDummyCube*>(&o); cube && cube->VisibleAtRunTime) {
            Unlit();
            DrawCube(*cube, world, view);
            Lit();
        }
        o.ForEachChild([&](const TBaseSceneObject* c) { Collect(*c, world, view); });
    }

    void Lit()
    {
        Gl->glEnable(GL_LIGHTING);
        Gl->glEnableClientState(GL_NORMAL_ARRAY);
    }
    void Unlit()
    {
        Gl->glDisable(GL_LIGHTING);
        Gl->glDisableClientState(GL_NORMAL_ARRAY);
    }

    void Sweep()
    {
        for (auto it = Meshes.begin(); it != Meshes.end();) {
            if (it->second.Seen != Frame) {
                Gl->glDeleteBuffers(1, &it->second.Vbo);
                it = Meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = Lines.begin(); it != Lines.end();) {
            if (it->second.Seen != Frame) {
                WastedNodes += it->second.Capacity;
                LiveNodes -= it->second.Count;
                it = Lines.erase(it);
            } else {
                ++it;
            }
        }
        // Freed and regrown paths leave holes; start over when they dominate.
        if (WastedNodes > 4 * kPageNodes && WastedNodes > 2 * LiveNodes) ReleaseLines();
    }
};

TSceneViewer::TSceneViewer(QWidget* parent) : QOpenGLWidget(parent), m_Renderer(std::make_unique<TRenderer>())
{
    QSurfaceFormat fmt = format();
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(24);
    setFormat(fmt);
    setMouseTracking(true);
}

TSceneViewer::~TSceneViewer()
{
    if (context()) disconnect(context(), nullptr, this, nullptr);
    if (m_Renderer->Gl) {
        makeCurrent();
        m_Renderer->Release();
        m_Renderer->Gl = nullptr;
        doneCurrent();
    }
}

void TSceneViewer::SetScene(TScene* scene)
{
    m_Scene = scene;
    update();
}

void TSceneViewer::SetCamera(TCamera* camera)
{
    m_Camera = camera;
    update();
}

const TViewerBuffer& TSceneViewer::Buffer() const
{
    m_Buffer.Camera = m_Camera;
    m_Buffer.Width = std::max(width(), 1);
    m_Buffer.Height = std::max(height(), 1);
    return m_Buffer;
}

void TSceneViewer::initializeGL()
{
    m_Renderer->Gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
    if (m_Renderer->Gl) m_Renderer->Gl->initializeOpenGLFunctions();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_Renderer->Gl) return;
        makeCurrent();
        m_Renderer->Release();
        m_Renderer->Gl = nullptr;
        doneCurrent();
    });
}

void TSceneViewer::resizeGL(int, int) {}

void TSceneViewer::paintGL()
{
    TRenderer& r = *m_Renderer;
    QOpenGLFunctions_2_1* gl = r.Gl;
    if (!gl) return;
    ++r.Frame;
    ++m_Frames;
    const qreal dpr = devicePixelRatioF();
    gl->glViewport(0, 0, GLsizei(width() * dpr), GLsizei(height() * dpr));
    gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_Scene) return;

    const TViewerBuffer& buf = Buffer();
    const TMatrix4f view = m_Camera ? m_Camera->ViewMatrix() : TMatrix4f{};
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadMatrixf(buf.ProjectionMatrix().Data());
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();

    // A head light: from the viewer, along the view.
    const float lightPos[4] = {0, 0, 1, 0};
    const float white[4] = {1, 1, 1, 1}, dim[4] = {0.25f, 0.25f, 0.25f, 1};
    gl->glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    gl->glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    gl->glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
    gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    gl->glEnable(GL_LIGHT0);
    gl->glEnable(GL_NORMALIZE);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDisable(GL_BLEND);
    gl->glShadeModel(GL_FLAT);
    // Faces step back a little so that outlines and paths on them stay seen.
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    gl->glPolygonOffset(1.0f, 1.0f);
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    r.Lit();

    r.Collect(m_Scene->Objects(), IdentityHmgMatrix(), view);

    r.Unlit();
    r.DrawLineItems(view);
    gl->glDisableClientState(GL_VERTEX_ARRAY);
    r.Sweep();
}

std::uint64_t TSceneViewer::UploadedBytes() const { return m_Renderer->UploadedBytes; }

void TSceneViewer::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TSceneViewer::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }
void TSceneViewer::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TSceneViewer::wheelEvent(QWheelEvent* event) { emit MouseWheel(event); }

}  // namespace scene
