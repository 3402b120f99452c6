// The drawing data of the scene graph (type 101, "I&P Drawing"): the request
// of CDataImageBase plus the frame's drawing (a drawing-provider id), the
// lookup table that colours it, up to 16 pairs of drawing and image layers
// that tone and split nodes attach, and the colour changes that effect nodes
// append, all applied when the data is turned into pixels.
#pragma once
#include <memory>

#include "CDataImageBase.h"
#include "IntRect.h"
#include "Matrix.h"
#include "PixModList.h"
#include "QORColour.h"

class PaletteLookupTable;
class QORPixmap;

class CDataDrawing : public CDataImageBase {
public:
    static constexpr int kMaxLayers = 16;

    CDataDrawing();
    CDataDrawing(const CDataDrawing&) = delete;
    CDataDrawing& operator=(const CDataDrawing&) = delete;
    ~CDataDrawing() override;

    // The record of type 101, made on the first call.
    static CDataTypeInfo* info();
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kDataDrawing; }

    // The other's request; from drawing data also its drawing, a copy of its
    // lookup (none when it has none) and its colour.
    void copy_request_from(const CData& other) override;
    // Region and opacity; into drawing data also the drawing, lookup, request
    // transform, colour, the two values and every drawing layer (the other's
    // drawing layers are replaced). Image layers are not copied.
    void copy_description_to(CData& other) const override;
    // Into drawing data: drawing, lookup, request transform, colour, the two
    // values, and copies of the image layers and of the modifier in place of
    // the other's. Drawing layers are not touched.
    void pass_result_to(CData& other, ProgressMonitor* progress) override;
    void clear() override;

    int drawing() const { return drawing_; }
    void set_drawing(int id) { drawing_ = id; }
    PaletteLookupTable* lookup() const { return lookup_.get(); }
    // Takes the table; the previous one is deleted.
    void set_lookup(PaletteLookupTable* table);
    const Matrix44& request_transform() const { return request_transform_; }
    void set_request_transform(const Matrix44& m) { request_transform_ = m; }
    QORColour colour() const { return colour_; }
    void set_colour(const QORColour& c) { colour_ = c; }
    double value(int i) const { return i == 0 || i == 1 ? values_[i] : 0.0; }
    void set_value(int i, double v) {
        if (i == 0 || i == 1) values_[i] = v;
    }

    // Appends a drawing layer and takes the table. The 17th is refused: false,
    // reported, and the table deleted.
    bool add_drawing_layer(int id, PaletteLookupTable* table, const Matrix44& transform);
    // Appends an image layer and takes the pixmap; it pairs with the drawing
    // layer of the same index. Its colour change is a chain made from the
    // modifier (none when null). The 17th is refused as above.
    bool add_image_layer(QORPixmap* matte, const BoundIntRect& area, const PixMod* modifier, bool invert);

    // The colour change of the whole drawing; null until one is appended.
    PixModList* modifier() const { return modifier_.get(); }
    // Appends the chain to the drawing's modifier (made on first use) and to
    // that of every image layer, so that the tone laid over the drawing
    // changes with it.
    void append_modifier(const PixModList& list);
    // append_modifier of a chain holding the one modifier.
    void append_pixmod(const PixMod& pixmod);

    int drawing_layer_count() const { return drawing_layers_; }
    int image_layer_count() const { return image_layers_; }
    // Layer i's members; -1, null, identity or empty outside the layers in use.
    int layer_drawing(int i) const;
    PaletteLookupTable* layer_lookup(int i) const;
    Matrix44 layer_transform(int i) const;
    QORPixmap* layer_matte(int i) const;
    BoundIntRect layer_area(int i) const;
    bool layer_invert(int i) const;
    PixModList* layer_modifier(int i) const;

private:
    static bool in_range(int i) { return i >= 0 && i < kMaxLayers; }
    void clear_drawing_layers();
    void clear_image_layers();

    int drawing_ = -1;
    std::unique_ptr<PaletteLookupTable> lookup_;
    Matrix44 request_transform_;
    int image_layers_ = 0;
    int drawing_layers_ = 0;
    int layer_drawings_[kMaxLayers];
    std::unique_ptr<PaletteLookupTable> layer_lookups_[kMaxLayers];
    std::unique_ptr<QORPixmap> layer_mattes_[kMaxLayers];
    Matrix44 layer_transforms_[kMaxLayers];
    BoundIntRect layer_areas_[kMaxLayers];
    bool layer_inverts_[kMaxLayers] = {};
    std::unique_ptr<PixModList> layer_modifiers_[kMaxLayers];
    std::unique_ptr<PixModList> modifier_;
    QORColour colour_;
    double values_[2] = {0.0, 0.0};
};
