/*
 * Draws paths, text and images with fixed-function OpenGL. Path points collect in points_;
 * stroking or filling turns them into line or triangle vertices in batch_, which draw_pending
 * sends as one array. A call that changes GL state or draws at once must flush that batch first,
 * or earlier shapes would take the new state or end up on top. Without GL functions the path is
 * still followed and emptied, but nothing is drawn.
 */
#include "GraphicCanvasOpenGLPainter_WIN32.h"

#include <cmath>
#include <memory>

#include "GLBitmapFont.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "QORString.h"

namespace {
constexpr double kArcStep = 6.0;
constexpr double kDegrees = 3.14159265358979323846 / 180.0;
}  // namespace

GraphicCanvasOpenGLPainter_WIN32::GraphicCanvasOpenGLPainter_WIN32(GraphicCanvas* canvas)
    : GraphicCanvasPainter(canvas), points_(std::size_t(capacity_), Point{0, 0, 0}), tess_(gluNewTess()) {
    if (!tess_) return;
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&tess_vertex));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&tess_combine));
    // With an edge-flag callback the tessellator gives separate triangles
    // only, which are drawn in one array per fill.
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(&tess_edge));
    gluTessNormal(tess_, 0, 0, 1);
}

GraphicCanvasOpenGLPainter_WIN32::~GraphicCanvasOpenGLPainter_WIN32() {
    if (tess_) gluDeleteTess(tess_);
}

void GraphicCanvasOpenGLPainter_WIN32::tess_vertex(void* data, void* self) {
    const double* p = static_cast<const double*>(data);
    auto& out = static_cast<GraphicCanvasOpenGLPainter_WIN32*>(self)->batch_;
    out.push_back(float(p[0]));
    out.push_back(float(p[1]));
}

// kMostBatched counts floats, two per vertex: 1048576 floats are 524288 vertices. It is tested
// before a path is added, so a batch can grow past it by one path.
void GraphicCanvasOpenGLPainter_WIN32::begin_batch(GLenum kind) {
    constexpr std::size_t kMostBatched = 1u << 20;
    if (batch_kind_ != kind || batch_.size() > kMostBatched) draw_pending();
    batch_kind_ = kind;
}

void GraphicCanvasOpenGLPainter_WIN32::draw_pending() {
    if (batch_.empty()) return;
    if (gl_) {
        gl_->VertexPointer(2, GL_FLOAT, 0, batch_.data());
        gl_->EnableClientState(GL_VERTEX_ARRAY);
        // Client arrays are read during this call, so the batch can be emptied right after it.
        gl_->DrawArrays(batch_kind_, 0, GLsizei(batch_.size() / 2));
        gl_->DisableClientState(GL_VERTEX_ARRAY);
    }
    batch_.clear();
}

void GraphicCanvasOpenGLPainter_WIN32::tess_combine(const GLdouble coords[3], void*[4], const GLfloat[4], void** out,
                                                    void* self) {
    auto& pool = static_cast<GraphicCanvasOpenGLPainter_WIN32*>(self)->combined_;
    // The tessellator keeps this address until the polygon ends, so elements of combined_ must not
    // move as it grows, and fill empties it only afterwards.
    pool.push_back(Point{coords[0], coords[1], coords[2]});
    *out = pool.back().data();
}

void GraphicCanvasOpenGLPainter_WIN32::grow() {
    capacity_ += growth_;
    points_.resize(std::size_t(capacity_), Point{0, 0, 0});
}

// last_ is the index of the last point, not a count: with capacity_ 4 and last_ 3 the array is
// full and grows before index 4 is written.
void GraphicCanvasOpenGLPainter_WIN32::append(double x, double y) {
    if (last_ + 1 >= capacity_) grow();
    points_[std::size_t(++last_)] = Point{x, y, 0};
}

void GraphicCanvasOpenGLPainter_WIN32::device_fill_rectangle(double x, double y, double w, double h) {
    if (!gl_) return;
    draw_pending();
    gl_->Rectd(x, y, x + w, y + h);
}

void GraphicCanvasOpenGLPainter_WIN32::set_colour(double r, double g, double b) {
    if (!gl_) return;
    draw_pending();
    gl_->Color3d(r, g, b);
}

// A path still open is stroked, not dropped, so points_ holds one contour at a time.
void GraphicCanvasOpenGLPainter_WIN32::device_move_to(double x, double y) {
    if (last_ > 0) stroke_path();
    points_[0] = Point{x, y, 0};
    last_ = 0;
}

void GraphicCanvasOpenGLPainter_WIN32::device_line_to(double x, double y) { append(x, y); }

void GraphicCanvasOpenGLPainter_WIN32::device_curve_to(double x1, double y1, double x2, double y2, double x3,
                                                       double y3) {
    constexpr int kSteps = 16;
    while (last_ + kSteps + 1 >= capacity_) grow();
    const Point p0 = points_[std::size_t(last_)];
    // Adds 17 points, the first repeating p0, which is why room is made for kSteps + 1. At t = 0.5
    // the weights are 1/8, 3/8, 3/8 and 1/8.
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points_[std::size_t(++last_)] = Point{a * p0[0] + b * x1 + c * x2 + d * x3, a * p0[1] + b * y1 + c * y2 + d * y3, 0};
    }
}

void GraphicCanvasOpenGLPainter_WIN32::arc_to(double cx, double cy, double radius, double start, double end) {
    // Angles are in degrees: 0 to 90 gives 16 points, 6 degrees apart. The base class's line_to is
    // used here, while arc adds its points directly.
    for (double a = start; a <= end; a += kArcStep)
        GraphicCanvasPainter::line_to(cx + radius * std::cos(a * kDegrees), cy + radius * std::sin(a * kDegrees));
}

void GraphicCanvasOpenGLPainter_WIN32::arc(double cx, double cy, double radius, double start, double end) {
    device_move_to(cx + radius * std::cos(start * kDegrees), cy + radius * std::sin(start * kDegrees));
    for (double a = start; a <= end; a += kArcStep)
        device_line_to(cx + radius * std::cos(a * kDegrees), cy + radius * std::sin(a * kDegrees));
}

void GraphicCanvasOpenGLPainter_WIN32::close_path() {
    const Point start = points_[0];
    append(start[0], start[1]);
}

void GraphicCanvasOpenGLPainter_WIN32::stroke_path() {
    if (last_ <= 0) return;
    if (gl_) {
        // The strip as separate segments, which rasterise the same pixels.
        begin_batch(GL_LINES);
        // last_ = 3 means four points, so three segments or 12 floats. Unlike strips, separate
        // segments let several paths share one batch.
        for (int i = 0; i < last_; ++i) {
            const Point& a = points_[std::size_t(i)];
            const Point& b = points_[std::size_t(i) + 1];
            batch_.insert(batch_.end(), {float(a[0]), float(a[1]), float(b[0]), float(b[1])});
        }
    }
    // The end point becomes the start of the next path, so a line can follow without a move.
    points_[0] = points_[std::size_t(last_)];
    last_ = 0;
}

void GraphicCanvasOpenGLPainter_WIN32::fill(GLenum rule) {
    // Paths this long are outlined instead of filled.
    if (last_ >= kMostFilledPoints) {
        stroke_path();
        return;
    }
    if (last_ > 1 && tess_) {
        gluTessProperty(tess_, GLU_TESS_WINDING_RULE, rule);
        if (gl_) begin_batch(GL_TRIANGLES);
        const std::size_t before = batch_.size();
        gluTessBeginPolygon(tess_, this);
        gluTessBeginContour(tess_);
        // The same array serves as position and as vertex data; the tessellator keeps the pointers
        // until the polygon ends, so points_ must not grow in between.
        for (int i = 0; i <= last_; ++i) gluTessVertex(tess_, points_[std::size_t(i)].data(), points_[std::size_t(i)].data());
        gluTessEndContour(tess_);
        gluTessEndPolygon(tess_);
        // Without GL the triangles are dropped, though the tessellation has run and last_combined_
        // still gets its count.
        if (!gl_) batch_.resize(before);
        last_combined_ = combined_.size();
        combined_.clear();
    }
    points_[0] = points_[std::size_t(last_)];
    last_ = 0;
}

void GraphicCanvasOpenGLPainter_WIN32::set_line_width(float w) {
    line_width_ = w;
    if (!gl_) return;
    draw_pending();
    gl_->LineWidth(w);
}

void GraphicCanvasOpenGLPainter_WIN32::inq_line_width(float& w) {
    w = line_width_;
    if (gl_) gl_->GetFloatv(GL_LINE_WIDTH, &w);
}

void GraphicCanvasOpenGLPainter_WIN32::set_clip_rect(int x, int y, int w, int h) {
    if (!gl_) return;
    draw_pending();
    gl_->Scissor(x, y, w, h);
    gl_->Enable(GL_SCISSOR_TEST);
}

void GraphicCanvasOpenGLPainter_WIN32::clear_clip_rect() {
    if (!gl_) return;
    draw_pending();
    gl_->Disable(GL_SCISSOR_TEST);
}

// The factor changes no GL state here; draw_image applies it to a copy of the image. blending_ is
// a flag, not a count, so pairs of begin and end must not be nested.
void GraphicCanvasOpenGLPainter_WIN32::begin_blend(double factor) {
    if (gl_) {
        draw_pending();
        gl_->PushAttrib(GL_COLOR_BUFFER_BIT);
        gl_->Enable(GL_BLEND);
    }
    blend_factor_ = factor;
    blending_ = true;
}

void GraphicCanvasOpenGLPainter_WIN32::end_blend() {
    // Only a begin_blend pushed the attributes.
    if (!blending_) return;
    blending_ = false;
    if (!gl_) return;
    draw_pending();
    gl_->Disable(GL_BLEND);
    gl_->PopAttrib();
}

void GraphicCanvasOpenGLPainter_WIN32::clear() {
    if (!gl_) return;
    draw_pending();
    gl_->Clear(GL_COLOR_BUFFER_BIT);
}

bool GraphicCanvasOpenGLPainter_WIN32::font_lists_ready() {
    // A failed build is remembered too, and tried again only after the font changes.
    if (lists_made_ && !font_changed()) return lists_ok_;
    lists_made_ = true;
    clear_font_changed();
    // The painter's font is the default face at 9 points until one is set.
    lists_ok_ = build_font_lists(*gl_, inq_font().qfont());
    return lists_ok_;
}

void GraphicCanvasOpenGLPainter_WIN32::string_show(double x, double y, const QORString& text) {
    if (!gl_) return;
    draw_pending();
    if (!font_lists_ready()) return;
    world_to_canvas(x, y);
    const QORRectangle visible = world_to_canvas_rect(inq_world_rect());
    const double cx = (visible.min_x() + visible.max_x()) / 2, cy = (visible.min_y() + visible.max_y()) / 2;
    gl_->PushAttrib(GL_LIST_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    gl_->Disable(GL_DITHER);
    // A raster position inside the view, moved by a bitmap of no pixels, stays
    // valid where the point itself lies outside.
    gl_->RasterPos2d(cx, cy);
    // In a view from (0, 0) to (200, 100) the centre is (100, 50); text at (-20, 10) is reached by
    // moving (-120, -40).
    gl_->Bitmap(0, 0, 0, 0, GLfloat(x - cx), GLfloat(y - cy), nullptr);
    gl_->ListBase(kFontListBase);
    // Each byte picks a list: 65 calls kFontListBase + 65.
    gl_->CallLists(GLsizei(text.length()), GL_UNSIGNED_BYTE, text.c_str());
    gl_->PopAttrib();
}

void GraphicCanvasOpenGLPainter_WIN32::draw_image(double x, double y, QORPixmap& image, int mode) {
    if (!gl_ || !image.data()) return;
    draw_pending();
    QORPixmap* source = &image;
    std::unique_ptr<QORPixmap> with_alpha;
    if (blending_) {
        with_alpha = blended_copy(image, blend_factor_);
        if (!with_alpha) return;
        source = with_alpha.get();
    }
    GLenum format = 0;
    switch (source->samples_per_pixel()) {
    case 1: format = GL_LUMINANCE; break;
    case 2: format = GL_LUMINANCE_ALPHA; break;
    case 3: format = GL_RGB; break;
    case 4: format = GL_RGBA; break;
    default: return;
    }
    if (source->bits_per_sample() != 8) return;
    const uint32_t spp = source->samples_per_pixel();
    // GL takes the row length in pixels: an RGB row of 303 bytes is 101 pixels, while one of 304
    // cannot be expressed and the image is not drawn.
    if (source->bytes_per_row() % spp) return;
    gl_->PushAttrib(GL_CURRENT_BIT | GL_PIXEL_MODE_BIT | GL_COLOR_BUFFER_BIT);
    gl_->RasterPos2d(0, 0);
    // y is the image's bottom edge: 50 rows at y = 10 start at 60 and run down to 10.
    gl_->Bitmap(0, 0, 0, 0, GLfloat(x), GLfloat(y + source->height()), nullptr);
    // Top row first, drawn downwards.
    gl_->PixelZoom(1, -1);
    if (mode) gl_->Enable(GL_BLEND);
    else gl_->Disable(GL_BLEND);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(source->bytes_per_row() / spp));
    gl_->DrawPixels(source->width(), source->height(), format, GL_UNSIGNED_BYTE, source->data());
    // Pixel store settings are client state, which PopAttrib does not restore.
    gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->PopAttrib();
}
