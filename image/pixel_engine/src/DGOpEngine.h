// DGPixelAccess and DGOpEngine: the base of every pixel engine and operation
// engine. DGPixelAccess walks one raster by memory rows (0 at the top) and reads
// and writes four-channel values; DGOpEngine adds the fifteen operation slots that
// an operation engine overrides for its pair of types. An engine is made for one
// source DGImage and one call.
#pragma once
#include <cstdint>
#include <memory>

#include "DGImageRecord.h"
#include "DGTypes.h"

class DGImage;
class Matrix33;

class DGPixelAccess {
public:
    explicit DGPixelAccess(const DGImageRecord& record);
    DGPixelAccess(const DGPixelAccess&) = delete;
    DGPixelAccess& operator=(const DGPixelAccess&) = delete;

    // The pixel slots. In this base they do nothing: a read leaves its value as it
    // was. read, write, over and put always move on one pixel.
    virtual void prepare();  // builds the row table
    virtual ~DGPixelAccess();
    virtual void next_pixel();
    virtual void next_row();
    virtual void seek(int x, int row);
    virtual void get_in_row_f(int column, DGPixelF& value);
    virtual int get_in_row(int column, DGPixel& value);  // these int reads return alpha
    virtual void get_f(int x, int row, DGPixelF& value);
    virtual int get(int x, int row, DGPixel& value);
    virtual void read_f(DGPixelF& value);
    virtual int read(DGPixel& value);
    virtual void write_f(const DGPixelF& value);
    virtual void write(const DGPixel& value);
    virtual void over_f(const DGPixelF& value);
    virtual void over(const DGPixel& value);
    virtual void put_f(const DGPixelF& value);
    virtual void put(const DGPixel& value);

    // Row forms: each does exactly what n calls of its slot would do, so that the
    // generic paths make one virtual call per run of pixels. In the writing forms
    // a pixel whose entry of `valid` is 0 (with `valid` non-null) is passed over
    // as next_pixel would.
    virtual void read_n(DGPixel* values, int n);
    virtual void get_in_row_n(const int* columns, int n, DGPixel* values);
    virtual void get_n(const int* xs, const int* rows, int n, DGPixel* values);
    virtual void get_f_n(const int* xs, const int* rows, int n, DGPixelF* values);
    virtual void write_n(const DGPixel* values, const uint8_t* valid, int n);
    virtual void over_n(const DGPixel* values, const uint8_t* valid, int n);
    virtual void put_n(const DGPixel* values, const uint8_t* valid, int n);
    virtual void write_f_n(const DGPixelF* values, const uint8_t* valid, int n);
    virtual void over_f_n(const DGPixelF* values, const uint8_t* valid, int n);
    virtual void put_f_n(const DGPixelF* values, const uint8_t* valid, int n);

    const DGImageRecord& source_record() const { return record_; }
    // Address of memory row `row` through the row table (after prepare), or null.
    uint8_t* row_address(int row) const {
        return (row_table_ && row >= 0 && row < record_.height) ? row_table_[row] : nullptr;
    }
    bool has_row_table() const { return row_table_ != nullptr; }
    uint8_t* row_position() const { return row_; }
    uint8_t* pixel_position() const { return pixel_; }

protected:
    // The common position slots of types with pixels in memory.
    void common_prepare();
    void common_next_pixel() { pixel_ += record_.bytes_per_pixel; }
    void common_next_row() {
        row_ += record_.bytes_per_row;
        pixel_ = row_;
    }
    void common_seek(int x, int row) {
        if (!row_table_) return;
        row_ = row_table_[row];
        pixel_ = row_ + static_cast<intptr_t>(x) * record_.bytes_per_pixel;
    }

    DGImageRecord record_;
    uint8_t* row_ = nullptr;
    uint8_t* pixel_ = nullptr;
    std::unique_ptr<uint8_t*[]> row_table_;
};

// Byte offsets from a pixel to the neighbours a bilinear sample blends with,
// indexed [v in the lower half][u in the right half].
struct DGNeighbourOffsets {
    intptr_t x, y, diagonal;
};

class DGOpEngine : public DGPixelAccess {
public:
    explicit DGOpEngine(DGImage& image);
    ~DGOpEngine() override;

    // The operation slots, given the destination's record. In this base each only
    // sets not_handled, so that the caller takes the generic path.
    virtual void convert(DGImageRecord& dst);
    virtual void reduceBy(DGImageRecord& dst, int shift, int row);
    virtual void drawAt(DGImageRecord& dst);
    virtual void drawIn(DGImageRecord& dst, double x, double y, double w, double h);
    virtual void drawAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1,
                            double x2, double y2);
    virtual void drawTransformed(DGImageRecord& dst, const Matrix33& m);
    virtual void compositeAt(DGImageRecord& dst);
    virtual void compositeIn(DGImageRecord& dst, double x, double y, double w, double h);
    virtual void compositeAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1,
                                 double x2, double y2);
    virtual void compositeTransformed(DGImageRecord& dst, const Matrix33& m);
    virtual void compositeAtReplace(DGImageRecord& dst);
    virtual void compositeInReplace(DGImageRecord& dst, double x, double y, double w, double h);
    virtual void compositeAffineReplace(DGImageRecord& dst, double x0, double y0, double x1,
                                        double y1, double x2, double y2);
    virtual void compositeTransformedReplace(DGImageRecord& dst, const Matrix33& m);
    virtual void matteAt(DGImageRecord& dst, int invert);

    int not_handled() const { return not_handled_; }
    DGImage& image() const { return *image_; }
    // The record the filtered samplers read (the source record).
    const DGImageRecord& sampler_record() const { return record_; }
    // Neighbour offsets, built from the record on first use (all zero for a
    // record without direct access).
    const DGNeighbourOffsets (&neighbours())[2][2];

protected:
    int32_t not_handled_ = 0;
    DGImage* image_;

private:
    bool neighbours_built_ = false;
    DGNeighbourOffsets neighbours_[2][2] = {};
};
