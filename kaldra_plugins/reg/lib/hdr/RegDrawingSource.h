// A drawing input of the registration op as the compositing pass sees it: the
// layers of its converter's drawing image (0 the paint, 1 the ink, k + 1 the
// ink it is registered to) drawn through the drawing's placed corners.
#pragma once
#include <memory>

#include "RegCompositor.h"
#include "Vector.h"

class CData;
class CDataDrawing;
class CDataDrawingToImageConvertor;
class DrawingImage;

class RegDrawingSource : public RegLayerSource {
public:
    // A drawing that loads must have its palettes, its rendering and its fill
    // member file; one that does not load is left to the pass (it draws nothing).
    static bool usable(CDataDrawingToImageConvertor& converter, const CDataDrawing& data);
    // The source of the converter's drawing placed on a canvas whose origin is
    // at the output point origin and whose pixels are 1/scale output pixels.
    static std::unique_ptr<RegDrawingSource> make(CDataDrawingToImageConvertor& converter, const CDataDrawing& data,
                                                  const Vector2& origin, double scale, bool quality);

    bool has_layers() const override { return image_ != nullptr; }
    void draw(int layer, QORPixmap& canvas) override;
    // The style's runs of the fill layer within the drawing's bounds, placed
    // like the layers.
    bool style_matte(int fill_layer, MatteStyle style, MaskDGImage& out) override;
    bool has_modifier() const override;
    void apply_modifier(QORPixmap& canvas) override;
    double blur_horizontal() const override { return horizontal_; }
    double blur_vertical() const override { return vertical_; }

private:
    RegDrawingSource() = default;

    DrawingImage* image_ = nullptr;  // the provider's, valid inside the op's section
    const CDataDrawing* data_ = nullptr;
    Vector2 p_[3];
    double horizontal_ = 0.0;
    double vertical_ = 0.0;
};
