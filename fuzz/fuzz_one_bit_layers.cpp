// Reads arbitrary bytes as an object stream holding a one-bit run-length layer.
// The read must finish; a layer it answers must have rows exactly as wide as
// the layer, and walking, cropping, dilating and storing it must stay inside.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"

namespace {
class Discard : public ByteSink {
public:
    void put(char) override {}
    // Answering n reports the whole block as taken, so the writer never sees a short write.
    int write(const char*, int n) override { return n; }
};

// Spans arrive with both ends inclusive, while clip_max_x is one past the last column allowed.
// With a width of 10 the clip is 1 to 9, and a span must lie within columns 1 to 8.
class AllRows : public DrawSpanSink {
public:
    explicit AllRows(int width) : DrawSpanSink(&AllRows::span, this), width_(width) {}
    std::uint16_t first_row() override { return row_ = 0; }
    // Rows run from 0 to 0x7fff whatever the layer's height, so emit_spans is also asked for rows
    // below the layer.
    std::uint16_t next_row() override { return ++row_ >= 0x8000 ? kNoRow : row_; }
    int clip_min_x() const override { return 1; }
    int clip_max_x() const override { return width_ - 1; }
    static void span(void* u, DrawSpanSink&, int, int x0, int x1) {
        auto* self = static_cast<AllRows*>(u);
        if (x0 > x1 || x0 < 1 || x1 >= self->width_ - 1) __builtin_trap();
    }

private:
    int width_;
    std::uint16_t row_ = 0;
};

void check(const DrawOneBitRLERunArray& l) {
    // A layer of width 0 still has rows one pixel long.
    const std::uint32_t w = l.inq_width() == 0 ? 1 : static_cast<std::uint32_t>(l.inq_width());
    for (int y = 0; y < l.inq_height(); ++y) {
        const DrawOneBitRLERunRow* r = l.line_row(y);
        if (!r || r->length() != w) __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(DrawOneBitRLERunArray::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    // A back reference is not owned here, so it is used through ob but not deleted.
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* l = dynamic_cast<DrawOneBitRLERunArray*>(ob);
    if (!l) return 0;
    check(*l);
    if (static_cast<long>(l->inq_width()) * l->inq_height() > (1 << 20)) return 0;
    AllRows sink(l->inq_width());
    l->emit_spans(sink);
    // The rectangle overhangs the layer: for 10 wide by 4 high it is (6, -1, -3, 5), with negative
    // coordinates and two rows too many.
    DrawOneBitRLERunArray crop(*l, IntRect(l->inq_height() + 2, -1, -3, l->inq_width() / 2));
    check(crop);
    DrawOneBitRLERunArray grown(*l, 1.5);
    check(grown);
    DrawOneBitRLERunArray both(*l, grown, rle_and_not);
    check(both);
    // This changes the layer in place, so its rows are checked again before it is written.
    l->paste(IntVector2(-2, 1), crop, rle_or);
    check(*l);
    Discard sink_bytes;
    BinaryOStream out(&sink_bytes, false, 1, -1);
    out << static_cast<const QORObject*>(l);
    out.close();
    return 0;
}
