// The window surface on Qt: a QOpenGLWidget over the whole host with a
// compatibility-profile format. The widget's framebuffer is the frame being
// drawn; what was presented is kept in memory, so that transient drawing
// and later paints start again from it.
#include <QEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <cstring>

#include "GLCanvasSurface.h"

namespace {
QSurfaceFormat canvas_format(const GLSurfaceRequest& request) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(request.depth_bits > 0 ? 24 : 0);
    format.setAlphaBufferSize(0);
    format.setSwapBehavior(request.double_buffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    return format;
}

bool context_possible(const QSurfaceFormat& format) {
    // The offscreen platform's backing store cannot compose a GL widget
    // (with a display to make contexts on, it crashes in its flush).
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext probe;
    probe.setFormat(format);
    return surface.isValid() && probe.create() && probe.makeCurrent(&surface);
}

class CanvasGLWidget : public QOpenGLWidget {
public:
    CanvasGLWidget(QWidget* host, const GLSurfaceRequest& request) : QOpenGLWidget(host) {
        setFormat(canvas_format(request));
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        // Input belongs to the host, which turns it into canvas events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
        host->installEventFilter(this);
    }

    GLFunctions functions;
    GLFrameKeeper finished;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void initializeGL() override {
        QOpenGLContext* c = context();
        functions.resolve([c](const char* name) { return reinterpret_cast<void*>(c->getProcAddress(name)); });
    }
    void paintGL() override {
        // A new framebuffer (after a resize) starts from the kept frame.
        if (functions.complete() && finished.width() == width() * devicePixelRatio() &&
            finished.height() == height() * devicePixelRatio())
            finished.restore(functions);
    }
};

class QtGLCanvasSurface : public GLCanvasSurface {
public:
    // Made only where a context of the request's format can be made.
    QtGLCanvasSurface(QWidget* host, const GLSurfaceRequest& request) : widget_(new CanvasGLWidget(host, request)) {
        widget_->show();
    }
    ~QtGLCanvasSurface() override { delete widget_; }

    // The widget makes its context when its window is first shown.
    bool valid() const override { return !widget_->isValid() || widget_->functions.complete(); }
    bool make_current() override {
        if (!valid() || !widget_->isValid()) return false;
        bind();
        if (overlay_drawn_) {
            widget_->finished.restore(widget_->functions);
            overlay_drawn_ = false;
        }
        return true;
    }
    const GLFunctions* gl() const override { return valid() ? &widget_->functions : nullptr; }
    bool ready() const override { return widget_->isValid() && widget_->functions.complete(); }
    void present() override {
        if (!ready()) return;
        bind();
        // Transient drawing lay on the emulated front buffer, not in the frame.
        if (overlay_drawn_) {
            widget_->finished.restore(widget_->functions);
            overlay_drawn_ = false;
        }
        widget_->functions.Flush();
        const qreal ratio = widget_->devicePixelRatio();
        widget_->finished.keep(widget_->functions, int(widget_->width() * ratio), int(widget_->height() * ratio));
        widget_->update();
    }
    void begin_overlay() override {
        if (!make_current()) return;
        widget_->finished.restore(widget_->functions);
        overlay_drawn_ = true;
    }
    void end_overlay() override {
        if (!ready()) return;
        bind();
        widget_->functions.Flush();
        widget_->update();
    }
    std::vector<unsigned char> shown(int& width, int& height) override {
        const QImage image = widget_->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        width = image.width();
        height = image.height();
        std::vector<unsigned char> out(std::size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) std::memcpy(out.data() + std::size_t(y) * width * 4, image.constScanLine(y), std::size_t(width) * 4);
        return out;
    }
    std::string renderer() const override {
        if (!ready()) return {};
        bind();
        const GLubyte* name = widget_->functions.GetString(GL_RENDERER);
        return name ? reinterpret_cast<const char*>(name) : "";
    }

private:
    // Off-screen Mesa contexts made current on this thread leave GL's shared
    // dispatch on themselves while the window system still counts this
    // context as current: let it go first, so that making it current switches.
    void bind() const {
        widget_->doneCurrent();
        widget_->makeCurrent();
    }
    CanvasGLWidget* widget_;
    bool overlay_drawn_ = false;
};
}  // namespace

GLCanvasSurfaceMaker& gl_canvas_surface_maker() {
    // No GL widget where no context can be made: the platform would only warn about it.
    static GLCanvasSurfaceMaker maker = [](QWidget* host, const GLSurfaceRequest& request) {
        const bool possible = host && context_possible(canvas_format(request));
        return std::unique_ptr<GLCanvasSurface>(possible ? new QtGLCanvasSurface(host, request) : nullptr);
    };
    return maker;
}
