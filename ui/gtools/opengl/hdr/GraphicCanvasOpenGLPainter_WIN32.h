// The OpenGL painter: the current path kept as a list of points (curves and
// arcs flattened into segments), fills by the GLU tessellator, strokes as
// line strips, text by bitmap-font display lists and pixmaps by
// glDrawPixels. Strokes and fills of one kind are batched into one vertex
// array, drawn at the next other drawing call or flush(). Every call goes
// through the entry points of the context it is given; without one, drawing
// does nothing.
#pragma once
#include <GL/glu.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "GLFunctions.h"
#include "GraphicCanvasPainter.h"

class GraphicCanvasOpenGLPainter_WIN32 : public GraphicCanvasPainter {
public:
    explicit GraphicCanvasOpenGLPainter_WIN32(GraphicCanvas* canvas);
    ~GraphicCanvasOpenGLPainter_WIN32() override;

    // The context's entry points (the context is current whenever the
    // painter is called); null makes every drawing call do nothing.
    void set_gl(const GLFunctions* gl) { gl_ = gl && gl->complete() ? gl : nullptr; }
    const GLFunctions* gl() const { return gl_; }

    void device_fill_rectangle(double x, double y, double w, double h) override;
    void set_colour(double r, double g, double b) override;
    void device_move_to(double x, double y) override;
    void device_line_to(double x, double y) override;
    void device_curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void string_show(double x, double y, const QORString& text) override;
    void draw_image(double x, double y, QORPixmap& image, int mode) override;
    void arc_to(double cx, double cy, double radius, double start, double end) override;
    void arc(double cx, double cy, double radius, double start, double end) override;
    void close_path() override;
    void fill_path() override { fill(GLU_TESS_WINDING_NONZERO); }
    void fill_path_even_odd() override { fill(GLU_TESS_WINDING_ODD); }
    void stroke_path() override;
    // Draws what is batched; owners call it before showing or reading back.
    void flush() override { draw_pending(); }
    void set_line_width(float w) override;
    void inq_line_width(float& w) override;
    void set_clip_rect(int x, int y, int w, int h) override;
    void clear_clip_rect() override;
    void begin_blend(double factor) override;
    void end_blend() override;
    void clear() override;

    using Point = std::array<double, 3>;
    // Index of the path's last point; 0 when empty (point 0 is the start).
    int last_point_index() const { return last_; }
    int capacity() const { return capacity_; }
    const Point& point(int i) const { return points_[std::size_t(i)]; }
    bool blending() const { return blending_; }
    // How many vertices the last fill's intersections made.
    std::size_t combined_vertices() const { return last_combined_; }
    // Paths of this many points after the start or more are stroked, not filled.
    static constexpr int kMostFilledPoints = 4097;

private:
    void fill(GLenum rule);
    void grow();
    // Batches of another kind (or a full one) are drawn first.
    void begin_batch(GLenum kind);
    void draw_pending();
    void append(double x, double y);
    // Makes the font lists for the current font when it changed; false when
    // they cannot be made.
    bool font_lists_ready();

    static void GLAPIENTRY tess_vertex(void* data, void* self);
    static void GLAPIENTRY tess_combine(const GLdouble coords[3], void* data[4], const GLfloat weight[4], void** out,
                                        void* self);
    static void GLAPIENTRY tess_edge(GLboolean) {}

    const GLFunctions* gl_ = nullptr;
    bool blending_ = false;
    double blend_factor_ = 1.0;
    int last_ = 0;
    int capacity_ = 1024;
    int growth_ = 512;
    std::vector<Point> points_;
    GLUtesselator* tess_ = nullptr;
    // Vertices made at intersections during one fill: elements never move.
    std::deque<Point> combined_;
    std::size_t last_combined_ = 0;
    // Batched segments (GL_LINES) or triangles, two floats per vertex.
    std::vector<float> batch_;
    GLenum batch_kind_ = GL_LINES;
    bool lists_made_ = false;
    bool lists_ok_ = false;
    float line_width_ = 1.0f;
};
