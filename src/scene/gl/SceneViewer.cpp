#include "scene/gl/SceneViewer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>

#ifndef GL_PRIMITIVE_RESTART
#define GL_PRIMITIVE_RESTART 0x8F9D
#endif
#ifndef GL_PRIMITIVE_RESTART_FIXED_INDEX
#define GL_PRIMITIVE_RESTART_FIXED_INDEX 0x8D69
#endif

namespace scene {

namespace {

// Nodes of a page of line nodes on the GPU (3 MB): a frame that makes one
// pays for it at once, and renderers clear what they allocate.
constexpr int kPageNodes = 1 << 18;
// Nodes left unused by freed lines that make the view take every line anew.
constexpr long long kWasteNodes = 4 << 20;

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

// Line nodes lie in big vertex buffers ("pages"), a slot of them per line
// object; lines go in batches, one per parent, and each batch draws its
// visible lines by style with one strip list per page and style, the
// strips parted by the restart index.
struct TLinePage {
    GLuint Vbo = 0;
    int Capacity = 0;
    int Used = 0;
};

constexpr GLuint kRestart = 0xFFFFFFFFu;

// One line object of a batch: its slot (a node position over all pages,
// page * kPageNodes + offset), its nodes there, and where its strip is in
// its style's list (-1: not in one, hidden or without nodes).
struct TLineRec {
    const TLines* Line = nullptr;
    std::int32_t Pos = -1;
    std::int32_t Count = 0;
    std::int32_t Capacity = 0;
    std::int32_t Run = -1;
    std::uint32_t Revision = 0;  // of the nodes on the GPU (low bits)
    std::uint32_t Style = 0;
};

struct TLineStyle {
    TColorVector Color;
    std::uint16_t Pattern;
    float Width;
    bool Points;
    float PointSize;
    auto Key() const { return std::make_tuple(Color.X, Color.Y, Color.Z, Color.W, Pattern, Width, Points, PointSize); }
    bool operator==(const TLineStyle& o) const { return Key() == o.Key(); }
};

TLineStyle StyleOf(const TLines& l)
{
    return {l.LineColor, l.LinePattern, l.LineWidth, l.NodesAspect != lnaInvisible, l.NodeSize};
}

// The strips of one style in one page of a batch.
struct TStrips {
    int Page = 0;
    std::uint32_t Style = 0;
    GLuint Ibo = 0;
    int Capacity = 0, Used = 0;
    int Drawn = 0;  // drawn up to here on the framebuffer kept
    int Dead = 0;   // indices of strips taken out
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
    const float* Src;
    int Count;
};

// Simple 64-bit hash of what a frame draws besides its lines.
struct TPrint {
    std::uint64_t H = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) H = (H ^ b[i]) * 1099511628211ull;
    }
    template <class T> void Add(const T& v) { Bytes(&v, sizeof v); }
    void Add(const TMatrix4f& m) { Bytes(m.Data(), sizeof m.M); }
};

// What a picture of everything but the lines was drawn from: the same
// objects (their fingerprint), view, projection, background and size.
struct TRestKey {
    std::uint64_t Print = 0;
    TMatrix4f View, Projection;
    TColorVector Background;
    double PixelRatio = 0;
    int W = 0, H = 0;
    bool operator==(const TRestKey& o) const
    {
        return Print == o.Print && View == o.View && Projection == o.Projection && Background == o.Background &&
               PixelRatio == o.PixelRatio && W == o.W && H == o.H;
    }
};

// Indices per piece sent or drawn at once: a frame of many large lines
// keeps the software renderer's binning of one piece only.
constexpr int kDrawPiece = 1 << 14;

// What a frame may spend on lines beyond its first piece: the rest is drawn
// by the frames that follow, over the picture kept.
constexpr std::int64_t kLineBudgetNs = 15'000'000;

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
    std::uint64_t NodesDrawn = 0;
    std::uint64_t TrianglesDrawn = 0;
    int NodeUploads = 0;
    std::unordered_map<std::uint64_t, TMeshBuffer> Meshes;
    // Node pages by their first position / kPageNodes; a page larger than
    // kPageNodes leaves the places after it empty.
    std::vector<TLinePage> Pages;
    long long LiveNodes = 0, WastedNodes = 0;
    std::uint64_t UploadedBytes = 0;
    std::vector<TNodeJob> Jobs;
    std::vector<float> Staging;
    std::vector<GLuint> IndexStaging;

    struct TBatch {
        const TBaseSceneObject* Anchor = nullptr;
        bool Self = false;  // a line drawn with its own transform
        std::vector<TLineRec> Lines;
        // Children walked as usual, and how far the children were looked at.
        std::vector<const TBaseSceneObject*> Others;
        std::size_t SlotsSeen = 0;
        std::vector<TStrips> Strips;
        // Strips that continue a drawn line's strip with the nodes it got
        // since (by the line's place in Lines): where each starts, its length.
        std::unordered_map<std::size_t, std::vector<std::pair<int, int>>> More;
        std::unordered_map<std::size_t, int> MainLength;
        TAABB Box;  // of the visible lines, the anchor's coordinates
        TMatrix4f World;
        int Seen = 0;
        bool Drawn = false;  // in this frame's picture
    };
    std::vector<std::unique_ptr<TBatch>> Batches;
    std::unordered_map<const TBaseSceneObject*, TBatch*> BatchOf;
    std::vector<TLineStyle> Styles;
    // Primitive restart (with the buffer copies of OpenGL 3.1): without it
    // every frame draws every line, one strip each.
    bool Restart = false;
    // What the picture kept in the framebuffer was drawn from.
    bool Kept = false;
    std::uint64_t DrawnStamp = 0, Taken = 0, KeptPrint = 0;
    TPrint Print;
    TMatrix4f KeptView, KeptProjection;
    int KeptW = 0, KeptH = 0;
    TColorVector KeptBackground;
    TAABB ProjectionBox;
    bool Incremental = false;  // this frame adds to the picture kept
    bool Rebuild = false;      // this frame walks every line
    bool Forget = false;       // the next frame walks every line again
    bool Pending = false;      // lines left for the next frame to draw
    bool OutOfMemory = false;  // an allocation failed since last told
    // The picture of everything but the lines, colour and depth, at the
    // view's size: a frame whose only changes are to lines (which show, new
    // ones, their nodes and colours) starts from a copy of it instead of
    // drawing the meshes again. Made by the frames that draw the rest while
    // the view holds lines; without framebuffer objects and their copies
    // (OpenGL 3.0), or when they fail, every such frame draws everything.
    QOpenGLExtraFunctions* Fb = nullptr;
    struct TRest {
        GLuint Fbo = 0, Color = 0, Depth = 0;
        int W = 0, H = 0;
        std::uint64_t Bytes = 0;
        bool Valid = false;
        TRestKey Key;
    } Rest;
    bool RestFailed = false;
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
        DropRest();
    }

    // ------------------------------------------------------------ the rest

    void DropRest()
    {
        if (Fb) {
            if (Rest.Fbo) Fb->glDeleteFramebuffers(1, &Rest.Fbo);
            if (Rest.Color) Fb->glDeleteRenderbuffers(1, &Rest.Color);
            if (Rest.Depth) Fb->glDeleteRenderbuffers(1, &Rest.Depth);
        }
        Rest = TRest{};
    }

    // The formats of target's colour and depth, for a copy that keeps every
    // bit (0 when there is none such).
    std::pair<GLenum, GLenum> FormatsOf(GLuint target)
    {
        Fb->glBindFramebuffer(GL_FRAMEBUFFER, target);
        auto get = [&](GLenum attachment, GLenum what) {
            GLint type = GL_NONE, v = 0;
            Fb->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type == GL_NONE) return 0;
            Fb->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &v);
            return int(v);
        };
        const int r = get(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
                  g = get(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
                  b = get(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
                  a = get(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
        const int d = get(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
                  st = get(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE),
                  kind = get(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
        const GLenum color = r == 8 && g == 8 && b == 8 ? (a == 8 ? GL_RGBA8 : a == 0 ? GL_RGB8 : 0) : 0;
        GLenum depth = 0;
        if (kind == GL_FLOAT && d == 32) depth = st == 8 ? GL_DEPTH32F_STENCIL8 : st == 0 ? GL_DEPTH_COMPONENT32F : 0;
        else if (d == 24) depth = st == 8 ? GL_DEPTH24_STENCIL8 : st == 0 ? GL_DEPTH_COMPONENT24 : 0;
        else if (d == 16 && st == 0) depth = GL_DEPTH_COMPONENT16;
        else if (d == 32 && st == 0) depth = GL_DEPTH_COMPONENT32;
        return {color, depth};
    }

    // Room for the picture at w x h, formats as target's; false when the
    // renderer has none.
    bool MakeRest(GLuint target, int w, int h)
    {
        if (Rest.Fbo && Rest.W == w && Rest.H == h) return true;
        DropRest();
        const auto [color, depth] = FormatsOf(target);
        if (!color || !depth) return false;
        while (Gl->glGetError() != GL_NO_ERROR) {
        }
        Fb->glGenRenderbuffers(1, &Rest.Color);
        Fb->glBindRenderbuffer(GL_RENDERBUFFER, Rest.Color);
        Fb->glRenderbufferStorage(GL_RENDERBUFFER, color, w, h);
        Fb->glGenRenderbuffers(1, &Rest.Depth);
        Fb->glBindRenderbuffer(GL_RENDERBUFFER, Rest.Depth);
        Fb->glRenderbufferStorage(GL_RENDERBUFFER, depth, w, h);
        Fb->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        Fb->glGenFramebuffers(1, &Rest.Fbo);
        Fb->glBindFramebuffer(GL_FRAMEBUFFER, Rest.Fbo);
        Fb->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Rest.Color);
        const bool stencil = depth == GL_DEPTH24_STENCIL8 || depth == GL_DEPTH32F_STENCIL8;
        Fb->glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, Rest.Depth);
        const bool ok = Fb->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                        Gl->glGetError() == GL_NO_ERROR;
        Fb->glBindFramebuffer(GL_FRAMEBUFFER, target);
        if (!ok) {
            DropRest();
            return false;
        }
        Rest.W = w;
        Rest.H = h;
        // Colour in four bytes a pixel, as renderers store it.
        const int depthBytes = depth == GL_DEPTH32F_STENCIL8 ? 8 : depth == GL_DEPTH_COMPONENT16 ? 2 : 4;
        Rest.Bytes = std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(4 + depthBytes);
        return true;
    }

    // Colour and depth, every pixel as it is; false when the copy failed.
    bool CopyPicture(GLuint from, GLuint to, GLuint target, int w, int h)
    {
        while (Gl->glGetError() != GL_NO_ERROR) {
        }
        Fb->glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        Fb->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        Fb->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        Fb->glBindFramebuffer(GL_FRAMEBUFFER, target);
        return Gl->glGetError() == GL_NO_ERROR;
    }

    // After the rest is drawn, before the lines.
    void KeepRest(GLuint target, const TRestKey& key)
    {
        if (!Fb || RestFailed) return;
        if (!MakeRest(target, key.W, key.H) || !CopyPicture(target, Rest.Fbo, target, key.W, key.H)) {
            // Not again in this context: each frame would pay for the try.
            DropRest();
            RestFailed = true;
            return;
        }
        Rest.Valid = true;
        Rest.Key = key;
    }

    // Starts the frame from the picture kept; false when it holds another.
    bool StartFromRest(GLuint target, const TRestKey& key)
    {
        if (!Rest.Valid || !(Rest.Key == key)) return false;
        if (CopyPicture(Rest.Fbo, target, target, key.W, key.H)) return true;
        DropRest();
        RestFailed = true;
        return false;
    }

    void ReleaseLines()
    {
        for (TLinePage& p : Pages)
            if (p.Vbo) Gl->glDeleteBuffers(1, &p.Vbo);
        // With their room: the paths of a big job leave much of it.
        std::vector<TLinePage>().swap(Pages);
        for (auto& b : Batches) DeleteStrips(*b);
        Batches.clear();
        decltype(BatchOf)().swap(BatchOf);
        Styles.clear();
        StyleIds.clear();
        LastStyle = 0;
        std::vector<TNodeJob>().swap(Jobs);
        LiveNodes = WastedNodes = 0;
        Kept = false;
    }

    void DeleteStrips(TBatch& b)
    {
        for (TStrips& st : b.Strips)
            if (st.Ibo) Gl->glDeleteBuffers(1, &st.Ibo);
        b.Strips.clear();
    }

    // A buffer of bytes for target, or 0 when the renderer has no room.
    GLuint NewBuffer(GLenum target, GLsizeiptr bytes)
    {
        GLuint b = 0;
        Gl->glGenBuffers(1, &b);
        Gl->glBindBuffer(target, b);
        while (Gl->glGetError() != GL_NO_ERROR) {
        }
        Gl->glBufferData(target, bytes, nullptr, GL_DYNAMIC_DRAW);
        if (Gl->glGetError() == GL_OUT_OF_MEMORY) {
            Gl->glBindBuffer(target, 0);
            Gl->glDeleteBuffers(1, &b);
            throw std::bad_alloc();
        }
        return b;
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
            Print.Add(mo->Vertices.Id());
            Print.Add(mo->Vertices.Revision());
            Print.Add(mo->Mode);
            Bounds.Include(TransformBox(b.Box, world));
        }
        MeshItems.push_back({&mesh, world});
        const TMaterial& m = mesh.Material;
        for (const TFaceProperties* f : {&m.FrontProperties, &m.BackProperties}) {
            Print.Add(f->Ambient);
            Print.Add(f->Diffuse);
        }
        Print.Add(m.FaceCulling);
        Print.Add(mesh.MeshObjects.Count());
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
            TrianglesDrawn += std::uint64_t(b.Vertices / 3);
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

    TLinePage& PageAt(int pos) { return Pages[std::size_t(pos / kPageNodes)]; }

    // A slot of `count` nodes and some room to grow; the line's nodes on the
    // GPU so far move along (by a copy between buffers where possible).
    void AllocateSlot(TLineRec& r, int count, const float* nodes)
    {
        // A path made at once gets an exact slot, so that fresh kids lie
        // end to end and go up together; a growing one doubles.
        const int cap = r.Pos < 0 ? std::max(count, 2) : std::max(2 * count, 16);
        int page = -1;
        if (cap <= kPageNodes && !Pages.empty()) {
            // The last page and the one before it, if they have room.
            int seen = 0;
            for (int i = int(Pages.size()) - 1; i >= 0 && seen < 2; --i) {
                if (!Pages[std::size_t(i)].Vbo) continue;
                ++seen;
                if (Pages[std::size_t(i)].Capacity - Pages[std::size_t(i)].Used >= cap) {
                    page = i;
                    break;
                }
            }
        }
        if (page < 0) {
            const int places = (std::max(cap, kPageNodes) + kPageNodes - 1) / kPageNodes;
            if (Pages.size() + std::size_t(places) > std::size_t(INT32_MAX / kPageNodes)) throw std::bad_alloc();
            TLinePage p;
            p.Capacity = std::max(cap, kPageNodes);
            p.Vbo = NewBuffer(GL_ARRAY_BUFFER, GLsizeiptr(p.Capacity) * 12);
            page = int(Pages.size());
            Pages.push_back(p);
            Pages.resize(Pages.size() + std::size_t(places - 1));
        }
        TLinePage& to = Pages[std::size_t(page)];
        const int pos = page * kPageNodes + to.Used;
        to.Used += cap;
        if (r.Pos >= 0 && r.Count > 0) {
            if (Copy) {
                Gl->glBindBuffer(GL_COPY_READ_BUFFER, PageAt(r.Pos).Vbo);
                Gl->glBindBuffer(GL_COPY_WRITE_BUFFER, to.Vbo);
                Copy->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(r.Pos % kPageNodes) * 12,
                                          GLintptr(pos % kPageNodes) * 12, GLsizeiptr(r.Count) * 12);
            } else {
                Jobs.push_back({page, pos % kPageNodes, nodes, r.Count});
            }
        }
        if (r.Pos >= 0) WastedNodes += r.Capacity;
        r.Pos = pos;
        r.Capacity = cap;
    }

    void FreeSlot(TLineRec& r)
    {
        if (r.Pos < 0) return;
        WastedNodes += r.Capacity;
        LiveNodes -= r.Count;
        r.Pos = -1;
        r.Count = r.Capacity = 0;
    }

    // Queues what changed in the line's nodes: only the nodes appended when
    // nothing before them changed, all of them otherwise. True when the
    // nodes on the GPU changed.
    bool SendNodes(TLineRec& r, const TLines& line)
    {
        const int n = line.NodeCount();
        const std::uint32_t rev = std::uint32_t(line.NodesRevision());
        if (r.Pos >= 0 && r.Revision == rev && r.Count == n) return false;
        const bool appended = r.Pos >= 0 && std::uint32_t(line.NodesRewriteRevision()) <= r.Revision && n >= r.Count;
        int from = appended ? r.Count : 0;
        if (!appended) {
            LiveNodes -= r.Count;
            r.Count = 0;
        }
        if (n == 0) {
            FreeSlot(r);
            r.Revision = rev;
            return true;
        }
        const float* nodes = line.NodeData();
        if (r.Pos < 0 || n > r.Capacity) AllocateSlot(r, n, nodes);
        LiveNodes += n - r.Count;
        if (n > from) Jobs.push_back({r.Pos / kPageNodes, r.Pos % kPageNodes + from, nodes + 3 * std::size_t(from), n - from});
        r.Count = n;
        r.Revision = rev;
        return true;
    }

    // As TAABB::Include node by node (a node of NaN leaves the box as it
    // was), kept in registers: a frame that walks every line goes over each
    // shown line's nodes.
    static void GrowBox(TAABB& box, const float* p, int n)
    {
        float lx = box.Min.X, ly = box.Min.Y, lz = box.Min.Z, hx = box.Max.X, hy = box.Max.Y, hz = box.Max.Z;
        for (int i = 0; i < n; ++i, p += 3) {
            lx = std::min(lx, p[0]);
            ly = std::min(ly, p[1]);
            lz = std::min(lz, p[2]);
            hx = std::max(hx, p[0]);
            hy = std::max(hy, p[1]);
            hz = std::max(hz, p[2]);
        }
        box.Min = {lx, ly, lz};
        box.Max = {hx, hy, hz};
    }

    std::uint32_t StyleId(const TLineStyle& st)
    {
        if (!Styles.empty() && Styles[LastStyle] == st) return LastStyle;
        auto [it, added] = StyleIds.try_emplace(st.Key(), std::uint32_t(Styles.size()));
        if (added) Styles.push_back(st);
        LastStyle = it->second;
        return it->second;
    }
    std::map<decltype(TLineStyle{}.Key()), std::uint32_t> StyleIds;
    std::uint32_t LastStyle = 0;

    TStrips& StripsFor(TBatch& b, int page, std::uint32_t style)
    {
        for (TStrips& st : b.Strips)
            if (st.Page == page && st.Style == style) return st;
        TStrips st;
        st.Page = page;
        st.Style = style;
        b.Strips.push_back(st);
        return b.Strips.back();
    }

    // Room for n more indices, the ones there kept.
    void Reserve(TStrips& st, int n)
    {
        if (st.Capacity - st.Used >= n) return;
        const long long want = std::max<long long>({2LL * st.Capacity, 1LL * st.Used + n, 4096});
        if (want > INT32_MAX / 4) throw std::bad_alloc();
        const GLuint ibo = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(want) * 4);
        if (st.Ibo && st.Used > 0) {
            Gl->glBindBuffer(GL_COPY_READ_BUFFER, st.Ibo);
            Gl->glBindBuffer(GL_COPY_WRITE_BUFFER, ibo);
            Copy->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, GLsizeiptr(st.Used) * 4);
        }
        if (st.Ibo) Gl->glDeleteBuffers(1, &st.Ibo);
        st.Ibo = ibo;
        st.Capacity = int(want);
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    void WriteIndices(TStrips& st, int at, const GLuint* data, int n)
    {
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st.Ibo);
        Gl->glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(at) * 4, GLsizeiptr(n) * 4, data);
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Puts the line's strip, from its node `from` on, at the end of its
    // style's list; returns where it starts.
    int AddRun(TBatch& b, TLineRec& r, int from = 0)
    {
        if (r.Pos < 0 || r.Count - from <= 0) return -1;
        TStrips& st = StripsFor(b, r.Pos / kPageNodes, r.Style);
        const int n = r.Count - from + 1;
        Reserve(st, n);
        IndexStaging.resize(std::size_t(n));
        const GLuint first = GLuint(r.Pos % kPageNodes + from);
        for (int i = 0; i + 1 < n; ++i) IndexStaging[std::size_t(i)] = first + GLuint(i);
        IndexStaging[std::size_t(n - 1)] = kRestart;
        WriteIndices(st, st.Used, IndexStaging.data(), n);
        const int at = st.Used;
        st.Used += n;
        if (from == 0) r.Run = at;
        return at;
    }

    // Takes the line's strips out of their list: they draw nothing there.
    void KillRun(TBatch& b, TLineRec& r, int count, std::uint32_t style, int pos)
    {
        if (r.Run < 0) return;
        TStrips& st = StripsFor(b, pos / kPageNodes, style);
        auto kill = [&](int at, int n) {
            IndexStaging.assign(std::size_t(n), kRestart);
            WriteIndices(st, at, IndexStaging.data(), n);
            st.Dead += n;
        };
        const std::size_t index = std::size_t(&r - b.Lines.data());
        int main = count + 1;
        if (auto it = b.More.find(index); it != b.More.end()) {
            for (auto [at, n] : it->second) kill(at, n);
            // The main strip as it was when the line first grew.
            main = b.MainLength[index];
            b.More.erase(it);
            b.MainLength.erase(index);
        }
        kill(r.Run, main);
        r.Run = -1;
        // Left for the next frame that draws everything.
        if (st.Dead > (1 << 20) && st.Dead > st.Used / 2) Compact = true;
    }
    bool Compact = false;

    // Every visible line's strip anew, in the batch's order.
    void RebuildStrips(TBatch& b, const std::vector<char>& visible)
    {
        DeleteStrips(b);
        b.More.clear();
        b.MainLength.clear();
        // Counted first, so that each list is made once at its size.
        for (std::size_t i = 0; i < b.Lines.size(); ++i) {
            TLineRec& r = b.Lines[i];
            r.Run = -1;
            if (!visible[i] || r.Pos < 0 || r.Count == 0) continue;
            StripsFor(b, r.Pos / kPageNodes, r.Style).Capacity += r.Count + 1;
        }
        for (TStrips& st : b.Strips) {
            const int n = st.Capacity;
            st.Capacity = 0;
            Reserve(st, n);
        }
        // Filled in pieces by list.
        for (TStrips& st : b.Strips) {
            IndexStaging.clear();
            int at = 0;
            for (TLineRec& r : b.Lines) {
                if (r.Run != -1 || r.Pos < 0 || r.Pos / kPageNodes != st.Page || r.Style != st.Style) continue;
                if (!visible[std::size_t(&r - b.Lines.data())] || r.Count == 0) continue;
                r.Run = at + int(IndexStaging.size());
                const GLuint first = GLuint(r.Pos % kPageNodes);
                for (int k = 0; k < r.Count; ++k) IndexStaging.push_back(first + GLuint(k));
                IndexStaging.push_back(kRestart);
                if (IndexStaging.size() >= std::size_t(kDrawPiece)) {
                    WriteIndices(st, at, IndexStaging.data(), int(IndexStaging.size()));
                    at += int(IndexStaging.size());
                    IndexStaging.clear();
                }
            }
            if (!IndexStaging.empty()) WriteIndices(st, at, IndexStaging.data(), int(IndexStaging.size()));
            st.Used = at + int(IndexStaging.size());
        }
        if (IndexStaging.capacity() > std::size_t(2 * kDrawPiece)) std::vector<GLuint>().swap(IndexStaging);
    }

    static bool Batchable(const TBaseSceneObject* c)
    {
        auto* l = dynamic_cast<const TLines*>(c);
        return l && l->Count() == 0 && l->Matrix() == IdentityHmgMatrix();
    }

    TBatch& BatchFor(const TBaseSceneObject& anchor, bool self)
    {
        if (auto it = BatchOf.find(&anchor); it != BatchOf.end() && it->second->Self == self) return *it->second;
        auto b = std::make_unique<TBatch>();
        b->Anchor = &anchor;
        b->Self = self;
        TBatch& r = *b;
        Batches.push_back(std::move(b));
        BatchOf[&anchor] = &r;
        return r;
    }

    // The batch's lines and other children as the anchor holds them now:
    // records found again by the line's slot, nodes sent where they changed,
    // the strips made anew.
    void RebuildBatch(TBatch& b, const std::vector<const TLines*>& lines)
    {
        std::vector<TLineRec> recs;
        recs.reserve(lines.size());
        std::vector<char> visible(lines.size());
        std::vector<char> used(b.Lines.size());
        b.Box = TAABB{};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TLines& l = *lines[i];
            TLineRec r;
            if (l.ViewSlot >= 0 && std::size_t(l.ViewSlot) < b.Lines.size() && !used[std::size_t(l.ViewSlot)] &&
                b.Lines[std::size_t(l.ViewSlot)].Line == &l) {
                r = b.Lines[std::size_t(l.ViewSlot)];
                used[std::size_t(l.ViewSlot)] = 1;
            }
            r.Line = &l;
            r.Run = -1;
            SendNodes(r, l);
            r.Style = StyleId(StyleOf(l));
            l.ViewSlot = std::int32_t(i);
            l.MarkDrawn();
            visible[i] = l.Visible;
            if (visible[i] && r.Count > 0) GrowBox(b.Box, l.NodeData(), r.Count);
            recs.push_back(r);
        }
        // Records of lines gone free their kids (their lines may be gone too).
        for (std::size_t i = 0; i < b.Lines.size(); ++i)
            if (!used[i]) FreeSlot(b.Lines[i]);
        b.Lines.swap(recs);
        std::vector<TLineRec>().swap(recs);
        RebuildStrips(b, visible);
    }

    // A frame that walks every line: each batch as its anchor holds it now.
    void CollectLines(const TBaseSceneObject& o, const TMatrix4f& world)
    {
        std::vector<const TLines*> lines;
        std::vector<const TBaseSceneObject*> others;
        const auto& kids = o.ChildSlots();
        for (const TBaseSceneObject* c : kids) {
            if (!c) continue;
            if (Batchable(c)) lines.push_back(static_cast<const TLines*>(c));
            else others.push_back(c);
        }
        if (!lines.empty() || BatchOf.count(&o)) {
            TBatch& b = BatchFor(o, false);
            b.Others = others;
            b.SlotsSeen = kids.size();
            b.World = world;
            b.Seen = Frame;
            RebuildBatch(b, lines);
        }
        for (const TBaseSceneObject* c : others) Collect(*c, world);
    }

    // A frame that adds to the picture: the children appended since the
    // last frame. False when one of them is not a line to batch.
    bool CollectNew(TBatch& b, const TBaseSceneObject& o)
    {
        const auto& kids = o.ChildSlots();
        for (std::size_t i = b.SlotsSeen; i < kids.size(); ++i) {
            const TBaseSceneObject* c = kids[i];
            if (!c) continue;
            if (!Batchable(c)) return false;
            const auto* l = static_cast<const TLines*>(c);
            TLineRec r;
            r.Line = l;
            SendNodes(r, *l);
            r.Style = StyleId(StyleOf(*l));
            l->ViewSlot = std::int32_t(b.Lines.size());
            l->MarkDrawn();
            if (l->Visible) {
                AddRun(b, r);
                if (r.Count > 0) GrowBox(b.Box, l->NodeData(), r.Count);
            }
            b.Lines.push_back(r);
        }
        b.SlotsSeen = kids.size();
        return true;
    }

    // A drawn line with a new colour or new nodes: its strip goes to the end
    // of its list, drawn over what it drew before. False when the line is
    // not where this view keeps it.
    bool Update(const TLines& l)
    {
        const TBaseSceneObject* anchor = Batchable(&l) ? l.Parent() : &l;
        auto it = anchor ? BatchOf.find(anchor) : BatchOf.end();
        if (it == BatchOf.end()) return false;
        TBatch& b = *it->second;
        if (l.ViewSlot < 0 || std::size_t(l.ViewSlot) >= b.Lines.size() || b.Lines[std::size_t(l.ViewSlot)].Line != &l)
            return false;
        TLineRec& r = b.Lines[std::size_t(l.ViewSlot)];
        const int oldCount = r.Count, oldPos = r.Pos;
        const std::uint32_t oldStyle = r.Style;
        const TLineStyle st = StyleOf(l);
        const TLineStyle& was = Styles[r.Style];
        // Only a colour may change here: a pattern or a width leaves pixels.
        if (st.Pattern != was.Pattern || st.Width != was.Width || st.Points != was.Points || st.PointSize != was.PointSize)
            return false;
        const bool changed = SendNodes(r, l);
        r.Style = StyleId(st);
        if (r.Run < 0 && oldCount > 0 && oldStyle == r.Style) return true;  // hidden
        // A solid line that grew in place: a strip of its new part only.
        if (changed && r.Run >= 0 && r.Pos == oldPos && oldStyle == r.Style && st.Pattern == 0xFFFF &&
            oldCount > 0 && r.Count > oldCount) {
            const std::size_t index = std::size_t(l.ViewSlot);
            const int at = AddRun(b, r, oldCount - 1);
            auto& more = b.More[index];
            if (more.empty()) b.MainLength[index] = oldCount + 1;
            more.push_back({at, r.Count - oldCount + 2});
            GrowBox(b.Box, l.NodeData() + 3 * std::size_t(oldCount - 1), r.Count - oldCount + 1);
            return true;
        }
        const bool shown = r.Run >= 0 || (oldCount == 0 && l.Visible);
        // A solid line moved to a bigger slot as it grew: the part drawn
        // before is on screen already, only the new part is to draw.
        if (changed && r.Run >= 0 && oldStyle == r.Style && st.Pattern == 0xFFFF && oldCount > 0 && r.Count > oldCount) {
            KillRun(b, r, oldCount, oldStyle, oldPos);
            const bool caughtUp = [&] {
                const TStrips& to = StripsFor(b, r.Pos / kPageNodes, r.Style);
                return to.Drawn == to.Used;
            }();
            const int count = r.Count;
            r.Count = oldCount;
            AddRun(b, r);
            if (caughtUp) {
                TStrips& to = StripsFor(b, r.Pos / kPageNodes, r.Style);
                to.Drawn = to.Used;
            }
            r.Count = count;
            const std::size_t index = std::size_t(l.ViewSlot);
            const int at = AddRun(b, r, oldCount - 1);
            b.MainLength[index] = oldCount + 1;
            b.More[index].push_back({at, r.Count - oldCount + 2});
            GrowBox(b.Box, l.NodeData() + 3 * std::size_t(oldCount - 1), r.Count - oldCount + 1);
            return true;
        }
        KillRun(b, r, oldCount, oldStyle, oldPos);
        if (shown && l.Visible) {
            AddRun(b, r);
            if (r.Count > 0) GrowBox(b.Box, l.NodeData(), r.Count);
        }
        return true;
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
            while (j < Jobs.size() && Jobs[j].Page == Jobs[i].Page && Jobs[j].Dst == end &&
                   end - Jobs[i].Dst < kPageNodes / 4)
                end += Jobs[j++].Count;
            Gl->glBindBuffer(GL_ARRAY_BUFFER, Pages[std::size_t(Jobs[i].Page)].Vbo);
            const GLsizeiptr bytes = GLsizeiptr(end - Jobs[i].Dst) * 12;
            if (j == i + 1) {
                Gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(Jobs[i].Dst) * 12, bytes, Jobs[i].Src);
            } else {
                Staging.clear();
                for (std::size_t k = i; k < j; ++k)
                    Staging.insert(Staging.end(), Jobs[k].Src, Jobs[k].Src + 3 * std::size_t(Jobs[k].Count));
                Gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(Jobs[i].Dst) * 12, bytes, Staging.data());
            }
            NodeBytes += std::uint64_t(bytes);
            ++NodeUploads;
            UploadedBytes += std::uint64_t(bytes);
            i = j;
        }
        Jobs.clear();
        if (Staging.capacity() > std::size_t(kPageNodes)) std::vector<float>().swap(Staging);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void SetStyle(const TLineStyle& st)
    {
        Gl->glColor4fv(&st.Color.X);
        Gl->glLineWidth(std::max(st.Width, 1.0f));
        if (st.Pattern != 0xFFFF) {
            Gl->glEnable(GL_LINE_STIPPLE);
            Gl->glLineStipple(1, st.Pattern);
        } else {
            Gl->glDisable(GL_LINE_STIPPLE);
        }
    }

    // Draws the batches' strips from where the picture kept has them drawn
    // (from their start with `all`), by page, transform and style, as the
    // lines of one look are drawn together; in pieces, and stops after the
    // piece that used up the budget. True when all is drawn.
    bool DrawLines(const TMatrix4f& view, bool all, std::int64_t budgetNs, const QElapsedTimer& clock)
    {
        struct TItem {
            TBatch* Batch;
            TStrips* Strips;
        };
        std::vector<TItem> items;
        for (auto& b : Batches)
            if (b->Drawn)
                for (TStrips& st : b->Strips) {
                    if (all) st.Drawn = 0;
                    if (st.Drawn < st.Used) items.push_back({b.get(), &st});
                }
        std::sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) {
            if (a.Strips->Page != b.Strips->Page) return a.Strips->Page < b.Strips->Page;
            const int c = std::memcmp(a.Batch->World.Data(), b.Batch->World.Data(), sizeof a.Batch->World.M);
            if (c != 0) return c < 0;
            return Styles[a.Strips->Style].Key() < Styles[b.Strips->Style].Key();
        });
        Gl->glEnable(Restart43 ? GL_PRIMITIVE_RESTART_FIXED_INDEX : GL_PRIMITIVE_RESTART);
        bool done = true;
        for (const TItem& it : items) {
            if (clock.nsecsElapsed() > budgetNs) {
                done = false;
                break;
            }
            TStrips& st = *it.Strips;
            LoadMatrix(it.Batch->World, view);
            const TLineStyle& look = Styles[st.Style];
            SetStyle(look);
            Gl->glBindBuffer(GL_ARRAY_BUFFER, Pages[std::size_t(st.Page)].Vbo);
            Gl->glVertexPointer(3, GL_FLOAT, 12, nullptr);
            Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, st.Ibo);
            while (st.Drawn < st.Used) {
                const int n = std::min(kDrawPiece, st.Used - st.Drawn);
                const void* offset = reinterpret_cast<const void*>(std::uintptr_t(st.Drawn) * 4);
                Gl->glDrawElements(GL_LINE_STRIP, n, GL_UNSIGNED_INT, offset);
                NodesDrawn += std::uint64_t(n);
                if (look.Points) {
                    Gl->glPointSize(std::max(look.PointSize * 3, 1.0f));
                    Gl->glDrawElements(GL_POINTS, n, GL_UNSIGNED_INT, offset);
                }
                st.Drawn += n;
                // The software renderer bins a piece at a time, and the
                // budget counts what was really drawn.
                if (st.Drawn < st.Used || n == kDrawPiece) {
                    Gl->glFinish();
                    if (clock.nsecsElapsed() > budgetNs) break;
                }
            }
            if (st.Drawn < st.Used) {
                done = false;
                break;
            }
        }
        Gl->glDisable(Restart43 ? GL_PRIMITIVE_RESTART_FIXED_INDEX : GL_PRIMITIVE_RESTART);
        Gl->glDisable(GL_LINE_STIPPLE);
        Gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return done;
    }
    bool Restart43 = false;

    // Without primitive restart: each visible line a strip of its own.
    void DrawLinesOneByOne(const TMatrix4f& view)
    {
        for (auto& b : Batches) {
            if (!b->Drawn) continue;
            LoadMatrix(b->World, view);
            for (const TLineRec& r : b->Lines) {
                if (r.Run < 0 || r.Pos < 0) continue;
                const TLineStyle& look = Styles[r.Style];
                SetStyle(look);
                Gl->glBindBuffer(GL_ARRAY_BUFFER, PageAt(r.Pos).Vbo);
                Gl->glVertexPointer(3, GL_FLOAT, 12, nullptr);
                Gl->glDrawArrays(GL_LINE_STRIP, r.Pos % kPageNodes, r.Count);
                NodesDrawn += std::uint64_t(r.Count) + 1;
                if (look.Points) {
                    Gl->glPointSize(std::max(look.PointSize * 3, 1.0f));
                    Gl->glDrawArrays(GL_POINTS, r.Pos % kPageNodes, r.Count);
                }
            }
        }
        Gl->glDisable(GL_LINE_STIPPLE);
        Gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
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
        }
        if (auto it = BatchOf.find(&o); it != BatchOf.end()) {
            it->second->Seen = Frame;
            for (const TBaseSceneObject* c : it->second->Others) Keep(*c);
            return;
        }
        o.ForEachChild([&](const TBaseSceneObject* c) { Keep(*c); });
    }

    // Walks the tree once: uploads what changed and gathers what to draw and
    // the world box of it all, so that the projection can enclose the scene.
    // A frame that adds to the picture walks only the objects other than
    // batched lines and the children appended since; false when it meets
    // what it cannot add (the frame then walks everything).
    bool Collect(const TBaseSceneObject& o, const TMatrix4f& parent)
    {
        if (!o.Visible) {
            if (Rebuild) Keep(o);
            return true;
        }
        o.MarkDrawn();
        const TMatrix4f world = o.Matrix() * parent;
        Print.Add(&o);
        Print.Add(world);
        if (auto* mesh = dynamic_cast<const TBaseMesh*>(&o)) {
            PrepareMesh(*mesh, world);
        } else if (auto* line = dynamic_cast<const TLines*>(&o)) {
            // A line of its own transform or with children: a batch of one.
            TBatch& b = BatchFor(o, true);
            b.World = world;
            b.Seen = Frame;
            b.Drawn = true;
            if (Rebuild) RebuildBatch(b, {line});
            Bounds.Include(TransformBox(b.Box, world));
        } else if (dynamic_cast<const TXYZGrid*>(&o) || dynamic_cast<const TArrowLine*>(&o) ||
                   (dynamic_cast<const TDummyCube*>(&o) && static_cast<const TDummyCube&>(o).VisibleAtRunTime)) {
            o.GrowOwnBox(Bounds, world);
            Others.push_back({&o, world});
            PrintOf(o);
        }
        if (Rebuild) {
            CollectLines(o, world);
        } else if (auto it = BatchOf.find(&o); it != BatchOf.end() && !it->second->Self) {
            TBatch& b = *it->second;
            b.World = world;
            b.Seen = Frame;
            for (const TBaseSceneObject* c : b.Others)
                if (!Collect(*c, world)) return false;
            if (!CollectNew(b, o)) return false;
        } else {
            bool ok = true;
            o.ForEachChild([&](const TBaseSceneObject* c) {
                if (!ok) return;
                // A line appended to an object that had none.
                if (Batchable(c)) ok = false;
                else ok = Collect(*c, world);
            });
            if (!ok) return false;
        }
        if (auto it = BatchOf.find(&o); it != BatchOf.end() && !it->second->Self) {
            it->second->Drawn = true;
            Bounds.Include(TransformBox(it->second->Box, world));
        }
        return true;
    }

    // What the fingerprint of the frame holds of objects other than lines.
    void PrintOf(const TBaseSceneObject& o)
    {
        if (auto* g = dynamic_cast<const TXYZGrid*>(&o)) {
            Print.Add(g->XSamplingScale);
            Print.Add(g->YSamplingScale);
            Print.Add(g->LineColor);
            Print.Add(g->LineWidth);
        } else if (auto* a = dynamic_cast<const TArrowLine*>(&o)) {
            for (float v : {a->Height, a->TopRadius, a->BottomRadius, a->TopArrowHeadHeight, a->TopArrowHeadRadius})
                Print.Add(v);
            Print.Add(a->Color);
        } else if (auto* c = dynamic_cast<const TDummyCube*>(&o)) {
            Print.Add(c->CubeSize);
            Print.Add(c->EdgeColor);
        }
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
        const std::uint64_t uploaded = UploadedBytes, drawn = TrianglesDrawn;
        Upload(*mo, Meshes[mo->Vertices.Id()]);
        UploadedBytes = uploaded;
        Gl->glMatrixMode(GL_PROJECTION);
        Gl->glLoadIdentity();
        Gl->glMatrixMode(GL_MODELVIEW);
        BeginDrawing();
        Lit();
        DrawMesh(mesh, IdentityHmgMatrix(), IdentityHmgMatrix());
        TrianglesDrawn = drawn;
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

    // Batches whose anchor was not met (removed, or under a removed parent)
    // go with their kids; freed and regrown paths leave holes: start over
    // when they dominate, and give everything back once no line is left.
    void SweepLines()
    {
        for (std::size_t i = 0; i < Batches.size();) {
            TBatch& b = *Batches[i];
            if (b.Seen == Frame) {
                ++i;
                continue;
            }
            for (TLineRec& r : b.Lines) FreeSlot(r);
            DeleteStrips(b);
            BatchOf.erase(b.Anchor);
            Batches.erase(Batches.begin() + std::ptrdiff_t(i));
        }
        if (LiveNodes == 0) DropRest();
        if (LiveNodes == 0 ? !Pages.empty() : WastedNodes > kWasteNodes && WastedNodes > 2 * LiveNodes) {
            ReleaseLines();
            // Everything again at the next frame.
            Forget = true;
        }
    }
};

std::size_t TSceneViewer::LineBytes()
{
    // Its record and the restart index that ends its strip.
    return sizeof(TLineRec) + sizeof(GLuint);
}

std::size_t TSceneViewer::LineNodeBytes()
{
    // The node on the GPU and its index in a strip.
    return sizeof(TVector3f) + sizeof(GLuint);
}

std::uint64_t TSceneViewer::FrameBytes(std::uint64_t lines, std::uint64_t nodes)
{
    // A frame that draws them all walks them: a record and a visibility flag
    // each, and the strips' piece staged; the software renderer bins a
    // piece at a time, up to about 1 KB a line that crosses the view.
    const std::uint64_t piece = std::min<std::uint64_t>(lines + nodes, kDrawPiece);
    const std::uint64_t walk = lines > UINT64_MAX / 64 ? UINT64_MAX / 2 : lines * (sizeof(TLineRec) + 1 + 8);
    const std::uint64_t staging = 2 * piece * sizeof(GLuint) + std::min<std::uint64_t>(nodes, kPageNodes) * 12;
    return walk + staging + piece * 1024;
}

TSceneViewer::TSceneViewer(QWidget* parent) : QOpenGLWidget(parent), m_Renderer(std::make_unique<TRenderer>())
{
    QSurfaceFormat fmt = format();
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(24);
    setFormat(fmt);
    // Frames that only add lines draw over the picture kept.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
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

std::uint64_t TSceneViewer::KeptPictureBytes() const { return m_Renderer->Rest.Bytes; }

std::uint64_t TSceneViewer::PictureBytes(int w, int h)
{
    // Colour in four bytes, depth and stencil in up to eight.
    const std::uint64_t pixels = std::uint64_t(std::max(w, 0)) * std::uint64_t(std::max(h, 0));
    return pixels > UINT64_MAX / 12 ? UINT64_MAX : pixels * 12;
}

std::uint64_t TSceneViewer::PictureToCome() const
{
    const TRenderer& r = *m_Renderer;
    const qreal dpr = devicePixelRatioF();
    const int w = int(width() * dpr), h = int(height() * dpr);
    // Before the first frame the view does not know yet whether it can.
    if (r.RestFailed || (r.Gl && !r.Fb)) return 0;
    if (r.Rest.Fbo && r.Rest.W == w && r.Rest.H == h) return 0;
    return PictureBytes(w, h);
}
bool TSceneViewer::LinesPending() const { return m_Renderer->Pending; }
std::uint64_t TSceneViewer::LineNodesDrawn() const { return m_Renderer->NodesDrawn; }
std::uint64_t TSceneViewer::MeshTrianglesDrawn() const { return m_Renderer->TrianglesDrawn; }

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
    m_Renderer->Fb = m_Renderer->Gl && fmt.version() >= qMakePair(3, 0) ? context()->extraFunctions() : nullptr;
    m_Renderer->RestFailed = false;
    m_Renderer->ShaderPath =
        m_Renderer->Gl && fmt.version() >= qMakePair(3, 0) && !qEnvironmentVariableIsSet("MORVELAN_FIXED_FUNCTION");
    // Strips parted by the restart index: the fixed one of OpenGL 4.3, or
    // one set once for the context (3.1).
    m_Renderer->Restart43 = fmt.version() >= qMakePair(4, 3);
    m_Renderer->Restart = m_Renderer->Gl && m_Renderer->Copy;
    if (m_Renderer->Restart && !m_Renderer->Restart43) {
        using TRestartIndex = void (*)(GLuint);
        if (auto f = reinterpret_cast<TRestartIndex>(context()->getProcAddress("glPrimitiveRestartIndex")))
            f(kRestart);
        else
            m_Renderer->Restart = false;
    }
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_Renderer->Gl) return;
        makeCurrent();
        m_Renderer->Release();
        m_Renderer->Gl = nullptr;
        doneCurrent();
    });
}

// A new size brings a new framebuffer; the picture of the old size goes.
void TSceneViewer::resizeGL(int, int)
{
    m_Renderer->DepthBits = 0;
    if (m_Renderer->Gl) m_Renderer->DropRest();
}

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
    const int w = int(width() * dpr), h = int(height() * dpr);
    gl->glViewport(0, 0, w, h);
    if (m_Resizing) {
        gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        r.Kept = false;
        return;
    }
    ++r.Frame;
    ++m_Frames;
    try {
        DrawScene(r, w, h);
    } catch (const std::bad_alloc&) {
        // What the lines held goes; the view shows what it can without them.
        r.Jobs.clear();
        r.ReleaseLines();
        r.DrawnStamp = 0;
        r.Forget = false;
        r.OutOfMemory = true;
        r.MeshItems.clear();
        r.Others.clear();
        r.DropRest();
        gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (r.OutOfMemory) {
        r.OutOfMemory = false;
        // Told after the frame, not from inside the paint.
        QTimer::singleShot(0, this, [this] { emit OutOfMemory(); });
    }
    // What the budget left is drawn by the next frame.
    if (r.Pending) QTimer::singleShot(0, this, [this] { update(); });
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

namespace {

bool Contains(const TAABB& outer, const TAABB& inner)
{
    return inner.IsEmpty() || (!outer.IsEmpty() && outer.Min.X <= inner.Min.X && outer.Min.Y <= inner.Min.Y &&
                               outer.Min.Z <= inner.Min.Z && inner.Max.X <= outer.Max.X &&
                               inner.Max.Y <= outer.Max.Y && inner.Max.Z <= outer.Max.Z);
}

// The box grown past b by b's own size on each side where b left it.
TAABB Outgrown(const TAABB& was, const TAABB& b)
{
    if (was.IsEmpty()) return b;
    TAABB r = was;
    const TVector3f size = b.Size();
    const float* lo = &b.Min.X;
    const float* hi = &b.Max.X;
    const float* s = &size.X;
    float* rlo = &r.Min.X;
    float* rhi = &r.Max.X;
    for (int i = 0; i < 3; ++i) {
        if (lo[i] < rlo[i]) rlo[i] = lo[i] - s[i];
        if (hi[i] > rhi[i]) rhi[i] = hi[i] + s[i];
    }
    return r;
}

}  // namespace

// A frame draws everything, or, while nothing but new lines, nodes appended
// to lines and new colours of lines came since the last one and the view
// and the projection stayed, only those over the picture kept from it.
void TSceneViewer::DrawScene(TRenderer& r, int w, int h)
{
    QOpenGLFunctions_2_1* gl = r.Gl;
    if (!m_Scene) {
        gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        r.Kept = false;
        return;
    }
    QElapsedTimer frameClock;
    frameClock.start();
    const bool other = TLines::Taken() != r.Taken;
    const std::vector<TLines*> changes = TLines::TakeChanges();
    r.Taken = TLines::Taken();
    r.Rebuild = r.Frame == 1 || r.DrawnStamp != TBaseSceneObject::DrawnStamp() || other || r.Compact;
    for (auto& b : r.Batches) b->Drawn = false;
    bool collected = false;
    if (!r.Rebuild) {
        bool ok = true;
        for (TLines* l : changes)
            if (l && !(ok = r.Update(*l))) break;
        r.Print = TPrint{};
        r.Bounds = TAABB{};
        collected = ok && r.Collect(m_Scene->Objects(), IdentityHmgMatrix());
        if (!collected) {
            r.Rebuild = true;
            r.MeshItems.clear();
            r.Others.clear();
            for (auto& b : r.Batches) b->Drawn = false;
        }
    }
    if (r.Rebuild) {
        r.Compact = false;
        r.Print = TPrint{};
        r.Bounds = TAABB{};
        r.Collect(m_Scene->Objects(), IdentityHmgMatrix());
    }
    r.FlushJobs();

    const TMatrix4f view = m_Camera ? m_Camera->ViewMatrix() : TMatrix4f{};
    bool full = r.Rebuild || !r.Kept || !r.Restart || r.Print.H != r.KeptPrint || w != r.KeptW || h != r.KeptH ||
                !(BackgroundColor == r.KeptBackground) || !(view == r.KeptView);
    // The depth range stays while what is drawn stays inside the box it was
    // made for; lines that leave it widen it by their extent at once, so
    // that a growing job makes it anew only now and then.
    TAABB box = r.Bounds;
    if (!full) {
        if (Contains(r.ProjectionBox, r.Bounds)) {
            box = r.ProjectionBox;
        } else {
            box = Outgrown(r.ProjectionBox, r.Bounds);
            full = true;
        }
    }
    r.ProjectionBox = box;
    Buffer();
    m_Buffer.SceneBox = box;
    const TViewerBuffer& buf = Buffer();
    if (!r.DepthBits) gl->glGetIntegerv(GL_DEPTH_BITS, &r.DepthBits);
    r.View = &buf;
    r.Projection = buf.ProjectionMatrix();
    full = full || !(r.Projection == r.KeptProjection);
    r.PixelRatio = devicePixelRatioF();
    r.Incremental = !full;
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadMatrixf(r.Projection.Data());
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    // A frame that changed only lines starts from the picture of the rest.
    const GLuint target = defaultFramebufferObject();
    const TRestKey rest{r.Print.H, view, r.Projection, BackgroundColor, r.PixelRatio, w, h};
    const bool drawRest = full && !r.StartFromRest(target, rest);
    if (drawRest) {
        gl->glClearColor(BackgroundColor.X, BackgroundColor.Y, BackgroundColor.Z, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    r.BeginDrawing();
    if (drawRest) {
        r.Lit();
        r.DrawCollected(view);
        r.Unlit();
        // Kept while there are lines, whose changes can then start from it.
        if (r.LiveNodes == 0) r.DropRest();
        else r.KeepRest(target, rest);
    } else {
        r.Unlit();
        r.MeshItems.clear();
        r.Others.clear();
    }
    r.Pending = r.Restart ? !r.DrawLines(view, full, kLineBudgetNs, frameClock) : (r.DrawLinesOneByOne(view), false);
    gl->glDisableClientState(GL_VERTEX_ARRAY);
    // Drawn to its end here, so that what paced frames see as their cost
    // is what they cost.
    gl->glFinish();
    if (r.Rebuild) {
        r.SweepMeshes();
        r.SweepLines();
    }
    r.Kept = r.Restart;
    r.KeptPrint = r.Print.H;
    r.KeptW = w;
    r.KeptH = h;
    r.KeptBackground = BackgroundColor;
    r.KeptView = view;
    r.KeptProjection = r.Projection;
    r.DrawnStamp = r.Forget ? 0 : TBaseSceneObject::DrawnStamp();
    r.Forget = false;
}

std::uint64_t TSceneViewer::UploadedBytes() const { return m_Renderer->UploadedBytes; }

void TSceneViewer::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TSceneViewer::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }
void TSceneViewer::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TSceneViewer::wheelEvent(QWheelEvent* event) { emit MouseWheel(event); }

}  // namespace scene
