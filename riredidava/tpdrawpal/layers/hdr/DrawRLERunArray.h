// The base of a painted drawing's run-length layers: the layer's size and its
// rows by index, and the row base with its seek cursor.
#pragma once
#include <cstdint>

#include "IntRect.h"
#include "QORObject.h"

// The result of a row's last seek: its node, value and pixel range.
struct RLERunCursor {
    static constexpr std::uint16_t kNoPosition = 0x7fff;
    void* node = nullptr;
    std::uint16_t value = 0;
    std::uint16_t first_x = kNoPosition;
    std::uint16_t last_x = 0;
    void invalidate() { first_x = kNoPosition; node = nullptr; }
    bool valid() const { return first_x != kNoPosition && node; }
};

class DrawRLERunRow {
public:
    DrawRLERunRow() = default;
    DrawRLERunRow(const DrawRLERunRow&) = delete;
    DrawRLERunRow& operator=(const DrawRLERunRow&) = delete;
    virtual ~DrawRLERunRow() = default;
    // The sum of all run lengths.
    virtual std::uint32_t length() const = 0;
    // Fixed per run kind.
    virtual int kind_low() const = 0;
    virtual int kind_high() const = 0;
    // The run containing pixel x; it is also left in the cursor.
    virtual const RLERunCursor& seek(int x) = 0;

    const RLERunCursor& cursor() const { return cursor_; }

protected:
    RLERunCursor cursor_;
};

class DrawRLERunArray : public QORObject {
    QOR_DECLARE_CLASS(DrawRLERunArray)
public:
    // Both sizes are cut to 16 bits.
    DrawRLERunArray(int width, int height);
    // The root part, then the bounds. Bounds whose width or height is not a
    // 16-bit size fail the stream and read as empty.
    explicit DrawRLERunArray(QORIStream& in);
    void storer(QOROStream& out) const override;

    IntRect inq_bounds() const { return bounds_; }
    int inq_width() const { return bounds_.max_x() - bounds_.min_x(); }
    int inq_height() const { return bounds_.max_y() - bounds_.min_y(); }
    // The row at index y (0 the top row); null when y is not a row of the layer.
    virtual DrawRLERunRow* row(int y) const = 0;

protected:
    DrawRLERunArray(const DrawRLERunArray&) = default;
    IntRect bounds_;
};
