// The raster delegate: the picture lives in a back image of client size; the
// raster painter draws into it through a QPainter, the pixel engine writes
// pixmaps straight into its memory, and finished rectangles are copied to the
// screen. Transient drawing goes to an overlay image holding a copy of the
// back image, so that removing it needs no redraw of the scene.
#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

#include "DGBitmap.h"
#include "DGImageRecord.h"
#include "GraphicCanvasDelegate.h"

class CanvasScreen;
class GraphicCanvasGDIPainter_WIN32;

class GraphicCanvasGDIDelegate_WIN32 : public GraphicCanvasDelegate {
public:
    // The format stands for the display's pixel format; 8-bit formats fail.
    GraphicCanvasGDIDelegate_WIN32(GraphicCanvas* canvas, CanvasScreen* screen,
                                   QImage::Format format = QImage::Format_RGB32);
    ~GraphicCanvasGDIDelegate_WIN32() override;

    void resized() override;
    bool is_ready() override;
    void show_rect(const QORRectangle& device) override;
    void set_drawing(bool on, const BoundRect* area) override;
    void set_device_rect(const QORRectangle&) override { surfaces_ready_ = false; }
    GraphicCanvasPainter* inq_painter(bool printing) override;
    QPainter* inq_dc() override { return dc_.isActive() ? &dc_ : nullptr; }

    virtual void release_dc();
    virtual void unlock();
    // Nothing is lost with images: rebuilds them.
    virtual bool restore_surfaces();

    bool create_surfaces();
    // Pixel access to the current surface; ends any painter on it.
    bool lock();
    // A painter on the current surface with device y upwards; ends any lock.
    bool get_dc();
    // The overlay while transient drawing runs, else the back image; null
    // when the overlay could not be made.
    QImage* current_surface();
    QImage* overlay_surface();
    void mark_painter_dirty();

    // The locked current surface as a pixel-engine bitmap, or null.
    DGBitmap* locked_bitmap() { return locked_ ? &bitmap_ : nullptr; }
    const DGImageRecord& record() const { return record_; }
    // Clip of direct pixel drawing (y up); the whole surface after set-up.
    void set_clip(int x, int y, int w, int h);
    void reset_clip();
    const QRect& clip() const { return clip_; }

    // Fills the record's pixel format fields from an image format; false for
    // formats a surface cannot have.
    static bool describe_format(QImage::Format format, DGImageRecord& record);

    void set_screen(CanvasScreen* screen) { screen_ = screen; }
    // Makes the overlay fail to be made, as when memory runs out.
    void set_refuse_overlay(bool on) { refuse_overlay_ = on; }
    int overlay_state() const { return overlay_state_; }
    bool drawn() const { return drawn_; }
    bool redrawing() const { return redrawing_; }
    bool surfaces_ready() const { return surfaces_ready_; }
    const QORRectangle& overlay_rect() const { return overlay_rect_; }
    QImage& back() { return back_; }
    QImage& overlay() { return overlay_; }
    // How often the surfaces were built and painters opened.
    int surface_builds() const { return surface_builds_; }
    int dcs_opened() const { return dcs_opened_; }

private:
    int device_height() const;
    QRect client_rect() const;
    bool lock_surface(bool marks_drawn);

    CanvasScreen* screen_;
    QImage::Format format_;
    DGImageRecord record_;
    DGBitmap bitmap_;
    bool locked_ = false;
    QRect clip_;
    std::unique_ptr<GraphicCanvasGDIPainter_WIN32> painter_;
    QImage back_;
    QImage overlay_;
    bool surfaces_ready_ = false;
    int overlay_state_ = 0;
    bool overlay_is_copy_ = false;
    bool drawn_ = false;
    bool redrawing_ = false;
    bool refuse_overlay_ = false;
    QORRectangle overlay_rect_;
    QPainter dc_;
    QImage* dc_surface_ = nullptr;
    int surface_builds_ = 0;
    int dcs_opened_ = 0;
};
