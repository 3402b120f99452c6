// DGImage: the source side of every pixel-engine operation. It draws, scales,
// transforms, composites, converts, reduces or mattes itself into a destination
// DGBitmap through an operation engine registered for the pair of types, or
// through the generic per-pixel paths when there is none. DGRegion holds the
// source rectangle (x and y in memory rows from the top).
#pragma once
#include <memory>

#include "DGBitmap.h"
#include "DGTypes.h"

class DGOpEngine;
class Matrix33;
class Matrix44;

class DGRegion {
public:
    DGRegion() = default;
    virtual ~DGRegion();
    // Stores the four values unchanged.
    virtual void set_source_rect(int x, int y, int w, int h);

    int source_x() const { return source_x_; }
    int source_y() const { return source_y_; }
    int source_width() const { return source_width_; }
    int source_height() const { return source_height_; }

protected:
    int32_t source_x_ = 0;
    int32_t source_y_ = 0;
    int32_t source_width_ = 0;
    int32_t source_height_ = 0;
};

class DGImage : public DGRegion {
public:
    // A raster of the type over the memory (not owned), or over newly allocated,
    // cleared memory when it is null. A failed allocation leaves the data null and
    // every operation on the image refuses it.
    DGImage(int type, void* memory, int width, int height);
    // An image over a bitmap's memory (not owned); the codes 100 to 103 are read
    // as 1000, 1003, 1004 and 1005.
    explicit DGImage(DGBitmap& bitmap);
    DGImage(const DGImage&) = delete;
    DGImage& operator=(const DGImage&) = delete;
    ~DGImage() override;

    // Clamped to the image; a negative size takes the rest of the row (column), 0
    // leaves it.
    void set_source_rect(int x, int y, int w, int h) override;

    // The operations; positions are destination pixels with y up. Each returns
    // nonzero unless it refused the call.
    int convert(DGImage& destination);
    int reduceBy(int shift, DGBitmap& dst, int row);
    int drawAt(int x, int y, DGBitmap& dst);
    int drawIn(double x, double y, double w, double h, DGBitmap& dst);
    int drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst);
    int drawTransformed(const Matrix33& m, DGBitmap& dst);
    // Rows and columns 0, 1 and 3 of the 4x4 matrix; depth is dropped.
    int drawTransformed(const Matrix44& m, DGBitmap& dst);
    int compositeAt(int x, int y, DGBitmap& dst, bool replace = false);
    int compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace = false);
    int compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2,
                        DGBitmap& dst, bool replace = false);
    int compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace = false);
    int matteAt(int x, int y, DGBitmap& dst, bool invert = false);

    // The pixel engine of this image's type; null (reported) for a type without one.
    std::unique_ptr<DGOpEngine> make_pixel_engine();
    // The operation engine for this image into the destination type: variants 3 then
    // 2 when filtered, else 1 then 0; null when none is registered.
    std::unique_ptr<DGOpEngine> find_op_engine(int destination_type, bool filtered);
    // "DG Failure in <operation> - inform QOR support" on the error console.
    static void report_dg_failure(const char* operation);

    DGBitmap& bitmap() { return bitmap_; }
    DGImageRecord& record() { return bitmap_.record(); }
    int type() { return record().type; }
    int width() { return record().width; }
    int height() { return record().height; }

    // Placement scratch, rewritten by every operation and read by the engines: the
    // pixels cut at the left and top plus the source offset (scaled into destination
    // pixels for scaled drawing), and the size of the placed area.
    int placement_x() const { return placement_x_; }
    int placement_y() const { return placement_y_; }
    int clipped_width() const { return clipped_width_; }
    int clipped_height() const { return clipped_height_; }

    // DG_RUNS_OTHER: the 256 colour words (R, G, B, A from the low byte,
    // premultiplied) the spans index; not owned. The span engines change it
    // during a call and restore it.
    uint32_t* palette() const { return palette_; }
    void set_palette(uint32_t* words) { palette_ = words; }

private:
    // A DG_SOLID image of an opaque colour has no alpha.
    class ImageBitmap : public DGBitmap {
    public:
        bool has_alpha() override;
    };

    struct SourceRect {
        int x, y, w, h;
    };
    // mode: 0 draw, 1 over, 2 put (replace).
    SourceRect effective_source();
    bool usable(DGBitmap& dst);
    void set_source_cursor();
    int placed_operation(int x, int y, DGBitmap& dst, int op, bool flag);
    int scaled_operation(double x, double y, double w, double h, DGBitmap& dst, int mode);
    int affine_operation(const double* p, DGBitmap& dst, int mode);
    int rasterised_affine(const double* p, DGBitmap& dst, int mode);
    int transformed_operation(const Matrix33& m, DGBitmap& dst, int mode);
    bool clip_warped_box(int left, int bottom, int box_w, int box_h, DGBitmap& dst);
    int rasterised_transformed(const Matrix33& m, DGBitmap& dst, int mode);

    int32_t placement_x_ = 0;
    int32_t placement_y_ = 0;
    int32_t clipped_width_ = 0;
    int32_t clipped_height_ = 0;
    uint32_t* palette_ = nullptr;
    ImageBitmap bitmap_;
};

// n premultiplied DG_RGBA8 pixels laid over the solid R, G, B colour into the
// three-byte row d, every pixel written: the bytes that filling d with the
// colour and compositing the pixels over it would leave.
void dg_over_solid_row_rgba8_rgb8(uint8_t* d, const uint8_t* s, int n, const uint8_t solid[3]);
