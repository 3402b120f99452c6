/*
 * Keeps a canvas's pixels in a back image, plus an overlay image for transient drawing, and passes
 * the finished area to the screen. A redraw starts in is_ready, draws through either a QPainter or
 * a locked bitmap, and ends in show_rect. The two ways of drawing exclude each other: opening the
 * QPainter unlocks the pixels, and locking ends the QPainter. The overlay state decides which
 * image both of them reach, and the clip is kept apart from them so that it can be applied again
 * at each change.
 */
#include "GraphicCanvasGDIDelegate_WIN32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "CanvasScreen.h"
#include "DGTypes.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "ProgramError.h"
#include "Rectangle.h"

namespace {
// Gives 32 for an empty mask, where highest_bit gives 0, so the two make a sensible width only for
// a mask with at least one bit set.
int lowest_bit(uint32_t m) {
    int b = 0;
    while (b < 32 && !(m & (1u << b))) ++b;
    return b;
}
int highest_bit(uint32_t m) {
    int b = 31;
    while (b > 0 && !(m & (1u << b))) --b;
    return b;
}
// Each 16-bit channel is taken as the top five bits of its mask.
int five_bit_shift(uint32_t mask) {
    // For the green mask 0x07E0 the lowest bit is 5 and the highest 10, so the width is 6 and the
    // shift 5 + 1 = 6: the lowest green bit is dropped. For 0x7C00 the width is 5 and the shift
    // stays 10.
    const int lo = lowest_bit(mask);
    const int width = highest_bit(mask) - lo + 1;
    return lo + (width - 5);
}
// Copies raw bytes, which is valid only between images of the same pixel format; with differing
// formats nothing is copied. The area is cut to both images first, so no row is read or written
// outside its memory.
void copy_rect(const QImage& from, QImage& to, const QRect& r) {
    const QRect area = r.intersected(from.rect()).intersected(to.rect());
    if (area.isEmpty() || from.format() != to.format()) return;
    const int bpp = from.depth() / 8;
    // Goes row by row through scanLine because rows may carry padding and the two images need not
    // share a stride.
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(to.scanLine(y) + area.left() * bpp, from.constScanLine(y) + area.left() * bpp,
                    std::size_t(area.width()) * bpp);
}
}  // namespace

GraphicCanvasGDIDelegate_WIN32::GraphicCanvasGDIDelegate_WIN32(GraphicCanvas* canvas, CanvasScreen* screen,
                                                               QImage::Format format)
    : GraphicCanvasDelegate(canvas), screen_(screen), format_(format) {}

GraphicCanvasGDIDelegate_WIN32::~GraphicCanvasGDIDelegate_WIN32() {
    // A QPainter has to be ended before the image it draws on is destroyed.
    if (dc_.isActive()) dc_.end();
    painter_.reset();
}

// Translates a Qt pixel format into the record the pixel engine works from. False means that the
// format cannot be used, and create_surfaces then makes no image.
bool GraphicCanvasGDIDelegate_WIN32::describe_format(QImage::Format format, DGImageRecord& r) {
    auto set = [&r](int type, int layout, int bits, int channels, int bytes) {
        r.type = type;
        r.layout = layout;
        r.bits_per_channel = bits;
        r.channels = channels;
        r.bytes_per_pixel = bytes;
    };
    auto masks16 = [&r](uint32_t red, uint32_t green, uint32_t blue) {
        r.red_mask = red;
        r.green_mask = green;
        r.blue_mask = blue;
        r.red_shift = five_bit_shift(red);
        r.green_shift = five_bit_shift(green);
        r.blue_shift = five_bit_shift(blue);
        r.red_expand = r.green_expand = r.blue_expand = 3;
    };
    // Masks and shifts are cleared first, since only the 16-bit cases fill them in and the record
    // may hold older values.
    r.red_mask = r.green_mask = r.blue_mask = 0;
    r.red_shift = r.green_shift = r.blue_shift = 0;
    r.red_expand = r.green_expand = r.blue_expand = 0;
    switch (format) {
    case QImage::Format_RGB16:
        set(DG_RGB565_5, 2, 5, 3, 2);
        masks16(0xF800, 0x07E0, 0x001F);
        return true;
    case QImage::Format_RGB555:
        set(DG_RGB555, 2, 5, 3, 2);
        masks16(0x7C00, 0x03E0, 0x001F);
        return true;
    case QImage::Format_RGB444:
    case QImage::Format_ARGB4444_Premultiplied:
        set(DG_RGB16_MASKED, 2, 5, 3, 2);
        masks16(0x0F00, 0x00F0, 0x000F);
        return true;
    case QImage::Format_RGB888:  // bytes R, G, B: red mask 0xFF
        set(DG_RGB8, 0, 8, 3, 3);
        return true;
    case QImage::Format_BGR888:
        set(DG_BGR8, 2, 8, 3, 3);
        return true;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
        set(DG_RGBA8, 1, 8, 4, 4);
        return true;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:  // bytes B, G, R, A: blue mask 0xFF
        set(DG_BGRA8, 3, 8, 4, 4);
        return true;
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGB30:
        set(DG_ABGR8, 4, 8, 4, 4);
        return true;
    default:
        return false;  // 8-bit and below, and wider than 32 bits
    }
}

// The device rectangle may have a negative extent, hence the absolute value; a fraction is cut
// off, so 600.7 gives 600.
int GraphicCanvasGDIDelegate_WIN32::device_height() const {
    return int(std::fabs(canvas()->inq_device_size_rect().height()));
}

QRect GraphicCanvasGDIDelegate_WIN32::client_rect() const {
    const QORRectangle r = canvas()->inq_device_size_rect();
    return QRect(0, 0, int(std::fabs(r.width())), int(std::fabs(r.height())));
}

// Builds the back image anew at the present canvas size and drops the overlay, which is made again
// on demand. On failure surfaces_ready_ stays false, so the next is_ready tries again.
bool GraphicCanvasGDIDelegate_WIN32::create_surfaces() {
    if (!canvas()) return false;
    if (dc_.isActive()) dc_.end();
    locked_ = false;
    dc_surface_ = nullptr;
    back_ = QImage();
    overlay_ = QImage();
    surfaces_ready_ = false;
    ++surface_builds_;
    const QRect client = client_rect();
    DGImageRecord r;
    if (!describe_format(format_, r)) return false;
    // At least one pixel each way, because a QImage with a zero side is null and would count as a
    // failure.
    back_ = QImage(std::max(client.width(), 1), std::max(client.height(), 1), format_);
    if (back_.isNull()) return false;
    back_.fill(Qt::white);
    r.width = back_.width();
    r.height = back_.height();
    // Qt pads rows to four bytes: 101 pixels of 2 bytes take 202 bytes, padded to 204, so
    // row_pixels is 102 while width stays 101.
    r.bytes_per_row = int(back_.bytesPerLine());
    r.row_pixels = r.bytes_per_row / r.bytes_per_pixel;
    r.size_bytes = int64_t(r.bytes_per_row) * r.height;
    record_ = r;
    surfaces_ready_ = true;
    reset_clip();
    overlay_is_copy_ = false;
    return true;
}

void GraphicCanvasGDIDelegate_WIN32::resized() {}

// Starts a redraw. It lets go of whatever image was held, goes back from the overlay to the back
// image and locks that; without the release, a lock left on the overlay would be kept. When
// printing there is no surface to prepare.
bool GraphicCanvasGDIDelegate_WIN32::is_ready() {
    if (canvas()->is_printing()) return true;
    if (!surfaces_ready_ && !create_surfaces()) return false;
    if (back_.isNull()) return false;
    release_dc();
    unlock();
    redrawing_ = true;
    overlay_state_ = 0;
    mark_painter_dirty();
    drawn_ = false;
    // Taking the back image for the redraw is not drawing: a redraw that
    // draws nothing shows nothing.
    return lock_surface(false);
}

// The new overlay has the back image's size and format, which copy_rect needs. Its pixels are
// undefined until set_drawing copies into it.
QImage* GraphicCanvasGDIDelegate_WIN32::overlay_surface() {
    if (overlay_.isNull() && !refuse_overlay_ && !back_.isNull()) overlay_ = QImage(back_.size(), back_.format());
    return overlay_.isNull() ? nullptr : &overlay_;
}

// While the overlay state is not 0, a missing overlay gives null instead of the back image, so
// transient drawing is lost but does not spoil the picture beneath.
QImage* GraphicCanvasGDIDelegate_WIN32::current_surface() {
    if (overlay_state_ != 0) return overlay_.isNull() ? nullptr : &overlay_;
    return back_.isNull() ? nullptr : &back_;
}

bool GraphicCanvasGDIDelegate_WIN32::lock() {
    if (canvas()->is_printing()) return true;
    return lock_surface(true);
}

bool GraphicCanvasGDIDelegate_WIN32::lock_surface(bool marks_drawn) {
    if (locked_) {
        if (marks_drawn) drawn_ = true;
        return true;
    }
    release_dc();
    QImage* s = current_surface();
    if (!s) return false;  // no overlay: nothing to touch
    if (marks_drawn) {
        drawn_ = true;
        overlay_is_copy_ = false;
    }
    // The address is fetched at each lock, because bits() may detach the image and move its
    // pixels.
    record_.data = s->bits();
    record_.cursor = record_.data;
    const QRect keep = clip_;
    bitmap_ = DGBitmap(record_);
    // The bitmap has just been made anew and knows nothing of the earlier clip, so the kept one is
    // set on it.
    bitmap_.set_clip(keep.x(), keep.y(), keep.width(), keep.height());
    locked_ = true;
    return true;
}

void GraphicCanvasGDIDelegate_WIN32::unlock() {
    if (!locked_) return;
    locked_ = false;
    record_.data = record_.cursor = nullptr;
}

// Opens the QPainter once and leaves it open, so later calls return early and keep its pen, font
// and clip until release_dc.
bool GraphicCanvasGDIDelegate_WIN32::get_dc() {
    if (canvas()->is_printing()) return true;
    if (dc_.isActive()) return true;
    unlock();
    QImage* s = current_surface();
    if (!s) return false;
    drawn_ = true;
    overlay_is_copy_ = false;
    if (!dc_.begin(s)) return false;
    dc_surface_ = s;
    ++dcs_opened_;
    dc_.setRenderHint(QPainter::Antialiasing, false);
    dc_.setRenderHint(QPainter::TextAntialiasing, false);
    mark_painter_dirty();
    resized();
    // Device y runs upwards from the bottom edge.
    dc_.setTransform(QTransform(1, 0, 0, -1, 0, s->height()));
    if (clip_ != s->rect() && !clip_.isEmpty()) dc_.setClipRect(clip_);
    // A path that is half built when the surface is locked or released is therefore lost when the
    // QPainter is next opened.
    if (painter_) painter_->begin_path();
    return true;
}

void GraphicCanvasGDIDelegate_WIN32::release_dc() {
    if (!dc_.isActive()) return;
    dc_.end();
    dc_surface_ = nullptr;
    mark_painter_dirty();
}

// Restoring means rebuilding: the old picture is gone and the canvas must be drawn again.
bool GraphicCanvasGDIDelegate_WIN32::restore_surfaces() { return create_surfaces(); }

void GraphicCanvasGDIDelegate_WIN32::mark_painter_dirty() {
    // Makes the painter if there is none yet, so the pointer used next is never null.
    inq_painter(false);
    painter_->mark_dirty();
}

GraphicCanvasPainter* GraphicCanvasGDIDelegate_WIN32::inq_painter(bool) {
    if (!painter_) {
        painter_ = std::make_unique<GraphicCanvasGDIPainter_WIN32>(canvas());
        painter_->set_delegate(this);
    }
    return painter_.get();
}

// Cuts the rectangle to the back image, position first, so that the room left for the size is
// never negative. On an 800 by 600 image, (700, 500, 900, 200) becomes (700, 500, 100, 100). An
// open QPainter is not changed here; the painter's set_clip_rect does that.
void GraphicCanvasGDIDelegate_WIN32::set_clip(int x, int y, int w, int h) {
    const int sw = back_.width(), sh = back_.height();
    x = std::clamp(x, 0, sw);
    y = std::clamp(y, 0, sh);
    w = std::clamp(w, 0, sw - x);
    h = std::clamp(h, 0, sh - y);
    clip_ = QRect(x, y, w, h);
    if (locked_) bitmap_.set_clip(x, y, w, h);
}

void GraphicCanvasGDIDelegate_WIN32::reset_clip() {
    clip_ = QRect(0, 0, back_.width(), back_.height());
    if (locked_) bitmap_.reset_clip();
}

// Moves the overlay state from 0 to 1 when transient drawing starts and from 1 to 2 when it stops.
// State 2 still shows the overlay; only is_ready returns to 0. Other calls change nothing.
void GraphicCanvasGDIDelegate_WIN32::set_drawing(bool on, const BoundRect* area) {
    if (canvas()->is_printing()) return;
    if (on && overlay_state_ == 0) {
        if (!overlay_surface()) {
            std::cerr << "ERROR: the overlay image could not be made canvas: " << canvas()->name().c_str()
                      << " from CreateSurface (overlay)\n\n";
            program_error_stream(__FILE__, __LINE__) << "No overlay surface for transient drawing\n";
        }
        if (!area) overlay_rect_ = canvas()->inq_device_rect();
        else if (area->is_empty()) overlay_rect_ = QORRectangle();
        else overlay_rect_ = area->rect();
        const int h = device_height();
        const QORRectangle& o = overlay_rect_;
        // Flips to image rows and rounds outwards; QRect corners are inclusive, hence the -1. With
        // height 600, y from 100 to 150.5 gives rows 449 to 499.
        QRect window(QPoint(int(std::floor(o.min_x())), int(std::floor(h - o.max_y()))),
                     QPoint(int(std::ceil(o.max_x())) - 1, int(std::ceil(h - o.min_y())) - 1));
        window = window.intersected(client_rect());
        release_dc();
        unlock();
        if (!overlay_.isNull() && !window.isEmpty() && (!overlay_is_copy_ || !area || !area->is_empty())) {
            // The overlay starts from the picture beneath, so presenting it shows the transient
            // drawing on top of that picture.
            copy_rect(back_, overlay_, window);
            overlay_is_copy_ = true;
        }
        overlay_state_ = 1;
    } else if (!on && overlay_state_ == 1) {
        overlay_state_ = 2;
    }
}

// Ends the redraw begun by is_ready; a second call without a new is_ready does nothing. With the
// overlay in use its own rectangle replaces the one passed in, and a rectangle of zero width or
// height means the whole canvas.
void GraphicCanvasGDIDelegate_WIN32::show_rect(const QORRectangle& device) {
    if (canvas()->is_printing() || !redrawing_) return;
    const QORRectangle r = overlay_state_ != 0 ? overlay_rect_ : device;
    const int h = device_height();
    QRect window = client_rect();
    if (r.width() != 0 && r.height() != 0)
        window = QRect(QPoint(int(std::floor(r.min_x())), int(std::floor(h - r.max_y()))),
                       QPoint(int(std::ceil(r.max_x())) - 1, int(std::ceil(h - r.min_y())) - 1));
    window = window.intersected(client_rect());
    // Drawing has to be finished on the image before the screen reads it.
    release_dc();
    unlock();
    redrawing_ = false;
    if (!drawn_ && overlay_state_ == 0) return;
    QImage* s = current_surface();
    if (!s || !screen_ || window.isEmpty()) return;
    screen_->present(*s, window);
}
