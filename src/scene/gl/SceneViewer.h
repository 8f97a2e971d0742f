// The 3D view: a Qt OpenGL widget that draws a scene through its camera.
// Mesh and line data go to GPU buffers once and again only when they change;
// a line that grows sends only its new nodes. The lines of one parent are
// drawn together, a few draws per style; while only lines come (new ones,
// new nodes, new colours) and the view stays, a frame draws only them over
// the picture kept, and a frame whose other changes are to lines too (which
// show) starts from a kept picture of everything else. Mouse input is
// passed on through signals; the owner decides what it does.
#pragma once

#include "scene/Camera.h"
#include "scene/Mesh.h"

#include <QOpenGLWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QMouseEvent;
class QWheelEvent;

namespace scene {

class TSceneViewer : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TSceneViewer(QWidget* parent = nullptr);
    ~TSceneViewer() override;

    // Neither is owned; both must outlive their use by the viewer.
    void SetScene(TScene* scene);
    TScene* Scene() const { return m_Scene; }
    void SetCamera(TCamera* camera);
    TCamera* Camera() const { return m_Camera; }

    // Silver by default.
    TColorVector BackgroundColor{0.75f, 0.75f, 0.75f, 1.0f};

    // Requests a repaint; call it after changing the scene. It only
    // schedules the frame, drawn with the window's next paint (which the
    // window's pending-messages step spaces out while a long task runs).
    void Invalidate() { update(); }

    // Projection state for the widget's current size (logical pixels) and
    // the conversions of TViewerBuffer; window Y counts upward (H - y).
    const TViewerBuffer& Buffer() const;
    TVector3f WorldToScreen(const TVector3f& world) const { return Buffer().WorldToScreen(world); }
    TVector3f ScreenToWorld(const TVector3f& screen) const { return Buffer().ScreenToWorld(screen); }
    TVector3f ScreenToVector(float x, float y) const { return Buffer().ScreenToVector(x, y); }
    TVector3f OrthoScreenToWorld(float x, float y) const { return Buffer().OrthoScreenToWorld(x, y); }

    // Frames drawn so far (for tests and benchmarks), and a hook called after
    // each one is drawn. A frame forced by a resize only clears the view and
    // counts as none: the scene is drawn by the repaint that follows.
    int FramesRendered() const { return m_Frames; }
    // True when the last frame left lines for the next to draw: a frame
    // spends a bounded time on lines, and the frames that follow draw the
    // rest over it (asked for by the view itself).
    bool LinesPending() const;
    std::function<void()> OnFrame;
    // Bytes of vertex data sent to the GPU so far, of them those of line
    // nodes, and the buffer updates that carried the nodes (for tests and
    // benchmarks).
    std::uint64_t UploadedBytes() const;
    std::uint64_t NodeBytesUploaded() const;
    int NodeUploads() const;
    // Nodes of lines drawn so far, each time it was drawn (with the end of
    // each strip), for tests and benchmarks.
    std::uint64_t LineNodesDrawn() const;
    // Triangles of meshes drawn so far, each time they were drawn.
    std::uint64_t MeshTrianglesDrawn() const;
    // Bytes of the buffers that hold line nodes on the GPU now.
    std::uint64_t LineBufferBytes() const;
    // The least the view keeps for each line object it draws, and for each
    // of its nodes (its record and strip index, the node on the GPU and its
    // index), and about what it needs besides to draw a frame of that many
    // lines and nodes (at most a piece of the strips staged and binned at
    // once).
    static std::size_t LineBytes();
    static std::size_t LineNodeBytes();
    static std::uint64_t FrameBytes(std::uint64_t lines, std::uint64_t nodes);
    // Besides, while it holds lines, the view keeps a picture of everything
    // else (colour and depth at its size), so that frames that change only
    // lines need not draw the meshes again: the most it takes for a view of
    // w x h device pixels, those it holds now, and those a frame that draws
    // lines takes for it at the view's present size (none while it holds
    // one of that size, or cannot keep one at all).
    static std::uint64_t PictureBytes(int w, int h);
    std::uint64_t KeptPictureBytes() const;
    std::uint64_t PictureToCome() const;
    // True when meshes are drawn by shaders (OpenGL 3.0; the environment
    // variable MORVELAN_FIXED_FUNCTION turns them off), false on the
    // fixed-function drawing. Known once the view was first drawn.
    bool UsesShaders() const;
    // Prepares the renderer for drawing meshes, which costs the first
    // model's frame much on a software renderer otherwise; the view does it
    // by itself once its first frame is shown. Draws nothing.
    void WarmUpMeshes();

signals:
    // The renderer found too little memory for what it had to draw (a
    // buffer refused, an allocation failed): it dropped the lines' buffers
    // and drew the rest. Sent after the frame.
    void OutOfMemory();
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void MouseWheel(QWheelEvent* event);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct TRenderer;
    void DrawScene(TRenderer& r, int w, int h);
    TScene* m_Scene = nullptr;
    TCamera* m_Camera = nullptr;
    mutable TViewerBuffer m_Buffer;
    std::unique_ptr<TRenderer> m_Renderer;
    int m_Frames = 0;
    bool m_Resizing = false;
};

}  // namespace scene
