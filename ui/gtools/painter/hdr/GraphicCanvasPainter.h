// The abstract painter every canvas draws through: paths, rectangles, text,
// images, clipping and blending in device coordinates, implemented by the
// platform painters, and what can be built from them here: world-coordinate
// conveniences, the current text font, centred text, pixel-aligned boxes,
// point symbols and image placement through the pixel engine into a
// temporary pixmap no larger than the visible part of the target.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "Rectangle.h"
#include "Vector.h"

class DGBitmap;
class GraphicCanvas;
class PixmapMipmap;
class QORColour;
class QORFont;
class QORPixmap;
class QORString;

class GraphicCanvasPainter {
public:
    // The text font starts as the default face at 9 points.
    explicit GraphicCanvasPainter(GraphicCanvas* canvas);
    GraphicCanvasPainter(const GraphicCanvasPainter&) = delete;
    GraphicCanvasPainter& operator=(const GraphicCanvasPainter&) = delete;

    virtual void device_fill_rectangle(double x, double y, double w, double h) = 0;
    virtual void set_colour(double r, double g, double b) = 0;
    virtual void device_move_to(double x, double y) = 0;
    virtual void device_line_to(double x, double y) = 0;
    virtual void device_curve_to(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    // World point: the text's lower-left corner.
    virtual void string_show(double x, double y, const QORString& text) = 0;
    // Stretched onto the device rectangle.
    virtual void draw_image_scaled(double x, double y, double w, double h, QORPixmap& image, int mode);
    // Unscaled, its lower-left corner at the device point.
    virtual void draw_image(double x, double y, QORPixmap& image, int mode) = 0;
    virtual void device_stroke_rectangle(double x, double y, double w, double h);
    virtual ~GraphicCanvasPainter();
    // Angles in degrees.
    virtual void arc_to(double cx, double cy, double radius, double start, double end) = 0;
    virtual void arc(double cx, double cy, double radius, double start, double end) = 0;
    virtual void close_path() = 0;
    virtual void fill_path() = 0;
    virtual void fill_path_even_odd() = 0;
    virtual void stroke_path() = 0;
    // The text in the current font centred on the world point; an empty
    // text draws nothing.
    virtual void string_show_centred(const Vector2& p, const char* text);
    virtual void string_show_centred(const Vector2& p, const QORString& text);
    // The current font's height in world units.
    virtual double inq_font_height();
    virtual void flush() = 0;
    virtual void set_line_width(float w) = 0;
    virtual void inq_line_width(float& w) = 0;
    // Corners in device coordinates: the image's top-left, top-right,
    // bottom-right and bottom-left.
    virtual void draw_image_transformed(QORPixmap& image, const Vector2 corners[4], int mode);
    virtual void draw_image_in_rect(QORPixmap& image, const QORRectangle& device, int mode);
    virtual void draw_image_at(QORPixmap& image, const Vector2& world, int mode);
    virtual void draw_image_at_pixel(QORPixmap& image, const IntVector2& device, int mode);
    virtual void draw_image_in_world_rect(QORPixmap& image, const QORRectangle& world, int mode);
    // The mipmap over its world extent: level k of it, or for a negative
    // level the pieces the mipmap picks for the size shown; samples wider
    // than 8 bits are narrowed first when asked.
    virtual void draw_mipmap(PixmapMipmap& mipmap, int level, int mode, bool convert_to_8_bits);
    virtual void set_clip_rect(int x, int y, int w, int h) = 0;
    virtual void clear_clip_rect() = 0;
    virtual void begin_blend(double factor) = 0;
    virtual void end_blend() = 0;
    // Point symbols 'a' to 'w' in device pixels around the world point.
    virtual void draw_symbol(double x, double y, char letter);
    virtual QORRectangle canvas_to_world_rect(const QORRectangle& r);
    virtual Vector2 canvas_to_world_point(const Vector2& p);
    virtual void canvas_to_world(double& x, double& y);
    virtual QORRectangle world_to_canvas_rect(const QORRectangle& r);
    virtual Vector2 world_to_canvas_point(const Vector2& p);
    virtual void world_to_canvas(double& x, double& y);
    virtual double inq_scale();
    virtual QORRectangle inq_world_rect();
    virtual void clear() {}

    // World-coordinate conveniences. Colours reach the device with each
    // component clamped to [0, 1] (not a number gives 0).
    void set_colour(const QORColour& c);
    void set_grey(double level);
    void move_to(double x, double y);
    void line_to(double x, double y);
    void move_to_point(const Vector2& p) { move_to(p.x, p.y); }
    void line_to_point(const Vector2& p) { line_to(p.x, p.y); }
    void curve_to(const Vector2& a, const Vector2& b, const Vector2& c);
    void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
    void fill_rectangle(double x, double y, double w, double h);
    void fill_rectangle_rect(const QORRectangle& r);
    void stroke_rectangle(const QORRectangle& r);
    void stroke_rectangle_xywh(double x, double y, double w, double h);
    // Pixel-aligned boxes of w x h device pixels centred on the world point.
    void stroke_box_centred(double x, double y, double w, double h);
    void fill_box_centred(double x, double y, double w, double h);
    // Through the pixel centre.
    void move_to_pixel(const IntVector2& p);
    void line_to_pixel(const IntVector2& p);
    void fill_int_rect(const IntRect& r);
    // Through the pixel centres one row above the rectangle's own rows.
    void stroke_int_rect(const IntRect& r);
    void string_show(double x, double y, const char* text);
    void string_show_at(const Vector2& p, const QORString& text);
    // Installs a copy of the font unless the current one equals it.
    void set_font(const QORFont& font);
    const QORFont& inq_font() const { return *font_; }
    bool is_printing() const;

    GraphicCanvas* inq_canvas() const { return canvas_; }
    void* print_context() const { return print_context_; }
    void set_print_context(void* context) { print_context_ = context; }
    const QORRectangle& drawing_area() const { return drawing_area_; }
    void set_drawing_area(const QORRectangle& r) { drawing_area_ = r; }

    // Told of every temporary pixmap image placement makes (width, height,
    // bytes); for tests that bound its size.
    using TemporaryObserver = void (*)(int w, int h, std::size_t bytes);
    static TemporaryObserver& temporary_observer();

protected:
    // Set when set_font installs a different font: painters that keep font
    // resources make them again at their next text and clear it.
    bool font_changed() const { return font_changed_; }
    void clear_font_changed() { font_changed_ = false; }

    // The raster this painter's draw_image(x, y, image, mode) lays the image
    // over, when that call is exactly the pixel engine's compositeAt of it at
    // (floor x, floor y) into the raster; null otherwise (the default). An
    // upright scaled placement of an RGBA pixmap onto an 8-bit RGBA or BGRA
    // raster is then resampled straight into it, without a temporary.
    virtual DGBitmap* composite_target(const QORPixmap& image, int mode);

    // An 8-bit copy of the image with an alpha channel (one sample becomes
    // two, three become four), its alpha multiplied by the blend factor, and
    // its colour too when `premultiplied` (the pixel engine lays colour
    // premultiplied by alpha); null when it cannot be made.
    static std::unique_ptr<QORPixmap> blended_copy(QORPixmap& image, double factor, bool premultiplied = false);

private:
    // The scaled placement of the image over the visible part c straight into
    // the composite target, giving the bytes the temporary would; false when
    // there is no target or the placement is not one it takes.
    bool place_straight(double x, double y, double w, double h, QORPixmap& image, int mode, const QORRectangle& c);
    // Nudges a whole-number corner off the pixel edge.
    void nudged_device_point(double x, double y, double& dx, double& dy);
    QORRectangle visible_device_rect();
    // A length of device pixels in world units.
    double world_length(double device);
    // The whole-pixel part of the device rectangle that shows; false when none.
    bool visible_part(const QORRectangle& target, QORRectangle& part);

    // A pixmap of the source's type over w x h pixels of the scratch buffer,
    // cleared (transparent with alpha, else white) when asked; null when the
    // type has no layout.
    std::unique_ptr<QORPixmap> temporary_for(const QORPixmap& source, int w, int h, bool clear);

    void* print_context_ = nullptr;
    GraphicCanvas* canvas_;
    QORRectangle drawing_area_;
    bool font_changed_ = false;
    std::unique_ptr<QORFont> font_;
    std::vector<unsigned char> scratch_;
};
