/*
 * Carries out the canvas's drawing calls on a QPainter, either the printer's or the one the
 * delegate opens on its current image. Path calls collect points until a fill or stroke draws and
 * empties the path, while rectangles and text go out directly. Pixmaps on screen take another way:
 * they lock the image, which ends the QPainter. Each primitive therefore begins with get_dc, which
 * opens the QPainter again when needed, and flags record which pen, brush and font must then be
 * selected anew.
 */
#include "GraphicCanvasGDIPainter_WIN32.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "GraphicCanvas.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "PixmapDGImage.h"
#include "ProgramError.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "QORString.h"
#include "Settings.h"

GraphicCanvasGDIPainter_WIN32::GraphicCanvasGDIPainter_WIN32(GraphicCanvas* canvas)
    : GraphicCanvasPainter(canvas), text_font_(inq_font().qfont()) {}

GraphicCanvasGDIPainter_WIN32::~GraphicCanvasGDIPainter_WIN32() = default;

// Only hands out the QPainter and does not open one, so callers go through get_dc first.
QPainter* GraphicCanvasGDIPainter_WIN32::inq_dc() {
    if (is_printing()) return static_cast<QPainter*>(print_context());
    return delegate_ ? delegate_->inq_dc() : nullptr;
}

bool GraphicCanvasGDIPainter_WIN32::get_dc() {
    if (is_printing()) {
        QPainter* printer = static_cast<QPainter*>(print_context());
        if (!printer || !printer->isActive()) return false;
        // A printer painter starts with nothing selected and no path.
        if (printer != printer_dc_) {
            printer_dc_ = printer;
            // A clip saved from another printer painter must not be put back on this one.
            printer_clip_saved_ = false;
            mark_dirty();
            begin_path();
        }
        return true;
    }
    // Forgotten as soon as the screen is drawn on, so the next print job counts as new even if its
    // QPainter has the same address.
    printer_dc_ = nullptr;
    if (!delegate_ || !delegate_->get_dc()) return false;
    return delegate_->inq_dc() != nullptr;
}

void GraphicCanvasGDIPainter_WIN32::mark_dirty() {
    dc_font_dirty_ = true;
    colour_dirty_ = true;
    held_ = kHeldNothing;
}

// Shapes a text once and keeps the result under the text alone. That is enough because string_show
// empties the cache when the font changes, and a change of resolution empties it here. The
// returned reference holds only until the cache next changes.
const QList<QGlyphRun>& GraphicCanvasGDIPainter_WIN32::glyph_runs(QPainter& dc, const QString& text) {
    constexpr int kMostTexts = 1024;
    const int dpi = dc.device() ? dc.device()->logicalDpiY() : 0;
    // The limit is tested before the lookup: once 1024 texts are held, the next call empties the
    // cache whatever it asks for.
    if (dpi != glyph_runs_dpi_ || glyph_runs_.size() >= kMostTexts) {
        glyph_runs_.clear();
        glyph_runs_dpi_ = dpi;
    }
    auto found = glyph_runs_.constFind(text);
    if (found != glyph_runs_.constEnd()) return *found;
    QTextLayout layout(text, dc.font(), dc.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs;
    if (line.isValid()) {
        runs = line.glyphRuns();
        // Positions come with the baseline at the line's ascent: move it to 0.
        const qreal ascent = line.ascent();
        for (QGlyphRun& run : runs) {
            QList<QPointF> at = run.positions();
            // With an ascent of 12, a glyph at y 12 moves to 0, so the caller can add the baseline
            // position itself.
            for (QPointF& p : at) p.ry() -= ascent;
            run.setPositions(at);
        }
    }
    return *glyph_runs_.insert(text, runs);
}

void GraphicCanvasGDIPainter_WIN32::make_pen() {
    // The width is cut to a whole number: 2.7 gives 2, and widths below 1 give 0, which Qt draws
    // as a one-pixel line at any scale.
    pen_ = QPen(QColor(colour_), int(line_width_), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    ++pens_made_;
    // The QPainter may still hold the former pen, so the next path has to select again.
    held_ = kHeldNothing;
}

void GraphicCanvasGDIPainter_WIN32::device_fill_rectangle(double x, double y, double w, double h) {
    if (!get_dc()) return;
    // Both edges are cut to whole pixels rather than the size, so neighbours meet: x 0.6 with
    // width 1.6 ends at int(2.2) = 2, where a rectangle starting at 2.2 begins. A negative size is
    // turned round by the min and abs below.
    const int l = int(x), r = int(x + w), b = int(y), t = int(y + h);
    inq_dc()->fillRect(QRect(std::min(l, r), std::min(b, t), std::abs(r - l), std::abs(t - b)), QColor(colour_));
}

void GraphicCanvasGDIPainter_WIN32::set_colour(double r, double g, double b) {
    // Cuts rather than rounds, so 0.5 gives 127; values outside 0 to 1 are held to 0 or 255.
    auto byte = [](double v) { return std::clamp(int(v * 255), 0, 255); };
    const QRgb c = qRgb(byte(r), byte(g), byte(b));
    if (c == colour_ && !colour_dirty_) return;
    colour_ = c;
    // A new painter marks the colour dirty: take it first, so that the pen
    // made now is the one it keeps.
    if (!get_dc()) return;
    colour_dirty_ = false;
    brush_ = QBrush(QColor(c));
    make_pen();
}

void GraphicCanvasGDIPainter_WIN32::device_move_to(double x, double y) {
    // Has to come before the point is added, since opening a QPainter empties the path.
    if (!get_dc()) return;
    path_.moveTo(int(x), int(y));
}

void GraphicCanvasGDIPainter_WIN32::device_line_to(double x, double y) {
    if (!get_dc()) return;
    path_.lineTo(int(x), int(y));
}

void GraphicCanvasGDIPainter_WIN32::device_curve_to(double x1, double y1, double x2, double y2, double x3,
                                                    double y3) {
    if (!get_dc()) return;
    path_.cubicTo(int(x1), int(y1), int(x2), int(y2), int(x3), int(y3));
}

// Takes its centre and radius in world units, unlike arc, which uses device units as they are. Qt
// joins the arc to the path's current point with a straight line.
void GraphicCanvasGDIPainter_WIN32::arc_to(double cx, double cy, double radius, double start, double end) {
    GraphicCanvas* c = inq_canvas();
    if (c) c->world_to_canvas(cx, cy);
    const int r = int(radius * (c ? c->inq_scale() : 1.0) + 0.5);
    if (!get_dc()) return;
    // Angles count anticlockwise with y upwards; the path's own run with y down.
    path_.arcTo(QRectF(int(cx) - r, int(cy) - r, 2.0 * r, 2.0 * r), -start, -(end - start));
}

void GraphicCanvasGDIPainter_WIN32::arc(double cx, double cy, double radius, double start, double end) {
    if (!get_dc()) return;
    const double a = start * M_PI / 180.0;
    // Moving to the starting point first keeps the arc from being joined to what the path held
    // before.
    device_move_to(cx + radius * std::cos(a), cy + radius * std::sin(a));
    const int r = int(radius + 0.5);
    path_.arcTo(QRectF(int(cx) - r, int(cy) - r, 2.0 * r, 2.0 * r), -start, -(end - start));
}

void GraphicCanvasGDIPainter_WIN32::close_path() { path_.closeSubpath(); }

// Draws the collected path and empties it, for both fills and strokes; the rule matters only when
// filling.
void GraphicCanvasGDIPainter_WIN32::end_and_draw(bool fill, Qt::FillRule rule) {
    if (!get_dc()) return;
    QPainter* dc = inq_dc();
    // After a change of QPainter, pen and brush are remade from the present colour. This must come
    // before held_ is tested, because remaking them resets it.
    if (colour_dirty_) set_colour(qRed(colour_) / 255.0, qGreen(colour_) / 255.0, qBlue(colour_) / 255.0);
    if (!path_.isEmpty()) {
        // The painter's pen and brush are changed only when the kind of
        // drawing or the colour changed since the last path.
        if (fill) {
            path_.setFillRule(rule);
            if (held_ != kHeldBrush) {
                dc->setPen(Qt::NoPen);
                dc->setBrush(brush_);
                held_ = kHeldBrush;
            }
        } else if (held_ != kHeldPen) {
            dc->setPen(pen_);
            dc->setBrush(Qt::NoBrush);
            held_ = kHeldPen;
        }
        dc->drawPath(path_);
    }
    // Keeps the path's storage for the next one.
    path_.clear();
}

void GraphicCanvasGDIPainter_WIN32::fill_path() { end_and_draw(true, Qt::WindingFill); }
void GraphicCanvasGDIPainter_WIN32::fill_path_even_odd() { end_and_draw(true, Qt::OddEvenFill); }
void GraphicCanvasGDIPainter_WIN32::stroke_path() { end_and_draw(false, Qt::WindingFill); }

// The pen is selected when the path is drawn, so a new width also applies to pieces already added
// to an open path.
void GraphicCanvasGDIPainter_WIN32::set_line_width(float w) {
    if (!get_dc()) return;
    line_width_ = w;
    make_pen();
}

void GraphicCanvasGDIPainter_WIN32::string_show(double x, double y, const QORString& text) {
    if (text.length() == 0 || !get_dc()) return;
    QPainter* dc = inq_dc();
    // Pending lines are drawn before the text.
    end_and_draw(false, Qt::WindingFill);
    // The font and its metrics are set again only when the face or the
    // painter changed; the text pen only when the colour did.
    if (font_changed()) {
        clear_font_changed();
        // Selecting the face already held changes nothing.
        if (inq_font().qfont() != text_font_) {
            text_font_ = inq_font().qfont();
            dc_font_dirty_ = true;
            glyph_runs_.clear();
        }
    }
    if (dc_font_dirty_) {
        dc->setFont(text_font_);
        const QFontMetricsF metrics(text_font_);
        text_height_ = metrics.height();
        text_ascent_ = metrics.ascent();
        dc_font_dirty_ = false;
    }
    const QPen& held = dc->pen();
    // A thin solid pen of the right colour will do for text. A fill leaves no pen and a wide
    // stroke leaves a thick one; both are replaced, and held_ is reset so that the next path
    // selects its own again.
    if (held.style() != Qt::SolidLine || held.color().rgb() != (colour_ | 0xFF000000u) || held.widthF() > 1.0) {
        dc->setPen(QColor(colour_));
        held_ = kHeldNothing;
    }
    GraphicCanvas* c = inq_canvas();
    if (c) c->world_to_canvas(x, y);
    // The given y is the bottom of the text. With image height 600, y 100, text height 14 and
    // ascent 11, the top is at 114 upwards, which is row 486, and the baseline lies on row 497.
    y += text_height_;
    const QTransform flip = dc->transform();
    if (is_printing()) {
        // Upright text at the page's scale, its top-left where (x, y) lands.
        const QPointF at = flip.map(QPointF(int(x), int(y)));
        // The absolute values drop the flip but keep the page's scale; the former mapping is put
        // back afterwards because later drawing depends on it.
        dc->setTransform(QTransform(std::fabs(flip.m11()), 0, 0, std::fabs(flip.m22()), at.x(), at.y()));
        dc->drawText(QPointF(0, text_ascent_), QString::fromUtf8(text.c_str()));
        dc->setTransform(flip);
        return;
    }
    // Text stays upright: drawn without the flip, its top-left at (x, y).
    const double h = dc->device() ? dc->device()->height() : 0;
    dc->resetTransform();
    const QPointF at(int(x), int(h - int(y)) + text_ascent_);
    // Shaping reads the font from the QPainter, so the font must have been set on it above.
    for (const QGlyphRun& run : glyph_runs(*dc, QString::fromUtf8(text.c_str()))) dc->drawGlyphRun(at, run);
    dc->setTransform(flip);
}

void GraphicCanvasGDIPainter_WIN32::print_image(double x, double y, QORPixmap& image) {
    if (!get_dc()) return;
    // The converted copy belongs to this method; the loop below relies on its pixels having four
    // bytes.
    std::unique_ptr<QORPixmap> rgba(image.converted_to(QORPixmap::type_for(4, 8)));
    if (!rgba || !rgba->data()) {
        program_error_stream(__FILE__, __LINE__) << "Failed to create DIB";
        return;
    }
    const int w = rgba->width(), h = rgba->height();
    // The printer takes blue, green, red, alpha; the setting keeps the
    // stored order for printers that swap the channels themselves.
    QImage dib(w, h, QImage::Format_RGB32);
    if (dib.isNull()) {
        program_error_stream(__FILE__, __LINE__) << "Failed to create DIB";
        return;
    }
    const bool keep_order = defaults_bool("SwapColourForImagePrinting", false);
    for (int row = 0; row < h; ++row) {
        const unsigned char* from = rgba->row(row);
        unsigned char* to = dib.scanLine(row);
        for (int i = 0; i < w; ++i, from += 4, to += 4) {
            to[0] = keep_order ? from[0] : from[2];
            to[1] = from[1];
            to[2] = keep_order ? from[2] : from[0];
            to[3] = from[3];
        }
    }
    // Rows run upwards from (x, y), as the device does.
    inq_dc()->drawImage(QRectF(std::floor(x), std::floor(y), w, h), dib);
}

// Printing goes through the QPainter, while the screen writes into the locked image. Samples of 16
// bits are narrowed first and the blend factor is then applied to a copy. Locking ends an open
// QPainter, so a path under construction does not survive this call.
void GraphicCanvasGDIPainter_WIN32::draw_image(double x, double y, QORPixmap& image, int mode) {
    if (is_printing()) {
        print_image(x, y, image);
        return;
    }
    if (!delegate_) return;
    QORPixmap* source = &image;
    // Declared ahead of the wrapper so that the copies it refers to live longer than it does.
    std::unique_ptr<QORPixmap> narrowed, with_alpha;
    if (source->bits_per_sample() == 16) {
        narrowed.reset(source->converted_to(QORPixmap::type_for(4, 8)));
        if (!narrowed) return;
        source = narrowed.get();
    }
    if (blending_) {
        with_alpha = blended_copy(*source, blend_factor_, true);
        if (!with_alpha) return;
        source = with_alpha.get();
    }
    if (!delegate_->lock()) return;
    DGBitmap* into = delegate_->locked_bitmap();
    if (!into) return;
    PixmapDGImage wrapped(source);
    // Floor, unlike a cast, also rounds negative positions down: -0.5 becomes -1 and not 0.
    const int px = int(std::floor(x)), py = int(std::floor(y));
    if (mode) wrapped.compositeAt(px, py, *into);
    else wrapped.drawAt(px, py, *into);
}

// Null means that the direct way is not open. Otherwise the surface is left locked, and the bitmap
// may be used only until the next get_dc unlocks it.
DGBitmap* GraphicCanvasGDIPainter_WIN32::composite_target(const QORPixmap& image, int mode) {
    if (!mode || is_printing() || blending_ || !delegate_ || image.bits_per_sample() != 8) return nullptr;
    if (!delegate_->lock()) return nullptr;
    return delegate_->locked_bitmap();
}

void GraphicCanvasGDIPainter_WIN32::set_clip_rect(int x, int y, int w, int h) {
    if (!get_dc()) return;
    if (is_printing()) {
        // A page is not the window's buffer: the clip goes on the printer's
        // own, which clearing puts back.
        QPainter* dc = inq_dc();
        // Saved only once until it is cleared, so a second clip rectangle does not overwrite the
        // printer's own clip with the first one.
        if (!printer_clip_saved_) {
            printer_clipped_ = dc->hasClipping();
            printer_clip_ = printer_clipped_ ? dc->clipPath() : QPainterPath();
            printer_clip_saved_ = true;
        }
        // Going back to the printer's own clip first makes each rectangle replace the one before
        // instead of narrowing it further.
        if (printer_clipped_) dc->setClipPath(printer_clip_);
        dc->setClipRect(QRect(x, y, w, h), printer_clipped_ ? Qt::IntersectClip : Qt::ReplaceClip);
        return;
    }
    const QRect before = delegate_->clip();
    delegate_->set_clip(x, y, w, h);
    QPainter* dc = inq_dc();
    // An unchanged clip is not set again.
    if (dc->hasClipping() && delegate_->clip() == before) return;
    dc->setClipRect(delegate_->clip());
}

void GraphicCanvasGDIPainter_WIN32::clear_clip_rect() {
    if (!get_dc()) return;
    if (is_printing()) {
        // With no clip rectangle set on this page there is nothing to put back, and the printer's
        // own clip stays as it is.
        if (!printer_clip_saved_) return;
        if (printer_clipped_) inq_dc()->setClipPath(printer_clip_);
        else inq_dc()->setClipping(false);
        printer_clip_saved_ = false;
        return;
    }
    delegate_->reset_clip();
    inq_dc()->setClipping(false);
}

// The factor touches only pixmaps drawn on the screen; lines, fills, text and printed images do
// not look at it.
void GraphicCanvasGDIPainter_WIN32::begin_blend(double factor) {
    blending_ = true;
    blend_factor_ = factor;
}
