// Graphics that cover the whole canvas: blank, image, and the backgrounds
// (empty, or one colour).
#pragma once
#include "DisplayGraphic.h"
#include "QORColour.h"

class QORPixmap;

// Its bounds are the canvas's device rectangle, grown to a minimum size.
class CanvasFillGraphic : public DisplayGraphic {
public:
    void draw(const QORRectangle&) override {}
    void attached() override;
    void set_minimum_size(int w, int h) {
        minimum_width_ = w;
        minimum_height_ = h;
    }

private:
    int32_t minimum_width_ = 0;
    int32_t minimum_height_ = 0;
};

// The background of canvases whose content draws the whole surface itself.
class BlankGraphic : public CanvasFillGraphic {};

// A pixmap on black: stretched to the canvas, or fitted and centred.
class ImageDisplayGraphic : public CanvasFillGraphic {
public:
    ~ImageDisplayGraphic() override;
    void draw(const QORRectangle& r) override;
    // Stores the pointer (owned from now on); the previous image is the
    // caller's to delete, and nothing is damaged.
    void set_image(QORPixmap* image) { image_ = image; }
    QORPixmap* image() const { return image_; }
    void set_stretch(bool on) { stretch_ = on; }

private:
    QORPixmap* image_ = nullptr;
    bool stretch_ = false;
};

class BackgroundGraphic : public CanvasFillGraphic {
public:
    virtual int inq_background_kind() const = 0;
};

// For canvases that paint their own backdrop.
class EmptyBackground : public BackgroundGraphic {
public:
    int inq_background_kind() const override { return 1; }
};

// Fills the area being drawn with one colour.
class CanvasColourStyle : public BackgroundGraphic {
public:
    CanvasColourStyle() : colour_(1.0, 1.0, 1.0) {}
    explicit CanvasColourStyle(const QORColour& c) : colour_(c) {}
    void draw(const QORRectangle& r) override;
    int inq_background_kind() const override { return 2; }
    const QORColour& colour() const { return colour_; }

private:
    QORColour colour_;
};
