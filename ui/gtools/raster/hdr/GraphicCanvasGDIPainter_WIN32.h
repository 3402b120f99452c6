// The raster painter of window canvases: the painter's primitives drawn with
// a QPainter on the delegate's current image (device y upwards), one path
// kept open until a fill or stroke ends it, pens, brushes and fonts made
// again only when they change, and pixmaps written by the pixel engine
// straight into the image's memory.
#pragma once
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPen>

#include "GraphicCanvasPainter.h"

class GraphicCanvasGDIDelegate_WIN32;
class QPainter;

class GraphicCanvasGDIPainter_WIN32 : public GraphicCanvasPainter {
public:
    explicit GraphicCanvasGDIPainter_WIN32(GraphicCanvas* canvas);
    ~GraphicCanvasGDIPainter_WIN32() override;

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
    void fill_path() override;
    void fill_path_even_odd() override;
    void stroke_path() override;
    void flush() override {}
    void set_line_width(float w) override;
    void inq_line_width(float& w) override { w = line_width_; }
    void set_clip_rect(int x, int y, int w, int h) override;
    void clear_clip_rect() override;
    void begin_blend(double factor) override;
    void end_blend() override { blending_ = false; }

    // While the canvas prints, the print context is the QPainter open on the
    // printer, mapped so that device y runs upwards.
    virtual QPainter* inq_dc();
    // A painter on the current surface with the mapping set; false when the
    // delegate cannot give one.
    virtual bool get_dc();

    void set_delegate(GraphicCanvasGDIDelegate_WIN32* d) { delegate_ = d; }
    // Font, pen and brush are selected again on the next text and colour.
    void mark_dirty();
    // A new painter starts with an empty path.
    void begin_path() { path_ = QPainterPath(); }
    // The face text is drawn in: the painter's font, taken up at the next text.
    const QFont& text_font() const { return text_font_; }

    // How often a pen and brush were made; unchanged colours make none.
    int pens_made() const { return pens_made_; }
    QRgb colour() const { return colour_; }

protected:
    // The locked surface, for an 8-bit pixmap laid over it neither printing
    // nor blending: what draw_image then does.
    DGBitmap* composite_target(const QORPixmap& image, int mode) override;

private:
    void end_and_draw(bool fill, Qt::FillRule rule);
    void print_image(double x, double y, QORPixmap& image);
    void make_pen();
    // The shaped glyphs of a screen text in the painter's font, baseline at 0.
    const QList<QGlyphRun>& glyph_runs(QPainter& dc, const QString& text);

    QRgb colour_ = qRgb(0, 0, 0);
    QPen pen_;
    QBrush brush_;
    QFont text_font_;
    // The QPainter must be given the face again (a new face or a new QPainter).
    bool dc_font_dirty_ = true;
    double text_height_ = 0.0, text_ascent_ = 0.0;
    // What the QPainter holds for paths: nothing known, the pen or the brush.
    enum Held { kHeldNothing, kHeldPen, kHeldBrush } held_ = kHeldNothing;
    float line_width_ = 1.0f;
    bool blending_ = false;
    double blend_factor_ = 1.0;
    bool colour_dirty_ = true;
    GraphicCanvasGDIDelegate_WIN32* delegate_ = nullptr;
    QPainterPath path_;
    int pens_made_ = 0;
    QPainter* printer_dc_ = nullptr;
    // The printer's own clip while a clip rectangle is set on a printed page.
    QPainterPath printer_clip_;
    bool printer_clipped_ = false, printer_clip_saved_ = false;
    // Screen texts are shaped once per font and resolution, not on every draw.
    QHash<QString, QList<QGlyphRun>> glyph_runs_;
    int glyph_runs_dpi_ = 0;
};
