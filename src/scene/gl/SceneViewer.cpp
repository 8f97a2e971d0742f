#include "scene/gl/SceneViewer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QTimer>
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

// Faces step back by this many times their depth's change per pixel plus
// this many units of the depth buffer, so that lines on them stay seen.
constexpr float kFaceSlopeOffset = 1.0f, kFaceUnitOffset = 1.0f;

// Meshes: positions only; each pixel takes its face's normal from the
// derivatives of the model position, so no normal is computed or stored per
// vertex, and the light is the fixed-function one (head light, two sides).
// One interpolated vector only: the software renderer's cost per triangle
// grows with each.
const char* const kMeshVertex = R"(#version 130
out vec3 v_Model;
void main()
{
    v_Model = gl_Vertex.xyz;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";
const char* const kMeshFragment = R"(#version 130
in vec3 v_Model;
void main()
{
    vec3 n = normalize(gl_NormalMatrix * cross(dFdx(v_Model), dFdy(v_Model)));
    // Lit from the side the face is seen from.
    vec3 toEye = gl_ProjectionMatrix[3][3] == 1.0 ? vec3(0.0, 0.0, 1.0)
                                                  : -(gl_ModelViewMatrix * vec4(v_Model, 1.0)).xyz;
    if (dot(n, toEye) < 0.0) n = -n;
    vec4 amb = gl_FrontFacing ? gl_FrontMaterial.ambient : gl_BackMaterial.ambient;
    vec4 dif = gl_FrontFacing ? gl_FrontMaterial.diffuse : gl_BackMaterial.diffuse;
    float d = max(dot(n, normalize(gl_LightSource[0].position.xyz)), 0.0);
    vec3 c = (gl_LightModel.ambient.rgb + gl_LightSource[0].ambient.rgb) * amb.rgb +
             gl_LightSource[0].diffuse.rgb * dif.rgb * d;
    gl_FragColor = vec4(min(c, vec3(1.0)), dif.a);
}
)";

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
    int Count = 0;  // nodes on the GPU
    std::uint64_t Revision = ~0ull;
    int Seen = 0;
    TAABB Box;  // of the nodes on the GPU, local coordinates
};

struct TMeshBuffer {
    GLuint Vbo = 0;
    GLuint Ibo = 0;  // shader path: indices into the shared corners
    int Vertices = 0;
    std::uint64_t Revision = ~0ull;
    int Seen = 0;
    TAABB Box;
};

// Nodes to send to a page: one contiguous piece of a line.
struct TNodeJob {
    int Page, Dst;
    const TVector3f* Src;
    int Count;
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
    // Buffer-to-buffer copies (OpenGL 3.1), so that a line moved to a bigger
    // slot keeps its earlier nodes without sending them again.
    QOpenGLExtraFunctions* Copy = nullptr;
    // The shader path (OpenGL 3.0 and GLSL 1.30); without it the
    // fixed-function one, with a normal stored per vertex. The program is
    // built when a mesh is first drawn (or prepared for), not before the
    // first frame.
    bool ShaderPath = false;
    std::unique_ptr<QOpenGLShaderProgram> MeshProgram;
    // Whether mesh drawing has run once: the first draw makes the software
    // renderer compile its pipeline for it, which takes long.
    bool MeshesDrawn = false;
    int Frame = 0;
    std::uint64_t NodeBytes = 0;
    int NodeUploads = 0;
    std::unordered_map<std::uint64_t, TMeshBuffer> Meshes;
    std::unordered_map<std::uint64_t, TLineSlot> Lines;
    std::vector<TLinePage> Pages;
    long long LiveNodes = 0, WastedNodes = 0;
    std::uint64_t UploadedBytes = 0;
    std::vector<TLineItem> Items;
    std::vector<TNodeJob> Jobs;
    std::vector<TVector3f> Staging;
    struct TMeshItem {
        const TBaseMesh* Mesh;
        TMatrix4f World;
    };
    struct TOtherItem {
        const TBaseSceneObject* Object;
        TMatrix4f World;
    };
    std::vector<TMeshItem> MeshItems;
    std::vector<TOtherItem> Others;
    TAABB Bounds;  // world box of everything collected this frame
    // The frame's projection, and what the grid's depth needs: the depth
    // buffer's bits (0 until asked for the current framebuffer) and the
    // framebuffer's pixels per widget pixel.
    const TViewerBuffer* View = nullptr;
    TMatrix4f Projection;
    GLint DepthBits = 0;
    double PixelRatio = 1;

    ~TRenderer() = default;

    void Release()
    {
        MeshProgram.reset();
        MeshesDrawn = false;
        if (!Gl) return;
        for (auto& [id, m] : Meshes) DeleteMesh(m);
        Meshes.clear();
        ReleaseLines();
    }

    void ReleaseLines()
    {
        for (TLinePage& p : Pages) Gl->glDeleteBuffers(1, &p.Vbo);
        Pages.clear();
        // With their room: the paths of a big job leave much of it.
        decltype(Lines)().swap(Lines);
        std::vector<TLineItem>().swap(Items);
        LiveNodes = WastedNodes = 0;
    }

    void LoadMatrix(const TMatrix4f& world, const TMatrix4f& view)
    {
        Gl->glLoadMatrixf((world * view).Data());
    }

    // ------------------------------------------------------------ meshes

    void BuildProgram()
    {
        if (!ShaderPath || MeshProgram) return;
        auto program = std::make_unique<QOpenGLShaderProgram>();
        if (program->addShaderFromSourceCode(QOpenGLShader::Vertex, kMeshVertex) &&
            program->addShaderFromSourceCode(QOpenGLShader::Fragment, kMeshFragment) && program->link())
            MeshProgram = std::move(program);
        else
            ShaderPath = false;
    }

    // Uploads what changed and adds the mesh's box to the frame's bounds.
    void PrepareMesh(const TBaseMesh& mesh, const TMatrix4f& world)
    {
        BuildProgram();
        for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
            const TMeshObject* mo = mesh.MeshObjects[i];
            if (!mo->Visible || mo->Vertices.Count() < 3) continue;
            TMeshBuffer& b = Meshes[mo->Vertices.Id()];
            b.Seen = Frame;
            if (b.Revision != mo->Vertices.Revision()) Upload(*mo, b);
            Bounds.Include(TransformBox(b.Box, world));
        }
        MeshItems.push_back({&mesh, world});
    }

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
        // The shaders read positions only: no other array is fetched.
        if (MeshProgram) {
            MeshProgram->bind();
            Gl->glDisableClientState(GL_NORMAL_ARRAY);
        }
        for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
            const TMeshObject* mo = mesh.MeshObjects[i];
            if (!mo->Visible || mo->Vertices.Count() < 3) continue;
            const TMeshBuffer& b = Meshes[mo->Vertices.Id()];
            if (b.Vertices == 0) continue;
            Gl->glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
            if (MeshProgram) {
                Gl->glVertexPointer(3, GL_FLOAT, 12, nullptr);
                Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Ibo);
                Gl->glDrawElements(GL_TRIANGLES, b.Vertices, GL_UNSIGNED_INT, nullptr);
                Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            } else {
                Gl->glVertexPointer(3, GL_FLOAT, 24, nullptr);
                Gl->glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
                Gl->glDrawArrays(GL_TRIANGLES, 0, b.Vertices);
            }
        }
        if (MeshProgram) {
            MeshProgram->release();
            Gl->glEnableClientState(GL_NORMAL_ARRAY);
        }
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        MeshesDrawn = true;
    }

    // Indexed triangles: the software renderer draws them markedly faster
    // than plain arrays. Only corners and indices go to the GPU: the shaders
    // read no normal.
    void UploadIndexed(const TIndexedTriangles& t, TMeshBuffer& b)
    {
        if (!b.Vbo) Gl->glGenBuffers(1, &b.Vbo);
        if (!b.Ibo) Gl->glGenBuffers(1, &b.Ibo);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
        Gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(t.Corners.size() * sizeof(TVector3f)), t.Corners.data(),
                         GL_STATIC_DRAW);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Ibo);
        Gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(t.Indices.size() * sizeof(std::uint32_t)), t.Indices.data(),
                         GL_STATIC_DRAW);
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        UploadedBytes += t.Corners.size() * sizeof(TVector3f) + t.Indices.size() * sizeof(std::uint32_t);
        b.Vertices = static_cast<int>(t.Indices.size());
        b.Box = t.Box;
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
        if (MeshProgram) {
            // Loading usually indexed the triangles already.
            if (const TIndexedTriangles* t = mo.Mode == momTriangles ? mo.Indexed() : nullptr;
                t && t->Indices.size() == std::size_t(n))
                UploadIndexed(*t, b);
            else
                UploadIndexed(IndexTriangles(src->Data(), n), b);
            b.Revision = mo.Vertices.Revision();
            return;
        }
        // Facet normals from the winding: stored normals of files are often
        // missing or wrong, and both sides are lit anyway. Written straight
        // into the buffer when it can be mapped, to spare a copy of it.
        const TVector3f* v = src->Data();
        TAABB box;
        auto fill = [&](float* data) {
            box = TAABB{};
            for (int i = 0; i < n; i += 3) {
                box.Include(v[i]);
                box.Include(v[i + 1]);
                box.Include(v[i + 2]);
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
        b.Box = box;
        b.Revision = mo.Vertices.Revision();
        UploadedBytes += std::uint64_t(bytes);
    }

    // ------------------------------------------------------------ lines

    // A slot of `count` nodes and some room to grow; the line's nodes on the
    // GPU so far move along (by a copy between buffers where possible).
    void AllocateSlot(TLineSlot& s, int count, const TAffineVectorList& nodes)
    {
        // A path made at once gets an exact slot, so that fresh slots lie
        // end to end and go up together; a growing one doubles.
        const int cap = s.Page < 0 ? std::max(count, 2) : std::max(2 * count, 16);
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
        const int first = Pages[page].Used;
        Pages[page].Used += cap;
        if (s.Page >= 0 && s.Count > 0) {
            if (Copy) {
                Gl->glBindBuffer(GL_COPY_READ_BUFFER, Pages[s.Page].Vbo);
                Gl->glBindBuffer(GL_COPY_WRITE_BUFFER, Pages[page].Vbo);
                Copy->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(s.First) * 12,
                                          GLintptr(first) * 12, GLsizeiptr(s.Count) * 12);
            } else {
                Jobs.push_back({page, first, nodes.Data(), s.Count});
            }
        }
        if (s.Page >= 0) WastedNodes += s.Capacity;
        s.Page = page;
        s.First = first;
        s.Capacity = cap;
    }

    // Queues what changed in the line's nodes since the last frame: only the
    // nodes appended when nothing before them changed, all of them otherwise.
    void PrepareLine(const TLines& line, const TMatrix4f& world)
    {
        const TAffineVectorList& nodes = line.Nodes();
        const int n = nodes.Count();
        if (n == 0) return;
        TLineSlot& s = Lines[nodes.Id()];
        s.Seen = Frame;
        if (s.Revision != nodes.Revision()) {
            const bool appended = s.Page >= 0 && nodes.RewriteRevision() <= s.Revision && n >= s.Count;
            int from = appended ? s.Count : 0;
            if (!appended) {
                LiveNodes -= s.Count;
                s.Count = 0;
                s.Box = TAABB{};
            }
            if (s.Page < 0 || n > s.Capacity) AllocateSlot(s, n, nodes);
            LiveNodes += n - s.Count;
            for (int i = from; i < n; ++i) s.Box.Include(nodes[i]);
            if (n > from) Jobs.push_back({s.Page, s.First + from, nodes.Data() + from, n - from});
            s.Count = n;
            s.Revision = nodes.Revision();
        }
        Bounds.Include(TransformBox(s.Box, world));
        Items.push_back({world, line.LineColor, line.LinePattern, line.LineWidth, s.Page, s.First, s.Count,
                         line.NodesAspect != lnaInvisible, line.NodeSize});
    }

    // Sends the queued nodes, one buffer update per run of pieces that lie
    // end to end in a page (the paths of a slicing pass, for instance).
    void FlushJobs()
    {
        if (Jobs.empty()) return;
        std::sort(Jobs.begin(), Jobs.end(),
                  [](const TNodeJob& a, const TNodeJob& b) { return a.Page != b.Page ? a.Page < b.Page : a.Dst < b.Dst; });
        for (std::size_t i = 0; i < Jobs.size();) {
            std::size_t j = i + 1;
            int end = Jobs[i].Dst + Jobs[i].Count;
            while (j < Jobs.size() && Jobs[j].Page == Jobs[i].Page && Jobs[j].Dst == end) end += Jobs[j++].Count;
            Gl->glBindBuffer(GL_ARRAY_BUFFER, Pages[Jobs[i].Page].Vbo);
            const GLsizeiptr bytes = GLsizeiptr(end - Jobs[i].Dst) * 12;
            if (j == i + 1) {
                Gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(Jobs[i].Dst) * 12, bytes, Jobs[i].Src);
            } else {
                Staging.clear();
                for (std::size_t k = i; k < j; ++k) Staging.insert(Staging.end(), Jobs[k].Src, Jobs[k].Src + Jobs[k].Count);
                Gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(Jobs[i].Dst) * 12, bytes, Staging.data());
            }
            NodeBytes += std::uint64_t(bytes);
            ++NodeUploads;
            UploadedBytes += std::uint64_t(bytes);
            i = j;
        }
        Jobs.clear();
        if (Staging.capacity() > std::size_t(kPageNodes)) std::vector<TVector3f>().swap(Staging);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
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

    // The grid is the floor: what the view shows lies on it or above it (on
    // its local +Z side). Faces step back by their depth's slope, and a line
    // keeps the depth of its middle across its width: zoomed in on a slanting
    // view a pixel's slope is more than a hundredth of a millimetre, and the
    // grid would show through a thin plate on it. Seen from above, the grid
    // steps back by more than both, as far as the far plane leaves room
    // behind it; seen from below it stays in front of what stands on it.
    TMatrix4f FloorProjection(const TMatrix4f& world, const std::vector<float>& xs, const std::vector<float>& ys,
                              float width) const
    {
        const TMatrix4f& p = Projection;
        const TCamera* cam = View->Camera;
        const bool ortho = cam && cam->CameraStyle == csOrthogonal;
        const TVector3f origin = world.Row3(3), up = VectorCrossProduct(world.Row3(0), world.Row3(1));
        if (!cam || !(ortho ? VectorDotProduct(cam->ViewDirection(), up) < 0
                            : VectorDotProduct(cam->AbsolutePosition() - origin, up) > 0))
            return p;
        const double slope = View->DepthSlope(origin, up) / PixelRatio;
        // A unit of the depth buffer, and the rounding of depth in single
        // precision (large where the orthographic depth range lies far off).
        const double unit = std::ldexp(1.0, -std::clamp(int(DepthBits), 8, 32));
        const double rounding = std::ldexp(1.0, -22) * (1 + std::abs(p.M[2][2]) + std::abs(p.M[3][2]));
        double back = (kFaceSlopeOffset + width / 2 + 1) * slope + (kFaceUnitOffset + 2) * unit + rounding;
        double farthest = 0;
        for (float x : {xs.front(), xs.back()})
            for (float y : {ys.front(), ys.back()}) {
                const TVector3f c = VectorTransform(TVector3f{x, y, 0}, world);
                // A corner behind the eye has no window depth.
                if (!ortho && VectorDotProduct(c - cam->AbsolutePosition(), cam->ViewDirection()) <= 0) continue;
                farthest = std::max(farthest, double(View->WorldToScreen(c).Z));
            }
        back = std::min(back, 1 - farthest - unit);
        if (!(back > 0)) return p;
        // Window depth + back: normalized depth + 2 back, times W.
        TMatrix4f q = p;
        for (int i = 0; i < 4; ++i) q.M[i][2] = static_cast<float>(p.M[i][2] + 2 * back * p.M[i][3]);
        return q;
    }

    void DrawGrid(const TXYZGrid& g, const TMatrix4f& world, const TMatrix4f& view)
    {
        const std::vector<float> xs = TXYZGrid::Ticks(g.XSamplingScale), ys = TXYZGrid::Ticks(g.YSamplingScale);
        if (xs.empty() || ys.empty()) return;
        const float width = std::max(g.LineWidth, 1.0f);
        Gl->glMatrixMode(GL_PROJECTION);
        Gl->glLoadMatrixf(FloorProjection(world, xs, ys, width).Data());
        Gl->glMatrixMode(GL_MODELVIEW);
        LoadMatrix(world, view);
        Gl->glColor4fv(&g.LineColor.X);
        Gl->glLineWidth(width);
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
        Gl->glMatrixMode(GL_PROJECTION);
        Gl->glLoadMatrixf(Projection.Data());
        Gl->glMatrixMode(GL_MODELVIEW);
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

    // Walks the tree once: uploads what changed and gathers what to draw and
    // the world box of it all, so that the projection can enclose the scene.
    void Collect(const TBaseSceneObject& o, const TMatrix4f& parent)
    {
        if (!o.Visible) {
            Keep(o);
            return;
        }
        const TMatrix4f world = o.Matrix() * parent;
        if (auto* mesh = dynamic_cast<const TBaseMesh*>(&o)) {
            PrepareMesh(*mesh, world);
        } else if (auto* line = dynamic_cast<const TLines*>(&o)) {
            PrepareLine(*line, world);
        } else if (dynamic_cast<const TXYZGrid*>(&o) || dynamic_cast<const TArrowLine*>(&o) ||
                   (dynamic_cast<const TDummyCube*>(&o) && static_cast<const TDummyCube&>(o).VisibleAtRunTime)) {
            o.GrowOwnBox(Bounds, world);
            Others.push_back({&o, world});
        }
        o.ForEachChild([&](const TBaseSceneObject* c) { Collect(*c, world); });
    }

    void DrawCollected(const TMatrix4f& view)
    {
        for (const TMeshItem& m : MeshItems) DrawMesh(*m.Mesh, m.World, view);
        for (const TOtherItem& it : Others) {
            const TBaseSceneObject* o = it.Object;
            if (auto* arrow = dynamic_cast<const TArrowLine*>(o)) {
                DrawArrow(*arrow, it.World, view);
                continue;
            }
            Unlit();
            if (auto* grid = dynamic_cast<const TXYZGrid*>(o)) DrawGrid(*grid, it.World, view);
            else DrawCube(static_cast<const TDummyCube&>(*o), it.World, view);
            Lit();
        }
        MeshItems.clear();
        Others.clear();
    }

    // The state every frame draws in.
    void BeginDrawing()
    {
        // A head light: from the viewer, along the view.
        const float lightPos[4] = {0, 0, 1, 0};
        const float white[4] = {1, 1, 1, 1}, dim[4] = {0.25f, 0.25f, 0.25f, 1};
        Gl->glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
        Gl->glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        Gl->glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        Gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        Gl->glEnable(GL_LIGHT0);
        Gl->glEnable(GL_NORMALIZE);
        Gl->glEnable(GL_DEPTH_TEST);
        Gl->glDepthFunc(GL_LEQUAL);
        Gl->glDisable(GL_BLEND);
        Gl->glShadeModel(GL_FLAT);
        // Faces step back a little so that outlines and paths on them stay
        // seen; the grid makes up for it (FloorProjection).
        Gl->glEnable(GL_POLYGON_OFFSET_FILL);
        Gl->glPolygonOffset(kFaceSlopeOffset, kFaceUnitOffset);
        Gl->glEnableClientState(GL_VERTEX_ARRAY);
    }

    // Draws a triangle of no area as meshes are drawn, so that the renderer
    // compiles its pipeline for meshes before a model needs it.
    void WarmUpMeshes()
    {
        if (MeshesDrawn) return;
        TFreeForm mesh;
        TMeshObject* mo = TMeshObject::CreateOwned(mesh.MeshObjects);
        mo->Vertices.Add(TVector3f{}, TVector3f{}, TVector3f{});
        BuildProgram();
        const std::uint64_t uploaded = UploadedBytes;
        Upload(*mo, Meshes[mo->Vertices.Id()]);
        UploadedBytes = uploaded;
        Gl->glMatrixMode(GL_PROJECTION);
        Gl->glLoadIdentity();
        Gl->glMatrixMode(GL_MODELVIEW);
        BeginDrawing();
        Lit();
        DrawMesh(mesh, IdentityHmgMatrix(), IdentityHmgMatrix());
        Unlit();
        Gl->glDisableClientState(GL_VERTEX_ARRAY);
        DeleteMesh(Meshes[mo->Vertices.Id()]);
        Meshes.erase(mo->Vertices.Id());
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

    void DeleteMesh(TMeshBuffer& m)
    {
        Gl->glDeleteBuffers(1, &m.Vbo);
        if (m.Ibo) Gl->glDeleteBuffers(1, &m.Ibo);
    }

    void SweepMeshes()
    {
        for (auto it = Meshes.begin(); it != Meshes.end();) {
            if (it->second.Seen != Frame) {
                DeleteMesh(it->second);
                it = Meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    void SweepLines()
    {
        for (auto it = Lines.begin(); it != Lines.end();) {
            if (it->second.Seen != Frame) {
                WastedNodes += it->second.Capacity;
                LiveNodes -= it->second.Count;
                it = Lines.erase(it);
            } else {
                ++it;
            }
        }
        // Freed and regrown paths leave holes; start over when they dominate,
        // and give everything back once no line is left.
        if (Lines.empty() ? !Pages.empty() : WastedNodes > 4 * kPageNodes && WastedNodes > 2 * LiveNodes)
            ReleaseLines();
    }
};

std::size_t TSceneViewer::LineBytes()
{
    // A hash node holds its link and key beside the slot; a bucket points at it.
    return sizeof(void*) + sizeof(std::uint64_t) + sizeof(TLineSlot) + sizeof(void*) + sizeof(TLineItem);
}

std::size_t TSceneViewer::LineNodeBytes() { return sizeof(TVector3f); }

std::uint64_t TSceneViewer::FrameBytes(std::uint64_t lines, std::uint64_t nodes)
{
    constexpr std::uint64_t kRendererPerLine = 450;
    return lines * (LineBytes() + kRendererPerLine) + nodes * LineNodeBytes();
}

TSceneViewer::TSceneViewer(QWidget* parent) : QOpenGLWidget(parent), m_Renderer(std::make_unique<TRenderer>())
{
    QSurfaceFormat fmt = format();
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(24);
    setFormat(fmt);
    setMouseTracking(true);
}

std::uint64_t TSceneViewer::NodeBytesUploaded() const { return m_Renderer->NodeBytes; }
int TSceneViewer::NodeUploads() const { return m_Renderer->NodeUploads; }

std::uint64_t TSceneViewer::LineBufferBytes() const
{
    std::uint64_t r = 0;
    for (const TLinePage& p : m_Renderer->Pages) r += std::uint64_t(p.Capacity) * sizeof(TVector3f);
    return r;
}

bool TSceneViewer::UsesShaders() const { return m_Renderer->ShaderPath; }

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
    const QSurfaceFormat fmt = context()->format();
    m_Renderer->Copy = fmt.version() >= qMakePair(3, 1) ? context()->extraFunctions() : nullptr;
    m_Renderer->ShaderPath =
        m_Renderer->Gl && fmt.version() >= qMakePair(3, 0) && !qEnvironmentVariableIsSet("MORVELAN_FIXED_FUNCTION");
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_Renderer->Gl) return;
        makeCurrent();
        m_Renderer->Release();
        m_Renderer->Gl = nullptr;
        doneCurrent();
    });
}

// A new size brings a new framebuffer.
void TSceneViewer::resizeGL(int, int) { m_Renderer->DepthBits = 0; }

void TSceneViewer::resizeEvent(QResizeEvent* event)
{
    // The base class draws at once for the new size; that frame would come
    // before the owner has framed the view for it (a panel shown while a
    // model loads, the window maximized at start). Only clear it, and draw
    // the scene with the repaint that follows.
    m_Resizing = true;
    QOpenGLWidget::resizeEvent(event);
    m_Resizing = false;
    update();
}

void TSceneViewer::paintGL()
{
    TRenderer& r = *m_Renderer;
    QOpenGLFunctions_2_1* gl = r.Gl;
    if (!gl) return;
    const qreal dpr = devicePixelRatioF();
    gl->glViewport(0, 0, GLsizei(width() * dpr), GLsizei(height() * dpr));
    gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_Resizing) return;
    ++r.Frame;
    ++m_Frames;
    if (m_Scene) {
        r.Bounds = TAABB{};
        r.Collect(m_Scene->Objects(), IdentityHmgMatrix());
        r.FlushJobs();
        Buffer();
        m_Buffer.SceneBox = r.Bounds;
        DrawScene(r);
        r.SweepMeshes();
        r.SweepLines();
    }
    if (OnFrame) OnFrame();
    // Once the window shows, what the first model needs can be made ready.
    if (m_Frames == 1 && !r.MeshesDrawn) QTimer::singleShot(0, this, &TSceneViewer::WarmUpMeshes);
}

namespace {

bool HoldsMesh(const TBaseSceneObject& o)
{
    if (auto* mesh = dynamic_cast<const TBaseMesh*>(&o); mesh && mesh->MeshObjects.VertexCount() > 0) return true;
    bool found = false;
    o.ForEachChild([&](const TBaseSceneObject* c) { found = found || HoldsMesh(*c); });
    return found;
}

}  // namespace

void TSceneViewer::WarmUpMeshes()
{
    if (!m_Renderer->Gl || m_Renderer->MeshesDrawn || !isValid()) return;
    // A model loaded meanwhile is prepared by the frame that draws it.
    if (m_Scene && HoldsMesh(m_Scene->Objects())) return;
    makeCurrent();
    m_Renderer->WarmUpMeshes();
    doneCurrent();
}

void TSceneViewer::DrawScene(TRenderer& r)
{
    QOpenGLFunctions_2_1* gl = r.Gl;
    const TViewerBuffer& buf = Buffer();
    const TMatrix4f view = m_Camera ? m_Camera->ViewMatrix() : TMatrix4f{};
    if (!r.DepthBits) gl->glGetIntegerv(GL_DEPTH_BITS, &r.DepthBits);
    r.View = &buf;
    r.Projection = buf.ProjectionMatrix();
    r.PixelRatio = devicePixelRatioF();
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadMatrixf(r.Projection.Data());
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    r.BeginDrawing();
    r.Lit();
    r.DrawCollected(view);
    r.Unlit();
    r.DrawLineItems(view);
    gl->glDisableClientState(GL_VERTEX_ARRAY);
}

std::uint64_t TSceneViewer::UploadedBytes() const { return m_Renderer->UploadedBytes; }

void TSceneViewer::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TSceneViewer::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }
void TSceneViewer::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TSceneViewer::wheelEvent(QWheelEvent* event) { emit MouseWheel(event); }

}  // namespace scene
