// One resolution level of a drawing's grayscale image: rows of 8-bit gray
// values held run-length coded, top row first. A layer read whole keeps the
// block it read and decodes its rows in place.
#pragma once
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "IntRect.h"
#include "QORObject.h"
#include "RunLengthRow.h"

class QORPixmap;

// The rows' encoded bytes by row, top first.
struct GrayRowTable {
    int width = 0;
    int height = 0;
    std::vector<const unsigned char*> rows;
};

class GrayscaleLayer : public QORObject {
    QOR_DECLARE_CLASS(GrayscaleLayer)
public:
    // Stored sizes above this are refused.
    static constexpr int kMaxSize = 65535;

    // Width, height and the block of rows. Rows whose code does not cover the
    // width exactly, or a block that ends early, fail the stream (9997).
    explicit GrayscaleLayer(QORIStream& in);
    // The same cut to the region (null: whole) in stored pixels; pixels of the
    // region outside the stored image take the outside value.
    GrayscaleLayer(QORIStream& in, const IntRect* region, unsigned char outside);
    // Takes the rows (null entries become rows of 255).
    GrayscaleLayer(int width, int height, std::vector<std::unique_ptr<RunLengthRow>> rows);
    // An 8-bit gray pixmap (bottom row first) turned by quarter turns; any
    // other pixel kind gives rows of 255.
    GrayscaleLayer(const QORPixmap& pixmap, int orientation);
    // Half the finer layer's size, rounded up; value is the halving's special value.
    GrayscaleLayer(const GrayscaleLayer& finer, unsigned char value);
    GrayscaleLayer(const GrayscaleLayer& other);
    GrayscaleLayer& operator=(const GrayscaleLayer&) = delete;
    ~GrayscaleLayer() override;

    // Raises the stream's version to 99.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) GrayscaleLayer(*this); }

    int width() const { return width_; }
    int height() const { return height_; }
    const RunLengthRow& row(int y) const { return *rows_[static_cast<std::size_t>(y)]; }
    const GrayRowTable& row_table() const;
    // The encoded bytes of all rows.
    int memory_size() const;
    IntRect bounds_rect() const { return IntRect(height_, 0, 0, width_); }
    // Row y as width_ gray bytes.
    std::vector<unsigned char> decoded_row(int y) const;

private:
    void read_rows(QORIStream& in, const IntRect* region, unsigned char outside);
    int width_ = 0;
    int height_ = 0;
    ByteBuffer data_;
    std::vector<std::unique_ptr<RunLengthRow>> rows_;
    mutable std::unique_ptr<GrayRowTable> table_;
};
