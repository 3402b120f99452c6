// The image data of the scene graph (type 100, "BG/OL"): upstream a request
// (CDataImageBase), downstream an RGBA pixmap covering the requested region,
// row 0 just below the region's top. Producers draw into target_for_region, a
// mipmapped source once through the request's matrix with render_mipmap;
// layered inputs stack their sources' pixmaps at integer offsets.
#pragma once
#include "CDataImageBase.h"
#include "Vector.h"

class PixmapMipmap;
class QORColour;
class DGBitmap;
class DGDrawable;
class QORPixmap;

class CDataImage : public CDataImageBase {
public:
    CDataImage() = default;
    CDataImage(const CDataImage&) = delete;
    CDataImage& operator=(const CDataImage&) = delete;
    ~CDataImage() override;

    // The record of type 100, made on the first call.
    static CDataTypeInfo* info();
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kDataImage; }

    void generate_merged_in_order(OpInput& input, ProgressMonitor* progress, const IntBuffer& order) override;
    void merge_result_from(CData& source, ProgressMonitor* progress) override;
    void generate_merged(OpInput& input, ProgressMonitor* progress) override;
    void pass_result_to(CData& other, ProgressMonitor* progress) override;
    // Leaves an image drawn in place alone.
    void release_result() override;
    void clear() override;

    // The result, now the caller's, its origin set to (0, 0); null without one.
    QORPixmap* take_image();
    // Takes the pixmap over, deleting the previous one unless it is the same.
    void set_image(QORPixmap* pixmap);
    QORPixmap* image() const { return image_; }
    bool in_place() const { return in_place_; }
    // Marked when this data holds no image: its result went into another's pixmap.
    void update_in_place_mark() { in_place_ = image_ == nullptr; }
    // Set by a producer, for this frame, that draws only by compositing over the
    // target it finds and nothing outside the region it set, placed by the region
    // in force when it generates: a consumer may then hand it whole rows of its
    // own pixmap, the region widened to them.
    void set_composites_over_target(bool v) { composites_over_target_ = v; }
    bool composites_over_target() const { return composites_over_target_; }
    // Widens the region to the rows the consumer hands over; while it stays so,
    // the drawing helpers below keep to the columns of the region it replaced,
    // so a filter's reach past that region lands nowhere, as in a pixmap of its own.
    void widen_region_to_rows(const BoundIntRect& rows);

    // The pixmap producers draw into (made transparent black when there is
    // none, or left unset when clear is false: the caller then writes every
    // pixel), its origin at minus the region's minimum corner; it stays owned here.
    QORPixmap* target_for_region(uint32_t pixmap_type, bool clear = true);
    // A new pixmap of the region filled with the colour, owned here.
    QORPixmap* fill_region(const QORColour& colour, uint32_t pixmap_type);
    // The mipmap drawn through its image's corners (target pixels, y up: top-left,
    // top-right, bottom-right, bottom-left) into the target, from the level
    // nearest the drawn size, blending two levels where that is allowed. A
    // target whose pixels are unset ends as if it had been transparent black:
    // a level placed whole at integer pixels is copied in, the rest cleared.
    void render_mipmap(PixmapMipmap& mipmap, const Vector2 corners[4], QORPixmap* target,
                       bool target_unset = false);
    // The same into a new image of the region, corners in output raster units.
    void render_mipmap_into_new(PixmapMipmap& mipmap, const Vector2 corners[4]);
    // An engine image drawn through its corners (as render_mipmap) into the target.
    void draw_image_affine(DGDrawable& source, const Vector2 corners[4], QORPixmap* target);
    // The source composited onto the target at (0, 0).
    void composite_image(QORPixmap* source, QORPixmap* target);

private:
    // Width x height of the region with 4 samples of this data's depth,
    // transparent black; null when it cannot be made.
    QORPixmap* new_region_pixmap() const;
    // Keeps a drawing into this data's own pixmap to the columns of the region
    // it had before it was widened to rows.
    void clip_to_drawn_columns(DGBitmap& destination, const QORPixmap* target) const;

    QORPixmap* image_ = nullptr;
    bool in_place_ = false;
    bool composites_over_target_ = false;
    BoundIntRect widened_region_;
    BoundIntRect drawn_region_;
};
