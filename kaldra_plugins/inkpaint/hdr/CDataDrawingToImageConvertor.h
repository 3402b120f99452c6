// Stands between drawing data and an input that expects image data: turns the
// image request into a drawing request, works out which part of the image the
// drawing covers and whether it is opaque there, and draws the drawing's
// rendered form from the Drawing Provider of the requested depth into the image.
#pragma once
#include <memory>

#include "CNodeOp.h"
#include "IntRect.h"
#include "Matrix.h"
#include "Vector.h"

class CDataDrawing;
class CDataImage;
class DrawingImage;
class DrawingProvider;
class PaletteLookupTable;
class QORPixmap;
class RenderedDrawing;

class CDataDrawingToImageConvertor : public CDataConvertor {
public:
    explicit CDataDrawingToImageConvertor(CNodeOp* context);
    CDataDrawingToImageConvertor(const CDataDrawingToImageConvertor&) = delete;
    CDataDrawingToImageConvertor& operator=(const CDataDrawingToImageConvertor&) = delete;
    // Releases the held entry.
    ~CDataDrawingToImageConvertor() override;

    // The image request's placement and depth become the drawing request's.
    void convert_request_data_from(CData& data, CData& requested) override;
    // The covered area and whether it is opaque, into both data.
    void convert_immediate_data_to(CData& data, CData& requested) override;
    // The drawing drawn into the image data's pixmap.
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) override;
    // Whether there is a drawing.
    bool is_satisfied() const override { return drawing_ >= 0; }

    // A new drawing drops the held entry and the lookup copy.
    void set_drawing(int id);
    // Takes the table; the previous copy is deleted.
    void set_lookup(PaletteLookupTable* table);
    // Finds or adds the provider entry of the drawing and lookup at the current
    // depth, releasing one held at the previous depth.
    void acquire_entry();
    // Releases the held entry; no drawing, no lookup.
    void reset();
    // The palettes the held rendered drawing uses; null without one.
    PaletteLookupTable* lookup_in_use();
    // The held rendered drawing's drawing image (made when missing), its
    // painted option set first when asked; null without content.
    DrawingImage* cached_image(bool set_option, bool option);
    // The drawing's corners mapped into image space, in the order (0, h), (w, h), (w, 0), (0, 0).
    const Vector2* drawing_corners() const { return drawing_corners_; }
    const Vector2* content_corners() const { return content_corners_; }
    int entry() const { return entry_; }
    int depth() const { return depth_; }
    int entry_depth() const { return entry_depth_; }
    // Off for a caller that holds a provider lock section already.
    void set_use_provider_lock(bool on) { use_lock_ = on; }
    // With the override on, the provider entry of the ink alone (ink set) or of
    // the paint alone; the next acquire takes it.
    void set_mode_override(bool on, bool ink) { entry_flag_ = on ? (ink ? 1 : 2) : 0; }
    int entry_flag() const { return entry_flag_; }

private:
    DrawingProvider& provider(int depth) const;
    // Maps the corners of the drawing and its content through the transform
    // times the drawing's alignment; false without a loadable drawing.
    bool map_corners(const Matrix44& transform);
    // Where the part shown of the drawing (drawing pixels, found in the given
    // level) lands in the image under the transform, widened for smoothing.
    BoundIntRect shown_area(const Matrix44& transform, const IntRect& shown, int level, const IntRect& bounds) const;
    // Draws the held rendered drawing, with the data's layers, into the pixmap
    // of the image data the context designates: through its levels for an
    // affine request, else its drawing image or a pixmap of width x height.
    void generate(CDataDrawing& drawing, CDataImage& image, int width, int height);
    // The drawing through its content corners into a new pixmap of the
    // data's area, at the rendered drawing's depth; null for an empty area.
    QORPixmap* render_pixmap(RenderedDrawing& r, const CDataDrawing& drawing) const;
    // The tone layers laid over the pixmap, which covers the frame's
    // rectangle; the pixmap to use from then on.
    static QORPixmap* apply_layers(const CDataDrawing& drawing, QORPixmap* result, const IntRect& frame);
    // Drawing layer i coloured by its own lookup, placed in a new transparent
    // 8-bit pixmap of width x height covering the frame; null without memory.
    static QORPixmap* draw_tone(const CDataDrawing& drawing, int i, int width, int height, const IntRect& frame);
    // Whether the data carries a colour modification to apply as the drawing
    // becomes pixels.
    static bool changes_colours(const CDataDrawing& drawing);
    // The held rendered drawing, locked; unlock with unlock_rendered.
    RenderedDrawing* rendered();
    void unlock_rendered();
    bool opaque_inside(const CDataDrawing& drawing, const BoundIntRect& area, const IntRect& content);

    CNodeOp* context_;
    int drawing_ = -1;
    int entry_ = -1;
    std::unique_ptr<PaletteLookupTable> lookup_;
    Vector2 drawing_corners_[4];
    Vector2 content_corners_[4];
    int depth_ = -1;
    int previous_depth_ = -1;
    int entry_depth_ = 8;  // the provider the held entry came from
    bool use_lock_ = true;
    int entry_flag_ = 0;  // 0 whole drawing, 1 ink only, 2 paint only
};
